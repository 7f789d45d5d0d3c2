#include "search/Balayage.h"

#include <algorithm>
#include <cstring>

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
int32_t g_budgetMs = 20;
int32_t g_tours = 0;
int64_t g_dureeMaxTour = 0;
// Every scan has its own number: a chunk scheduled for a scan that has ended since never runs.
uint64_t g_generation = 0;

void terminer(Balayage::Fin fin)
{
    std::unique_ptr<Etat> etat = std::move(g_etat);
    ++g_generation;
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

void planifier()
{
    const uint64_t generation = g_generation;
    QTimer::singleShot(0, [generation] {
        if (generation == g_generation)
            tourMesure();
    });
}

void tourMesure()
{
    const int64_t debut = Lib_Systeme::CompteurMilliSec();
    tour();
    g_dureeMaxTour = std::max(g_dureeMaxTour, Lib_Systeme::CompteurMilliSec() - debut);
}

}  // namespace

bool Balayage::Demarrer(int16_t nBase,
                        int16_t nStation,
                        const QString& sTag,
                        std::vector<PasseBalayage> passes,
                        std::function<void(Fin)> fin)
{
    if (g_etat) {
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
    return g_etat != nullptr;
}

void Balayage::Arreter()
{
    if (g_etat)
        g_etat->arret = true;
}

void Balayage::Abandonner()
{
    if (g_etat)
        terminer(Fin::Abandonnee);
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
