// Lib_Public: the common services every window and module of the program calls.
//  - the failure convention (GestionErreur, ErreurVb) and the single error reporter TraiterErreur;
//  - the trace log: lines buffered in hidden lists, written in batches to one Windows-1252 file per
//    day in DossierLog, incident lines shown on the main window;
//  - number, date and duration texts, padding and cleaning of texts;
//  - folder and file names, file information;
//  - window helpers (topmost band, hourglass, splash window, list search) and saved positions.
// Everything here runs on the UI thread; no procedure lets a failure reach its caller.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

// ---------------------------------------------------------------------------------------------
// Shared variables owned by this module.

// The shutdown flag: set once the program has decided to end, never cleared. Handlers return at
// once, the reporter stays silent and the trace file is no longer written (see TraceLogFermeture).
extern bool PbBQuitterApplication;

// The record of the last failure, filled by a procedure's handler just before it calls
// TraiterErreur (GestionErreur does it).
extern int32_t PbLErrNumber;
extern QString PbSErrSource;
extern QString PbSErrDescription;
extern int32_t PbLErrLine;  // the step (10, 20, 30 ...) that failed, 0 before the first step

// Loaded flags of the two windows whose state the trace routines follow, set by those windows as
// they load and unload: while the options window is loaded its buffer takes the trace lines, and a
// message about a failed program launch carries the main window's caption only while it is loaded.
extern bool PbBFrmMainOuverte;
extern bool PbBFrmSetupOuverte;

// Size in bytes of the file last asked of DateModificationFichier.
extern int32_t PbLTailleFichier;

// The parts of a path, filled by EclateRepFicExt and valid until its next call.
struct TypeRepFicExt {
    QString Rep;  // folder with its closing "/" (or "\" for a Windows-made path); empty without one
    QString Fic;  // base name, before the last point of the name
    QString Ext;  // extension with its point (".mp3"); empty when the name has none
};
extern TypeRepFicExt PbTRepFicExt;

// A buffer of text lines, as the hidden list controls of the original held them: one line per
// entry, in order. It is a value object, not a widget; windows that show lines use their own.
class ListeLignes {
public:
    int32_t ListCount() const { return static_cast<int32_t>(lignes_.size()); }
    QString List(int32_t index) const { return lignes_.value(index); }
    void AddItem(const QString& ligne) { lignes_.append(ligne); }
    void RemoveItem(int32_t index)
    {
        if (index >= 0 && index < lignes_.size())
            lignes_.removeAt(index);
    }
    void Clear() { lignes_.clear(); }
    const QStringList& lignes() const { return lignes_; }
    void setLignes(const QStringList& lignes) { lignes_ = lignes; }

private:
    QStringList lignes_;
};

// What the file system knows of one file (InformationsFichier). The dates are local date-times.
struct TypeInfosFichier {
    bool Trouve = false;
    QString Nom;
    int32_t Taille = 0;
    QString TypeFichier;
    QDateTime DateModification;
    QDateTime DateCreation;
    QDateTime DateAcces;
    QString Attributs;
    QString Statut;
    QString Proprietaire;
    QString Auteur;
    QString Titre;
    QString Sujet;
    QString Categorie;
    QString Pages;
    QString Commentaires;
    QString DroitsAuteur;
    QString Artiste;
    QString Album;
    int16_t Annee = 0;
    int16_t Piste = 0;
    QString Genre;
    QString Duree;
    QString DebitBinaire;
    QString Protege;
    QString ModeleAppareil;
    QDateTime DatePriseDeVue;
    QString Dimensions;
    QString Colonne27;
    QString Colonne28;
    QString Colonne29;
    QString Societe;
    QString Description;
    QString VersionDuFichier;
    QString NomProduit;
    QString VersionProduit;
    QString CheminAbsolu;
    QString DossierParent;
    QString NomDeBase;
    QString Extension;  // without its point ("mp3")
    QString CheminCourt;
    QString NomCourt;
};

