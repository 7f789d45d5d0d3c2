// Lib_Systeme: the program's layer over the operating system. Every subsystem measures time on
// its millisecond clock and waits through it, reads and writes INI files, the registry store,
// files and folders through it, and starts outside programs and documents through it.
//
// Everything here runs on the user-interface thread. The procedures never let a failure reach
// the caller: they report it through Lib_Public::TraiterErreur (or, for file and folder services,
// tell it in a trace line) and answer False, 0, "*" or an empty text.
//
// Paths inside the program use "/" and folder paths end with "/". A path that comes from
// Windows-made data (drive letter, "\\server\share", backslashes) is translated on use through
// PathMap before it touches the file system.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

class QWidget;

// Modifier keys of the last key event (written by TouchesEnfoncees and the keyboard dispatcher).
extern bool PbBShift;
extern bool PbBCtrl;
extern bool PbBAlt;

// The operating-system facts later code branches on. On this platform GetOSDisplayString sets
// them to the values of the newest system the program knows: 10 and True (64-bit clock).
extern int32_t PbLVersionOS;
extern bool PbBTickCount64;

// Version text of the file last read by VersionFichier ("NN.NN.NNN", empty without version).
extern QString PbSVersionFichier;

// The folder the folder browser preselects (set by FolderSelect).
extern QString PbSDossierFolderSelect;

