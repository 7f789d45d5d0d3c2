#include "search/Balayage.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/Win1252.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "platform/btrieve/BtrieveLayout.h"

namespace {

struct Etat {
    int16_t base = 0;
    int16_t station = 1;
    QString tag;
    std::vector<PasseBalayage> passes;
    size_t passe = 0;
    bool premiereLecture = true;
    QString derniereCle;
    Btrieve::PositionBlock curseur{};
    std::function<void(Balayage::Fin)> fin;
    bool arret = false;
    int32_t longueurCle = 0;
    bool sansCasse = false;
    // The pass's bounds and the key just read, in the form the store orders the key by.
    QByteArray borneInf;
    QByteArray borneSup;
    QByteArray cleLue;
};

std::unique_ptr<Etat> g_etat;
int32_t g_budgetMs = 10;
int32_t g_tours = 0;
int64_t g_dureeMaxTour = 0;
// Every scan has its own number: a chunk scheduled for a scan that has ended since never runs.
uint64_t g_generation = 0;

QTimer& minuterie();
void tourLecteurMesure();
bool lecteurActif();

void terminer(Balayage::Fin fin)
{
    std::unique_ptr<Etat> etat = std::move(g_etat);
    ++g_generation;
    minuterie().stop();
    if (etat && etat->fin)
        etat->fin(fin);
}

// The Windows-1252 byte of one character, "?" when the code page has none (as Win1252::encode).
uint8_t octetDe(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<uint8_t>(c);
    const int octet = Win1252::byteOf(c);
    return octet < 0 ? uint8_t('?') : static_cast<uint8_t>(octet);
}

// The first nCaracteres characters of a key text (all when negative) as the store orders the key:
// their Windows-1252 bytes (a surrogate pair is one "?", as Win1252::encode has it), cut at
// nLongueur bytes when nLongueur > 0, folded when bSansCasse. Written into out without
// allocating once out has grown to the key's size.
void formeTriee(const QString& s, qsizetype nCaracteres, int32_t nLongueur, bool bSansCasse, QByteArray& out)
{
    const qsizetype n = nCaracteres < 0 ? s.size() : std::min(nCaracteres, s.size());
    const qsizetype maximum = nLongueur > 0 ? std::min<qsizetype>(nLongueur, n) : n;
    out.resize(maximum);
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    const QChar* src = s.constData();
    qsizetype o = 0;
    for (qsizetype i = 0; i < n && o < maximum; ++i) {
        const char16_t c = src[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1].unicode()))
            ++i;
        const uint8_t octet = octetDe(c);
        dst[o++] = bSansCasse ? Btrieve::foldCase(octet) : octet;
    }
    out.resize(o);
}

