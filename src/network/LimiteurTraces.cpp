/*
 * Holds the trace lines of each sender to kLignesParSeconde in a window of one second. Tracer
 * finds the sender's Compte in the shared Etat, then either writes the line or counts it as left
 * out, and a timer runs only once something was left out. The timer and Bilan both end in
 * faireBilan, which writes the counts and forgets the senders whose window is over.
 */
#include "network/LimiteurTraces.h"

#include <QHash>
#include <QTimer>

#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"

namespace LimiteurTraces {
namespace {

constexpr int64_t kSecondeMs = 1000;

struct Compte {
    int64_t debut = 0;   // start of the sender's current second
    int32_t lignes = 0;  // lines written in it
    int64_t omises = 0;  // lines left out in it
};

struct Etat {
    QHash<QString, Compte> comptes;
    QTimer* minuterie = nullptr;
};

Etat& etat()
{
    static Etat e;
    return e;
}

void ecrire(const QString& sTexte, bool bIncident)
{
    Lib_Public::TraceLog(-1, -1, -1, sTexte, bIncident);
}

void direOmises(const QString& nom, Compte& compte)
{
    if (compte.omises == 0)
        return;
    ecrire(QStringLiteral("Warning: UDP: %1 trace lines caused by %2 left out (more than %3 a second)")
               .arg(compte.omises)
               .arg(nom)
               .arg(kLignesParSeconde),
           false);
    compte.omises = 0;
}

// The senders whose second is over (all of them when tout) have their left-out lines counted in
// the log and are forgotten until their next line.
void faireBilan(int64_t maintenant, bool tout)
{
    Etat& e = etat();
    bool enAttente = false;
    for (auto it = e.comptes.begin(); it != e.comptes.end();) {
        Compte& c = it.value();
        if (!tout && maintenant - c.debut < kSecondeMs) {
            // A running window keeps the timer going only when it has left-out lines still to be
            // told.
            enAttente = enAttente || c.omises > 0;
            ++it;
            continue;
        }
        direOmises(it.key(), c);
        it = e.comptes.erase(it);
    }
    if (!enAttente && e.minuterie)
        e.minuterie->stop();
}

void prevoirBilan()
{
    Etat& e = etat();
    if (!e.minuterie) {
        e.minuterie = new QTimer();
        e.minuterie->setInterval(static_cast<int>(kSecondeMs));
        QObject::connect(e.minuterie, &QTimer::timeout,
                         [] { faireBilan(Lib_Systeme::CompteurMilliSec(), false); });
    }
    if (!e.minuterie->isActive())
        e.minuterie->start();
}

}  // namespace

void Tracer(const QHostAddress& expediteur, const QString& sTexte, bool bIncident)
{
    if (expediteur.isNull()) {
        ecrire(sTexte, bIncident);
        return;
    }
    Etat& e = etat();
    const int64_t maintenant = Lib_Systeme::CompteurMilliSec();
    QString nom = expediteur.toString();
    // A known sender skips this. When 256 are held, a new one first has the finished windows swept
    // out; if none was over, it is counted under the shared name, which makes a 257th entry at
    // most.
    if (!e.comptes.contains(nom) && e.comptes.size() >= kExpediteursMax) {
        faireBilan(maintenant, false);
        if (e.comptes.size() >= kExpediteursMax)
            nom = QStringLiteral("other senders");
    }
    Compte& c = e.comptes[nom];
    // A new entry has both counts at zero, and its window starts with this line.
    if (c.lignes == 0 && c.omises == 0)
        c.debut = maintenant;
    // The window is fixed, not sliding: opened at 0 ms, it still holds a line at 999 ms, and one
    // at 1000 ms opens the next.
    if (maintenant - c.debut >= kSecondeMs) {
        direOmises(nom, c);
        c = Compte{maintenant, 0, 0};
    }
    if (c.lignes < kLignesParSeconde) {
        ++c.lignes;
        ecrire(sTexte, bIncident);
        return;
    }
    ++c.omises;
    prevoirBilan();
}

void Bilan()
{
    faireBilan(Lib_Systeme::CompteurMilliSec(), true);
}

void Reinitialiser()
{
    Etat& e = etat();
    e.comptes.clear();
    if (e.minuterie)
        e.minuterie->stop();
}

}  // namespace LimiteurTraces
