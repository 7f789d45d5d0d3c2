// The real program while the JACK fixture server is stopped and started again under it, as a
// studio's audio server is restarted: the loss is traced as an incident and the playing cart
// stops; a cart fired while the server is gone fails as a device without a driver does, with no
// "playing" trace; once the server is back the program opens its client again with its ports
// connected to the sound card, and the next cart fired is heard at its level. A server that comes
// back at another rate than it had is followed: a 1000 Hz cart plays at 1000 Hz there, and the web
// radio's 440 Hz stream goes on at 440 Hz.
//
// The server killed at moments of the program's start (before it lists its devices, while it opens
// them, once they run), or not there at all when it starts, then started: within seconds the
// program's outputs are on the sound card and a cart fired by the studio's order is heard; the
// return is traced only then.
#include <atomic>
#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <thread>

#include <jack/jack.h>

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "platform/player/ProgrammeSurJack.h"
#include "platform/player/ServeurFixture.h"
#include "platform/player/ServeurRadio.h"

using jack_test::JackReader;
using jack_test::ProgrammeSurJack;
using jack_test::ServeurFixture;

namespace {

// The frequency of the tone the card carries, within a fifth of the one expected, from a
// half-second recording, once one held it within the bound; 0 when none did.
double tonEntendu(JackReader& lecteur, double attendue, int ms)
{
    double frequence = 0;
    attendre(
        [&] {
            if (!lecteur.record(static_cast<size_t>(lecteur.rate()) / 2) || lecteur.peak(0) < 0.01f)
                return false;
            frequence = lecteur.frequency(0, attendue * 0.8, attendue * 1.2);
            return true;
        },
        ms);
    return frequence;
}

qsizetype ligne(const QStringList& lignes, const QString& texte)
{
    for (qsizetype i = 0; i < lignes.size(); ++i)
        if (lignes[i].contains(texte))
            return i;
    return -1;
}

}  // namespace

using JackClientProgramme = ProgrammeSurJack;

TEST_F(JackClientProgramme, ServerRestart_LossTracedCartsRefusedThenClientBackAndHeard)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    ASSERT_TRUE(attendre([&] { return ecouter(); }, 30000)) << "the program never fed the sound card";
    ASSERT_TRUE(jouer("A1")) << "A1 was never heard\n" << texteJournal();

    ServeurFixture serveur;
    lecteur_.reset();  // the test's own client goes with the server
    ASSERT_TRUE(serveur.arreter());
    const QString perte = QStringLiteral("Err: JACK: The audio server went away");
    const bool tracee = attendre([&] { return ligne(journal(), perte) >= 0; }, 10000);
    // A2 fired while the server is gone: refused as by a device without a driver, an incident
    // written at once.
    const QString refus = QStringLiteral("doesn't have a valid driver |PlaySound");
    const bool refuse = tracee && attendre(
                                      [&] {
                                          ordre("<Do:Play><Cart:A2>");
                                          return attendre([&] { return ligne(journal(), refus) >= 0; }, 1000);
                                      },
                                      10000);
    const QStringList pendant = journal();

    ASSERT_TRUE(serveur.demarrer());
    lecteur_ = std::make_unique<JackReader>();
    // A server just started may answer its first clients late on a loaded machine.
    ASSERT_TRUE(attendre([&] { return lecteur_->open("kx7ecoute", 2); }, 10000))
        << "the JACK fixture server did not come back";
    // Within a few seconds the program's outputs are on the sound card again.
    const bool reconnecte = attendre([&] { return ecouter(); }, 15000);
    bool entenduApres = false;
    float gauche = 0;
    if (reconnecte) {
        entenduApres = jouer("A2", 10000);
        if (entenduApres && lecteur_->record(jack_test::kRate / 4))
            gauche = lecteur_->peak(0);
    }
    const bool fini = finir();
    const std::string log = texteJournal();

    ASSERT_TRUE(tracee) << "the loss of the server was not traced\n" << log;
    EXPECT_TRUE(refuse) << "A2 was not refused while the server was gone\n" << log;
    EXPECT_LT(ligne(pendant, QStringLiteral("SoundPlaying: A2")), 0) << "A2 said to play with no server\n"
                                                                     << log;
    EXPECT_GE(ligne(pendant, QStringLiteral("SoundStopped: A1")), 0) << "A1 still said to play\n" << log;
    ASSERT_TRUE(reconnecte) << "the program's outputs never came back to the sound card\n" << log;
    EXPECT_GE(ligne(journal(), QStringLiteral("JACK: The audio server is back")), 0) << log;
    EXPECT_TRUE(entenduApres) << "A2 was not heard once the server was back\n" << log;
    EXPECT_NEAR(gauche, kNiveau, 1e-3);
    EXPECT_TRUE(fini) << "SIGTERM did not end the program";
}