int comparerFormes(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n > 0 ? std::memcmp(a.constData(), b.constData(), static_cast<size_t>(n)) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

void preparerPasse(Etat& e)
{
    e.premiereLecture = true;
    if (e.passe < e.passes.size()) {
        const PasseBalayage& p = e.passes[e.passe];
        e.longueurCle = TableFichiersBTR[static_cast<size_t>(p.nFichier)].LongueurCle(p.nNoCle);
        e.sansCasse = Balayage::CleSansCasse(p.nFichier, p.nNoCle);
        formeTriee(p.sCleInf, -1, e.longueurCle, e.sansCasse, e.borneInf);
        formeTriee(p.sCleSup, -1, e.longueurCle, e.sansCasse, e.borneSup);
    }
}

void planifier();
void tourMesure();

// One chunk: reads until the budget is spent, the scan ends or Stop is seen.
void tour()
{
    if (!g_etat)
        return;
    ++g_tours;
    if (PbBQuitterApplication) {
        terminer(Balayage::Fin::Abandonnee);
        return;
    }
    const int64_t debut = Lib_Systeme::CompteurMilliSec();
    int32_t lus = 0;
    for (;;) {
        Etat& e = *g_etat;
        if (e.passe >= e.passes.size()) {
            terminer(Balayage::Fin::Complete);
            return;
        }
        PasseBalayage& p = e.passes[e.passe];
        BtrOP = e.premiereLecture ? kBtrGetGreaterOrEqual : kBtrGetNext;
        BtrCle = e.premiereLecture ? p.sCleInf : e.derniereCle;
        BtrNoCle = p.nNoCle;
        BtrNoFichier = p.nFichier;
        // The operations' history keeps a scan's first read; the get-nexts that follow it would
        // only push the other operations of the base out of it.
        Lib_Data_Pervasive::BTRieve(e.base, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, e.station,
                                    e.premiereLecture ? e.tag : QString(), &e.curseur);
        if (!g_etat)
            return;
        if (BtrStatus != 0) {
            if (BtrStatus == Btrieve::Status::EndOfFile) {
                ++e.passe;
                preparerPasse(e);
                planifier();
                return;
            }
            Lib_Public::TraceLog(-1, -1, -1,
                                 QStringLiteral("Err: Scan: File: ") + QString::number(p.nFichier) +
                                     QStringLiteral(" Key: ") + QString::number(p.nNoCle) +
                                     QStringLiteral(" Status: ") + QString::number(BtrStatus) +
                                     QStringLiteral(" |Sub: ") + e.tag);
            terminer(Balayage::Fin::Echec);
            return;
        }
        e.premiereLecture = false;
        // The key read: its first characters, as many as the key holds.
        formeTriee(BtrCle, e.longueurCle, e.longueurCle, e.sansCasse, e.cleLue);
        const bool apres = comparerFormes(e.cleLue, e.borneSup) > 0;
        const bool avant = p.bTesterInf && comparerFormes(e.cleLue, e.borneInf) < 0;
        if (apres || avant) {
            // The end of a key range is a chunk end: the window's events run between ranges.
            ++e.passe;
            preparerPasse(e);
            planifier();
            return;
        }
        e.derniereCle = BtrCle;
        bool continuer = true;
        Lib_Public::GestionErreur err(e.tag);
        err.Pas(10, [&] { continuer = p.traiter ? p.traiter() : true; });
        if (!g_etat)
            return;
        if (!continuer) {
            terminer(Balayage::Fin::Complete);
            return;
        }
        if (g_etat->arret) {
            terminer(Balayage::Fin::Arretee);
            return;
        }
        ++lus;
        // The clock is read every few records: it costs more than a record's test.
        if (p.bTourParEnregistrement ||
            ((lus & 15) == 0 && Lib_Systeme::CompteurMilliSec() - debut >= g_budgetMs)) {
            planifier();
            return;
        }
    }
}

// The next chunk comes from a timer, not from a posted event: while posted events keep coming,
// the event loop runs the program's timers only when nothing else waits, so a chain of posted
// chunks would hold them off for the whole scan.
QTimer& minuterie()
{
    static QTimer* m = [] {
        auto* t = new QTimer();
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, [] {
            if (g_etat)
                tourMesure();
            else if (lecteurActif())
                tourLecteurMesure();
        });
        return t;
    }();
    return *m;
}

void planifier()
{
    minuterie().start(0);
}

void tourMesure()
{
    const int64_t debut = Lib_Systeme::CompteurMilliSec();
    tour();
    g_dureeMaxTour = std::max(g_dureeMaxTour, Lib_Systeme::CompteurMilliSec() - debut);
}

// ---- Walks on a reader thread ----------------------------------------------------------------

// How many records the reader may have found that the window has not taken yet.
constexpr size_t kAttenteMax = 2048;
// How many records the window takes from the reader at once.
constexpr size_t kPrise = 256;

struct EtatLecteur {
    int16_t base = 0;
    int16_t station = 1;
    QString tag;
    PasseLecteur passe;
    std::function<void(Balayage::Fin)> fin;
    std::unique_ptr<Lib_Data_Pervasive::LecteurFichiers> fichiers;
    int32_t longueurCle = 0;
    bool sansCasse = false;
    QByteArray borneSup;
    QByteArray cleInf;

    // Shared with the reader thread, under the mutex.
    std::mutex verrou;
    std::condition_variable place;
    std::deque<QByteArray> trouves;
    bool fini = false;
    int16_t statut = 0;
    bool reveilPoste = false;
    std::atomic<bool> arret{false};
    std::thread fil;

    // User-interface thread only: the records taken and not handled yet.
    std::deque<QByteArray> pris;
};

std::unique_ptr<EtatLecteur> g_lecteur;

bool lecteurActif()
{
    return g_lecteur != nullptr;
}

// Reader thread, under the mutex: the window is asked for a turn unless one is on its way.
void reveiller(EtatLecteur& e, uint64_t generation)
{
    if (e.reveilPoste)
        return;
    e.reveilPoste = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [generation] {
            if (generation == g_generation && g_lecteur && !minuterie().isActive())
                minuterie().start(0);
        },
        Qt::QueuedConnection);
}

// The first nLongueur bytes of a key buffer as the store orders the key.
void formeOctets(const QByteArray& cle, int32_t nLongueur, bool bSansCasse, QByteArray& out)
{
    const qsizetype n = std::min<qsizetype>(nLongueur, cle.size());
    out.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const auto octet = static_cast<uint8_t>(cle[i]);
        out[i] = static_cast<char>(bSansCasse ? Btrieve::foldCase(octet) : octet);
    }
}