namespace Lib_Public {

// ---------------------------------------------------------------------------------------------
// Failures.
//
// No exception leaves a procedure of the program. Each procedure numbers its steps 10, 20, 30 ...
// and catches at its boundary with one GestionErreur:
//
//     QString Lib_X::Lire(const QString& sFichier)
//     {
//         Lib_Public::GestionErreur err("Lib_X:Lire");
//         QString resultat;
//         try {
//             err.Etape(10);
//             if (!QFile::exists(sFichier))
//                 Lib_Public::Err_Raise(53);          // "Fichier introuvable", as the run time said
//             err.Etape(20);
//             resultat = ...;
//         } catch (const std::exception& e) {
//             err.Signaler(e);                         // fills PbL/PbS..., calls TraiterErreur
//         }
//         return resultat;                             // the default result after a failure
//     }
//
// "Go on with the next statement" is written as steps that each catch on their own:
//
//     err.Pas(10, [&] { ... });                        // a failure is reported, then step 20 runs
//     err.Pas(20, [&] { ... });
//
// A step that learns of a failure from a status (no exception) reports it the same way:
//
//     if (!fichier.open(QIODevice::ReadOnly))
//         err.Signaler(75);                            // number, standard description
//
// Handlers that look at the number before reporting call Enregistrer(e), test PbLErrNumber, and
// call Signaler() (without argument) when the failure is to be reported after all.

// A failure of the run time as the original's traces show it: a number (5, 6, 13, 52, 53, 76 ...,
// or a negative status of an outside component) with its description and source.
class ErreurVb : public std::exception {
public:
    // An empty description takes the standard text of the number (DescriptionErreurVb).
    explicit ErreurVb(int32_t number,
                      const QString& description = QString(),
                      const QString& source = QString());
    const char* what() const noexcept override { return what_.c_str(); }

    int32_t Number = 0;
    QString Description;
    QString Source;

private:
    std::string what_;
};

// Raises ErreurVb (the run time's "Err.Raise").
[[noreturn]] void Err_Raise(int32_t number,
                            const QString& description = QString(),
                            const QString& source = QString());

// The run time's French text of a failure number ("Fichier introuvable" for 53 ...); a generic text
// for numbers it does not know.
QString DescriptionErreurVb(int32_t number);

// The source recorded for the program's own failures.
QString SourceProgramme();

// The handler of one procedure: its module tag, its list number and the step it has reached.
class GestionErreur {
public:
    explicit GestionErreur(const QString& sTag, int16_t nListe = -1);

    void Etape(int32_t n) { ligne_ = n; }
    int32_t Ligne() const { return ligne_; }
    const QString& Tag() const { return tag_; }
    void setTag(const QString& sTag) { tag_ = sTag; }

    // Copies the failure into PbLErrNumber, PbSErrSource, PbSErrDescription and PbLErrLine (the
    // current step), without reporting it.
    void Enregistrer(const std::exception& e);
    void Enregistrer(int32_t number,
                     const QString& description = QString(),
                     const QString& source = QString());

    // Records the failure (as Enregistrer) and reports it: TraiterErreur(list, tag).
    void Signaler(const std::exception& e);
    void Signaler(int32_t number, const QString& description = QString(), const QString& source = QString());
    // Reports what the four variables hold now.
    void Signaler();

    // Runs one step numbered n. A failure inside it is reported and the procedure goes on:
    // returns false when the step failed.
    template <class F>
    bool Pas(int32_t n, F&& step)
    {
        ligne_ = n;
        try {
            step();
            return true;
        } catch (const std::exception& e) {
            Signaler(e);
        } catch (...) {
            Signaler(5);
        }
        return false;
    }

