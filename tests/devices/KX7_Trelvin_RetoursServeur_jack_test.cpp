// The real program on the JACK fixture server with a "Launchpad Mini" JACK MIDI client set in its
// settings and a web radio served on the loopback network, ordered by the studio's UDP line in the
// first second of the start. The server stops and starts again fifty times, at 44.1, 96 and 48 kHz
// in turn; the pad's client goes with it and opens again, in turn before the program's client is
// back and once the program's outputs are back on the card. After every return the program
// connects the pad within seconds, its A1 Play pad is heard at the program's output on the sound
// card, and the radio is heard there again. A radio ordered while the program has no output yet is
// heard once the output comes.
//
// A1 is a steady level and the radio a 440 Hz sine, both on the sound card: A1 shows in the mean of
// what the card carries, the radio in its swing.
#include <csignal>
#include <memory>
#include <vector>

#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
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
#include "platform/player/ServeurRadio.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

using namespace ProgrammeReel;

namespace {

// On the build checked by the address checker, every step runs about three times slower: fewer
// returns still pass each rate with the pad first and after the program twice.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRetours = 12;
#else
constexpr int kRetours = 50;
#endif
constexpr int kTaux[] = {44100, 96000, 48000};
constexpr float kNiveauA1 = 0.5f;
// A1 sounds when the card's mean is above this; the radio when its swing is.
constexpr float kMoyenneA1 = 0.25f;
constexpr float kBalancementRadio = 0.02f;

// What the card carried over 50 ms: its mean (A1) and its swing, highest less lowest (the radio).
struct Ecoute {
    bool lue = false;
    float moyenne = 0.0f;
    float balancement = 0.0f;
};

class RetoursServeur : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(maison_.isValid());
        ASSERT_TRUE(radioFaite_ && radio_.valide());
        ASSERT_FALSE(chemin().isEmpty());
        carte_ = jack_test::carteSon();
        player::useBackend(player::Backend::Null);
        ASSERT_GE(carte_, 0) << "no sound card among the output devices";
        ASSERT_TRUE(regie_.bind(kRegie, 0));
        docs_ = documents(maison_.path());
        const QString a1 = maison_.filePath(QStringLiteral("a1.wav"));
        ASSERT_TRUE(player_test::makeLevel(a1, kNiveauA1, 60));
        ecrire(docs_ + QStringLiteral("Bank/Banque_00.txt"),
               "00:File.Sound=" + a1.toUtf8() +
                   "\r\n00:SongLib=Un\r\n00:SoundDuration=60000\r\n00:PlayDuration=60000\r\n00:Fin=1\r\n");
        entree_ = portLibre();
        const QByteArray carte = QByteArray::number(carte_);
        ecrire(docs_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
               "[Cart_A]\r\nDevice=" + carte + "\r\n[Cart_F]\r\nDevice=" + carte + "\r\n" +
                   entreeUdp(entree_) +
                   "[MIDI]\r\nActif=1\r\n[MIDI_In]\r\nProductLib=Launchpad Mini\r\n[MIDI_Out]\r\n"
                   "ProductLib=Launchpad Mini\r\n[Stream_1]\r\nTitre=Radio Test\r\nAdresse=" +
                   radio_.url(QStringLiteral("/radio")).toLatin1() + "\r\n");
    }

    void TearDown() override
    {
        if (programme_.state() != QProcess::NotRunning) {
            programme_.kill();
            programme_.waitForFinished(borne(5000));
        }
    }

    void lancer()
    {
        QProcessEnvironment env = environnement(maison_.path(), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("KX7_AUDIO"));  // the program's own output on the server
        programme_.setProcessEnvironment(env);
        programme_.setProcessChannelMode(QProcess::ForwardedChannels);
        // A test killed by its time limit takes its program with it.
        programme_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        programme_.start(chemin(), {});
    }

    // The pad's client on the server, once the server lets it open (a server just started may turn
    // its first clients away for a moment).
    bool brancher()
    {
        return attendre(
            [&] {
                pad_ = std::make_unique<ClientMidi>("Launchpad Mini");
                return pad_->ouvert();
            },
            10000);
    }

    // The test's reader on the server, patched to what the program sends the sound card: true once
    // the program's outputs are back on it.
    bool ecouter()
    {
        lecteur_ = std::make_unique<jack_test::JackReader>();
        return attendre([&] { return lecteur_->open("kx7retours", 1); }, 10000) &&
               attendre([&] { return lecteur_->listenToPlayback(); }, 30000);
    }

    Ecoute ecoute()
    {
        Ecoute e;
        if (!lecteur_ || !lecteur_->record(static_cast<size_t>(lecteur_->rate() / 20)) ||
            lecteur_->frames() == 0)
            return e;
        float bas = lecteur_->at(0, 0);
        float haut = bas;
        double somme = 0.0;
        for (size_t f = 0; f < lecteur_->frames(); ++f) {
            const float v = lecteur_->at(f, 0);
            bas = std::min(bas, v);
            haut = std::max(haut, v);
            somme += v;
        }
        e.lue = true;
        e.moyenne = static_cast<float>(somme / static_cast<double>(lecteur_->frames()));
        e.balancement = haut - bas;
        return e;
    }
    bool a1Entendu() { return ecoute().moyenne > kMoyenneA1; }
    bool a1Muet()
    {
        const Ecoute e = ecoute();
        return e.lue && e.moyenne < 0.05f;
    }
    bool radioEntendue() { return ecoute().balancement > kBalancementRadio; }

    // A1's Play pad pressed until A1 is heard, pressed again only when a server xrun may have lost
    // the press (JACK does not carry a lost cycle's MIDI again; a second press would stop A1).
    bool padA1()
    {
        for (int essai = 0; essai < 5; ++essai) {
            const int xruns = pad_->xruns();
            pad_->jouer(QByteArray::fromHex("90017f"));
            if (attendre([&] { return a1Entendu(); }, 5000))
                return true;
            if (pad_->xruns() == xruns)
                return false;
        }
        return false;
    }
    bool arreterA1()
    {
        return redire([&] { regie_.writeDatagram("<Do:Stop><Cart:A1>", kProgramme, entree_); },
                      [&] { return a1Muet(); }, 20000);
    }

    QString journal() const
    {
        QFile f(journalDuJour(docs_));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    std::string finDuJournal() const { return "\n" + journal().right(4000).toStdString(); }

    QTemporaryDir maison_;
    QString docs_;
    int carte_ = -1;
    QString radioMp3_ = maison_.filePath(QStringLiteral("radio.mp3"));
    bool radioFaite_ = player_test::makeRadioMp3(radioMp3_, 4);
    player_test::ServeurRadio radio_{radioMp3_};
    QUdpSocket regie_;
    quint16 entree_ = 0;
    QProcess programme_;
    std::unique_ptr<jack_test::JackReader> lecteur_;
    std::unique_ptr<ClientMidi> pad_;
    // The pad's clients that went with their server (see ClientMidi::abandonner).
    std::vector<std::unique_ptr<ClientMidi>> partis_;
};

}  // namespace

