#include "platform/tags/ImageDisque.h"

#include <mutex>
#include <optional>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "common/FileStamp.h"
#include "common/PathMap.h"
#include "platform/player/ChargementFfmpeg.h"

namespace tags {
namespace {

// A pool of its own: a read stuck on a share holds neither the other layers' work nor the quit (it
// is never waited for at the program's end).
QThreadPool& pool()
{
    static QThreadPool* p = [] {
        auto* q = new QThreadPool;
        q->setMaxThreadCount(2);
        return q;
    }();
    return *p;
}

struct Derniere {
    std::mutex verrou;
    QString chemin;
    std::optional<FileStamp> tampon;
    QImage image;
};

Derniere& derniere()
{
    static Derniere d;
    return d;
}

ImageLue lire(const QStringList& candidats)
{
    ImageLue lue;
    for (const QString& candidat : candidats) {
        if (candidat.isEmpty() || candidat.endsWith(u'/'))
            continue;
        // The letters' case is found on disk: a folder listing too may wait on a share.
        player::lenteurInjectee(candidat);
        const QString c = PathMap::resolveCase(candidat);
        if (QFileInfo(c).isFile()) {
            lue.chemin = c;
            break;
        }
    }
    if (lue.chemin.isEmpty())
        return lue;
    // Stamped before the read: a change made meanwhile shows at the next read.
    const std::optional<FileStamp> tampon = FileStamp::of(lue.chemin);
    Derniere& d = derniere();
    {
        const std::lock_guard garde(d.verrou);
        if (tampon && tampon == d.tampon && lue.chemin == d.chemin) {
            lue.image = d.image;
            return lue;
        }
    }
    player::lenteurInjectee(lue.chemin);
    lue.image = QImage(lue.chemin);
    if (tampon) {
        const std::lock_guard garde(d.verrou);
        d.chemin = lue.chemin;
        d.tampon = tampon;
        d.image = lue.image;
    }
    return lue;
}

}  // namespace

void lireAcote(const QStringList& candidats, QObject* contexte, std::function<void(const ImageLue&)> fini)
{
    pool().start([candidats, cible = QPointer<QObject>(contexte), fini = std::move(fini)] {
        ImageLue lue = lire(candidats);
        // Handed over through the application's queue, the context checked on its own thread.
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr)
            return;
        QMetaObject::invokeMethod(
            application,
            [cible, fini, lue = std::move(lue)] {
                if (cible)
                    fini(lue);
            },
            Qt::QueuedConnection);
    });
}

bool attendreLectures(int ms)
{
    const bool finies = pool().waitForDone(ms);
    QCoreApplication::sendPostedEvents();
    return finies;
}

}  // namespace tags
