// Lib_Data_Pervasive: the client side of the suite's music database.
//  - BTRieve is the single entry through which every read and insert passes: the caller sets
//    BtrOP, BtrNoCle, BtrNoFichier and BtrCle, calls it with base, station and its module tag, then
//    reads BtrStatus, BtrCle (the key of the record read) and the file's record buffer
//    (EnregistrementsBTR.h). Lock, conflict and transaction statuses are retried a bounded number
//    of times, waiting with the window events handled; a status that outlasts them is given back.
//  - NomFichierBTR, InitStructureFichierBTR and CreationStructureVide name the files and create a
//    missing one empty; FichierPervasiveOuvrir and FichierPervasiveFermer open and close a file
//    for a range of stations of a base.
// The call state (Btr..., the tables below) is shared by every caller: a caller reads BtrStatus,
// BtrCle and the record buffer before it makes its next database call. Everything runs on the
// user-interface thread, but a LecteurFichiers, which reads on a thread of its own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/btrieve/Btrieve.h"

constexpr int16_t kNbBasesBTR = 5;       // bases 0..4
constexpr int16_t kNbStationsBTR = 20;   // stations 1..20
constexpr int16_t kNbHistoriqueBTR = 6;  // history slots 0..5, 0 the newest

// Operations the program makes.
constexpr int16_t kBtrInsert = 2;
constexpr int16_t kBtrGetEqual = 5;
constexpr int16_t kBtrGetNext = 6;
constexpr int16_t kBtrGetGreaterOrEqual = 9;

// The state of the next call and of the last one.
extern int16_t BtrOP;
extern int16_t BtrNoCle;
extern int16_t BtrNoFichier;
extern QString BtrCle;  // at most 255 characters
extern int16_t BtrStatus;

// Per base, station (index 1..20; 0 unused) and file: -1 when open, 0 otherwise; the client's
// position block of the open file.
using TableOuvertsBTR = std::array<std::array<std::array<int16_t, 71>, kNbStationsBTR + 1>, kNbBasesBTR>;
using TableBlocsBTR =
    std::array<std::array<std::array<Btrieve::PositionBlock, 71>, kNbStationsBTR + 1>, kNbBasesBTR>;
extern TableOuvertsBTR FichiersBTROuverts;
extern TableBlocsBTR BlocsPositionBTR;
// Data length handed to the client with each file's record buffer.
extern std::array<int32_t, 71> LongueursEnrBTR;
// Full path of each file, per base, file and station (index 1..20), set by every open attempt.
extern std::array<std::array<std::array<QString, kNbStationsBTR + 1>, 71>, kNbBasesBTR> CheminsFichiersBTR;
// The paths opened with success in this run, in opening order (only grows).
extern QStringList ListeFichiersOuverts;
// The last six database operations of each base, slot 0 the newest.
extern std::array<std::array<QString, kNbHistoriqueBTR>, kNbBasesBTR> HistoriqueOperationsBTR;
// The database client could not start (suite mode is then left); never reset.
extern bool BtrieveAbsent;
extern bool BtrieveAbsentSignale;
// The create layout of the file last filled by InitStructureFichierBTR: a 16-byte file
// layout and nine 16-byte key layouts.
extern std::array<uint8_t, 160> SpecCreationBTR;

