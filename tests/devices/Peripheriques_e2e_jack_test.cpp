// The real program with its devices on the test JACK server: a "Launchpad Mini" JACK MIDI client and
// a RAMI console on 127.0.0.2 in its settings, sounds on A1, A2, B1 and D6. The start connects the
// Launchpad once, even while the server's ports come and go, and resets and lights the pads, a Play pad
// starts A1 (its pads turn amber, its lamp lights), a console key starts B1 and its lamp frame comes back.
// Pads pressed from the process start never stop the start-up, and pads and keys sent while SIGTERM ends the
// program act no more once the quit has begun; the quit unloads each window once. The sound card and the
// Launchpad are fed by one JACK client of the program, so an idle program costs the server a single realtime
// wake-up per period.
#include <atomic>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <jack/jack.h>

#include "ClientMidi.h"
#include "ConsoleFactice.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/ServeurFixture.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

using namespace ProgrammeReel;

namespace {

const QString kA1Charge = QStringLiteral("90 01 3c");
const QString kA1Joue = QStringLiteral("90 01 3f");

class PeripheriquesProgramme : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(launchpad_.ouvert());
        ASSERT_TRUE(console_.ecoute());
        ASSERT_TRUE(home_.isValid());
        documents_ = ProgrammeReel::documents(home_.path());
        portUdp_ = portUdpLibre(QHostAddress(QStringLiteral("127.0.0.2")));
        ASSERT_TRUE(regie_.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
        const QByteArray son = (home_.path() + QStringLiteral("/sons/ton.wav")).toUtf8();
        ASSERT_TRUE(ton(QString::fromUtf8(son), 440, 10));
        QByteArray banque;
        for (const char* n : {"00", "01", "06", "23"})
            banque += QByteArray(n) + ":File.Sound=" + son + "\r\n" + n + ":SongLib=Son " + n + "\r\n" + n +
                      ":SoundDuration=10000\r\n" + n + ":PlayDuration=10000\r\n" + n + ":Fin=1\r\n";
        ecrire(documents_ + QStringLiteral("Bank/Banque_00.txt"), banque);
        ecrire(documents_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
               "[MIDI]\r\nActif=1\r\n[MIDI_In]\r\nProductLib=Launchpad Mini\r\n[MIDI_Out]\r\n"
               "ProductLib=Launchpad Mini\r\n[RAMICartridgeII]\r\nIpAddress=127.0.0.2\r\nIpPort=" +
                   QByteArray::number(console_.port()) +
                   "\r\nActif=1\r\n[FrmListeDiffusion]\r\nStatus=1\r\n[FrmCommandesReseau]\r\nStatus=1\r\n"
                   "[UDP_IN]\r\nIP_0=127.0.0.2\r\nPort_0=" +
                   QByteArray::number(portUdp_) + "\r\nActif_0=1\r\n");
        programme_ = ProgrammeReel::chemin();
        ASSERT_FALSE(programme_.isEmpty());
        p_.setProcessEnvironment(environnement(home_.path(), QStringLiteral("offscreen")));
        p_.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    void TearDown() override
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(borne(5000));
        }
    }

    void lancer()
    {
        p_.start(programme_, {});
        ASSERT_TRUE(p_.waitForStarted(borne(10000)));
    }
    void signaler() { ::signaler(p_.processId(), SIGTERM); }
    bool finir()
    {
        signaler();
        return p_.waitForFinished(borne(15000));
    }
    QStringList journal() const
    {
        QFile f(journalDuJour(documents_));
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    std::string texteJournal() const { return journal().join(u'\n').toStdString(); }
    // What a device saw of the program: whether the program's output reached it, and what came.
    static std::string vuPar(ClientMidi& launchpad)
    {
        return "the Launchpad's input was connected " + std::to_string(launchpad.connexionsEntree()) +
               " time(s), xruns " + std::to_string(launchpad.xruns()) + ", received:\n" +
               launchpad.lots().toStdString();
    }
    // The console took its 32 lamp frames and the last cart of the bank, D6, shows on its pads
    // (90 56 0f, 90 57 3c) as loaded.
    bool demarre(int ms = 30000)
    {
        return attendreQue([&] { return console_.connexions >= 1 && console_.recu.size() >= 96; }, ms) &&
               attendreQue([&] { return launchpad_.recus().contains(QStringLiteral("90 57 3c")); }, ms);
    }
    // Waits for the end of the start-up, when the program takes every input: a console key of row
    // 7, which has no cart, is pressed until its lamp frame comes back (a key pressed while the
    // start-up finishes is dropped, and a slow answer only toggles that lamp once more).
    bool attendreFinDuDemarrage()
    {
        for (int essai = 0; essai < 30; ++essai) {
            console_.envoyer(octets("81 75 21"));
            if (attendreQue([&] { return !lampes(1, 7).isEmpty(); }, 1000))
                return true;
        }
        return false;
    }
    // A pad pressed once the start-up is over, pressed again only when a server xrun may have
    // lost it (JACK does not carry a lost cycle's MIDI again): a second press of a playing cart
    // would stop it.
    bool appuyer(const QByteArray& message, const std::function<bool()>& effet)
    {
        for (int essai = 0; essai < 5; ++essai) {
            const int xruns = launchpad_.xruns();
            launchpad_.jouer(message);
            if (attendreQue(effet))
                return true;
            if (launchpad_.xruns() == xruns)
                return false;
        }
        return false;
    }
    // The lamp frames of one console key the program sent since the last clearing, in order. The
    // first byte of a frame (80 + column) never shows inside one, so the frames are found even
    // when the clearing fell inside one.
    QStringList lampes(int colonne, int ligneTouche) const
    {
        QStringList trames;
        const QByteArray& recu = console_.recu;
        for (qsizetype i = 0; i + 2 < recu.size(); ++i)
            if (static_cast<uint8_t>(recu[i]) == 0x80 + colonne &&
                (static_cast<uint8_t>(recu[i + 1]) >> 4) == ligneTouche)
                trames << QString::fromLatin1(recu.mid(i, 3).toHex(' '));
        return trames;
    }

    ClientMidi launchpad_{"Launchpad Mini"};
    ConsoleFactice console_;
    QTemporaryDir home_;
    QString documents_;
    QString programme_;
    QProcess p_;
    // The studio program that sends UDP orders to the program's input line 0.
    QUdpSocket regie_;
    quint16 portUdp_ = 0;
};

