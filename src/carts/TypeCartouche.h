// The record of one playable item (a cart of the wall, a playlist slot, a video player) and its
// three arrays. A default-constructed record is the empty state a reset returns it to: empty
// texts, SongId and CategoryId blank at their widths, every time 0, every flag false except
// AvertirCorvaneONAIR. Times are milliseconds from the start of the sound; 0 means absent.
#pragma once

#include <array>
#include <cstdint>

#include <QString>
#include <QStringList>

// The six paths of a record, each a full path or empty.
struct TypeFichiersCartouche {
    QString Sound;
    QString SoundImage;
    QString Spectre;
    QString SpectreBMP;
    QString Video;
    QString VideoImage;
};

struct TypeCartouche {
    TypeFichiersCartouche File;
    // Fixed widths: always exactly 8 and 5 characters (blanks for a sound not from the database).
    QString SongId = QStringLiteral("        ");
    QString SongLib;
    QString ArtistLib;
    QString CategoryId = QStringLiteral("     ");
    QString SongLibExport;
    QString ArtistLibExport;
    int32_t SoundDuration = 0;
    int32_t VideoDuration = 0;
    int32_t PlayDuration = 0;
    int32_t FadeInPosition = 0;
    int32_t FadeInDuration = 0;
    int32_t FadeOutPosition = 0;
    int32_t FadeOutDuration = 0;
    int32_t IntroPosition = 0;
    int32_t StartNextPosition = 0;
    int32_t FadeOutAndStartNextPosition = 0;
    // Wait before the next cart starts, set when the position triggers are placed and cleared
    // once the start-next trigger has waited it.
    int32_t StartNextDelay = 0;
    int32_t FadeOutPositionSaved = 0;
    int32_t StartNextPositionSaved = 0;
    int32_t LoopStartPosition = 0;
    int32_t LoopEndPosition = 0;
    int32_t HookStartPosition = 0;
    int32_t HookEndPosition = 0;
    // The cart's own level (-100..0); 0 means the column's level slider applies.
    float Level = 0.0f;
    // Drawing state of the play display: first pixel column not yet painted.
    int32_t ProgressPixel = 0;
    int32_t IntroPixel = 0;
    // The cart started the next one through its start-next trigger.
    bool StopDisabled = false;
    bool ClickStartPending = false;
    int32_t ClickStartPosition = 0;
    // The next start may send the now-playing notice.
    bool AvertirCorvaneONAIR = true;
};

// The 24 carts of the wall, index = cart 0..23.
extern std::array<TypeCartouche, 24> Cartouches;
// The 24 playlist slots.
extern std::array<TypeCartouche, 24> CartouchesLD;
// The two video players (A and B).
extern std::array<TypeCartouche, 2> CartouchesVideo;

// A record holds a database title when its SongId is not blank; any other record is a file cart.
bool EstMorceauBase(const TypeCartouche& cartouche);
// A record that names a sound: a database title or a sound file. Such a record is kept in its bank
// file even when its sound could not be loaded this time (an offline share, a closed database).
bool ContientUnSon(const TypeCartouche& cartouche);
// The text at a fixed width: padded with blanks on the right, or cut (SongId 8, CategoryId 5).
QString TexteLargeurFixe(const QString& sTexte, int nLargeur);

// The cue points the music database gives for one title and its sound duration
// (Lib_Trelvin::MorceauChargerPointeur), each 0 when the title has none.
struct TypePointeursMorceau {
    int32_t FadeInPosition = 0;
    int32_t FadeInDuration = 0;
    int32_t IntroPosition = 0;
    int32_t FadeOutPosition = 0;
    int32_t FadeOutDuration = 0;
    int32_t StartNextPosition = 0;
    int32_t LoopStartPosition = 0;
    int32_t LoopEndPosition = 0;
    int32_t HookStartPosition = 0;
    int32_t HookEndPosition = 0;
    float Level = 0.0f;
};

// Fade-out and start-next points closer than this (ms) become one combined point.
constexpr int32_t kEcartFusionPointeurs = 128;

