// Shared by the tests that run the real program on the X display: orders given again until the card
// answers (the studio's addresses are LigneUdp.h's), sounds whose tags give a title, and a file
// dragged onto its windows as a file manager drags it.
#pragma once

#include <cmath>

#include <QDrag>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/LigneUdp.h"
#include "support/ProgrammeReel.h"

// Starts the program of the private home on the X display, its sound through its own output
// (PortAudio on the JACK server), its output in the test's.
inline void lancerSurJack(QProcess& programme, const QString& maison)
{
    QProcessEnvironment env = ProgrammeReel::environnement(maison, QStringLiteral("xcb"));
    env.remove(QStringLiteral("KX7_AUDIO"));
    programme.setProcessEnvironment(env);
    programme.setProcessChannelMode(QProcess::ForwardedChannels);
    programme.start(ProgrammeReel::chemin(), {});
}

// The program's wall on the test display: the largest of its windows with the wall's caption (0
// while none is shown).
inline qulonglong murDe(const QProcess& programme)
{
    qulonglong vu = 0;
    qint64 aire = 0;
    for (const qulonglong id :
         ProgrammeReel::fenetresDe(programme.processId(), QStringLiteral("^Veltaro: Trelvin"))) {
        const QRect r = ProgrammeReel::geometrie(id);
        if (qint64(r.width()) * r.height() > aire) {
            aire = qint64(r.width()) * r.height();
            vu = id;
        }
    }
    return vu;
}

// The program's other windows shown on the test display: its boxes and notices, and the windows
// it opened.
inline QList<qulonglong> fenetresHorsMur(const QProcess& programme)
{
    QList<qulonglong> vues;
    const qulonglong mur = murDe(programme);
    for (const qulonglong id : ProgrammeReel::fenetresDe(programme.processId(), QStringLiteral(".")))
        if (id != mur && !ProgrammeReel::geometrie(id).isEmpty())
            vues << id;
    return vues;
}

// Gives the order again each second until the card answers as awaited (an order that comes while
// the program is still busy is dropped); false when it never did within ms.
template <class Ordre, class Reponse>
bool redire(Ordre&& donner, Reponse&& entendu, int ms)
{
    return attendre(
        [&] {
            donner();
            return attendre(entendu, 1000);
        },
        ms);
}

// What reaches the sound card through the test's JACK reader: the peak of the next 50 ms.
inline float crete(jack_test::JackReader& lecteur)
{
    return lecteur.record(jack_test::kRate / 20) ? lecteur.peak(0) : 0.0f;
}

// True once the card carries no sound on its first port for 50 ms (a Stop's fade is over); false
// when it still did after ms.
inline bool attendreSilence(jack_test::JackReader& lecteur, int ms = 10000)
{
    return attendre([&] { return crete(lecteur) < 0.001f; }, ms);
}

// Lets ms pass, the test's events handled meanwhile.
inline void laisser(int ms)
{
    QElapsedTimer t;
    t.start();
    attendre([&] { return t.elapsed() >= ms; }, ms + 1000);
}

// The first frame from `from` on whose sample is above the level on the first port; the
// recording's length when none.
inline size_t premierAuDessus(const jack_test::JackReader& lecteur, size_t from, float niveau)
{
    for (size_t f = from; f < lecteur.frames(); ++f)
        if (std::fabs(lecteur.at(f, 0)) > niveau)
            return f;
    return lecteur.frames();
}

// The studio's order to play a cart, sent from its socket to the program's input line again each
// second until the card carries a sound above the level; false when it never did within ms.
inline bool jouerCart(QUdpSocket& regie,
                      quint16 entree,
                      jack_test::JackReader& lecteur,
                      const QByteArray& cart,
                      float niveau,
                      int ms)
{
    return redire([&] { regie.writeDatagram("<Do:Play><Cart:" + cart + ">", kProgramme, entree); },
                  [&] { return crete(lecteur) > niveau; }, ms);
}

// The same with Stop, until the card falls below the level.
inline bool arreterCart(QUdpSocket& regie,
                        quint16 entree,
                        jack_test::JackReader& lecteur,
                        const QByteArray& cart,
                        float niveau,
                        int ms = 20000)
{
    return redire([&] { regie.writeDatagram("<Do:Stop><Cart:" + cart + ">", kProgramme, entree); },
                  [&] { return crete(lecteur) < niveau; }, ms);
}