// The Launchpad's start as the program sends it: the reset, the X-Y layout, then pads only.
bool departComplet(const QStringList& recus)
{
    if (recus.size() < 3 || recus[0] != QStringLiteral("b0 00 00") || recus[1] != QStringLiteral("b0 00 01"))
        return false;
    for (qsizetype i = 2; i < recus.size(); ++i)
        if (!recus[i].startsWith(QStringLiteral("90 ")))
            return false;
    return true;
}

qsizetype ligne(const QStringList& lignes, const QString& texte, qsizetype depuis = 0)
{
    for (qsizetype i = depuis; i < lignes.size(); ++i)
        if (lignes[i].contains(texte))
            return i;
    return -1;
}

// The client names of the ports connected to a port.
QSet<QString> clientsConnectesA(jack_client_t* client, const char* port)
{
    QSet<QString> clients;
    const jack_port_t* p = jack_port_by_name(client, port);
    if (!p)
        return clients;
    if (const char** liste = jack_port_get_all_connections(client, p)) {
        for (int i = 0; liste[i]; ++i)
            clients.insert(QString::fromUtf8(liste[i]).section(u':', 0, 0));
        jack_free(liste);
    }
    return clients;
}

}  // namespace

TEST_F(PeripheriquesProgramme, OneJackClientFeedsTheSoundCardAndTheLaunchpad)
{
    jack_client_t* sonde = jack_client_open("kx7sonde", JackNoStartServer, nullptr);
    ASSERT_NE(sonde, nullptr);
    QProcessEnvironment env = p_.processEnvironment();
    env.remove(QStringLiteral("KX7_AUDIO"));  // the program's own output on the server
    p_.setProcessEnvironment(env);
    lancer();
    const bool carte = attendreQue(
        [&] {
            for (const char* port : {"system:playback_1", "system:playback_2"})
                if (clientsConnectesA(sonde, port).isEmpty())
                    return false;
            return !clientsConnectesA(sonde, "Launchpad Mini:in").isEmpty() &&
                   !clientsConnectesA(sonde, "Launchpad Mini:out").isEmpty();
        },
        30000);
    QSet<QString> clients;
    for (const char* port :
         {"system:playback_1", "system:playback_2", "Launchpad Mini:in", "Launchpad Mini:out"})
        clients += clientsConnectesA(sonde, port);
    // A client with no port of its own shows in no connection: asked for by name.
    bool autre = false;
    if (char* uuid = jack_get_uuid_for_client_name(sonde, "PortAudio")) {
        autre = true;
        jack_free(uuid);
    }
    const bool fini = finir();
    // Closed once the program's clients have gone: the JACK library cancels a closing client's
    // thread wherever it stands, and one cancelled while it took in another client's arrival
    // leaves a lock of the process held for good, which the next close of the test waits on.
    jack_client_close(sonde);
    ASSERT_TRUE(fini) << "SIGTERM did not end the program";
    ASSERT_TRUE(carte) << "the sound card or the Launchpad was never connected\n" << texteJournal();
    EXPECT_EQ(clients.size(), 1) << QStringList(clients.begin(), clients.end()).join(u' ').toStdString();
    EXPECT_FALSE(autre) << "a second JACK client of the program runs";
}

