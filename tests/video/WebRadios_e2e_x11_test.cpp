// The real program on the Xvfb display, with the web radio window open at its last end: the window
// shows again at start-up, a play order of the studio's control program for stream 1 connects to
// the web radio served on the loopback network and the announced title is drawn in the window,
// the stop order lets the connection go, and the end of the run asks for the window again.
#include <csignal>

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "platform/player/ServeurRadio.h"
#include "support/Attente.h"
#include "support/LigneUdp.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"
#include "support/Xdotool.h"

using namespace ProgrammeReel;

namespace {

QString xdo(const QStringList& arguments)
{
    return QString::fromLatin1(xdotool(arguments, 30000)).trimmed();
}

// Where the process shows the window with this caption on the display (the largest of the
// windows of that name: the toolkit keeps small helper windows too); empty when it does not.
// The display is this test's alone (the tests on it run one at a time).
QRect fenetre(const QString& caption)
{
    QRect meilleure;
    const QString ids = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), caption});
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        int valeurs[4] = {-1, -1, -1, -1};
        const char* cles[4] = {"X=", "Y=", "WIDTH=", "HEIGHT="};
        for (const QString& ligne :
             xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}).split(QLatin1Char('\n')))
            for (int k = 0; k < 4; ++k)
                if (ligne.startsWith(QLatin1String(cles[k])))
                    valeurs[k] = ligne.section(QLatin1Char('='), 1).toInt();
        const QRect r(valeurs[0], valeurs[1], valeurs[2], valeurs[3]);
        if (r.width() * r.height() > meilleure.width() * meilleure.height())
            meilleure = r;
    }
    return meilleure;
}

// The band of the window where the artist and title are drawn, as the display shows it.
QImage bandeDesTitres(const QRect& f)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, f.x(), f.y() + 170, f.width(), 65).toImage();
}

// Pixels of the labels' text colour (#9EFF00) in an image.
int encre(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - 0x9E) < 48 && c.green() > 200 && c.blue() < 48 ? 1 : 0;
        }
    return n;
}

}  // namespace

TEST(WebRadiosProgramme, ReopensAtStartAndPlaysTheStreamTheNetworkOrders)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString mp3 = home.path() + QStringLiteral("/radio.mp3");
    ASSERT_TRUE(player_test::makeRadioMp3(mp3, 4));
    player_test::ServeurRadio serveur(mp3);
    ASSERT_TRUE(serveur.valide());
    serveur.setMeta("StreamTitle='Artiste Un - Titre Un';");

    const QString documents = ProgrammeReel::documents(home.path());
    const QString ini = documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini");
    QUdpSocket regie;
    ASSERT_TRUE(regie.bind(kRegie, 0));
    const quint16 entree = portLibre();
    ecrire(ini, entreeUdp(entree) +
                    "[FrmWebRadios]\r\nStatus=1\r\n[Stream_1]\r\nTitre=Radio Test\r\nAdresse=" +
                    serveur.url(QStringLiteral("/radio")).toLatin1() + "\r\nLevel=30\r\n");

    const QString programme = ProgrammeReel::chemin();
    ASSERT_FALSE(programme.isEmpty());
    QProcess p;
    p.setProcessEnvironment(environnement(home.path(), QStringLiteral("xcb")));
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(programme, {});
    ASSERT_TRUE(p.waitForStarted(borne(10000)));
    const auto finir = [&] {
        signaler(p.processId(), SIGTERM);
        return p.waitForFinished(borne(15000));
    };

    // The window is back before any order: its Status said it was open at the last end.
    QRect place;
    const bool montree = attendre(
        [&] {
            place = fenetre(QStringLiteral("^Web Radios$"));
            return place.width() >= 300;
        },
        30000);
    if (!montree)
        finir();
    ASSERT_TRUE(montree) << "the web radio window did not show at start-up";
    QImage avant;
    ASSERT_TRUE(attendre([&] {
        avant = bandeDesTitres(place);
        return encre(avant) > 50;
    })) << "\"Stream Title\" is not drawn";

    // The order is given again each second until the stream's server sees the program.
    const bool connecte = attendre(
        [&] {
            regie.writeDatagram(QByteArray("<Do:Play><Cart:Web><Flux:1>"), kProgramme, entree);
            return attendre([&] { return serveur.ouvertes() == 1; }, 1000);
        },
        30000);
    if (!connecte) {
        finir();
        QFile journal(journalDuJour(documents));
        journal.open(QIODevice::ReadOnly);
        FAIL() << "the stream was never opened; the program's log:\n" << journal.readAll().toStdString();
    }
    // The announced title replaces "Stream Title" on the display.
    EXPECT_TRUE(attendre(
        [&] {
            const QImage apres = bandeDesTitres(place);
            return encre(apres) > 50 && apres != avant;
        },
        10000))
        << "no title was drawn";
    // The stream stays open while it plays; the stop order closes it.
    regie.writeDatagram(QByteArray("<Do:Stop><Cart:Web><Flux:1>"), kProgramme, entree);
    EXPECT_TRUE(attendre([&] { return serveur.ouvertes() == 0; }, 10000));
    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";

    QFile journal(journalDuJour(documents));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QString log = QString::fromLatin1(journal.readAll());
    EXPECT_TRUE(log.contains(QStringLiteral("UDP: Web Play: Start")));
    EXPECT_FALSE(log.contains(QStringLiteral("FrmWebRadios: window not available")));
    EXPECT_FALSE(log.contains(QStringLiteral("Aucune adresse")));
    QFile reglages(ini);
    ASSERT_TRUE(reglages.open(QIODevice::ReadOnly));
    const QByteArray contenu = reglages.readAll();
    EXPECT_TRUE(contenu.contains("[FrmWebRadios]\r\nStatus=1")) << contenu.toStdString();
    EXPECT_TRUE(contenu.contains("Level=30")) << contenu.toStdString();
}