namespace Lib_Data_Pervasive {

// ---- The call entry -------------------------------------------------------------------------

// One database operation (2 insert, 5 get equal, 6 get next, 9 get greater or equal) on file
// nFichier of base nBase and station lStation, with the record buffer of the file; the result is
// BtrStatus, sCle and the record buffer. A base, station or file out of range, or a file not open
// for that base and station, is refused with a status (20) and reported; nothing stops the
// program.
// A caller that walks a file in key order over several event-loop turns passes its own cursor
// (pCurseur, filled by its first read): its Get Next then continues from that block whatever
// other reads of the same file and key were made in between.
void BTRieve(int16_t nBase,
             int16_t nOP,
             QString& sCle,
             int16_t nNoCle,
             int16_t nFichier,
             int32_t lStation,
             const QString& sTag,
             Btrieve::PositionBlock* pCurseur = nullptr);

// One client call on the record buffer of nFichier; the client's status. A file number without
// a buffer, or a client that cannot be called, gives a non-zero status and leaves the buffers as
// they were.
int16_t BTRieve_Reel(int16_t nFichier,
                     int16_t nOP,
                     Btrieve::PositionBlock& bloc,
                     int32_t& lLongueur,
                     QString& sCle,
                     int16_t nNoCle);

// Traces a key text shorter than the key it is used for (a diagnostic only).
void BTrieveTestCle(int16_t nOP, const QString& sCle, int16_t nNoCle, int16_t nFichier, const QString& sTag);

// How many times the entry waits on a lock, conflict or transaction status before it tells the
// operator (lock, transaction) or gives the status back (conflict); an open waits as many times
// on a lock before it fails.
constexpr int16_t kEssaisSilencieux = 10;

// Whether nobody attends the database's work now: while the program runs a start, a bank load, an
// order from the network or a playlist read (the hook the program installs says so), the entry and
// the opens wait for no lock or conflict (the status is given back at once, for the caller to try
// again later) and a fault is told by a notice, never asked (ErreurBTrieve). A lock is only traced
// there: the caller that will try again knows what the file is for, and tells it. What the operator
// starts (a search, an import) asks.
bool SansOperateur();
void SetSansOperateur(std::function<bool()> hook);
// The statuses of a lock another station holds (a file, a record, a transaction).
bool EstStatutVerrou(int16_t nStatus);

// ---- File names and creation ------------------------------------------------------------------

// The file name without folder: KXDB022.bt6 with the station letter as fifth character for a
// per-station file (nIdxStation 0..19: "A".."T"), KXDB037.bt6 for a shared one.
QString NomFichierBTR(int16_t nFichier, int16_t nIdxStation);
// Fills SpecCreationBTR from the definition of the file (data compression when asked).
void InitStructureFichierBTR(int16_t nFichier, bool bCompression);
// Creates an empty file at the full path from SpecCreationBTR; the status, also left in
// BtrStatus. An existing file that holds anything is never replaced.
int16_t CreationStructureVide(const QString& sChemin);

// ---- Opening and closing ---------------------------------------------------------------------

// Opens file nFichier for each station of the range; the status of the last open that failed (0
// when none did).
int16_t FichierPervasiveOuvrir(int16_t nBase,
                               int16_t nPremiereStation,
                               int16_t nDerniereStation,
                               int16_t nFichier,
                               int16_t nModeOuverture = 0);
// The open of one file for one station: True when open. A file locked by another station is
// tried again one second apart; a lock that outlasts kEssaisSilencieux waits, or any other
// failure, is written into the history and reported, and the file stays closed. Without an
// operator (SansOperateur) a lock is not waited for.
bool OuvertureFichierBTrieve(int16_t nBase,
                             int16_t nFichier,
                             const QString& sChemin,
                             int32_t& lLongueur,
                             int32_t lStation,
                             int16_t nModeOuverture);
void FichierPervasiveFermer(int16_t nBase,
                            int16_t nPremiereStation,
                            int16_t nDerniereStation,
                            int16_t nFichier);
bool FermetureFichierBTrieve(int16_t nBase,
                             int16_t nFichier,
                             const QString& sChemin,
                             int32_t& lLongueur,
                             int32_t lStation);

// ---- History and the end of the program --------------------------------------------------------

// Moves the history of the base down one slot and writes sLigne into slot 0.
void AjouterHistorique(int16_t nBase, const QString& sLigne);
// Prefixes slot 0 of the base's history with "S:" and the status on five digits, unless it
// already carries such a mark.
void MarquerHistorique(int16_t nBase, int16_t nStatus);
// The operator chose to end the program after a database failure: the orderly shutdown runs.
void AbandonProgramme(const QString& sTag);

// ---- Reads from another thread ------------------------------------------------------------------

// Reads of the open files of one base and station for a walk that runs on another thread: each
// file is read through a read-only handle of the reader's own (its cursors are its own), through
// the same client as BTRieve, title records put right as BTRieve does; none of the shared call
// state above is touched. Made and prepared on the user-interface thread, then used by one other
// thread; destroyed once that thread is done with it (it closes its handles).
class LecteurFichiers {
public:
    LecteurFichiers(int16_t nBase, int32_t lStation);
    ~LecteurFichiers();
    LecteurFichiers(const LecteurFichiers&) = delete;
    LecteurFichiers& operator=(const LecteurFichiers&) = delete;

    // User-interface thread: the reader will read file nFichier (its path, record length and
    // whether the program has it open are taken now).
    void Preparer(int16_t nFichier);
    int32_t LongueurEnregistrement(int16_t nFichier) const;

    // Reader thread: one call on a prepared file, the key buffer and the record image in and out
    // (the record has the file's record length). The status; FileNotOpen for a file not open.
    int16_t Lire(int16_t nOP, int16_t nFichier, int16_t nNoCle, QByteArray& cle, QByteArray& enregistrement);

    // The key buffer of a key text, as BTRieve hands it to the client.
    static QByteArray TamponCle(const QString& sCle);

private:
    struct Fichier {
        int16_t numero = 0;
        bool ouvert = false;
        bool essaye = false;
        bool propre = false;  // the handle is the reader's own (closed at the end)
        QByteArray chemin;
        Btrieve::PositionBlock bloc{};
        int32_t longueur = 0;
    };
    int16_t base_;
    int32_t station_;
    std::vector<Fichier> fichiers_;
};

// ---- Tests ------------------------------------------------------------------------------------

// The client the entry calls; tests install one that answers a scripted sequence of statuses.
// An empty function restores BTRCALL.
using ClientBTR = std::function<int16_t(int16_t nOP,
                                        std::span<uint8_t, Btrieve::PositionBlockSize> bloc,
                                        std::span<uint8_t> donnees,
                                        int32_t& lLongueur,
                                        std::span<uint8_t> cle,
                                        int16_t nLongueurCle,
                                        int16_t nNoCle)>;
ClientBTR SetClientBTR(ClientBTR client);

// Forgets the run's state: open flags, blocks, paths, the opened list, history, the client-absent
// flags and the call state (the files themselves are not closed: close them first).
void ReinitialiserEtat();

}  // namespace Lib_Data_Pervasive