TEST_F(PeripheriquesProgramme, ServerStartedAfterTheProgram_TheLaunchpadComesWithItAndItsPadPlaysACart)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    QProcessEnvironment env = p_.processEnvironment();
    env.remove(QStringLiteral("KX7_AUDIO"));  // the program's own output on the server, as a studio's
    p_.setProcessEnvironment(env);
    // Column A on the server's sound card: its number in the device list, which a server that comes
    // after the start brings at the same place (its devices come after the others).
    const int carte = jack_test::carteSon();
    player::useBackend(player::Backend::Null);
    ASSERT_GE(carte, 0) << "no sound card among the output devices";
    {
        QFile reglages(documents_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"));
        ASSERT_TRUE(reglages.open(QIODevice::Append));
        reglages.write("[Cart_A]\r\nDevice=" + QByteArray::number(carte) + "\r\n");
    }
    // The studio's server, and the Launchpad's bridge with it, start after the program.
    launchpad_.fermer();
    jack_test::ServeurFixture serveur;
    ASSERT_TRUE(serveur.arreter());
    lancer();
    ASSERT_TRUE(
        attendreQue([&] { return ligne(journal(), QStringLiteral("No MIDI In device")) >= 0; }, 60000))
        << "MIDI's start without a server was not traced\n"
        << texteJournal();
    ASSERT_TRUE(serveur.demarrer());
    std::unique_ptr<ClientMidi> launchpad;
    // A server just started may turn its first clients away for a moment.
    ASSERT_TRUE(attendreQue(
        [&] {
            launchpad = std::make_unique<ClientMidi>("Launchpad Mini");
            return launchpad->ouvert();
        },
        10000));
    jack_test::JackReader lecteur;
    const bool lecteurOuvert = lecteur.open("kx7ecoute", 2);

    // The program connects the Launchpad and starts it (its reset, its X-Y layout) by itself.
    const bool connecte =
        attendreQue([&] { return launchpad->recus().contains(QStringLiteral("b0 00 01")); }, 60000);
    const bool sorties =
        connecte && lecteurOuvert && attendreQue([&] { return lecteur.listenToPlayback(); }, 30000);
    // A1's Play pad, once the start-up the server's coming set off is over: the cart plays (its pads
    // turn amber) and is heard on the sound card, and the pad's receipt is traced. Pressed again only
    // when a server xrun may have lost it (a second press would stop the cart).
    const bool pret = sorties && attendreFinDuDemarrage();
    bool ambre = false;
    for (int essai = 0; pret && !ambre && essai < 5; ++essai) {
        const int xruns = launchpad->xruns();
        launchpad->jouer(QByteArray::fromHex("90017f"));
        ambre = attendreQue([&] { return launchpad->recus().contains(kA1Joue); }, 10000);
        if (!ambre && launchpad->xruns() == xruns)
            break;
    }
    // The reader follows what is on the sound card at each try: the outputs set up again when the
    // server came are new ports.
    const bool entendu = ambre && attendreQue(
                                      [&] {
                                          return lecteur.listenToPlayback() &&
                                                 lecteur.record(jack_test::kRate / 20) &&
                                                 lecteur.peak(0) > 0.01f;
                                      },
                                      10000);
    const std::string vu = vuPar(*launchpad);
    const bool fini = finir();
    const std::string log = texteJournal();
    // The test's clients close once the program's are gone (see
    // OneJackClientFeedsTheSoundCardAndTheLaunchpad).
    launchpad.reset();

    ASSERT_TRUE(connecte) << "the Launchpad was never connected once the server came; " << vu << log;
    EXPECT_GE(ligne(journal(), QStringLiteral("MIDI: The JACK server is there")), 0) << log;
    ASSERT_TRUE(sorties) << "the program's outputs never reached the sound card\n" << log;
    ASSERT_TRUE(pret) << "the start-up never ended once the server came\n" << log;
    ASSERT_TRUE(ambre) << "A1's Play pad did not play it; " << vu << log;
    EXPECT_GE(ligne(journal(), QStringLiteral("MIDI: Receipt: 90 00 01 7F")), 0) << log;
    EXPECT_TRUE(entendu) << "A1 was not heard at its pad\n" << log;
    EXPECT_TRUE(fini) << "SIGTERM did not end the program";
}

