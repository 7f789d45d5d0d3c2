// Lib_Convert: conversion of an imported sound into another format by the outside converter.
// Here the converter is the ffmpeg program (platform/converter), driven as the command-line
// generation of the original converter was: started with its arguments, waited for while the
// window events go on, its failures written to an error file of the log folder and traced.
// The original's automation generation has no counterpart on this platform, so the detection
// only ever answers the command-line generation.
//
// Called on the user-interface thread: the converter is run, waited for and its output opened on
// a worker thread while the interface thread serves its events. A conversion may wait up to 15
// minutes; handlers run during that wait, another conversion included, and each conversion keeps
// its own values.
#pragma once

#include <cstdint>

#include <QString>

namespace Lib_Convert {

// The description of the last conversion failure, traced by ConvertSon when a conversion fails.
extern QString ErreurConversion;

// How long the converter may run before it is stopped and the conversion fails.
constexpr int32_t kAttenteConvertisseurMs = 900000;

// Converts sFichierSource into sFichierCible with the codec settings given as texts (codec
// number 0 or 1 MP2, 2 MP3, 3 Wave, 4 AIFF, 5 Ogg Vorbis; sample rate in Hz; bit rate in kbit/s
// or sample width for Wave and AIFF; channels, 0 meaning two; quality). True only when the target
// now holds the converted sound. With bSupprimerCible and a ".s48" target an existing target is
// deleted first; any other existing target is never replaced (the conversion then fails).
bool ConvertSon(QString sFichierSource,
                QString sFichierCible,
                QString sCodec,
                QString sFrequence,
                QString sDebit,
                QString sCanaux,
                QString sQualite,
                bool bSupprimerCible);

// True when the converter program is found; sExecutable receives its path (the name looked for
// when none is found). bCoreConverter becomes true when one is found (the command-line kind) and
// is left as it was otherwise. Looked for afresh on every call.
bool ConvertSonDetermineVersion(bool& bCoreConverter, QString& sExecutable);

// The command-line driver: runs the converter program sExecutable and waits for it (at most
// kAttenteConvertisseurMs). A failure is written to DossierLog + target base name +
// "_Err_Convert.log" and each of its lines traced as "Err: Convert (V13/V14): ".
bool ConvertSonV13V14(const QString& sExecutable,
                      const QString& sFichierSource,
                      QString& sFichierCible,
                      const QString& sCodec,
                      const QString& sFrequence,
                      const QString& sDebit,
                      const QString& sCanaux,
                      const QString& sQualite);

// A path under which a new file can be made without replacing one: sChemin itself when nothing
// has that name, else the same name with "_1", "_2" ... before the extension.
QString NomFichierLibre(const QString& sChemin);

// Tests and installations put another converter program in place of ffmpeg (a path); an empty
// text goes back to looking for "ffmpeg" on the search path. Returns the previous choice.
QString SetProgrammeConvertisseur(const QString& sProgramme);

}  // namespace Lib_Convert