// Reader thread: the walk of the range.
void lire(EtatLecteur* e, uint64_t generation)
{
    QByteArray cle = e->cleInf;
    QByteArray enregistrement;
    QByteArray lue;
    bool premiere = true;
    int16_t statut = Btrieve::Status::EndOfFile;
    while (!e->arret.load(std::memory_order_relaxed)) {
        statut = e->fichiers->Lire(premiere ? kBtrGetGreaterOrEqual : kBtrGetNext, e->passe.nFichier,
                                   e->passe.nNoCle, cle, enregistrement);
        premiere = false;
        if (statut != 0)
            break;
        formeOctets(cle, e->longueurCle, e->sansCasse, lue);
        if (comparerFormes(lue, e->borneSup) > 0) {
            statut = Btrieve::Status::EndOfFile;
            break;
        }
        QByteArray garde = enregistrement;
        if (!e->passe.filtrer || !e->passe.filtrer(*e->fichiers, garde))
            continue;
        std::unique_lock<std::mutex> verrou(e->verrou);
        e->trouves.push_back(std::move(garde));
        reveiller(*e, generation);
        e->place.wait(verrou, [e] { return e->trouves.size() < kAttenteMax || e->arret.load(); });
    }
    // What the filter holds (a set of every code it let through) is freed here rather than
    // with the walk on the window's thread, where a large one held the window at the end.
    e->passe.filtrer = nullptr;
    std::lock_guard<std::mutex> verrou(e->verrou);
    e->fini = true;
    e->statut = statut;
    reveiller(*e, generation);
}

// Ends the walk: the thread is stopped and waited for (it is between two short reads), its
// handles are closed, then fin runs.
void terminerLecteur(Balayage::Fin fin)
{
    std::unique_ptr<EtatLecteur> e = std::move(g_lecteur);
    ++g_generation;
    minuterie().stop();
    if (!e)
        return;
    e->arret = true;
    {
        std::lock_guard<std::mutex> verrou(e->verrou);
        e->place.notify_all();
    }
    if (e->fil.joinable())
        e->fil.join();
    e->fichiers.reset();
    if (e->fin)
        e->fin(fin);
}

// One turn of the window: takes what the reader found, handles it until the budget is spent.
void tourLecteur()
{
    EtatLecteur& e = *g_lecteur;
    ++g_tours;
    if (PbBQuitterApplication) {
        terminerLecteur(Balayage::Fin::Abandonnee);
        return;
    }
    const int64_t debut = Lib_Systeme::CompteurMilliSec();
    bool fini = false;
    int16_t statut = 0;
    auto prendre = [&] {
        std::lock_guard<std::mutex> verrou(e.verrou);
        e.reveilPoste = false;
        for (size_t k = 0; k < kPrise && !e.trouves.empty(); ++k) {
            e.pris.push_back(std::move(e.trouves.front()));
            e.trouves.pop_front();
        }
        e.place.notify_all();
        fini = e.fini && e.trouves.empty();
        statut = e.statut;
    };
    prendre();
    for (;;) {
        if (e.pris.empty()) {
            prendre();
            if (e.pris.empty())
                break;
        }
        const QByteArray enregistrement = std::move(e.pris.front());
        e.pris.pop_front();
        bool continuer = true;
        Lib_Public::GestionErreur err(e.tag);
        err.Pas(10, [&] { continuer = e.passe.recevoir ? e.passe.recevoir(enregistrement) : true; });
        if (!g_lecteur)
            return;
        if (!continuer) {
            if (e.passe.lot)
                e.passe.lot();
            terminerLecteur(Balayage::Fin::Complete);
            return;
        }
        if (Lib_Systeme::CompteurMilliSec() - debut >= g_budgetMs)
            break;
    }
    if (e.passe.lot)
        e.passe.lot();
    if (!g_lecteur)
        return;
    if (fini && e.pris.empty()) {
        if (statut != Btrieve::Status::EndOfFile) {
            Lib_Public::TraceLog(-1, -1, -1,
                                 QStringLiteral("Err: Scan: File: ") + QString::number(e.passe.nFichier) +
                                     QStringLiteral(" Key: ") + QString::number(e.passe.nNoCle) +
                                     QStringLiteral(" Status: ") + QString::number(statut) +
                                     QStringLiteral(" |Sub: ") + e.tag);
            terminerLecteur(Balayage::Fin::Echec);
            return;
        }
        terminerLecteur(Balayage::Fin::Complete);
        return;
    }
    // More is waiting: the next turn comes after the window's pending events; otherwise the
    // reader asks for it when it finds something.
    if (!e.pris.empty() || [&] {
            std::lock_guard<std::mutex> verrou(e.verrou);
            return !e.trouves.empty() || e.fini;
        }())
        minuterie().start(0);
}

void tourLecteurMesure()
{
    const int64_t debut = Lib_Systeme::CompteurMilliSec();
    tourLecteur();
    g_dureeMaxTour = std::max(g_dureeMaxTour, Lib_Systeme::CompteurMilliSec() - debut);
}

}  // namespace