TEST_F(PeripheriquesProgramme, PadAndConsoleKeyPlayCartsAndLightThem)
{
    // The start: the console's link and its 32 lamp frames; the Launchpad's reset, its X-Y layout,
    // then the pads (A1's once its bank is loaded). What the server handed the device again, when
    // the program's client missed a cycle, is not the program's doing; nor is a start the device
    // got only in part in a server xrun (JACK does not carry a lost cycle's MIDI again), which is
    // run again.
    QStringList depart;
    int xruns = 0;
    for (int essai = 0;; ++essai) {
        xruns = launchpad_.xruns();
        lancer();
        if (!demarre()) {
            finir();
            FAIL() << "no console link (" << console_.connexions << ") or no pads; " << vuPar(launchpad_)
                   << "the program's log:\n"
                   << texteJournal();
        }
        depart = launchpad_.recusSansReprises();
        xruns = launchpad_.xruns() - xruns;
        if (departComplet(depart) || xruns == 0 || essai == 4)
            break;
        ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
        launchpad_.oublier();
        console_.recu.clear();
        console_.connexions = 0;
    }
    EXPECT_TRUE(departComplet(depart)) << "xruns: " << xruns << "\n" << launchpad_.lots().toStdString();
    launchpad_.oublier();
    console_.recu.clear();

    // A1's Play pad: the cart plays and the console's A1 lamp lights; its pads turn amber, unless
    // a server xrun lost what the program sent them.
    const bool pret = attendreFinDuDemarrage();
    const int xrunsAvant = launchpad_.xruns();
    const bool pad = pret && appuyer(QByteArray::fromHex("90017f"),
                                     [&] { return lampes(1, 1).contains(QStringLiteral("81 11 21")); });
    const bool ambre = pad && attendreQue([&] { return launchpad_.recus().contains(kA1Joue); });
    if (launchpad_.xruns() == xrunsAvant) {
        EXPECT_TRUE(ambre) << launchpad_.lots().toStdString();
        EXPECT_TRUE(launchpad_.recus().contains(QStringLiteral("90 00 0f")));
    }

    // B1's console key: the cart plays, so the lamp frame that comes back is "on" and stays so.
    console_.envoyer(octets("82 15 21"));
    const bool touche = attendreQue([&] { return !lampes(2, 1).isEmpty(); });
    laisserPasser(300);
    const QStringList lampe = lampes(2, 1);
    const std::string console = console_.recu.toHex(' ').toStdString();

    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
    ASSERT_TRUE(pret && pad && touche) << texteJournal();
    EXPECT_EQ(lampe, QStringList{QStringLiteral("82 11 21")}) << console;
    EXPECT_EQ(ligne(journal(), QStringLiteral("MIDI: Receipt: 90 00 01 7F")) >= 0, true) << texteJournal();
}