TEST_F(JackClientProgramme, ServerBackAtAnotherRate_ACartPlaysAtItsOwnPitch)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    ASSERT_TRUE(attendre([&] { return ecouter(); }, 30000)) << "the program never fed the sound card";
    // A3 holds a 1000 Hz tone; at 48 kHz, where the program started, it plays at its pitch.
    ASSERT_TRUE(jouer("A3")) << "A3 was never heard\n" << texteJournal();
    EXPECT_NEAR(tonEntendu(*lecteur_, 1000, 5000), 1000.0, 10.0) << "at the start's rate";

    // The studio's server stopped and started again at 44.1 kHz.
    ServeurFixture serveur;
    lecteur_.reset();
    ASSERT_TRUE(serveur.arreter());
    const bool perdu = attendre(
        [&] { return ligne(journal(), QStringLiteral("Err: JACK: The audio server went away")) >= 0; },
        10000);
    ASSERT_TRUE(serveur.demarrer(44100));
    lecteur_ = std::make_unique<JackReader>();
    // A server just started may answer its first clients late on a loaded machine.
    ASSERT_TRUE(attendre([&] { return lecteur_->open("kx7ecoute", 2); }, 10000))
        << "the JACK fixture server did not come back";
    ASSERT_EQ(lecteur_->rate(), 44100);
    const bool reconnecte = attendre([&] { return ecouter(); }, 15000);
    bool entendu = false;
    double frequence = 0;
    if (reconnecte) {
        entendu = jouer("A3", 10000);
        if (entendu)
            frequence = tonEntendu(*lecteur_, 1000, 5000);
    }
    lecteur_.reset();
    const bool fini = finir();
    const std::string log = texteJournal();

    EXPECT_TRUE(perdu) << "the loss of the server was not traced\n" << log;
    ASSERT_TRUE(reconnecte) << "the program's outputs never came back to the sound card\n" << log;
    ASSERT_TRUE(entendu) << "A3 was not heard once the server was back\n" << log;
    EXPECT_NEAR(frequence, 1000.0, 10.0) << "the tone's pitch on the server back at 44.1 kHz";
    EXPECT_TRUE(fini) << "SIGTERM did not end the program";
}

// The program with its web radio window open, its stream 1 a radio of the loopback network that
// sends a 440 Hz tone, played on the sound card.
class JackClientRadio : public ProgrammeSurJack {
protected:
    JackClientRadio()
    {
        const QString mp3 = maison_.filePath(QStringLiteral("radio.mp3"));
        if (player_test::makeRadioMp3(mp3, 4))
            radio_ = std::make_unique<player_test::ServeurRadio>(mp3);
    }
    QByteArray reglagesEnPlus(int carte) const override
    {
        const QByteArray c = QByteArray::number(carte);
        return "[Devices]\r\nOutputDeviceSet=" + c + "\r\n[Cart_F]\r\nDevice=" + c +
               "\r\n[FrmWebRadios]\r\nStatus=1\r\n[Stream_1]\r\nTitre=Radio Test\r\nAdresse=" +
               (radio_ ? radio_->url(QStringLiteral("/radio")).toLatin1() : QByteArray()) + "\r\nLevel=0\r\n";
    }
    std::unique_ptr<player_test::ServeurRadio> radio_;
};

