// The whole program on the Xvfb display and the JACK fixture server, with the video players' window
// open at its last end and player A's video slow to read: every demuxer and decoder call on its file
// waits seconds (the fault the player layer lets tests inject), so that its load lasts many seconds.
// Meanwhile the wall acts every order of the studio network at once: each Play of A1 is heard on the
// sound card within 100 ms of its datagram. A move of the crossfade made while the video loads asks
// A to play: once loaded, A plays, heard on the card, and the trace tells the Play kept.
#include <unistd.h>
#include <cmath>
#include <csignal>

#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QWindow>

#include <gtest/gtest.h>

#include "carts/Frm_Main.h"
#include "common/UnixSignals.h"
#include "editor/EntreeX11.h"
#include "platform/player/Amp3djVideo.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/LigneUdp.h"
#include "support/MaisonPrivee.h"
#include "support/ProgrammeReel.h"
#include "video/Frm_MainVideo.h"

#include "ProgrammeVideo.h"

using jack_test::JackReader;
using namespace entree_x11;

namespace {

// An order is acted within this.
constexpr size_t kActe = jack_test::kRate / 10;

// Strength of the tone at hz in the frames [from, from + n) of the recording, both channels.
double force(const JackReader& r, size_t from, size_t n, double hz)
{
    const double c = 2 * std::cos(2 * M_PI * hz / jack_test::kRate);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + n && i < r.frames(); ++i) {
        const double s0 = r.at(i, 0) + r.at(i, 1) + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / static_cast<double>(n);
}

// The first frame from `from` on at which the tone at hz is heard (20 ms windows); the recording's
// length when never.
size_t entendu(const JackReader& r, size_t from, double hz)
{
    constexpr size_t kFenetre = jack_test::kRate / 50;
    for (size_t f = from; f + kFenetre <= r.frames(); f += kFenetre / 4)
        if (force(r, f, kFenetre, hz) > 0.01)
            return f;
    return r.frames();
}

}  // namespace

TEST(VideoLenteProgramme, TheWallActsOrdersAtOnceWhileAVideoLoadsAndAPlayOrderedMeanwhileFollowsTheLoad)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    maisonPrivee(maison.path());
    // Every call on a file whose path holds "/Lente" waits 2.5 s, while the file below exists.
    const QString lenteur = maison.filePath(QStringLiteral("lenteur"));
    ProgrammeReel::ecrire(lenteur, "2500\n/Lente\n");
    qputenv("KX7_TEST_FFMPEG_LENTEUR", lenteur.toUtf8());
    const QString documents = ProgrammeReel::documents(maison.path());
    ASSERT_TRUE(QDir().mkpath(maison.filePath(QStringLiteral("videos"))));
    const QString video = maison.filePath(QStringLiteral("videos/Lente - Bleue.mkv"));
    ASSERT_TRUE(programme_video::clip(video, "0x0000FF", 440));
    ProgrammeReel::ecrire(documents + QStringLiteral("Bank/Banque_Videos.txt"),
                          programme_video::banqueVideos({video}));
    const QString a1 = maison.filePath(QStringLiteral("sons/A1.flac"));
    ASSERT_TRUE(QDir().mkpath(maison.filePath(QStringLiteral("sons"))));
    ASSERT_TRUE(ProgrammeReel::ton(a1, 1000, 8));
    ProgrammeReel::ecrire(documents + QStringLiteral("Bank/Banque_00.txt"),
                          "00:File.Sound=" + a1.toUtf8() +
                              "\r\n00:SongLib=Ton A1\r\n00:SoundDuration=8000\r\n00:PlayDuration=8000\r\n"
                              "00:Fin=1\r\n");

    JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7lente", 2, 10)) << "the JACK fixture server is not reachable";
    const int carte = jack_test::carteSon();
    ASSERT_GE(carte, 0) << "no sound card among the output devices";
    QUdpSocket regie;
    ASSERT_TRUE(regie.bind(kRegie, 0));
    const quint16 entree = portLibre();
    ProgrammeReel::ecrire(
        documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
        programme_video::surLaCarte(carte) + "[Cart_A]\r\nLevelASIO=0\r\n" + entreeUdp(entree));
    const auto udp = [&](const char* faire) {
        regie.writeDatagram(QByteArray("<Do:") + faire + "><Cart:A1>", kProgramme, entree);
    };
    const auto journal = [&] { return programme_video::journal(documents); };

    BoxScript boites;
    UnixSignalWatcher signaux;
    programme_video::demarrer(signaux);

    ASSERT_TRUE(attendre([&] { return PbBFrmMainVideoOuverte; }, 60000));
    Frm_MainVideo* f = Frm_MainVideo::instance();
    Amp3djVideo* joueurs = f->Amp3djVideo_;
    const auto charge = [&] { return joueurs->GetPlayerStatus(0) != Amp3djVideo::NoVideo; };
    ASSERT_TRUE(jack_test::ecouterCarteSon(lecteur, carte)) << "nothing reaches the sound card";

    // The wall answers: A1 heard on a Play (given again while it is not), then stopped.
    ASSERT_TRUE(attendre(
        [&] {
            udp("Play");
            return lecteur.record(jack_test::kRate) && entendu(lecteur, 0, 1000) < lecteur.frames();
        },
        60000))
        << "the wall never played A1";
    udp("Stop");
    pomper(400);

    // While A's video loads: a move of the crossfade asks A (and B, empty) to play, and A1 is
    // played and stopped by the network, each Play timed on the card.
    int ordres = 0;
    int tardifs = 0;
    bool fondu = false;
    while (!charge() && ordres < 12) {
        if (!fondu) {
            f->raise();
            f->activateWindow();
            pomper(200);
            QSlider* s = f->SliderMixage[0];
            cliquer(s->mapToGlobal(QPoint(s->width() * 3 / 4, s->height() / 2)));
            fondu = attendre([&] { return s->value() > 0; }, 2000);
        }
        lecteur.start(jack_test::kRate / 2);
        if (!attendre([&] { return lecteur.started(); }, 5000))
            break;
        const size_t moment = lecteur.frames();
        udp("Play");
        lecteur.finish();
        if (charge())
            break;
        ++ordres;
        if (entendu(lecteur, moment, 1000) > moment + kActe)
            ++tardifs;
        udp("Stop");
        pomper(300);
    }
    EXPECT_TRUE(fondu) << "the crossfade did not move";
    EXPECT_GE(ordres, 10) << "the video loaded before the wall took its orders";
    EXPECT_EQ(tardifs, 0) << "of " << ordres << " Plays while the video loaded";

    // The video loads, and the Play its crossfade asked for meanwhile starts it: A heard.
    ASSERT_TRUE(attendre(charge, 120000)) << "A's video never loaded\n" << journal().toStdString();
    EXPECT_TRUE(attendre([&] { return joueurs->GetPlayerStatus(0) == Amp3djVideo::Playing; }, 5000))
        << "the Play ordered while the video loaded was lost\n"
        << journal().toStdString();
    QFile::remove(lenteur);
    EXPECT_TRUE(attendre(
        [&] { return lecteur.record(jack_test::kRate / 4) && entendu(lecteur, 0, 440) < lecteur.frames(); },
        20000))
        << "A is not heard";
    EXPECT_TRUE(journal().contains(QStringLiteral("Video player A: Play kept until its video is loaded")));

    ::kill(::getpid(), SIGTERM);
    attendre([&] { return PbBQuitterApplication || PbBQuitterSurSignal; }, 20000);
    pomper(500);
    player::useBackend(player::Backend::Null);
}