TEST_F(PeripheriquesProgramme, BankPadRefused_APadPressedWhileItsBoxIsOpenPlaysAtOnce)
{
    // B1 plays (a UDP order); bank 1's pad opens "Changement de banque impossible...", which
    // nobody answers; A1's Play pad pressed then plays A1 at once: its pads turn amber.
    lancer();
    if (!demarre()) {
        finir();
        FAIL() << "no console link (" << console_.connexions << ") or no pads; " << vuPar(launchpad_)
               << "the program's log:\n"
               << texteJournal();
    }
    const bool pret = attendreFinDuDemarrage();
    regie_.writeDatagram(QByteArray("<Do:Play><Cart:B1>"), QHostAddress(QStringLiteral("127.0.0.2")),
                         portUdp_);
    const bool b1 =
        pret && attendreQue([&] { return launchpad_.recus().contains(QStringLiteral("90 03 3f")); });
    const int xrunsAvant = launchpad_.xruns();
    launchpad_.jouer(QByteArray::fromHex("90187f"));
    laisserPasser(100);
    const bool a1 =
        b1 && appuyer(QByteArray::fromHex("90017f"), [&] { return launchpad_.recus().contains(kA1Joue); });
    const bool perdu = launchpad_.xruns() != xrunsAvant;
    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
    ASSERT_TRUE(b1) << vuPar(launchpad_) << texteJournal();
    EXPECT_TRUE(a1) << vuPar(launchpad_) << texteJournal();
    // The bank pad came before A1's, unless a server xrun lost it.
    const QStringList lignes = journal();
    const qsizetype banque = ligne(lignes, QStringLiteral("MIDI: Receipt: 90 00 18 7F"));
    if (!perdu) {
        EXPECT_GE(banque, 0) << texteJournal();
        EXPECT_GT(ligne(lignes, QStringLiteral("MIDI: Receipt: 90 00 01 7F"), banque), banque);
    }
    EXPECT_LT(ligne(lignes, QStringLiteral("Bank change")), 0) << texteJournal();
}