bool Balayage::Demarrer(int16_t nBase,
                        int16_t nStation,
                        const QString& sTag,
                        std::vector<PasseBalayage> passes,
                        std::function<void(Fin)> fin)
{
    if (EnCours()) {
        Lib_Public::TraceLog(-1, -1, -1,
                             QStringLiteral("Warning: Scan already running: refused |Sub: ") + sTag);
        return false;
    }
    g_etat = std::make_unique<Etat>();
    g_etat->base = nBase;
    g_etat->station = nStation;
    g_etat->tag = sTag;
    g_etat->passes = std::move(passes);
    g_etat->fin = std::move(fin);
    g_etat->curseur = Btrieve::freshPositionBlock();
    g_tours = 0;
    g_dureeMaxTour = 0;
    preparerPasse(*g_etat);
    // The first chunk runs at once: the first rows show without waiting for the event loop.
    tourMesure();
    return true;
}

bool Balayage::DemarrerLecteur(int16_t nBase,
                               int16_t nStation,
                               const QString& sTag,
                               PasseLecteur passe,
                               std::function<void(Fin)> fin)
{
    if (EnCours()) {
        Lib_Public::TraceLog(-1, -1, -1,
                             QStringLiteral("Warning: Scan already running: refused |Sub: ") + sTag);
        return false;
    }
    g_lecteur = std::make_unique<EtatLecteur>();
    EtatLecteur& e = *g_lecteur;
    e.base = nBase;
    e.station = nStation;
    e.tag = sTag;
    e.fin = std::move(fin);
    e.fichiers = std::make_unique<Lib_Data_Pervasive::LecteurFichiers>(nBase, nStation);
    e.fichiers->Preparer(passe.nFichier);
    for (int16_t f : passe.nAutresFichiers)
        e.fichiers->Preparer(f);
    if (passe.nFichier >= 0 && passe.nFichier < kNbFichiersBTR) {
        e.longueurCle = TableFichiersBTR[static_cast<size_t>(passe.nFichier)].LongueurCle(passe.nNoCle);
        e.sansCasse = CleSansCasse(passe.nFichier, passe.nNoCle);
    }
    formeTriee(passe.sCleSup, -1, e.longueurCle, e.sansCasse, e.borneSup);
    e.cleInf = Lib_Data_Pervasive::LecteurFichiers::TamponCle(passe.sCleInf);
    e.passe = std::move(passe);
    g_tours = 0;
    g_dureeMaxTour = 0;
    e.fil = std::thread(lire, &e, g_generation);
    return true;
}

void Balayage::AjouterPasse(PasseBalayage passe)
{
    if (!g_etat)
        return;
    g_etat->passes.push_back(std::move(passe));
    if (g_etat->passe == g_etat->passes.size() - 1)
        preparerPasse(*g_etat);
}

bool Balayage::EnCours()
{
    return g_etat != nullptr || g_lecteur != nullptr;
}

void Balayage::Arreter()
{
    if (g_etat)
        g_etat->arret = true;
    if (g_lecteur)
        terminerLecteur(Fin::Arretee);
}

void Balayage::Abandonner()
{
    if (g_etat)
        terminer(Fin::Abandonnee);
    if (g_lecteur)
        terminerLecteur(Fin::Abandonnee);
}

void Balayage::SetBudgetMs(int32_t nMs)
{
    g_budgetMs = std::max<int32_t>(0, nMs);
}

int32_t Balayage::BudgetMs()
{
    return g_budgetMs;
}

int32_t Balayage::NbTours()
{
    return g_tours;
}

int64_t Balayage::DureeMaxTourMs()
{
    return g_dureeMaxTour;
}

int Balayage::ComparerCles(const QString& s1, const QString& s2, bool bSansCasse, int32_t nLongueur)
{
    QByteArray a;
    QByteArray b;
    formeTriee(s1, -1, nLongueur, bSansCasse, a);
    formeTriee(s2, -1, nLongueur, bSansCasse, b);
    return comparerFormes(a, b);
}

bool Balayage::CleSansCasse(int16_t nFichier, int16_t nCle)
{
    if (nFichier < 0 || nFichier >= kNbFichiersBTR)
        return false;
    const DefinitionFichierBTR& def = TableFichiersBTR[static_cast<size_t>(nFichier)];
    int16_t cle = 0;
    for (const TypeSegmentBTR& s : def.Segments) {
        if (s.Longueur <= 0)
            break;
        if (cle == nCle && (s.Flags & kCleSansCasse))
            return true;
        if (!(s.Flags & kCleSegmentee))
            ++cle;
        if (cle > nCle)
            break;
    }
    return false;
}