TEST_F(RetoursServeur, AfterEveryReturnAtAnyRateThePadPlaysA1AndTheRadioOrderedAtTheStartIsHeard)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    ASSERT_TRUE(brancher()) << "the pad's client did not open";
    QElapsedTimer depuisDepart;
    lancer();
    ASSERT_TRUE(programme_.waitForStarted(borne(10000)));
    depuisDepart.start();
    // The studio orders the radio a second into the start, and again until the program acts on it
    // (its input line opens early in the start).
    ASSERT_TRUE(attendre([&] { return depuisDepart.elapsed() >= 1000; }, 2000));
    ASSERT_TRUE(attendre(
        [&] {
            regie_.writeDatagram("<Do:Play><Cart:Web><Flux:1>", kProgramme, entree_);
            return attendre([&] { return journal().contains(QStringLiteral("UDP: Web Play: Start")); }, 250);
        },
        60000))
        << "the radio's order was never acted on" << finDuJournal();
    ASSERT_TRUE(ecouter()) << "the program never fed the sound card" << finDuJournal();
    ASSERT_TRUE(attendre([&] { return radioEntendue(); }, 30000))
        << "the radio ordered at the start was not heard; the stream's server saw " << radio_.connexions()
        << " connection(s)" << finDuJournal();
    ASSERT_TRUE(attendre([&] { return pad_->entendu(); }, 30000))
        << "the pad was never connected" << finDuJournal();
    ASSERT_TRUE(padA1()) << "A1's Play pad was not heard" << finDuJournal();
    ASSERT_TRUE(arreterA1()) << finDuJournal();

    jack_test::ServeurFixture serveur;
    for (int retour = 0; retour < kRetours; ++retour) {
        const int taux = kTaux[retour % 3];
        // The pad's client opens again as soon as the server lets it, before the program's client
        // is back, or once the program's outputs are back on the card.
        const bool padDAbord = retour % 2 == 0;
        SCOPED_TRACE(testing::Message() << "return " << retour + 1 << " at " << taux << " Hz, the pad "
                                        << (padDAbord ? "first" : "after the program"));
        const int pertes = journal().count(QStringLiteral("Err: JACK: The audio server went away"));
        lecteur_.reset();
        // The pad goes with the server.
        ASSERT_TRUE(serveur.arreter());
        pad_->abandonner();
        partis_.push_back(std::move(pad_));
        ASSERT_TRUE(attendre(
            [&] { return journal().count(QStringLiteral("Err: JACK: The audio server went away")) > pertes; },
            10000))
            << "the program never saw the server go" << finDuJournal();
        ASSERT_TRUE(serveur.demarrer(taux)) << "the fixture's server did not start again";
        if (padDAbord) {
            ASSERT_TRUE(brancher()) << "the pad's client did not open again";
        }
        ASSERT_TRUE(ecouter()) << "the program's outputs never came back" << finDuJournal();
        ASSERT_EQ(lecteur_->rate(), taux);
        if (!padDAbord) {
            ASSERT_TRUE(brancher()) << "the pad's client did not open again";
        }
        // Both back: the pad takes orders within seconds.
        ASSERT_TRUE(attendre([&] { return pad_->entendu(); }, 3000))
            << "the program did not connect the pad again" << finDuJournal();
        ASSERT_TRUE(padA1()) << "A1's Play pad was not heard; " << pad_->lots().toStdString()
                             << finDuJournal();
        ASSERT_TRUE(arreterA1()) << finDuJournal();
        ASSERT_TRUE(attendre([&] { return radioEntendue(); }, 10000))
            << "the radio was not heard again; the stream's server has " << radio_.ouvertes()
            << " connection(s) open" << finDuJournal();
    }

    ASSERT_EQ(programme_.state(), QProcess::Running) << finDuJournal();
    signaler(programme_.processId(), SIGTERM);
    EXPECT_TRUE(programme_.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
    pad_.reset();
    lecteur_.reset();
}