    // Runs one step whose failures are ignored (the few procedures that cannot usefully report).
    template <class F>
    static bool Silencieux(F&& step) noexcept
    {
        try {
            step();
            return true;
        } catch (...) {
        }
        return false;
    }

private:
    QString tag_;
    int16_t liste_;
    int32_t ligne_ = 0;
};

// ---------------------------------------------------------------------------------------------
// What this module asks of the program's windows.

// The trace buffers are plain data of this module; the windows that the design gives them to hold
// them by reference and show them: Frm_MainBis.ListeLogTemp holds the lines until the options
// window is loaded, FrmSetup.ListeLog afterwards (emptied as that window is made and unmade).
ListeLignes& TamponLogTemp();
ListeLignes& TamponLog();

// The host's answers: the reporter and the helpers here need a caption, the incident list and the
// splash window, which only the windows have. The program fills them at its start, before anything
// is traced (Frm_Main::InstallerHote); a hook left empty answers nothing (an empty caption, no
// incident list, no splash window), so the helpers build and run without any window.
struct HoteFenetres {
    // The main window's caption (title of the reporter's message boxes).
    std::function<QString()> Caption;
    // Adds one line to the incident list nListe (0 when out of range); the list holds at most 1000
    // lines before it is emptied.
    std::function<void(int16_t nListe, const QString& sLigne)> AjouterIncident;
    // The orderly end of the run through the main window's unload (a database failure the
    // operator answered by ending the program).
    std::function<void(int& Cancel)> FormUnloadPrincipale;
    // The splash window FrmMsg: its loaded flag (-1 loaded, 0 not), load, show and unload.
    std::function<int16_t()> EtatFrmMsg;
    std::function<void()> ChargerFrmMsg;
    std::function<void()> MontrerFrmMsg;
    std::function<void()> DechargerFrmMsg;
};
HoteFenetres& Hote();
// The main window's caption through the host; empty before the main window is made.
QString CaptionPrincipale();

// ---------------------------------------------------------------------------------------------
// Error reporter.

// Reports the failure held in the four variables: one framed "Err: ..." entry in the trace log
// (an incident unless the number is 402), a message box for the disconnected-object status.
// Silent once PbBQuitterApplication is set and while a report is already being made.
void TraiterErreur(int16_t nListe, const QString& sTag);

// ---------------------------------------------------------------------------------------------
// Trace log.

// One trace line: time, list and code columns, elapsed time since the reference line, the text.
// Lines wait in Frm_MainBis.ListeLogTemp until the options window is loaded, then in
// FrmSetup.ListeLog, and reach DossierLog/YYYYMMDD.log in batches of 20, at once after an
// incident, through the log viewer and at the end of the run (TraceLogFermeture). sTexteOption1
// and sTexteOption2 are accepted and not used.
void TraceLog(int16_t nListe,
              int16_t nCode1,
              int16_t nCode2,
              const QString& sTexte,
              bool bIncident = false,
              int16_t nIncident = -1,
              const QString& sTexteOption1 = QString(),
              bool bEcrire = true,
              const QString& sTexteOption2 = QString());

// A trace line that is written also once the shutdown has begun, when TraceLog takes no line: the
// shutdown's own progress and the failures of what it saves (banks, settings, window positions).
void TraceLogPendantFermeture(const QString& sTexte, bool bIncident = false, int16_t nCode1 = -1);

// Three lines: the first character of sCar repeated to the length of sTexte, sTexte, the frame again.
void TraceLogEncadre(int16_t nListe,
                     int16_t nCode1,
                     int16_t nCode2,
                     const QString& sTexte,
                     const QString& sCar = QStringLiteral("="),
                     bool bIncident = false);

// Appends the lines of lst to DossierLog + sNomFichier + ".log" (today's "YYYYMMDD" when the name
// is blank, handed back in sNomFichier), with the header block at the first write of the run and of
// each day, then empties lst; purges old logs once a day. A write that fails keeps the lines in lst
// (at most kLignesGardeesMax, the oldest dropped first) for the next batch. Writes nothing once
// PbBQuitterApplication is set. The last three arguments change nothing.
void TraceLogForce(ListeLignes& lst,
                   QString& sNomFichier,
                   bool bVeille = false,
                   int32_t nCompte = 0,
                   const QString& sTag = QString());
void TraceLogForce(ListeLignes& lst);

// Lines kept in a buffer whose write failed, to be retried with the next batch.
constexpr int32_t kLignesGardeesMax = 5000;

// The last flush of the run, called by the shutdown after its last trace: writes what still waits
// in both buffers even though PbBQuitterApplication is set.
void TraceLogFermeture();

// Writes both buffers, then lets the operator pick a ".log" file of sDossier and opens it with the
// desktop's viewer. Only a regular ".log" file inside sDossier is opened; nothing is run.
void LectureLog(const QString& sDossier, const QString& sPrefixe);

// Tests answer the log viewer's file dialog: the hook gets the start folder and the proposed file
// and returns the chosen path (empty for a cancel). An empty function restores the dialog.
using ChoixFichierLogHook = std::function<QString(const QString& sDossier, const QString& sPropose)>;
ChoixFichierLogHook SetChoixFichierLogHook(ChoixFichierLogHook hook);

// The text of the uptime (header line 2) for a number of milliseconds: "2 D 3 H 4 Min 5 Sec".
QString TexteDureeSysteme(int64_t nMilliSec);

// The nine header lines written at the top of each run's and each day's part of the log file.
QStringList EnteteTraceLog();

// The local date and time used for trace lines, log names and day changes. Tests replace it
// (an empty function restores the system clock); the elapsed column uses Lib_Systeme's clock.
QDateTime Maintenant();
void SetMaintenant(std::function<QDateTime()> source);
// Maintenant() as milliseconds since the epoch, without looking up the time zone: for a caller
// that only wants to know whether the second has turned.
int64_t MaintenantMs();

// Forgets the per-run state of the trace routines (elapsed reference, header day, purge day,
// failed-write backlog), as a new run would. For tests.
void ReinitialiserTraceLog();

// ---------------------------------------------------------------------------------------------
// Texts, numbers and times.

// Fixed-width number text (value, width, decimals, fill character): 7, 2, 0, "0" gives "07".
QString N2S(double value, int16_t width, int16_t decimals, const QString& fill);

// "YYYYMMDD" of a date; today's when the date is not valid.
QString D2S(const QDateTime& date);
QString D2S(const QDate& date);

// The date-time through a pattern ("HH:MM:SS" when blank): "dd/MM/yyyy", "dd/MM", "HH:MM:SS",
// "yyyyMMdd_hhmmss" ... ("MM" right after an hour field is the minutes).
QString Date2StringEx(const QDateTime& date, const QString& format);

// Durations: "m:ss", "h:mm:ss", "m:ss:cc" and "m:ss.mmm" (see each procedure's rules).
QString Tps2MinSec(int32_t nSecondes,
                   int16_t nLargeurMinutes,
                   const QString& sRemplissage,
                   const QString& sTag = QString(),
                   bool bHeures = false);
QString Tps2MinSecCen(double nMilliSec, int16_t nLargeurMinutes, const QString& sRemplissage);
QString Tps2MinSecMil(double nMilliSec,
                      int16_t nLargeurMinutes,
                      const QString& sRemplissage,
                      bool bVideSiZero = false);

// Padding to a fixed length (an empty fill counts as a blank): on the right, cutting the end of a
// longer text; on the left, keeping the end of a longer text.
QString CompleterADroite(const QString& sTexte, const QString& sRemplissage, int32_t nLongueur);
QString CompleterAGauche(const QString& sTexte, const QString& sRemplissage, int32_t nLongueur);

// Overwrites characters from nPosition (1-based) without ever changing the length of the text.
QString RemplaceChaine(const QString& sTexte, const QString& sNouveau, int32_t nPosition, int32_t nNombre);

// Raises nValeur to nMinimum when it is below.
void CheckValiditeValeurMin(int32_t& nValeur, int32_t nMinimum);

// Accents removed (one character for each character), and with bPonctuation the punctuation of
// "+-&;,!/\'#?%°:@" and the double quote turned into blanks, except the characters kept.
QString RemoveAccent(const QString& sTexte,
                     bool bPonctuation = false,
                     bool bGarderArobase = false,
                     bool bGarderDeuxPoints = false,
                     bool bGarderTiret = false,
                     bool bGarderApostrophe = false);

// Blanks every character unprintable in a database key (the argument is changed and returned).
QString ClearChaine(QString& sTexte);

// The file-type filter of the open-sound dialogs ("Formats autorisés (...)|...|Tous les fichiers
// (*.*)|*.*"), in the Windows "description|patterns" form; FiltreQt gives the same list the way
// QFileDialog takes it.
QString FormatsAutorises();
QString FiltreQt(const QString& sFiltreWindows);

// ---------------------------------------------------------------------------------------------
// Folders, paths and files. Paths use "/" inside the program; folders end with "/".

// The folder with its closing "/" (unchanged when it ends with "/" or "\"); empty stays empty.
QString CheckRep(const QString& sDossier);

// Splits the trimmed path into PbTRepFicExt (on "/" and on the "\" of Windows-made paths).
void EclateRepFicExt(const QString& sChemin);

// Removes the characters that cannot stand in a folder name, keeping the "/" separators.
QString NettoieNomDeDossier(const QString& sDossier);

// False when the file name holds "*", "?", a double quote or "|".
bool NomFichierCorrect(const QString& sFichier);

// A free number for a numbered file (1 to 255). Files are objects that close themselves in this
// program: no number is ever held, so the answer is always 1; kept for the callers that count on it.
int16_t CheckFreeFile(const QString& sTag = QString(),
                      const QString& sFichier = QString(),
                      bool bFlag = false);

// Fills the record for a file (sizes and dates from the file system). Modes, tested in this
// order: size-and-creation, date-only, size-and-modification; none: everything available.
void InformationsFichier(const QString& sFichier,
                         TypeInfosFichier& infos,
                         bool bDateSeule = false,
                         bool bTailleEtModification = false,
                         bool bTailleEtCreation = false);

// The modification date (or with bAcces the access date) of a file, its size in PbLTailleFichier;
// the answer for the same file and flag is reused for 5000 ms.
QDateTime DateModificationFichier(const QString& sFichier, bool bAcces = false);
void OublierDateModificationFichier();  // forgets the remembered answer (tests)

// The zero date-time of the original's date type (30 December 1899, midnight).
QDateTime DateZero();

// ---------------------------------------------------------------------------------------------
// Window helpers. Booleans of 16 bits take -1 for True and 0 for False.

// -1: the window goes above all others; 0: it leaves that band; any other value: nothing.
void AfficherAuDessus(QWidget* fenetre, int16_t nActif);

// Sets the tooltip of element nIndex of a control array (every element when nIndex is -1) and,
// with nMain at -1, the hand pointer.
void SettingsPointer(const QList<QWidget*>& controles,
                     const QString& sToolTip,
                     int16_t nMain,
                     int16_t nIndex);
template <class Array>
void SettingsPointer(const Array& controles, const QString& sToolTip, int16_t nMain, int16_t nIndex)
{
    QList<QWidget*> liste;
    for (auto* controle : controles)
        liste.append(controle);
    SettingsPointer(liste, sToolTip, nMain, nIndex);
}

// Selects the first item of a QListWidget or QComboBox that equals (exact, case ignored) or begins
// with the text; returns its index, -1 when none (the selection then stays). An empty text returns
// the current index. Another kind of control: error 5 reported, -1.
int32_t SelectItem(QWidget* controle, const QString& sTexte, bool bExact);

// The hourglass over the whole program, and back.
void SablierOn(QWidget* fenetre = nullptr);
void SablierOff(QWidget* fenetre = nullptr);

// -1: loads and shows the "Patientez S.V.P." window FrmMsg unless it is open; other: unloads it.
void AfficherFrmMsg(int16_t nOuvrir, const QString& sTag);

// ---------------------------------------------------------------------------------------------
// Saved window positions: twips in DossierSettings/KX7_Trelvin/KX7_Trelvin_Positions.ini, section
// "FrmPos", keys named after the window's objectName() (an unnamed window is reported and neither
// saved nor placed).

QString FichierPositions();
void PositionFeuilleSauvegarde(QWidget* fenetre);
void PositionFeuille(QWidget* fenetre);
// The place of a window (pixels) moved, when needed, inside the available area of the screen it
// covers most (or the nearest screen), so that it never opens out of sight.
QRect GarderDansLesEcrans(const QRect& fenetre);
// The window's border style as the positions file counts it: 2 (or 5) sizable, 1 fixed. Taken from
// the dynamic property "BorderStyle" when set, else from the windows the program knows by name,
// else sizable when the window's minimum and maximum sizes differ.
int16_t BorderStyle(const QWidget* fenetre);

}  // namespace Lib_Public
