// Lib_Trelvin, the music database's part of the module: what the cart, playlist and video loaders
// ask of a database title (its sound file, duration, artists, cue points and play duration) and
// the energy envelope of a sound (drawn by carts/Lib_Trelvin_Affichage.h).
//  - A title code becomes a sound-file path only when it is 8 characters of letters and digits,
//    and the path always lies inside the sound folder of the title's kind.
//  - Energy files (".gpx") are read and rebuilt only inside the energy folder (see EnergieLit);
//    the sound file is opened read-only.
// Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/Lib_Public.h"

namespace Lib_Trelvin {

// ---- Sound files of titles ---------------------------------------------------------------------

// The nature of a 3-character prefix: "000".."999" 0, "JIN" 1, "LIN" 2, "RUB" 3, "INF" 4, "EMI"
// 5, "ANN" 6, "CHR" 7, "SPE" 8, "PRE" 9, "PUB" 10, "EXT" 11, anything else 0.
int16_t NatureMorceau(const QString& sPrefixe);
// True when the code (blanks around it ignored) is 8 letters or digits: the only codes that name
// a sound file.
bool CodeMorceauValide(const QString& sCode);
// ".s48" or ".wav", from the title's record of file 26 (remembered for the run).
QString SoundExtension(const QString& sCode);
// The full path of the title's sound file; empty when it cannot be determined.
QString DetermineFichierSonServeur(const QString& sCode, const QString& sTag);
// The path of the title's sound file and the duration stored for it (ms); True when the title can
// be loaded. A False result always comes with a duration of 0.
bool ChargerDonneesSonMorceau(int16_t nBase,
                              int16_t nStation,
                              const QString& sCode,
                              QString& sFichier,
                              int32_t& lDuree);

// The extension caches: title codes whose sound is ".s48" and ".wav" (items only added).
extern ListeLignes ListeSonss48;
extern ListeLignes ListeSonswav;

// ---- Artists ------------------------------------------------------------------------------------

// The artist cache of base 0: codes as stored, display names, export names (item k of the three
// lists is one artist, in name order).
extern ListeLignes ListeArtisteCode;
extern ListeLignes ListeArtisteLibelle;
extern ListeLignes ListeArtisteLibelleExport;
// True while NomArtiste reloads the cache.
extern bool RechargementArtistesEnCours;

// Fills the artist cache of the base from file 20 of the base and station, in name order.
void InitGeneralArtistes(int16_t nBase, int16_t nStation);
// The text with every "-" and "_" turned into a blank.
QString LibArtisteAffiche(const QString& sTexte);

// ---- Cue points and play duration -------------------------------------------------------------

// Every cue point of a title (file 31 of the base and station), checked against the sound
// duration; loop and hook ends come back as start + length.
void MorceauChargerPointeur(int16_t nBase,
                            int16_t nStation,
                            const QString& sCode,
                            int32_t lSoundDuration,
                            int32_t& FadeInPosition,
                            int32_t& FadeInDuration,
                            int32_t& IntroPosition,
                            int32_t& FadeOutPosition,
                            int32_t& FadeOutDuration,
                            int32_t& StartNextPosition,
                            int32_t& LoopStartPosition,
                            int32_t& LoopEndPosition,
                            int32_t& HookStartPosition,
                            int32_t& HookEndPosition,
                            float& Level,
                            int16_t& nNoSend,
                            int32_t& lSend,
                            int32_t& lPitch,
                            const QString& sTag = QString());
// The play duration in ms: to the start-next or else the fade-out position when it lies strictly
// inside the sound, less the fade-in; never below 0.
int32_t DeterminePlayDurationCheckPtx(int32_t lSoundDuration,
                                      int32_t lStartNextPosition,
                                      int32_t lFadeOutPosition,
                                      int32_t lFadeInPosition,
                                      int32_t lFadeInDuration);

// ---- Energy envelope and cart picture -------------------------------------------------------------

// The folders energy files may lie in: the data, local, shared and convert folders and the sound
// folders of TabDossiersSons, plus one folder a test or the start-up may add (empty: none).
QStringList DossiersEnergie();
void SetDossierEnergie(const QString& sDossier);

// Fills the point count and the energy array (indexes 0..count, index 0 unused, points 1..100),
// building the energy file first from the sound file when it is missing or its recorded duration
// is more than 48 ms away from the sound duration. bEchec is True (after the trace "Err: Path: "
// and the sound file) when the energy file is no ".gpx" file inside the energy folders, the sound
// file cannot be read or the energy file cannot be written. The sound file is only read; the
// energy file is replaced whole, never left half written.
void EnergieLit(int32_t& lNbPoints,
                const QString& sFichierSon,
                const QString& sFichierEnergie,
                int32_t lSoundDuration,
                std::vector<uint8_t>& tEnergie,
                bool& bEchec);
// The building of EnergieLit as a job to run beside the interface thread: made on the calling
// thread (which knows the energy folders), run on any (it reads the sound file and writes the
// energy file only when its recorded duration is off, and touches nothing shared). True when the
// energy file then holds the sound's points; no job for a path EnergieLit would refuse.
std::function<bool()> EnergieAPreparer(const QString& sFichierSon,
                                       const QString& sFichierEnergie,
                                       int32_t lSoundDuration);
// Forgets the run's caches (extension lists, energy cache, artist cache); tests.
void OublierCaches();

}  // namespace Lib_Trelvin