// The same radio ordered while the program has no output yet (its server comes after the start, as a
// start whose device list comes late): the order waits for the output and the radio is heard once
// the server is there.
TEST_F(RetoursServeur, ARadioOrderedBeforeItsOutputExistsIsHeardOnceTheServerComes)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    jack_test::ServeurFixture serveur;
    ASSERT_TRUE(serveur.arreter());
    lancer();
    ASSERT_TRUE(programme_.waitForStarted(borne(10000)));
    ASSERT_TRUE(attendre(
        [&] {
            regie_.writeDatagram("<Do:Play><Cart:Web><Flux:1>", kProgramme, entree_);
            return attendre([&] { return journal().contains(QStringLiteral("UDP: Web Play: Start")); }, 250);
        },
        60000))
        << "the radio's order was never acted on" << finDuJournal();
    ASSERT_TRUE(serveur.demarrer());
    ASSERT_TRUE(ecouter()) << "the program's outputs never came with the server" << finDuJournal();
    EXPECT_TRUE(attendre([&] { return radioEntendue(); }, 30000))
        << "the radio was not heard; the stream's server saw " << radio_.connexions() << " connection(s)"
        << finDuJournal();

    ASSERT_EQ(programme_.state(), QProcess::Running) << finDuJournal();
    signaler(programme_.processId(), SIGTERM);
    EXPECT_TRUE(programme_.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
}