namespace Lib_Systeme {

// ---------------------------------------------------------------------------------------------
// Millisecond clock, waits and program dating

// Milliseconds of CLOCK_MONOTONIC (64-bit, never wraps, never goes back), or of the test clock.
int64_t CompteurMilliSec();

// Tests replace the clock: the function answers every CompteurMilliSec from now on; an empty
// function restores the system clock. Returns the source it replaces. A test that waits
// (WaitOnDuration, AttenteFinProcessusExterne) on a fake clock must make the clock move, for
// example by advancing it on each call.
using ClockSource = std::function<int64_t()>;
ClockSource SetClockSource(ClockSource source);

// Waits more than nMs milliseconds on the clock while the window events are handled (with a
// short sleep between passes, so no core spins); returns at once when the shutdown flag is set.
void WaitOnDuration(int32_t nMs);

// Local time of day "HH:MM:SS:mmm" (12 characters).
QString TimingMilliSec();

// Records the modifier mask of a key event: 1 Shift, 2 Ctrl, 4 Alt.
void TouchesEnfoncees(int16_t nShift);

// Build date and time of the program (seconds 0), and its version text "YYYY.MMDD.HHMM".
QDateTime DateApplication();
QString VersionApplication();

// ---------------------------------------------------------------------------------------------
// System identity

// The host name.
QString ComputerName();

// The IPv4 address of the first interface that is up and not a loopback, as dotted decimal
// text, or an empty text.
QString GetHostName();

// The socket layer needs no start or stop here: kept so that callers read as designed.
bool SocketsOuvrir();
void SocketsFermer();

// The system's pretty name from /etc/os-release ("Linux" without it) + ", 64-bit" or ", 32-bit"
// (or ", " and the machine name) + " (build " + kernel release + ")", for example
// "Debian GNU/Linux 12 (bookworm), 64-bit (build 6.1.0-18-amd64)". Sets PbLVersionOS and
// PbBTickCount64.
QString GetOSDisplayString();

// Tests point the operating-system description at their own file (empty: /etc/os-release).
void SetOsReleasePath(const QString& path);

// ---------------------------------------------------------------------------------------------
// INI files and registry store

// The value (cut to 254 characters), or the default when the file, section or key is missing or
// the file path holds "*", "?", a double quote or "|".
QString LectureIni(const QString& sFichier,
                   const QString& sSection,
                   const QString& sCle,
                   const QString& sDefaut);

// Writes key = value: plain, then after creating the file's folder, then after clearing the
// file's read-only flag. False for an empty section or key, a refused path or three failures.
bool EcritureIni(const QString& sFichier,
                 const QString& sSection,
                 const QString& sCle,
                 const QString& sValeur);

// Clears the attribute bits of lMasque that the file has. Only the read-only bit (1) has a
// meaning here: it is the owner's write permission.
void File_RemoveFlag(const QString& sFichier, int32_t lMasque);

// Registry roots as the callers name them.
constexpr int32_t HKEY_CURRENT_USER = static_cast<int32_t>(0x80000001u);
constexpr int32_t HKEY_LOCAL_MACHINE = static_cast<int32_t>(0x80000002u);

// Status codes of Reg_GetValue.
constexpr int32_t ERROR_BADKEY = 1010;
constexpr int32_t ERROR_INVALID_HANDLE = 6;

// Reads one value of the registry store (an INI-format file "KX7_Registry.ini" in the settings
// folder: section = root name + "\" + key path, key = value name, "@" for the default value; a
// value written "dword:" + 8 hexadecimal digits is a number). A missing value: status 0 and an
// empty text. An empty key path: 1010.
int32_t Reg_GetValue(int32_t hRoot, const QString& sCle, const QString& sNomValeur, QString& sValeur);

// The folder of the registry store: by default the folder of the settings file
// (DossierSettings + "KX7_Trelvin/"); an empty DossierSettings means no store, and every value
// reads as missing. Tests set their own folder (an empty text goes back to the default).
void SetDossierRegistre(const QString& sDossier);
QString FichierRegistre();

// ---------------------------------------------------------------------------------------------
// Files

// True when a regular file of the trimmed path exists (" ." repaired first, the path itself tried
// next); a folder, a pipe or a device counts as missing. With bNonVide a file of 0 bytes counts as
// missing too. A path ending with "/" is not a file. The tag only names the caller. A stat may
// hang as long as the share the file lies on (each one takes the fault tests inject into every touch
// of a file, player::lenteurInjectee): the load paths of the interface thread ask it beside
// themselves.
bool File_Exist(const QString& sFichier, const QString& sTag = QString(), bool bNonVide = false);

// Size in bytes (64-bit), -1 when the file cannot be opened. A stat as File_Exist's, slow alike.
int64_t TailleDuFichier(const QString& sFichier);

// Copies one file onto the target (replacing it). Flags and owner are accepted as the callers
// pass them; the copy never asks anything.
bool File_Copy(const QString& sSource, const QString& sCible, int32_t lFlags = 0, QWidget* owner = nullptr);

// Deletes one file for good.
bool File_Delete(const QString& sFichier,
                 const QString& sTag = QString(),
                 int32_t lFlags = 0,
                 QWidget* owner = nullptr);

// Free bytes for an unprivileged user on the file system of the path; 0 when unknown.
double EspaceLibreDisque(const QString& sRacine);

// ---------------------------------------------------------------------------------------------
// Folders

// Makes sure every level of the folder exists, creating the missing ones; a level that cannot be
// made is traced once ("Folder '...' not found" when bTrace) and not tried again.
void VerificationEtCreationRepertoire(const QString& sDossier, bool bTrace = true);

// True when the folder exists, creating it when it is missing. A folder found is remembered for
// the run; a folder found missing is looked for again next time.
bool FolderFound(const QString& sDossier, bool bRepair = false);

// Folder picker: the chosen folder with a final "/", or "*" when cancelled. An empty title gives
// "Sélectionnez un dossier: ".
QString FolderSelect(QWidget* owner, const QString& sStartPath, const QString& sTitre = QString());

// Tests answer the folder picker instead of showing it: the hook receives the preselected
// folder and the title and returns the chosen folder (empty for a cancel). Returns the previous.
using FolderSelectHook = std::function<QString(const QString& sDossierInitial, const QString& sTitre)>;
FolderSelectHook SetFolderSelectHook(FolderSelectHook hook);

// Special folders (no final "/"): 5 the user's documents, 38 the folder of installed programs
// ("/usr/bin"); any other identifier gives an empty text.
QString GetSpecialFolderLocation(int32_t lFolderId);

// There is no Windows folder here: both answer the program's own folder (no final "/"), where
// the program's components live.
QString GetWinDir();
QString GetWinSysDir();

// The run's folder lists (tests start from a clean state).
void OublierDossiersConnus();

// ---------------------------------------------------------------------------------------------
// Formatting and window helpers

// A byte count as French size text: "1 023,00 Octets", "1,50 Ko", ... "Yo"; empty at 1024^9.
QString LibSize(double dTaille);

// Twips to screen pixels with the screen's logical dots per inch (vertical when non-zero).
int32_t ConvertTwipsToPixels(int32_t lTwips, int32_t lVertical);

// A modal input box whose field is a password field; the typed text, empty when cancelled.
QString InputBoxPW(const QString& sPrompt,
                   const QString& sTitre = QString(),
                   const QString& sDefaut = QString(),
                   int32_t x = 0,
                   int32_t y = 0,
                   const QString& sHelpFile = QString(),
                   int32_t lContext = 0);

// ---------------------------------------------------------------------------------------------
// External programs and file versions

// Opens a document, folder, web page or program (operation "Open"): a value above 32 on
// success; a refusal gives the shell's code (2 file not found, 3 path not found, 5 access,
// 31 no associated program, ...), is reported and shown with its French text.
int32_t ExecuterProgrammeExterne(QWidget* owner,
                                 const QString& sOperation,
                                 const QString& sFichier,
                                 const QString& sParametres,
                                 const QString& sDossier,
                                 int32_t lShowMode);

// The French text of a refusal of ExecuterProgrammeExterne, and the failure number it is reported
// with (*lNumero).
QString TexteRefusShell(int32_t lResultat, int32_t* lNumero = nullptr);

// Starts a program with an argument list (never a shell); its process id, 0 when it could not
// start. The process can then be waited for with AttenteFinProcessusExterne.
int32_t LancerProcessusExterne(const QString& sProgramme,
                               const QStringList& arguments,
                               const QString& sDossier = QString());

constexpr int32_t STILL_ACTIVE = 259;
// A process that was not started by LancerProcessusExterne (or is already forgotten) cannot be
// waited for; a process that crashed has no exit code. Both differ from every real exit code.
constexpr int32_t PROCESSUS_INCONNU = -1;
constexpr int32_t PROCESSUS_PLANTE = -2;

// Waits for a process started by LancerProcessusExterne, handling window events: its exit
// code, 259 when the limit (ms, > 0) ended the wait (the process keeps running), or one of the
// two codes above.
int32_t AttenteFinProcessusExterne(int32_t lProcessId, int32_t lLimite);

// Linux programs have no version resource: PbSVersionFichier is emptied, and for the program's
// own file it becomes the program's version text.
void VersionFichier(const QString& sFichier);

// ---------------------------------------------------------------------------------------------
// Network shares

struct TypePartage {
    QString Nom;
    int32_t Type = 0;  // 0: a disk share
    QString Remarque;
    int32_t Permissions = 0;
    int32_t MaxUtilisateurs = 0;
    int32_t UtilisateursActuels = 0;
    QString CheminLocal;
    // The share's password is never read nor kept.
};

// Turns "\\<this computer>\<share>\..." (or with "/") into the share's local folder when the
// share is one of this computer's Samba shares and its folder is found; otherwise the path as
// given.
QString ChangeUNCFolder2LocalFolder(int16_t nListe, const QString& sDossier, const QString& sNomOrdinateur);

// The shares of this computer (the Samba share table); the count (positive: a detailed list),
// 0 when there is none. Another computer's shares cannot be read: 0.
int32_t PartageVersDossierLocal(std::vector<TypePartage>& partages,
                                const QString& sNomOrdinateur = QString());
int32_t ListePartagesReseau(std::vector<TypePartage>& partages, const QString& sNomOrdinateur = QString());

// Tests point the share table at their own file (empty: /etc/samba/smb.conf).
void SetSambaConfigPath(const QString& path);

}  // namespace Lib_Systeme
