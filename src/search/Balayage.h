// The scans of the search window: a walk of one database file in key order over one or more key
// ranges (a node load, the music log, the artist passes), run on the user-interface
// thread in chunks. A chunk reads records until its time budget is spent or its key range ends,
// then hands control back to the event loop and the next chunk goes on from the scan's own cursor,
// so the window stays live and Stop is seen after the current record; no chunk runs a nested
// event loop.
//
// The searches walk on a reader thread instead (PasseLecteur): the window's thread only takes the
// records found.
//
// One scan at a time: a second one is refused with a trace. Any status other than 0 ends the
// scan once (9 quietly, any other with one trace naming the file, the key and the status); a
// failing read is never repeated. The end of a range is found by comparing the key returned
// with the bounds as the store orders that key: byte by byte of its Windows-1252 form, folded to
// capitals when the key ignores case.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "platform/btrieve/Btrieve.h"

namespace Lib_Data_Pervasive {
class LecteurFichiers;
}

// One key range of a scan.
struct PasseBalayage {
    int16_t nFichier = 0;
    int16_t nNoCle = 0;
    QString sCleInf;                      // the first read (get greater or equal) starts here
    QString sCleSup;                      // the range ends past this key
    bool bTesterInf = false;              // the range also ends below sCleInf (ranges of several initials)
    bool bTourParEnregistrement = false;  // the event loop runs after every record (music log)
    // Handles the record just read (in the file's record buffer); false ends the whole scan.
    std::function<bool()> traiter;
};

// A walk read on a reader thread (the searches): the thread reads one key range in key order
// through read-only handles of its own, keeps the records its filter accepts and hands them to
// the user-interface thread, which takes them between its events for at most the budget of a
// chunk at a time. The thread runs ahead of the window by a bounded number of records.
struct PasseLecteur {
    int16_t nFichier = 0;
    int16_t nNoCle = 0;
    QString sCleInf;
    QString sCleSup;
    // Other files the filter reads.
    std::vector<int16_t> nAutresFichiers;
    // Reader thread: the record just read (a title record already put right); true hands over
    // the record as it is then in enregistrement (the filter may put another file's record there).
    // It touches nothing shared with the user-interface thread.
    std::function<bool(Lib_Data_Pervasive::LecteurFichiers&, QByteArray& enregistrement)> filtrer;
    // User-interface thread: one record handed over; false ends the scan.
    std::function<bool(const QByteArray& enregistrement)> recevoir;
    // User-interface thread: after the records taken in one turn of the event loop.
    std::function<void()> lot;
};

class Balayage {
public:
    enum class Fin { Complete, Arretee, Abandonnee, Echec };

    // Starts a scan of the passes in order; fin runs once at its end (also when it is abandoned:
    // the caller then only releases what it holds). False with a trace when a scan is running.
    // A scan with no pass ends at once.
    static bool Demarrer(int16_t nBase,
                         int16_t nStation,
                         const QString& sTag,
                         std::vector<PasseBalayage> passes,
                         std::function<void(Fin)> fin);
    // Starts a walk on a reader thread; fin runs once at its end, on the user-interface thread,
    // after the thread has ended. False with a trace when a scan is running.
    static bool DemarrerLecteur(int16_t nBase,
                                int16_t nStation,
                                const QString& sTag,
                                PasseLecteur passe,
                                std::function<void(Fin)> fin);
    // Adds a pass after the current ones of the running scan (a pass that depends on the
    // previous one's results).
    static void AjouterPasse(PasseBalayage passe);
    static bool EnCours();
    // Stop: the scan ends after the record being handled (a walk on a reader thread at once,
    // with the records the window has taken).
    static void Arreter();
    // Ends a running scan now (refresh, shutdown), without reading anything more.
    static void Abandonner();
    // The chunk's time budget in ms (tests and benchmarks).
    static void SetBudgetMs(int32_t nMs);
    static int32_t BudgetMs();
    // How many chunks the running or last scan ran, and the longest of them in ms.
    static int32_t NbTours();
    static int64_t DureeMaxTourMs();

    // Compares two key texts as the store orders a key (folded when bSansCasse), over at most
    // nLongueur characters of each (0: whole texts).
    static int ComparerCles(const QString& s1, const QString& s2, bool bSansCasse, int32_t nLongueur = 0);
    // Whether key nCle of file nFichier ignores case.
    static bool CleSansCasse(int16_t nFichier, int16_t nCle);
};
