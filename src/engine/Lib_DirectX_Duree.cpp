// The duration probe: the duration of a sound file before it is put on a cart, by the cheapest
// means first (the size of a suite ".s48" file, the player layer's file duration, a full load into
// the pre-listen player), with a one-entry cache of one second.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/VbNumber.h"
#include "engine/HoteMoteur.h"
#include "engine/Lib_DirectX.h"
#include "platform/player/Amp3dj.h"

using Lib_Public::GestionErreur;

namespace Lib_DirectX {
namespace {

struct CacheDuree {
    QString fichier;
    int32_t resultat = 0;
    int64_t instant = 0;
};
CacheDuree g_cache;

// The control's version: the one the output initialisation found, else the layer's own (the
// probe may run before the player host is loaded, in the loaders' tests for instance).
float versionControle()
{
    if (ControlVersion > 0.0f)
        return ControlVersion;
    const QStringList parties = ::Amp3dj::VersionText().split(u'.');
    return static_cast<float>(Vb::Val(parties.value(0) + QStringLiteral(".") + parties.value(1)));
}

// Waits for the condition handling window events, with a short sleep between passes; false when
// the quit came first.
template <class Condition>
bool attendreEnServant(Condition&& fait)
{
    while (!fait()) {
        if (PbBQuitterApplication)
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!fait())
            QThread::msleep(1);
    }
    return true;
}

}  // namespace

bool AttendreACoteBrut(std::function<void()> travail)
{
    // The end is told, not polled: a look-up that answers at once (the usual case, a stat on a
    // local disk) costs the interface thread microseconds, not a sleep's millisecond. Between
    // waits of a millisecond at most, the window events are handled as before.
    struct Fin {
        std::mutex verrou;
        std::condition_variable signal;
        bool fait = false;
    };
    auto fin = std::make_shared<Fin>();
    QThreadPool::globalInstance()->start([fin, travail = std::move(travail)] {
        travail();
        {
            const std::lock_guard<std::mutex> garde(fin->verrou);
            fin->fait = true;
        }
        fin->signal.notify_all();
    });
    for (;;) {
        {
            std::unique_lock<std::mutex> garde(fin->verrou);
            if (fin->signal.wait_for(garde, std::chrono::milliseconds(1), [&fin] { return fin->fait; }))
                return true;
        }
        if (PbBQuitterApplication)
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

int32_t ChargerSansLireIci(::Amp3dj* joueur, int16_t nPlayer, const QString& sLocal)
{
    // A player that holds the file already asks nothing ahead: it loads it again from its buffer.
    if (::Amp3dj::PreparedLoadState(sLocal) == ::Amp3dj::PreparedNone)
        joueur->PrepareLoad(nPlayer, sLocal);
    if (!attendreEnServant(
            [&sLocal] { return ::Amp3dj::PreparedLoadState(sLocal) != ::Amp3dj::PreparedUnderWay; }))
        return ::Amp3dj::ErrNotInitialised;
    return joueur->LoadSoundFast(nPlayer, sLocal);
}

void OublierDureeSon()
{
    g_cache = CacheDuree();
}

int32_t VerificationDureeSon(const QString& sFichier, const QString& sTag, bool& /*bFlag*/)
{
    const QString tag = sTag + QStringLiteral(":Lib_DirectX:VerificationDureeSon");
    GestionErreur err(tag);
    auto trace = [](const QString& texte) {
        Lib_Public::TraceLog(-1, -1, 0, texte, false, -1, QString(), true);
    };

    const int64_t maintenant = Lib_Systeme::CompteurMilliSec();
    if (sFichier == g_cache.fichier && std::llabs(maintenant - g_cache.instant) < 1000)
        return g_cache.resultat;
    // The file's stat, as every read of it, beside the interface thread: a share may hang.
    if (!AttendreACote<bool>([sFichier, tag] {
             return Lib_Systeme::File_Exist(sFichier, tag, true);
         }).value_or(false))
        return 0;

    const QString local = PathMap::toLocal(sFichier.trimmed());
    const float version = versionControle();
    int32_t resultat = 0;
    bool trouve = false;
    err.Pas(10, [&] {
        Lib_Public::EclateRepFicExt(sFichier);
        if (PbTRepFicExt.Ext.compare(QStringLiteral(".s48"), Qt::CaseInsensitive) != 0 ||
            PbTRepFicExt.Fic.startsWith(QStringLiteral("PUB")))
            return;
        // The suite's ".s48" files hold 32 bytes per millisecond of sound.
        const QString complet = PbTRepFicExt.Rep + PbTRepFicExt.Fic.trimmed() + PbTRepFicExt.Ext;
        const int64_t taille =
            AttendreACote<int64_t>([complet] { return Lib_Systeme::TailleDuFichier(complet); }).value_or(-1);
        if (taille > 0 && taille <= std::numeric_limits<int32_t>::max())
            resultat = static_cast<int32_t>(std::nearbyint(static_cast<double>(taille) / 32.0));
        trouve = resultat > 0;
    });
    if (!trouve && version >= 4) {
        err.Pas(20, [&] {
            resultat =
                AttendreACote<int32_t>([local] { return ::Amp3dj::FileDurationMs(local); }).value_or(0);
            trace(QStringLiteral("Amp3djPreEcoute.GetSoundFileDuration"));
            if (resultat < 0) {
                // A file that is no readable sound is no incident.
                const int32_t code = resultat;
                AfficherErreurVODeveve(code, -1, -1, QStringLiteral("GetSoundFileDuration"), tag, code != -6);
            }
            trouve = resultat > 0;
        });
    }
    if (!trouve) {
        err.Pas(30, [&] {
            trace(QStringLiteral("---> Load sound file: ") + sFichier + QStringLiteral(" |Sub: ") + tag);
            // The full load needs the pre-listen player: the player host loads on first use.
            HoteMoteur& hote = HoteMoteur::instance();
            HoteMoteur::Appeler(hote.Charger);
            ::Amp3dj* pre = hote.Amp3djPreEcoute;
            const int32_t etat = ChargerSansLireIci(pre, 0, local);
            trace(QStringLiteral("Amp3djPreEcoute.LoadSoundFast"));
            if (etat != 0) {
                trace(QStringLiteral("Err: File: ") + sFichier + QStringLiteral(" |LoadSoundFast |Sub: ") +
                      tag);
                return;
            }
            if (version >= 7) {
                double duree = 0;
                pre->SoundDurationGet(0, duree, 0);
                trace(QStringLiteral("Amp3djPreEcoute.SoundDurationGet"));
                resultat = static_cast<int32_t>(std::nearbyint(duree));
            } else {
                resultat = pre->GetSoundDuration(0);
            }
            pre->StopSound(0);
            trace(QStringLiteral("StopSound |Sub: ") + tag);
            const int32_t r = pre->CloseSound(0);
            trace(QStringLiteral("CloseSound |Sub: ") + tag);
            if (r != 0)
                AfficherErreurVODeveve(r, -1, 0, QStringLiteral("CloseSound"), tag, true);
        });
    }
    // A failure code is no duration: the callers take the result as one.
    if (resultat < 0)
        resultat = 0;
    g_cache.fichier = sFichier;
    g_cache.resultat = resultat;
    g_cache.instant = Lib_Systeme::CompteurMilliSec();
    return resultat;
}

}  // namespace Lib_DirectX
