// Lib_Public, the music database's part of the module: the small readers and rules that the
// windows call on titles, artists, categories, stations, sound folders and cue points. Those that
// read the database do it through Lib_Data_Pervasive::BTRieve (one call at a time, on the shared
// call state); the station and category tests read the record the caller has just read.
// Everything runs on the user-interface thread; no procedure lets a failure reach its caller.
#pragma once

#include <cstdint>

#include <QString>

namespace Lib_Public {

// ---- Station validity and categories ------------------------------------------------------------

// One character per station 1..20, "O" valid, "N" not: from a title's 5-character code (each
// character covers stations i, i+5, i+10, i+15) or a category's 10-character code (stations i
// and i+10).
QString StationValidite_05_To_20(const QString& sCode);
QString StationValidite_10_To_20(const QString& sCode);
// Is the title whose 5-character code is given valid on the station (0 or less counts as 1,
// above 20 as 20).
bool EstCeQueLaStationEstActive(int16_t nStation, const QString& sCode, const QString& sTag = QString());
// Is the category whose "CAT_2" record is in EnrTableCodes valid on the station (a station out
// of 1..20 answers True).
bool EstCeQueLaStationDeLaCategorieEstActive(int16_t nStation);
// Is the category whose "CATEG" record is in EnrTableCodes active ("O" or "Y", any case).
bool EstCeQueLaCategorieEstActive();
// The kind index 0..8 of a title code from its first three characters.
int16_t DetermineIdxCategorie(const QString& sCode);

// ---- Sound folders -------------------------------------------------------------------------------

// The sound folder of a base, nature (0..12) and rank (0..9), ending with "/" (empty when none is
// configured). A blank rank takes the nature's rank 0 for the rest of the run. The folder is only
// looked up, never created: a missing folder is traced once per run.
QString DetermineDossierSon(int16_t nBase, int16_t nNature, int16_t nRang);
// Forgets the folders looked up in this run (tests).
void OublierDossiersSons();

// ---- Titles and artists ------------------------------------------------------------------------

// The display title: with bAvecVersion True and a version that is not blank, the trimmed title,
// " [", the trimmed version and "]"; every "\" becomes "/". With bTitreSeul the title as it is
// (its "\" turned too). A version made of NUL, "0" and blank characters only counts as none. Booleans as in
// the callers: any non-zero value is True.
QString TitreDuMorceau(const QString& sTitre,
                       const QString& sVersion,
                       int16_t bAvecVersion,
                       int16_t bTitreSeul = 0);
// The artist text of one or two artist codes (names joined with " + "), from the artist cache of
// the base and, for a code missing there and bCacheSeul False, from file 20 of the base and
// station; bExport gives the export names; bEsperluettes turns " && " into " & ".
QString NomArtiste(int16_t nBase,
                   int16_t nStation,
                   const QString& sCode1,
                   const QString& sCode2,
                   int16_t bEsperluettes = -1,
                   int16_t bCacheSeul = 0,
                   int16_t bExport = 0);
// The display form of a text of the result lists: the text unchanged in every mode.
QString ModeAffichageTitreArtiste(int32_t lMode, const QString& sTexte);

// ---- Cue points ---------------------------------------------------------------------------------

// One cue-point record of type nType (0..9) of the title: value 1 and value 2, 0 and 0 without a
// record, and unchanged defaults when the read fails.
void PtxChargerPointeur(int16_t nBase,
                        int16_t nStation,
                        const QString& sCode,
                        int16_t nType,
                        int32_t& lValeur1,
                        int32_t& lValeur2,
                        const QString& sTag = QString());
// The level record (type 8), in units; 0 without one.
void PtxChargerPointeurLevel(int16_t nBase, int16_t nStation, const QString& sCode, float& sgLevel);
// The pitch record (type "D") as a speed ratio in millionths; 1 000 000 without one.
void PtxChargerPointeurPitch(int16_t nBase, int16_t nStation, const QString& sCode, int32_t& lPitch);
// The send record (type 6); -1 and 0 without one.
void PtxChargerPointeurSend(int16_t nBase,
                            int16_t nStation,
                            const QString& sCode,
                            int16_t& nNoSend,
                            int32_t& lSend);
// Repairs fade-in, start-next and fade-out positions against the sound duration (tracing the
// repairs that move a position the database gave).
void PtxChargerPointeurVerifierCoherence(int16_t nBase,
                                         const QString& sCode,
                                         int32_t lSoundDuration,
                                         int32_t& FadeInPosition,
                                         int32_t& FadeInDuration,
                                         int32_t& StartNextPosition,
                                         int32_t& FadeOutPosition,
                                         int32_t& FadeOutDuration);
// The safety margin of the coherence check: 48 ms for "PUB", "PRE" and "EXT" titles, else 96 ms.
int32_t DeltaFadeSecurite(const QString& sCode);

}  // namespace Lib_Public
