// The whole program on the Xvfb display and the JACK fixture server, with the video players and
// the web radio window open at its last end and a video bank of two videos (red with a 440 Hz
// tone, green with a 1 kHz tone): both windows come back at start-up with the bank's videos in
// their players; the crossfade's handle dragged by the mouse from one end to the other moves the
// video screen from red to green as the display shows it and the sound on the sound card from
// one tone to the other; a play order of the studio's control program for stream 1 then plays
// the web radio served on the loopback network, its title drawn; the end writes the bank back.
#include <unistd.h>
#include <csignal>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QWindow>

#include <gtest/gtest.h>

#include "carts/Frm_Main.h"
#include "common/UnixSignals.h"
#include "editor/EntreeX11.h"
#include "platform/player/Amp3djVideo.h"
#include "platform/player/AudioEngine.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/ServeurRadio.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/LigneUdp.h"
#include "support/MaisonPrivee.h"
#include "support/ProgrammeReel.h"
#include "video/FrmVideoMixer.h"
#include "video/FrmWebRadios.h"
#include "video/Frm_MainVideo.h"

#include "ProgrammeVideo.h"

using jack_test::JackReader;
using namespace entree_x11;

namespace {

using programme_video::force;

// The middle of a widget as the display shows it.
QColor couleurAffichee(QWidget* w)
{
    const QPoint p = w->mapToGlobal(w->rect().center());
    return QGuiApplication::primaryScreen()->grabWindow(0, p.x() - 4, p.y() - 4, 8, 8).toImage().pixelColor(4, 4);
}

// Pixels of the labels' text colour (#9EFF00) where a label is on the display.
int encre(QWidget* w)
{
    const QPoint p = w->mapToGlobal(QPoint(0, 0));
    const QImage image =
        QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), w->width(), w->height()).toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - 0x9E) < 48 && c.green() > 200 && c.blue() < 48 ? 1 : 0;
        }
    return n;
}

QPoint poignee(QSlider* s)
{
    QStyleOptionSlider option;
    option.initFrom(s);
    option.orientation = s->orientation();
    option.minimum = s->minimum();
    option.maximum = s->maximum();
    option.sliderPosition = s->value();
    option.sliderValue = s->value();
    return s->mapToGlobal(
        s->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, s).center());
}

// The handle pressed, moved in steps to x on the screen and let go there.
void glisser(QSlider* s, int x)
{
    const QPoint depart = poignee(s);
    xdotool({QStringLiteral("mousemove"), QString::number(depart.x()), QString::number(depart.y()),
             QStringLiteral("mousedown"), QStringLiteral("1")});
    pomper(100);
    for (int k = 1; k <= 8; ++k) {
        xdotool({QStringLiteral("mousemove"), QString::number(depart.x() + (x - depart.x()) * k / 8),
                 QString::number(depart.y())});
        pomper(40);
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    pomper(200);
}

}  // namespace