TEST_F(PeripheriquesProgramme, StartUp_TheLaunchpadIsConnectedOnceAndResetOnce)
{
    // The device's ports appear while the program starts, and another client's ports come and go
    // all through the start: the program's JACK client hears of each of them while it lists, opens
    // and connects the Launchpad.
    launchpad_.fermer();
    struct Remous {
        std::atomic<bool> fin{false};
        std::thread fil{[this] {
            while (!fin.load()) {
                jack_client_t* c = jack_client_open("Remous", JackNoStartServer, nullptr);
                if (c == nullptr)
                    continue;
                jack_port_register(c, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
                jack_activate(c);
                jack_client_close(c);
            }
        }};
        ~Remous()
        {
            fin.store(true);
            fil.join();
        }
    };
    // A start the device got only in part in a server xrun is run again: JACK does not carry a
    // lost cycle's MIDI again.
    bool demarre = false;
    int connexions = 0;
    int deconnexions = 0;
    QStringList recus;
    QString tout;
    int xruns = 0;
    for (int essai = 0;; ++essai) {
        auto remous = std::make_unique<Remous>();
        lancer();
        auto launchpad = std::make_unique<ClientMidi>("Launchpad Mini");
        ASSERT_TRUE(launchpad->ouvert());
        // The start is over once the console has its lamps and D6's pads are lit; a second
        // connection would come from the MIDI layer's next poll of the device lists, within its
        // second.
        demarre =
            attendreQue([&] { return console_.connexions >= 1 && console_.recu.size() >= 96; }, 30000) &&
            attendreQue([&] { return launchpad->recus().contains(QStringLiteral("90 57 3c")); }, 30000);
        laisserPasser(1500);
        remous.reset();
        connexions = launchpad->connexionsEntree();
        deconnexions = launchpad->deconnexionsEntree();
        recus = launchpad->recusSansReprises();
        tout = launchpad->lots();
        xruns = launchpad->xruns();
        if (!demarre || departComplet(recus) || xruns == 0 || essai == 4)
            break;
        ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
        console_.recu.clear();
        console_.connexions = 0;
    }
    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
    ASSERT_TRUE(demarre) << "no console link (" << console_.connexions
                         << ") or no pads; the Launchpad's input "
                         << "was connected " << connexions << " time(s), xruns " << xruns << ", received:\n"
                         << tout.toStdString() << "the program's log:\n"
                         << texteJournal();
    EXPECT_EQ(connexions, 1) << tout.toStdString();
    EXPECT_EQ(deconnexions, 0);
    ASSERT_GE(recus.size(), 3) << tout.toStdString();
    EXPECT_EQ(recus.mid(0, 2), (QStringList{QStringLiteral("b0 00 00"), QStringLiteral("b0 00 01")}))
        << tout.toStdString();
    EXPECT_EQ(recus.count(QStringLiteral("b0 00 00")), 1) << "xruns: " << xruns << "\n"
                                                          << recus.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(recus.count(QStringLiteral("b0 00 01")), 1);
}

TEST_F(PeripheriquesProgramme, StartUp_PadsPressedFromTheProcessStartAreDroppedAndTheWallLoads)
{
    // A1's Play pad, A1's console key and a UDP order to play A1, every 10 ms from the process
    // start: until the wall is up each is traced and dropped (no "load a sound" box stops the
    // start-up), none once the start loads its bank onto it, and every cart of the bank loads.
    lancer();
    QElapsedTimer t;
    t.start();
    bool charge = false;
    while (!charge && t.elapsed() < borne(30000)) {
        launchpad_.jouer(QByteArray::fromHex("90017f"));
        console_.envoyer(octets("81 15 21"));
        regie_.writeDatagram(QByteArray("<Do:Play><Cart:A1>"), QHostAddress(QStringLiteral("127.0.0.2")),
                             portUdp_);
        laisserPasser(10);
        charge = launchpad_.recus().contains(kA1Charge);
    }
    const bool tousCharges = charge && demarre();
    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
    const QStringList lignes = journal();
    ASSERT_TRUE(tousCharges) << "the start-up did not load the wall; the log:\n" << texteJournal();
    for (const char* cart : {"A1", "A2", "B1", "D6"})
        EXPECT_GE(ligne(lignes, QStringLiteral("SoundLoaded: End : ") + QString::fromLatin1(cart)), 0)
            << cart;
    // The pads come with the MIDI layer, which may connect them only once the wall is up: a press
    // then acts. The console and the network are open before the wall is built.
    EXPECT_GE(
        ligne(lignes, QStringLiteral("Warning: Input dropped: RAMI: Key 1.1 |The start-up is not finished")),
        0);
    const qsizetype chargement = ligne(lignes, QStringLiteral("SoundLoaded: Start: A1"));
    ASSERT_GE(chargement, 0);
    for (qsizetype i = chargement; i < lignes.size(); ++i)
        EXPECT_FALSE(lignes[i].contains(QStringLiteral("Warning: Input dropped:")))
            << "dropped while the start loaded its bank onto the wall: " << lignes[i].toStdString();
    EXPECT_GE(
        ligne(lignes, QStringLiteral("Warning: Input dropped: UDP: Line 0: <Do:Play><Cart:A1> |The start-up "
                                     "is not finished")),
        0);
    EXPECT_GE(ligne(lignes, QStringLiteral("Trelvin: Initialisation: Setup: After")), 0);
}

TEST_F(PeripheriquesProgramme, Quit_PadsAndKeysDuringTheQuitActNoMoreAndTheDevicesEndDark)
{
    lancer();
    if (!demarre()) {
        finir();
        FAIL() << "no console link (" << console_.connexions << ") or no pads; " << vuPar(launchpad_)
               << "the program's log:\n"
               << texteJournal();
    }
    // Pads and console keys every 30 ms, with SIGTERM in the middle of them.
    launchpad_.oublier();
    QElapsedTimer t;
    t.start();
    bool signale = false;
    while (p_.state() != QProcess::NotRunning && t.elapsed() < borne(20000)) {
        launchpad_.jouer(QByteArray::fromHex("90017f"));
        console_.envoyer(octets("82 15 21"));
        laisserPasser(30);
        if (!signale && t.elapsed() > 300) {
            signaler();
            signale = true;
        }
    }
    ASSERT_EQ(p_.state(), QProcess::NotRunning) << "SIGTERM did not end the program";
    const QStringList lignes = journal();
    const qsizetype debut = ligne(lignes, QStringLiteral("Frm_Main: Form_Unload: Start"));
    ASSERT_GE(debut, 0) << texteJournal();
    // Nothing played once the quit had begun, and no window was loaded again: no second link to
    // the console, no second connection of the Launchpad.
    EXPECT_LT(ligne(lignes, QStringLiteral("SoundPlaying: "), debut), 0) << texteJournal();
    EXPECT_EQ(console_.connexions, 1);
    const QStringList recus = launchpad_.recusSansReprises();
    ASSERT_FALSE(recus.isEmpty());
    EXPECT_EQ(recus.last(), QStringLiteral("b0 00 00")) << recus.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(recus.count(QStringLiteral("b0 00 01")), 0);
    // Each window is unloaded once: the playlist and the network commands window, open since the
    // start, have their own step and the pass over the other windows leaves them.
    QStringList fenetres;
    const QString prefixe = QStringLiteral("Trelvin: Fermeture en cours: ");
    for (qsizetype i = debut; i < lignes.size(); ++i)
        if (const qsizetype p = lignes[i].indexOf(prefixe); p >= 0)
            fenetres << lignes[i].mid(p + prefixe.size());
    for (const char* nom : {"FrmListeDiffusion", "FrmCommandesReseau"})
        EXPECT_EQ(fenetres.count(QString::fromLatin1(nom)), 1)
            << nom << ": " << fenetres.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(fenetres.size(), QSet<QString>(fenetres.begin(), fenetres.end()).size())
        << fenetres.join(QStringLiteral(", ")).toStdString();
    // The console ends with every cart key dark: whatever played, its lamp was turned off last.
    ASSERT_TRUE(attendreQue([&] { return console_.deconnectee(); }));
    std::map<std::pair<int, int>, bool> lampes;
    for (qsizetype i = 0; i + 2 < console_.recu.size(); i += 3)
        lampes[{static_cast<uint8_t>(console_.recu[i]) & 0x0F,
                static_cast<uint8_t>(console_.recu[i + 1]) >> 4}] =
            (static_cast<uint8_t>(console_.recu[i + 1]) & 1) != 0;
    for (const auto& [touche, allumee] : lampes) {
        if (touche.second <= 6) {
            EXPECT_FALSE(allumee) << "key " << touche.first << "." << touche.second << ": "
                                  << console_.recu.toHex(' ').toStdString();
        }
    }
}
