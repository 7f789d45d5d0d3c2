// The real program on the Xvfb display and the JACK fixture server, a "Launchpad Mini" JACK MIDI
// client set in its settings. The controller goes away (its client closes, or the JACK server that
// carries its ports stops and starts again without it): a notice tells it beside the wall and holds
// nothing, the studio's UDP order and A1's key on the wall are heard while it stands; the
// controller comes back by itself, MIDI connects it again with nobody answering anything, and the
// notice goes, as what it told is no longer true.
#include <csignal>
#include <memory>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "ClientMidi.h"
#include "carts/StudioReel.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "platform/player/ServeurFixture.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Xdotool.h"
#include "support/Signal.h"

using namespace ProgrammeReel;

namespace {

constexpr float kNiveau = 0.5f;
constexpr float kSeuil = 0.35f;
constexpr float kSilence = 0.05f;

class ControleurMidi : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(maison_.isValid());
        carte_ = jack_test::carteSon();
        player::useBackend(player::Backend::Null);
        ASSERT_GE(carte_, 0) << "no sound card among the output devices";
        ASSERT_TRUE(regie_.bind(kRegie, 0));
        docs_ = documents(maison_.path());
        const QString son = maison_.filePath(QStringLiteral("a1.wav"));
        ASSERT_TRUE(player_test::makeLevel(son, kNiveau, 60));
        ecrire(docs_ + QStringLiteral("Bank/Banque_00.txt"),
               "00:File.Sound=" + son.toUtf8() +
                   "\r\n00:SongLib=Un\r\n00:SoundDuration=60000\r\n00:PlayDuration=60000\r\n00:Fin=1\r\n");
        entree_ = portLibre();
        ecrire(docs_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
               "[Cart_A]\r\nDevice=" + QByteArray::number(carte_) + "\r\n" + entreeUdp(entree_) +
                   "[MIDI]\r\nActif=1\r\n[MIDI_In]\r\nProductLib=Launchpad Mini\r\n[MIDI_Out]\r\n"
                   "ProductLib=Launchpad Mini\r\n");
    }

    void TearDown() override
    {
        if (programme_.state() != QProcess::NotRunning) {
            programme_.kill();
            programme_.waitForFinished(borne(5000));
        }
    }

    // The test's reader, patched to what reaches the sound card (made again after a server's return).
    bool ecouter()
    {
        lecteur_ = std::make_unique<jack_test::JackReader>();
        return lecteur_->open("kx7midi", 1) && attendre([&] { return lecteur_->listenToPlayback(); }, 30000);
    }

    // The Launchpad's client on the server, once the server lets it open; the program connects it
    // (its input gets the reset and the X-Y layout) by itself.
    bool brancher()
    {
        return attendre(
            [&] {
                launchpad_ = std::make_unique<ClientMidi>("Launchpad Mini");
                return launchpad_->ouvert();
            },
            10000);
    }
    bool connecte(int ms = 30000)
    {
        return attendre(
            [&] { return launchpad_ && launchpad_->recus().contains(QStringLiteral("b0 00 01")); }, ms);
    }

    // The program's windows besides the wall: the boxes and notices it shows.
    QList<qulonglong> boites() const { return fenetresHorsMur(programme_); }

    bool entendu(bool son)
    {
        return son ? jouerCart(regie_, entree_, *lecteur_, "A1", kSeuil, 30000)
                   : arreterCart(regie_, entree_, *lecteur_, "A1", kSilence);
    }

    // A1's key (Ctrl+Alt+A, the program's default) typed on the wall until the card carries the
    // awaited state.
    bool touche(bool son)
    {
        return redire(
            [&] {
                xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                         QString::number(murDe(programme_))});
                xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+a")});
            },
            [&] { return son ? crete(*lecteur_) > kSeuil : crete(*lecteur_) < kSilence; }, 10000);
    }

    QString journal() const
    {
        QFile f(journalDuJour(docs_));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    QTemporaryDir maison_;
    QString docs_;
    int carte_ = -1;
    QUdpSocket regie_;
    quint16 entree_ = 0;
    QProcess programme_;
    std::unique_ptr<jack_test::JackReader> lecteur_;
    std::unique_ptr<ClientMidi> launchpad_;
};

}  // namespace

TEST_F(ControleurMidi, AControllerGoneIsToldByANoticeThatHoldsNoOrderAndGoesOnceItIsBack)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    struct Cas {
        const char* nom;
        bool serveur;  // the JACK server stops and starts again (else the controller's client closes)
    };
    for (const Cas& c : {Cas{"the controller's client closes and opens again", false},
                         Cas{"the JACK server stops and starts again, the controller after it", true}}) {
        SCOPED_TRACE(c.nom);
        ASSERT_TRUE(brancher()) << "the Launchpad's client did not open";
        lancerSurJack(programme_, maison_.path());
        ASSERT_TRUE(programme_.waitForStarted(borne(10000)));
        ASSERT_TRUE(attendreFinDemarrage(programme_, borne(60000))) << journal().right(4000).toStdString();
        ASSERT_TRUE(connecte()) << "the Launchpad was never connected\n"
                                << journal().right(4000).toStdString();
        ASSERT_TRUE(boites().isEmpty()) << "a box before the controller went";

        // The controller goes: told in one notice.
        jack_test::ServeurFixture serveur;
        launchpad_.reset();
        if (c.serveur) {
            lecteur_.reset();
            ASSERT_TRUE(serveur.arreter());
        }
        ASSERT_TRUE(attendre([&] { return boites().size() == 1; }, 20000))
            << boites().size() << " windows besides the wall\n"
            << journal().right(4000).toStdString();
        EXPECT_EQ(xdotool({QStringLiteral("getwindowname"), QString::number(boites().value(0))}).trimmed(),
                  QByteArray("KX7_Trelvin"));
        if (c.serveur) {
            ASSERT_TRUE(serveur.demarrer()) << "the fixture's server did not start again";
        }
        ASSERT_TRUE(lecteur_ || ecouter()) << "the program's outputs never reached the sound card";
        if (!c.serveur) {
            ASSERT_TRUE(lecteur_->listenToPlayback());
        }

        // While it stands, the studio's order and the wall's key act.
        EXPECT_TRUE(entendu(true)) << "A1 was not heard at the UDP order with the notice up";
        EXPECT_TRUE(entendu(false));
        EXPECT_TRUE(touche(true)) << "A1's key on the wall was not heard with the notice up";
        EXPECT_TRUE(touche(false));
        EXPECT_EQ(boites().size(), 1) << "the notice went while the controller was still away";

        // The controller comes back by itself: MIDI connects it, and the notice goes.
        ASSERT_TRUE(brancher()) << "the Launchpad's client did not open again";
        EXPECT_TRUE(connecte()) << "MIDI never came back on the Launchpad\n"
                                << journal().right(4000).toStdString();
        QList<qulonglong> restees;
        EXPECT_TRUE(attendre(
            [&] {
                restees = boites();
                return restees.isEmpty();
            },
            20000))
            << restees.size() << " window(s) stay besides the wall once MIDI is back\n"
            << journal().right(4000).toStdString();
        EXPECT_TRUE(journal().contains(QStringLiteral("MIDI: Device removed: Launchpad Mini")));

        signaler(programme_.processId(), SIGTERM);
        EXPECT_TRUE(programme_.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
        launchpad_.reset();
        lecteur_.reset();
    }
}
