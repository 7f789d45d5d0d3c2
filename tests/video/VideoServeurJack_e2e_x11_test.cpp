// The whole program on the Xvfb display and the JACK fixture server, with the video players' window
// open at its last end and a video in player A (red, with a 440 Hz tone): A is played by a click on
// its Play button and heard on the sound card; the studio's audio server is then stopped and
// started again. While it is away the video waits where its clock stood, and the trace says so;
// once it is back, the video goes on from there, heard again on the sound card, and the trace
// says that too.
#include <unistd.h>
#include <csignal>

#include <QDir>
#include <QTemporaryDir>
#include <QToolButton>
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
#include "platform/player/ServeurFixture.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/MaisonPrivee.h"
#include "support/ProgrammeReel.h"
#include "video/Frm_MainVideo.h"

#include "ProgrammeVideo.h"

using jack_test::JackReader;
using namespace entree_x11;

namespace {

// A's tone on the sound card, within the bound.
bool entendu(JackReader& lecteur, int ms)
{
    return attendre(
        [&] {
            return lecteur.record(static_cast<size_t>(lecteur.rate()) / 4) &&
                   programme_video::force(lecteur, 440) > 0.03;
        },
        ms);
}

}  // namespace

TEST(VideoServeurJackProgramme, AVideoPlayingWhenTheServerRestartsWaitsThenGoesOnFromWhereItStood)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    maisonPrivee(maison.path());
    const QString documents = ProgrammeReel::documents(maison.path());
    ASSERT_TRUE(QDir().mkpath(maison.filePath(QStringLiteral("videos"))));
    const QString rouge = maison.filePath(QStringLiteral("videos/Clip - Rouge.mkv"));
    ASSERT_TRUE(programme_video::clip(rouge, "0xFF0000", 440));
    ProgrammeReel::ecrire(documents + QStringLiteral("Bank/Banque_Videos.txt"),
                          programme_video::banqueVideos({rouge}));

    auto lecteur = std::make_unique<JackReader>();
    ASSERT_TRUE(lecteur->open("kx7video", 2)) << "the JACK fixture server is not reachable";
    const int carte = jack_test::carteSon();
    ASSERT_GE(carte, 0) << "no sound card among the output devices";
    ProgrammeReel::ecrire(documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
                          programme_video::surLaCarte(carte));

    BoxScript boites;
    UnixSignalWatcher signaux;
    programme_video::demarrer(signaux);
    const auto journal = [&] { return programme_video::journal(documents); };

    ASSERT_TRUE(attendre([&] { return PbBFrmMainVideoOuverte; }, 30000));
    Frm_MainVideo* f = Frm_MainVideo::instance();
    Amp3djVideo* video = f->Amp3djVideo_;
    ASSERT_TRUE(attendre([&] { return f->isVisible() && f->windowHandle()->isExposed(); }));
    ASSERT_TRUE(attendre([&] { return video->GetPlayerStatus(0) != Amp3djVideo::NoVideo; }, 20000))
        << "the bank's video is not in player A";
    f->raise();
    f->activateWindow();
    pomper(300);

    // Play, clicked: A is heard, and runs past its first seconds.
    cliquer(centre(f->SftButtonPlay[0]));
    ASSERT_TRUE(attendre([&] { return video->GetPlayerStatus(0) == Amp3djVideo::Playing; }))
        << "Play did not start A";
    ASSERT_TRUE(jack_test::ecouterCarteSon(*lecteur, carte)) << "nothing reaches the sound card";
    ASSERT_TRUE(entendu(*lecteur, 10000)) << "A is not heard";
    ASSERT_TRUE(attendre([&] { return video->VideoPlayerPositionGet(0) > 2000; }, 10000));

    // The server goes: A waits where its clock stood, and the trace says so.
    jack_test::ServeurFixture serveur;
    lecteur.reset();
    ASSERT_TRUE(serveur.arreter());
    const QString attente = QStringLiteral("video player A waits at");
    // The loss is an incident: its line is written at once.
    const bool perteTracee = attendre([&] { return journal().contains(attente); }, 10000);
    const int32_t arret = video->VideoPlayerPositionGet(0);
    pomper(500);
    const int32_t pendant = video->VideoPlayerPositionGet(0);
    const uint64_t imagesPendant = video->FramesShown(0);

    // Back: A goes on from there, heard on the card again.
    ASSERT_TRUE(serveur.demarrer());
    lecteur = std::make_unique<JackReader>();
    // A server just started may answer its first clients late on a loaded machine.
    ASSERT_TRUE(attendre([&] { return lecteur->open("kx7video", 2); }, 10000))
        << "the JACK fixture server did not come back";
    const bool reconnecte = attendre([&] { return lecteur->listenToPlayback(); }, 15000);
    const bool entenduApres = reconnecte && entendu(*lecteur, 10000);
    const int32_t apres = video->VideoPlayerPositionGet(0);
    const bool imagesApres = attendre([&] { return video->FramesShown(0) > imagesPendant + 5; }, 10000);
    const int statut = video->GetPlayerStatus(0);

    lecteur.reset();
    // The return is an ordinary line, written with the others at the latest by the orderly end.
    ::kill(::getpid(), SIGTERM);
    const bool repriseTracee =
        attendre([&] { return journal().contains(QStringLiteral("video player A goes on at")); }, 20000);
    attendre([&] { return PbBQuitterApplication || PbBQuitterSurSignal; }, 20000);
    pomper(500);
    player::useBackend(player::Backend::Null);
    const std::string log = journal().toStdString();

    EXPECT_TRUE(perteTracee) << "the loss was not traced for the video\n" << log;
    EXPECT_GT(arret, 2000) << "the clock jumped when the server went";
    EXPECT_NEAR(pendant, arret, 40) << "the clock ran on with no server";
    ASSERT_TRUE(reconnecte) << "the program's outputs never came back to the sound card\n" << log;
    EXPECT_TRUE(repriseTracee) << "the return was not traced for the video\n" << log;
    EXPECT_TRUE(entenduApres) << "A's sound did not come back\n" << log;
    EXPECT_EQ(statut, Amp3djVideo::Playing);
    EXPECT_GE(apres, arret) << "A started again from the start instead of going on";
    EXPECT_TRUE(imagesApres) << "A's pictures did not go on";
}