TEST_F(JackClientRadio, ServerBackAtAnotherRate_TheWebRadioGoesOnAtItsOwnPitch)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    ASSERT_TRUE(radio_) << "no web radio to listen to";
    ASSERT_TRUE(attendre([&] { return ecouter(); }, 30000)) << "the program never fed the sound card";
    // The studio's play order for stream 1, sent again until the card carries the radio.
    const bool joue = attendre(
        [&] {
            ordre("<Do:Play><Cart:Web><Flux:1>");
            return attendre([&] { return entendu(); }, 2000);
        },
        30000);
    ASSERT_TRUE(joue) << "the web radio was never heard\n" << texteJournal();
    EXPECT_NEAR(tonEntendu(*lecteur_, 440, 5000), 440.0, 5.0) << "at the start's rate";

    ServeurFixture serveur;
    lecteur_.reset();
    ASSERT_TRUE(serveur.arreter());
    const bool perdu = attendre(
        [&] { return ligne(journal(), QStringLiteral("Err: JACK: The audio server went away")) >= 0; },
        10000);
    ASSERT_TRUE(serveur.demarrer(44100));
    lecteur_ = std::make_unique<JackReader>();
    // A server just started may answer its first clients late on a loaded machine.
    ASSERT_TRUE(attendre([&] { return lecteur_->open("kx7ecoute", 2); }, 10000))
        << "the JACK fixture server did not come back";
    const bool reconnecte = attendre([&] { return ecouter(); }, 15000);
    // Nobody asks again: the radio goes on by itself once the server is back.
    const double frequence = reconnecte ? tonEntendu(*lecteur_, 440, 15000) : 0;
    lecteur_.reset();
    const bool fini = finir();
    const std::string log = texteJournal();

    EXPECT_TRUE(perdu) << "the loss of the server was not traced\n" << log;
    ASSERT_TRUE(reconnecte) << "the program's outputs never came back to the sound card\n" << log;
    EXPECT_NEAR(frequence, 440.0, 5.0) << "the radio's pitch on the server back at 44.1 kHz (0: not heard)";
    EXPECT_GE(
        ligne(journal(), QStringLiteral("JACK: The audio server is back: the outputs are connected again, at "
                                        "44100 Hz")),
        0)
        << "the return does not give the server's new rate\n"
        << log;
    EXPECT_TRUE(fini) << "SIGTERM did not end the program";
}

namespace {

struct MomentPerte {
    const char* nom;
    bool depuisClient;  // counted from the registration of the program's first client, else from
                        // its process's start
    int apresMs;        // -1: no server when it starts
};

// A client of the test's that sees the program's first client arrive on the server. Closed before
// the server is started again: a client whose server went is freed by the next open of the process.
class Guetteur {
public:
    Guetteur()
    {
        // Right after the server came back for the case before, it may still turn a new client
        // away for a moment (it is still taking the last one's departure in): asked again, within
        // a bound.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(borne(10000));
        while (!(client_ = jack_client_open("kx7guetteur", JackNoStartServer, nullptr)) &&
               std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!client_)
            return;
        jack_set_client_registration_callback(
            client_,
            [](const char* nom, int venu, void* moi) {
                if (venu && std::string(nom).rfind("KX7_Trelvin", 0) == 0)
                    static_cast<Guetteur*>(moi)->venu = true;
            },
            this);
        ouvert_ = jack_activate(client_) == 0;
    }
    ~Guetteur() { fermer(); }
    void fermer()
    {
        if (client_)
            jack_client_close(client_);
        client_ = nullptr;
    }
    bool ouvert() const { return ouvert_; }
    std::atomic<bool> venu{false};

private:
    jack_client_t* client_ = nullptr;
    bool ouvert_ = false;
};

void PrintTo(const MomentPerte& moment, std::ostream* os)
{
    *os << moment.nom;
}

class JackClientDemarrage : public ProgrammeSurJack, public testing::WithParamInterface<MomentPerte> {
protected:
    bool lancerDansSetUp() const override { return false; }
};

}  // namespace

