// What a cart of the wall and a slot of the playlist window share when they take a title from the
// music database, load its sound and show it: the reads, the pictures found for it, the bounded
// wait for its player and the texts of its labels.
#pragma once

#include <QString>
#include <cstdint>

class Amp3dj;
class AutoSizeLabel;
class QObject;
class QWidget;
class PictureBox;
struct TypeCartouche;

namespace TitreCartouche {

// True when the title file of the base is open for the station: without it (stand-alone mode, a
// base that failed to open) a database read would end the program, so none is made.
bool baseMusicaleOuverte(int16_t nBase, int16_t nStation);

// A get-equal read on key 0 of a database file; the status.
int16_t lireEgal(int16_t nBase, int16_t nStation, int16_t nFichier, const QString& sCle, const QString& sTag);

// Whether the title record just read by its code carries that code (compared over the code's 8
// characters, blanks and case aside, as the key finds it). A record whose stored code differs is
// damaged: it is not that title, and the failed read is traced under nIndex.
bool codeDuMorceauConforme(const QString& sCodeDemande,
                           const QString& sCodeLu,
                           int16_t nIndex,
                           const QString& sTag);

// The title kinds that never show a cover picture.
bool sansPochette(const QString& sSongId);

// The song's own picture of the shared image folder, else its first artist's, else empty. Both
// looked up beside the interface thread (existeACote): only from a load path.
QString imageDuMorceau(const QString& sCode, const QString& sCodeArtiste1, const QString& sTag);

// Lib_Systeme::File_Exist asked beside the interface thread, which serves its events until the
// answer comes: a file on a share that hangs holds no order to another cart. Only from a load path
// (events run meanwhile: timers, the network's and the keys' orders, drops). `enCours` (when given)
// is set for the time of the wait: the load is under way. False when the quit came first.
bool existeACote(const QString& sFichier, const QString& sTag, bool bNonVide, bool* enCours = nullptr);

// Which of its waveform files a sound shows: its energy file, else its picture, else none (the
// default envelope).
enum class Graphe { Aucun, Energie, Image };

// Looks the waveform files up beside the interface thread (as existeACote, from a load path only)
// and remembers the answer for those paths, for the draws that come after the load.
Graphe grapheACote(const QString& sSpectre, const QString& sSpectreBMP, const QString& sTag);

// The answer remembered for those paths (a draw after the load); looked up here, and remembered,
// only when no load asked it (a draw no load prepared: none in the program's paths).
Graphe grapheRetenu(const QString& sSpectre, const QString& sSpectreBMP, const QString& sTag);

// What a pre-load gave: the player's result code (0 when the load began) and whether the player
// said it was ready within the wait.
struct Prechargement {
    int32_t resultat = 0;
    bool charge = false;
};

// Pre-loads a sound file into player 0 of a player and waits, the hourglass on `sablier`, for that
// player's loaded event, at most nDelaiMs and never past the program's quit. `enCours` (when given)
// is set for the time of the wait. A time-out is traced as an error under nIndex and closes the
// sound: the player keeps no half-loaded sound. `contexte` owns the wait's connection.
Prechargement precharger(Amp3dj* joueur,
                         const QString& sFichier,
                         int16_t nIndex,
                         int32_t nDelaiMs,
                         QObject* contexte,
                         QWidget* sablier,
                         bool* enCours,
                         const QString& sTag);

// Title and artist in their labels: a " & " of the text shows as an ampersand; a lone "&" is a
// label's access-key mark and does not show. The labels are written as self-sizing labels, so each
// takes the size of its text and its window fits the text to the room it has.
void afficherTextes(AutoSizeLabel* artiste, AutoSizeLabel* titre, const TypeCartouche& cartouche);

// The cover of a loaded title shown in its box (its picture, else the program's default picture),
// once read beside the interface thread; nothing when the title kind never shows one, covers are
// not shown, or neither file is there. An unreadable picture is reported (naming the title's
// picture) and hides the box. A box emptied meanwhile (oublierPochette) or given another cover is
// left as it is.
void montrerPochette(PictureBox* box, const TypeCartouche& cartouche, const QString& sTitreFenetre);
// The box's cover hidden; a read under way for it is dropped.
void oublierPochette(PictureBox* box);

}  // namespace TitreCartouche