// Plays the cart until the card carries a sound above the level (a Play kept while its sound is on
// its way sounds once it is loaded), then stops it; false when either never came.
inline bool entendreUneFois(QUdpSocket& regie,
                            quint16 entree,
                            jack_test::JackReader& lecteur,
                            const QByteArray& cart,
                            float niveau)
{
    return jouerCart(regie, entree, lecteur, cart, niveau, 60000) &&
           arreterCart(regie, entree, lecteur, cart, niveau);
}

// A 60 s FLAC of a constant level whose tags give that title and artist, as a file dropped from
// outside brings them; false when ffmpeg failed.
inline bool sonTague(const QString& fichier, float niveau, const QString& titre, const QString& artiste)
{
    return player_test::makeMedia(
        fichier, QStringLiteral("aevalsrc=exprs='%1|%1':s=48000:d=60").arg(niveau),
        {QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-metadata"),
         QStringLiteral("title=") + titre, QStringLiteral("-metadata"), QStringLiteral("artist=") + artiste});
}

// Where the program's wall lies on the screen: the largest of its windows whose caption the
// pattern matches (its boxes bear the same caption); empty when none is shown.
inline QRect murDe(qint64 pid, const QString& legende)
{
    QRect vu;
    for (const qulonglong id : ProgrammeReel::fenetresDe(pid, legende)) {
        const QRect r = ProgrammeReel::geometrie(id);
        if (r.width() * r.height() > vu.width() * vu.height())
            vu = r;
    }
    return vu;
}

// A file of this test program dragged with the pointer onto a point of the screen through the X
// drag and drop protocol, as a file manager drags it: pressed on this window, moved onto the
// point, released once the window there has taken the drag.
class SourceDeFichier : public QWidget {
public:
    // How the pointer reaches the point: in even steps from this window, or in one jump after a
    // few moves inside it, so that it passes over no other window whose acceptance would let a
    // release land there.
    enum class Trajet { EnPas, Saut };

    SourceDeFichier(const QString& fichier, const QPoint& arrivee, Trajet trajet = Trajet::EnPas)
        : fichier_(fichier), arrivee_(arrivee), trajet_(trajet)
    {
        setWindowFlag(Qt::FramelessWindowHint);
        setGeometry(0, 0, 60, 60);
    }

    // Drags the file onto the point; false when no window took it.
    bool glisser()
    {
        show();
        if (!attendre([this] { return isVisible() && windowHandle() && windowHandle()->isExposed(); }))
            return false;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("30"),
                 QStringLiteral("30")});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        // The press starts the drag, whose own loop runs until the drop.
        attendre([this] { return fini_; }, 30000);
        hide();
        return action_ == Qt::CopyAction;
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* donnees = new QMimeData;
        donnees->setUrls({QUrl::fromLocalFile(fichier_)});
        drag->setMimeData(donnees);
        bool accepte = false;
        QObject::connect(drag, &QDrag::actionChanged,
                         [&accepte](Qt::DropAction action) { accepte = action == Qt::CopyAction; });
        // The pointer is moved from inside the drag's loop onto the point, and released there once
        // the window at the point has said it takes the file (or after a bound, on whatever is there).
        int pas = 0;
        QTimer deplacement;
        QObject::connect(&deplacement, &QTimer::timeout, [&] {
            const QPoint depart(30, 30);
            if (pas < 6) {
                ++pas;
                const QPoint p = trajet_ == Trajet::EnPas ? depart + (arrivee_ - depart) * pas / 6
                                 : pas < 6                ? depart + QPoint(pas, 0)
                                                          : arrivee_;
                xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
            } else if (accepte || ++pas > 6 + 200) {
                deplacement.stop();
                xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
            } else if (pas % 10 == 0) {
                // A small move keeps the position messages coming until the answer.
                xdotool({QStringLiteral("mousemove"), QString::number(arrivee_.x()),
                         QString::number(arrivee_.y() + (pas / 10) % 2)});
            }
        });
        deplacement.start(50);
        action_ = drag->exec(Qt::CopyAction);
        deplacement.stop();
        fini_ = true;
    }

private:
    static void xdotool(const QStringList& arguments)
    {
        QProcess::execute(QStringLiteral("xdotool"), arguments);
    }

    QString fichier_;
    QPoint arrivee_;
    Trajet trajet_;
    bool fini_ = false;
    Qt::DropAction action_ = Qt::IgnoreAction;
};