TEST_P(JackClientDemarrage, ServerGoneInTheStartThenBack_TheOutputsComeBackAndACartIsHeard)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    const MomentPerte moment = GetParam();
    ServeurFixture serveur;
    lecteur_.reset();  // the test's own client goes with the server
    if (moment.apresMs < 0) {
        ASSERT_TRUE(serveur.arreter());
        lancer();
        // The program binds the studio's order line right before it lists its devices: then it
        // finds none (a station whose server starts late).
        const QByteArray adresse =
            "0200007F:" + QByteArray::number(port_, 16).rightJustified(4, '0').toUpper();
        ASSERT_TRUE(attendre(
            [&] {
                QFile udp(QStringLiteral("/proc/net/udp"));
                return udp.open(QIODevice::ReadOnly) && udp.readAll().contains(adresse);
            },
            30000))
            << "the program never took its order line";
    } else {
        Guetteur guetteur;
        ASSERT_TRUE(guetteur.ouvert());
        lancer();
        if (moment.depuisClient) {
            // Watched without the event loop's delays: the moment is a few milliseconds wide.
            const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(borne(30000));
            while (!guetteur.venu.load() && std::chrono::steady_clock::now() < limite)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            ASSERT_TRUE(guetteur.venu.load()) << "the program never reached the server\n" << texteJournal();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(moment.apresMs));
        ASSERT_TRUE(serveur.tuer()) << "the server outlived its kill";
        guetteur.fermer();
    }
    ASSERT_TRUE(serveur.demarrer());
    lecteur_ = std::make_unique<JackReader>();
    // A server just started may answer its first clients late on a loaded machine.
    ASSERT_TRUE(attendre([&] { return lecteur_->open("kx7ecoute", 2); }, 10000))
        << "the JACK fixture server did not come back";
    const bool reconnecte = attendre([&] { return ecouter(); }, 20000);
    bool entenduApres = false;
    float gauche = 0;
    if (reconnecte) {
        entenduApres = jouer("A1", 20000);
        if (entenduApres && lecteur_->record(jack_test::kRate / 4))
            gauche = lecteur_->peak(0);
    }
    lecteur_.reset();
    const bool fini = finir();
    // Read once the quit wrote the trace's last lines.
    const QStringList lignes = journal();
    const std::string log = texteJournal();

    ASSERT_TRUE(reconnecte) << "the program's outputs never reached the sound card\n" << log;
    EXPECT_TRUE(entenduApres) << "A1 was not heard once the server was there\n" << log;
    EXPECT_NEAR(gauche, kNiveau, 1e-3);
    // A loss traced is followed by its return, written once the outputs were there again.
    const qsizetype perte = ligne(lignes, QStringLiteral("Err: JACK: The audio server went away"));
    if (perte >= 0) {
        EXPECT_GT(ligne(lignes, QStringLiteral("JACK: The audio server is back")), perte) << log;
    }
    EXPECT_TRUE(fini) << "SIGTERM did not end the program";
}

INSTANTIATE_TEST_SUITE_P(Moments,
                         JackClientDemarrage,
                         testing::Values(MomentPerte{"NoServerAtTheStart", false, -1},
                                         MomentPerte{"KilledAtTheStart", false, 0},
                                         MomentPerte{"KilledAtItsFirstClient", true, 0},
                                         MomentPerte{"Killed20msAfterItsFirstClient", true, 20},
                                         MomentPerte{"Killed100msAfterItsFirstClient", true, 100},
                                         MomentPerte{"Killed100msIn", false, 100},
                                         MomentPerte{"Killed500msIn", false, 500},
                                         MomentPerte{"Killed1500msIn", false, 1500}),
                         [](const testing::TestParamInfo<MomentPerte>& info) { return info.param.nom; });