TEST(VideoEtRadioProgramme, BothWindowsReturnTheCrossfadeMovesPictureAndSoundAndTheNetworkPlaysAStream)
{
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    maisonPrivee(maison.path());
    const QString documents = ProgrammeReel::documents(maison.path());
    ASSERT_TRUE(QDir().mkpath(maison.filePath(QStringLiteral("videos"))));
    const QString rouge = maison.filePath(QStringLiteral("videos/Clip - Rouge.mkv"));
    const QString vert = maison.filePath(QStringLiteral("videos/Clip - Vert.mkv"));
    ASSERT_TRUE(programme_video::clip(rouge, "0xFF0000", 440));
    ASSERT_TRUE(programme_video::clip(vert, "0x00FF00", 1000));
    const QString banque = documents + QStringLiteral("Bank/Banque_Videos.txt");
    ProgrammeReel::ecrire(banque, programme_video::banqueVideos({rouge, vert}));

    const QString mp3 = maison.filePath(QStringLiteral("radio.mp3"));
    ASSERT_TRUE(player_test::makeRadioMp3(mp3, 4));
    player_test::ServeurRadio serveur(mp3);
    ASSERT_TRUE(serveur.valide());
    serveur.setMeta("StreamTitle='Artiste Radio - Titre Radio';");

    // Both windows play on the test server's sound card, chosen in the settings, at the card's
    // full level (each column's ASIO level sets the card's master level to 100 minus it).
    JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7video", 2)) << "the JACK fixture server is not reachable";
    const int carte = jack_test::carteSon();
    ASSERT_GE(carte, 0) << "no sound card among the output devices";
    QUdpSocket regie;
    ASSERT_TRUE(regie.bind(kRegie, 0));
    const quint16 entree = portLibre();
    ProgrammeReel::ecrire(
        documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
        programme_video::surLaCarte(carte) +
            "[Cart_A]\r\nLevelASIO=0\r\n[Cart_B]\r\nLevelASIO=0\r\n[Cart_C]\r\nLevelASIO=0\r\n"
            "[Cart_D]\r\nLevelASIO=0\r\n[FrmWebRadios]\r\nStatus=1\r\n" +
            entreeUdp(entree) + "[Stream_1]\r\nTitre=Radio Test\r\nAdresse=" +
            serveur.url(QStringLiteral("/radio")).toLatin1() + "\r\nLevel=0\r\n");

    BoxScript boites;
    UnixSignalWatcher signaux;
    programme_video::demarrer(signaux);
    Frm_Main* mur = Frm_Main::instance();

    // Both windows are back, with the bank's videos in the players.
    ASSERT_TRUE(attendre([&] { return PbBFrmMainVideoOuverte && PbBFrmWebRadiosOuverte; }, 30000));
    Frm_MainVideo* f = Frm_MainVideo::instance();
    FrmWebRadios* radios = FrmWebRadios::instance();
    FrmVideoMixer* ecran = f->EcranVideo();
    ASSERT_NE(ecran, nullptr);
    ASSERT_TRUE(attendre([&] {
        return f->isVisible() && ecran->isVisible() && radios->isVisible() && f->windowHandle()->isExposed();
    }));
    ASSERT_TRUE(attendre([&] { return f->Amp3djVideo_->GetPlayerStatus(0) != Amp3djVideo::NoVideo &&
                                      f->Amp3djVideo_->GetPlayerStatus(1) != Amp3djVideo::NoVideo; },
                         20000))
        << "the bank's videos are not in the players";
    EXPECT_EQ(f->FichierVideo[0], rouge);
    EXPECT_EQ(f->FichierVideo[1], vert);
    // Out of each other's way on the display: the players on the left, the screen and the radios
    // on the right.
    const QRect place = mur->screen()->availableGeometry();
    ecran->move(place.right() - ecran->frameGeometry().width(), place.top());
    radios->move(place.right() - radios->frameGeometry().width(), place.bottom() - radios->frameGeometry().height());
    f->raise();
    f->activateWindow();
    pomper(500);

    // "|<" clicked: the screen shows A alone.
    cliquer(centre(f->CommandMixage[0]));
    QSlider* fondu = f->SliderMixage[0];
    ASSERT_EQ(fondu->value(), 0);
    // A short move of the handle and back starts both players; A, red and 440 Hz, is on.
    glisser(fondu, poignee(fondu).x() + fondu->width() / 10);
    glisser(fondu, fondu->mapToGlobal(QPoint(-20, 0)).x());
    ASSERT_EQ(fondu->value(), 0);
    ASSERT_TRUE(attendre([&] { return f->Amp3djVideo_->GetPlayerStatus(0) == Amp3djVideo::Playing &&
                                      f->Amp3djVideo_->GetPlayerStatus(1) == Amp3djVideo::Playing; }))
        << "a move of the crossfade starts both players";
    ASSERT_TRUE(jack_test::ecouterCarteSon(lecteur, carte)) << "nothing reaches the sound card";
    EXPECT_TRUE(attendre([&] {
        const QColor v = couleurAffichee(ecran);
        return v.red() > 200 && v.green() < 60;
    })) << "the screen does not show A";
    // Heard on the card: A's tone alone (the sound may follow the picture by a few periods).
    double a440 = 0, a1000 = 0;
    EXPECT_TRUE(attendre([&] {
        if (!lecteur.record(jack_test::kRate / 4))
            return false;
        a440 = force(lecteur, 440);
        a1000 = force(lecteur, 1000);
        return a440 > 0.03 && a1000 < a440 / 20;
    }, 10000))
        << "A alone is not heard: 440 Hz " << a440 << ", 1 kHz " << a1000;
    // The handle dragged to the right end: the screen and the sound go over to B.
    glisser(fondu, fondu->mapToGlobal(QPoint(fondu->width() + 20, 0)).x());
    EXPECT_EQ(fondu->value(), 100);
    EXPECT_TRUE(attendre([&] {
        const QColor v = couleurAffichee(ecran);
        return v.green() > 200 && v.red() < 60;
    })) << "the screen does not show B";
    double b440 = 0, b1000 = 0;
    EXPECT_TRUE(attendre([&] {
        if (!lecteur.record(jack_test::kRate / 4))
            return false;
        b440 = force(lecteur, 440);
        b1000 = force(lecteur, 1000);
        return b1000 > 0.03 && b440 < b1000 / 20;
    }, 10000))
        << "B alone is not heard: 440 Hz " << b440 << ", 1 kHz " << b1000;

    // The control program's play order for stream 1: the radio connects and its title is drawn.
    const int avant = encre(radios->LabelCartoucheTitre) + encre(radios->LabelCartoucheArtiste);
    const bool connecte = attendre(
        [&] {
            regie.writeDatagram(QByteArray("<Do:Play><Cart:Web><Flux:1>"), kProgramme, entree);
            return attendre([&] { return serveur.ouvertes() == 1; }, 1000);
        },
        30000);
    ASSERT_TRUE(connecte) << "the stream was never opened";
    EXPECT_TRUE(attendre([&] {
        return radios->LabelCartoucheTitre->text() == QStringLiteral("Titre Radio") &&
               encre(radios->LabelCartoucheTitre) > 30 &&
               encre(radios->LabelCartoucheTitre) + encre(radios->LabelCartoucheArtiste) != avant;
    }, 10000))
        << "the stream's title is not drawn";

    // SIGTERM: the orderly end writes the bank back and both windows' Status.
    ::kill(::getpid(), SIGTERM);
    const QString ini = documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini");
    QByteArray reglages;
    EXPECT_TRUE(attendre(
        [&] {
            QFile r(ini);
            reglages = r.open(QIODevice::ReadOnly) ? r.readAll() : QByteArray();
            return reglages.contains("[Frm_MainVideo]\r\nStatus=1") && reglages.contains("[FrmWebRadios]\r\nStatus=1");
        },
        20000))
        << reglages.toStdString();
    QFile b(banque);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), "File_Video_00:" + rouge.toUtf8() + "\r\nFile_Video_01:" + vert.toUtf8() + "\r\n");
    player::useBackend(player::Backend::Null);
}