// Puts a database title's cue points into a record whose SoundDuration is set: a title with
// neither fade-out nor start-next point starts the next cart 100 ms before its end; a fade-out
// and a start-next point less than 128 ms apart become the one combined point
// FadeOutAndStartNextPosition (the two read values kept in the *Saved fields); PlayDuration
// follows. Shared by every loader of database titles (carts, bank files, playlist slots).
void FusionPointeurs(TypeCartouche& cartouche, const TypePointeursMorceau& pointeurs);

// The sound turned out lDuree ms long while it played (a file joined from pieces announces less
// than it holds): SoundDuration takes it, a start-next point that only stood for the end of the
// sound (100 ms before it, without a fade-out point) moves with the end, and PlayDuration follows.
// The operator's own points stay where they are. False when nothing changed.
bool DureeSonReelle(TypeCartouche& cartouche, int32_t lDuree);

// ---- Bank files ----------------------------------------------------------------------------------
// One bank of the wall is one text file "Banque_NN.txt" of DossierBanques (Windows-1252, CR LF):
// for each cart that names a sound, a block of lines "NN:Key=Value" in cart order (NN the cart
// 00..23), the keys in a fixed order and ended by "Fin=1" and the five toggle lines. The value
// runs unquoted and untrimmed to the end of the line. A database title stores only its code and
// level; everything else comes back from the database when the bank loads.
namespace FichierBanque {

// DossierBanques + "Banque_" + the bank on two digits + ".txt".
QString NomFichier(int16_t nBanque);

// The five toggles a bank keeps with each cart: the Link and Loop buttons down, the Hook, Intro
// and Ptx Off boxes ticked.
struct TypeBoutons {
    bool Link = false;
    bool Loop = false;
    bool Hook = false;
    bool Intro = false;
    bool PtxOff = false;
};

// A level as the file writes it: at most seven significant digits, "." before the decimals, no
// point for a whole number ("-2.5", "-12", "1E-05").
QString TexteLevel(float sgLevel);
// The text without control characters (CR, LF, TAB ...), which would break the line scheme: a
// title read from the music database must not add lines to a bank or a datagram.
QString SansControles(const QString& sTexte);
// The value as a line of the file holds it: without line ends (CR, LF), which would cut the line.
// Every other character (a TAB in a file's name, a byte Windows-1252 leaves undefined read from a
// file) stays, so that the line reads back as it was.
QString SansFinsDeLigne(const QString& sTexte);
// The block of one cart, in the writer's key order.
QStringList LignesCartouche(int16_t nCartouche, const TypeCartouche& cartouche, const TypeBoutons& boutons);

// One line cut into its parts: the cart (leading number of the first two characters, rounded),
// the key (from the fourth character to the first "="), the value (after it).
struct TypeLigne {
    int32_t Cartouche = 0;
    QString Cle;
    QString Valeur;
};
// False when the line has no key: no "=", or the first "=" within the first four characters.
// A cart number that does not fit 32 bits reads as -1 (outside every bank).
bool DecouperLigne(const QString& sLigne, TypeLigne& ligne);

// What a key is; the comparison is case-sensitive.
enum class NatureCle {
    Inconnue,
    SongId,
    Texte,
    Temps,
    Level,
    Fin,
    BtnLink,
    BtnLoop,
    BtnHook,
    BtnIntro,
    BtnPtxOff
};
NatureCle Nature(const QString& sCle);

// Whether lines read from a bank or playlist file are the file's text: true when they are blank
// or at least one of them is a line of a known key. A file in a form the reader does not know (a
// text encoding without its mark, a file of another kind) gives none: what was read of it must
// never replace it.
bool LignesReconnues(const QStringList& lignes);

// Sets a text, time or level field from its value: a text is taken unchanged, a time is the
// leading number rounded half to even, a level the leading number. False (the field unchanged)
// when the number does not fit the field, or the key is no such field.
bool AppliquerValeur(TypeCartouche& cartouche, const QString& sCle, const QString& sValeur);

}  // namespace FichierBanque
