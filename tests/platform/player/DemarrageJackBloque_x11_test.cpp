// The real program started while the JACK library hangs in every client open (its metadata
// database locked by a process that died holding the lock, as VerrouMetadonneesJack.h makes it), in
// a JACK world of the test's own. The start does not wait for the library for good: the wall comes
// up as on a machine without a server and takes the studio's orders; once the library lets the
// open end and a server answers, the program's outputs come on that server, on one client, and the
// cart its bank could not load without them plays at the studio's order, heard on the sound card;
// SIGTERM ends the program in order at any moment of that start, and the bank on disk stays as it
// was. A lock held for good is told in the log, and the outputs come once its database is removed.
// A server that starts after the program brings the outputs the same way.
//
// The JACK fixture's script starts its server on such a database too: a test that kills servers
// and programs cannot leave the fixture unusable for the tests after it.
#include <sys/prctl.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <jack/jack.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include "devices/ClientMidi.h"
#include "platform/player/JackReader.h"
#include "platform/player/MondeJackPrive.h"
#include "platform/player/VerrouMetadonneesJack.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/UdpLie.h"
#include "support/Signal.h"

namespace {

// Made before main, while the process has one thread.
const bool g_mondePrive = jack_test::mondePrive();

const QHostAddress kProgramme(QStringLiteral("127.0.0.2"));
const QHostAddress kRegie(QStringLiteral("127.0.0.3"));
constexpr const char* kServeur = "kx7prive";

class DemarrageJackBloque : public testing::Test {
protected:
    void SetUp() override
    {
        if (!g_mondePrive)
            GTEST_SKIP() << "no mount namespace of the test's own here: holding the JACK library's lock "
                            "would hang every JACK program of the user";
        ASSERT_TRUE(maison_.isValid());
        ASSERT_TRUE(etat_.isValid());
        documents_ = ProgrammeReel::documents(maison_.path());
        const QString son = maison_.filePath(QStringLiteral("sons/a1.wav"));
        ASSERT_TRUE(ProgrammeReel::ton(son, 440, 5));
        // As the program writes a bank, so that its save shows as the same bytes.
        banque_ = "00:File.Sound=" + son.toUtf8() +
                  "\r\n00:SongLib=Son 1\r\n00:SoundDuration=5000\r\n00:PlayDuration=5000\r\n00:Fin=1\r\n";
        for (const char* bouton : {"BtnLink", "BtnLoop", "BtnHook", "BtnIntro", "BtnPtxOff"})
            banque_ += QByteArray("00:") + bouton + "=0\r\n";
        ProgrammeReel::ecrire(banque(), banque_);
        {
            QUdpSocket s;
            s.bind(kProgramme, 0);
            port_ = s.localPort();
        }
        ASSERT_TRUE(regie_.bind(kRegie, 0));
        ProgrammeReel::ecrire(
            documents_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
            "[UDP_IN]\r\nIP_0=127.0.0.2\r\nPort_0=" + QByteArray::number(port_) + "\r\nActif_0=1\r\n");
        QProcessEnvironment env = ProgrammeReel::environnement(maison_.path(), QStringLiteral("xcb"));
        env.remove(QStringLiteral("KX7_AUDIO"));  // the program's own output: PortAudio and JACK
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), QString::fromLatin1(kServeur));
        env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        programme_.setProcessEnvironment(env);
        // The test's own clients (its reader) on the same server.
        qputenv("JACK_DEFAULT_SERVER", kServeur);
        programme_.setProcessChannelMode(QProcess::ForwardedChannels);
        // A test killed (by its time limit) takes its program with it.
        programme_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // The database as a test before may have left it (a program killed while its open waited
        // is granted the lock once let go, and holds it for good): this world's, made anew.
        std::filesystem::remove_all(base());
        verrou_ = std::make_unique<jack_test::VerrouMetadonnees>();
        ASSERT_TRUE(verrou_->tenu()) << "the JACK library's metadata database could not be locked";
    }

    void TearDown() override
    {
        if (programme_.state() != QProcess::NotRunning) {
            programme_.kill();
            programme_.waitForFinished(borne(5000));
        }
        lecteur_.reset();
        if (verrou_)
            verrou_->lacher();
        if (serveur_)
            script(QStringLiteral("stop"));
        // A process of the program's that still waits on a database left locked for good ends once
        // that database is gone; the next test makes its own.
        std::filesystem::remove_all(base());
    }

    static std::string base() { return "/dev/shm/jack_db-" + std::to_string(::getuid()); }

    // The test's own JACK server started; false when it did not start.
    bool demarrerServeur()
    {
        serveur_ = true;
        return script(QStringLiteral("start"));
    }

    // The program's outputs came on the server and A1, the cart its bank could not load while it
    // had none, plays at the studio's order: a reader patched to what reaches the sound card hears
    // it. The order is sent again until the sound card carries the tone. False (with why) when the
    // outputs or the tone never came.
    bool a1Entendu(std::string& pourquoi)
    {
        lecteur_ = std::make_unique<jack_test::JackReader>();
        if (!lecteur_->open("kx7ecoute", 2)) {
            pourquoi = "the test's reader did not open on the server";
            return false;
        }
        if (!attendre([&] { return lecteur_->listenToPlayback(); }, 60000)) {
            pourquoi = "the program's outputs were never connected to the sound card";
            return false;
        }
        const bool entendu = attendre(
            [&] {
                regie_.writeDatagram(QByteArray("<Do:Play><Cart:A1>"), kProgramme, port_);
                return attendre(
                    [&] {
                        return lecteur_->record(jack_test::kRate / 20) &&
                               (lecteur_->peak(0) > 0.01f || lecteur_->peak(1) > 0.01f);
                    },
                    1000);
            },
            30000);
        if (!entendu)
            pourquoi = "A1 was never heard on the sound card at the studio's order";
        return entendu;
    }

    // A Launchpad on the server: its client opened, once the server lets it.
    static bool brancherLaunchpad(std::unique_ptr<ClientMidi>& launchpad)
    {
        return attendre(
            [&] {
                launchpad = std::make_unique<ClientMidi>("Launchpad Mini");
                return launchpad->ouvert();
            },
            10000);
    }

    QString banque() const { return documents_ + QStringLiteral("Bank/Banque_00.txt"); }

    // No device answered within the start's bound: the start goes on as on a machine without
    // outputs, its boxes (no output, a cart that cannot load) answered as a user does, up to the
    // wall. False when the wall never came up (the program is ended then).
    bool jusquAuMur()
    {
        const QString legende = QStringLiteral("^Veltaro: Trelvin");
        QElapsedTimer attente;
        attente.start();
        bool mur = false;
        while (!mur && programme_.state() == QProcess::Running && attente.elapsed() < borne(90000)) {
            ProgrammeReel::repondreBoite(programme_, legende, 1000);
            mur = ProgrammeReel::attendreFinDemarrage(programme_, 1000);
        }
        if (!mur)
            finir();
        return mur;
    }

    void lancer()
    {
        const QString chemin = ProgrammeReel::chemin();
        ASSERT_FALSE(chemin.isEmpty());
        programme_.start(chemin, {});
        ASSERT_TRUE(programme_.waitForStarted(borne(10000)));
    }

    // The program's start waits on a client open of the JACK library: the program, or the process
    // it asks whether the library lets a client open, maps the library's database, the program
    // takes SIGTERM for its own (a signal before its handler would end it as any process), and its
    // interface thread has been waiting on a lock for a while. Or the start went past that wait
    // already: a window of the program's is up.
    bool attendDansLaBibliotheque()
    {
        const QString dossier = QStringLiteral("/proc/%1/").arg(programme_.processId());
        const auto lire = [&](const QString& nom) {
            QFile f(dossier + nom);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        bool sigterm = false;
        for (const QByteArray& ligne : lire(QStringLiteral("status")).split('\n'))
            if (ligne.startsWith("SigCgt:"))
                sigterm = (ligne.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
        // The children of every thread of the program's (each thread's own list).
        bool base = lire(QStringLiteral("maps")).contains("/jack_db-");
        for (const QString& fil :
             QDir(dossier + QStringLiteral("task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QByteArray& enfant : lire(QStringLiteral("task/%1/children").arg(fil)).split(' ')) {
                QFile f(QStringLiteral("/proc/%1/maps").arg(QString::fromLatin1(enfant.trimmed())));
                if (!enfant.trimmed().isEmpty() && f.open(QIODevice::ReadOnly) &&
                    f.readAll().contains("/jack_db-"))
                    base = true;
            }
        // 202: futex, on x86-64.
        const bool verrou =
            sigterm && base &&
            lire(QStringLiteral("task/%1/syscall").arg(programme_.processId())).startsWith("202 ");
        if (!verrou)
            attenteDepuis_.invalidate();
        else if (!attenteDepuis_.isValid())
            attenteDepuis_.start();
        return (attenteDepuis_.isValid() && attenteDepuis_.elapsed() >= 300) ||
               ProgrammeReel::montreFenetre(programme_.processId(), QStringLiteral("^Veltaro: Trelvin"));
    }

    bool finir()
    {
        signaler(programme_.processId(), SIGTERM);
        return programme_.waitForFinished(borne(15000));
    }

    QString journal() const
    {
        QFile f(ProgrammeReel::journalDuJour(documents_));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    QByteArray reglages() const
    {
        QFile f(documents_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QByteArray banqueSurDisque() const
    {
        QFile f(banque());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool script(const QString& action)
    {
        return QProcess::execute(QStringLiteral(KX7_JACK_SCRIPT),
                                 {action, QString::fromLatin1(kServeur), etat_.path()}) == 0;
    }

    QTemporaryDir maison_;
    QTemporaryDir etat_;
    QString documents_;
    QByteArray banque_;
    QUdpSocket regie_;
    quint16 port_ = 0;
    QProcess programme_;
    std::unique_ptr<jack_test::VerrouMetadonnees> verrou_;
    std::unique_ptr<jack_test::JackReader> lecteur_;
    QElapsedTimer attenteDepuis_;
    bool serveur_ = false;
};

// The output ports of the program's clients on the server: "client:port".
std::vector<std::string> sortiesDuProgramme(jack_client_t* client)
{
    std::vector<std::string> noms;
    if (const char** ports =
            jack_get_ports(client, "^KX7_Trelvin", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput)) {
        for (int i = 0; ports[i]; ++i)
            noms.emplace_back(ports[i]);
        jack_free(ports);
    }
    return noms;
}

}  // namespace

TEST_F(DemarrageJackBloque, TheWallComesUpTakesOrdersThenPlaysOnTheServerOnceTheLibraryLetsGo)
{
    // Bank 2, which the studio puts on the wall while the library hangs, holds the same cart: its
    // load finds no output either.
    ProgrammeReel::ecrire(documents_ + QStringLiteral("Bank/Banque_01.txt"), banque_);
    lancer();
    ASSERT_TRUE(jusquAuMur()) << "the wall never came up; the program's log:\n" << journal().toStdString();
    // An order of the studio, given while the library still hangs: bank 2 on the wall. Told by the
    // quit, which names the bank on the wall in the settings file.
    ASSERT_TRUE(attendre([&] { return udpLie(kProgramme, port_); }, 30000))
        << "the input line was never bound";
    for (int fois = 0; fois < 3; ++fois) {
        regie_.writeDatagram(QByteArray("<Do:Change><Cart:A1><Bank:2>"), kProgramme, port_);
        programme_.waitForFinished(200);
    }

    // The library lets the open end and a server answers: the program's outputs come on it, on the
    // one client of the program.
    verrou_->lacher();
    serveur_ = true;
    ASSERT_TRUE(script(QStringLiteral("start"))) << "the test's own JACK server did not start";
    jack_client_t* temoin = jack_client_open(
        "kx7temoin", static_cast<jack_options_t>(JackNoStartServer | JackServerName), nullptr, kServeur);
    ASSERT_NE(temoin, nullptr);
    std::vector<std::string> sorties;
    const bool venues = attendre(
        [&] {
            sorties = sortiesDuProgramme(temoin);
            return !sorties.empty();
        },
        60000);
    for (const std::string& port : sorties)
        EXPECT_EQ(port.rfind("KX7_Trelvin:", 0), 0u) << "a second client of the program: " << port;
    jack_client_close(temoin);
    ASSERT_TRUE(venues) << "the program's outputs never came on the server; the log:\n"
                        << journal().toStdString();
    std::string pourquoi;
    EXPECT_TRUE(a1Entendu(pourquoi)) << pourquoi << "; the log:\n" << journal().toStdString();

    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
    EXPECT_EQ(programme_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programme_.exitCode(), 0);
    EXPECT_TRUE(journal().contains(QStringLiteral("---------- Frm_Main: Form_Unload: End")));
    EXPECT_TRUE(reglages().contains("[Banque]\r\nLast=1\r\n"))
        << "the order to change the bank was not acted";
    // The bank left for bank 2 was written as it was read.
    EXPECT_EQ(banqueSurDisque().toStdString(), banque_.toStdString());
}

TEST_F(DemarrageJackBloque,
       ALaunchpadSet_OnceTheLibraryLetsGoTheOutputsAndTheMidiPortsAreOnTheProgramsOneClient)
{
    ProgrammeReel::ecrire(documents_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
                          "[UDP_IN]\r\nIP_0=127.0.0.2\r\nPort_0=" + QByteArray::number(port_) +
                              "\r\nActif_0=1\r\n[MIDI]\r\nActif=1\r\n[MIDI_In]\r\nProductLib=Launchpad "
                              "Mini\r\n[MIDI_Out]\r\nProductLib=Launchpad Mini\r\n");
    lancer();
    ASSERT_TRUE(jusquAuMur()) << "the wall never came up; the program's log:\n" << journal().toStdString();
    verrou_->lacher();
    ASSERT_TRUE(demarrerServeur()) << "the test's own JACK server did not start";
    std::unique_ptr<ClientMidi> launchpad;
    ASSERT_TRUE(brancherLaunchpad(launchpad)) << "the Launchpad's client did not open on the server";
    jack_client_t* temoin = jack_client_open(
        "kx7temoin", static_cast<jack_options_t>(JackNoStartServer | JackServerName), nullptr, kServeur);
    ASSERT_NE(temoin, nullptr);
    // Every port of the program's clients, once its outputs and the Launchpad's are there.
    std::vector<std::string> ports;
    const bool venus = attendre(
        [&] {
            const jack_port_t* entree = jack_port_by_name(temoin, "Launchpad Mini:in");
            if (sortiesDuProgramme(temoin).empty() || !entree || jack_port_connected(entree) == 0)
                return false;
            ports.clear();
            if (const char** liste = jack_get_ports(temoin, "^KX7_Trelvin", nullptr, 0)) {
                for (int i = 0; liste[i]; ++i)
                    ports.emplace_back(liste[i]);
                jack_free(liste);
            }
            return true;
        },
        60000);
    std::vector<std::string> autres;
    for (const char* nom : {"KX7_Trelvin-01", "KX7_Trelvin-02"})
        if (char* uuid = jack_get_uuid_for_client_name(temoin, nom)) {
            autres.emplace_back(nom);
            jack_free(uuid);
        }
    const bool fini = finir();
    // The test's clients close once the program's are gone.
    jack_client_close(temoin);
    launchpad.reset();

    ASSERT_TRUE(venus) << "the program's outputs or the Launchpad's connection never came; the log:\n"
                       << journal().toStdString();
    bool midi = false;
    for (const std::string& port : ports) {
        EXPECT_EQ(port.rfind("KX7_Trelvin:", 0), 0u) << "a port on another client of the program: " << port;
        midi = midi || port.find(":In") != std::string::npos;
    }
    EXPECT_TRUE(midi) << "no MIDI port of the program";
    EXPECT_TRUE(autres.empty()) << "another client of the program's name runs: " << autres.front();
    EXPECT_TRUE(fini) << "SIGTERM did not end the program";
}

TEST_F(DemarrageJackBloque, AServerStartedAfterTheProgramBringsOutputsOnWhichTheCartsPlayAtOrders)
{
    // No lock: a machine whose audio server starts after the program.
    verrou_->lacher();
    lancer();
    ASSERT_TRUE(jusquAuMur()) << "the wall never came up; the program's log:\n" << journal().toStdString();
    ASSERT_TRUE(demarrerServeur()) << "the test's own JACK server did not start";
    std::string pourquoi;
    EXPECT_TRUE(a1Entendu(pourquoi)) << pourquoi << "; the log:\n" << journal().toStdString();
    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
    EXPECT_EQ(programme_.exitCode(), 0);
    EXPECT_EQ(banqueSurDisque().toStdString(), banque_.toStdString());
}

namespace {

// The program's windows on the display other than the wall (the largest of its caption): the
// notices and boxes it shows.
QList<qulonglong> autresFenetres(qint64 pid)
{
    QList<qulonglong> fenetres = ProgrammeReel::fenetresDe(pid, QStringLiteral("."));
    qulonglong mur = 0;
    qint64 surface = -1;
    for (const qulonglong id : ProgrammeReel::fenetresDe(pid, QStringLiteral("^Veltaro: Trelvin"))) {
        const QRect r = ProgrammeReel::geometrie(id);
        if (qint64(r.width()) * r.height() > surface) {
            surface = qint64(r.width()) * r.height();
            mur = id;
        }
    }
    fenetres.removeAll(mur);
    return fenetres;
}

}  // namespace

// The audio server comes 2 or 10 seconds after the wall, the carts' files intact and a Launchpad
// set in the settings: once it answers, A1 loads and plays, MIDI comes on by itself, and what was
// told while the server was missing goes: no notice says the cart's file could not load, none stays
// once the outputs are there, and the log never says MIDI stays off.
class ServeurEnRetard : public DemarrageJackBloque, public testing::WithParamInterface<int> {};

TEST_P(ServeurEnRetard, LeavesNoNoticeOfAFileFailureAndMidiIsToldComingBack)
{
    verrou_->lacher();
    ProgrammeReel::ecrire(documents_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
                          "[UDP_IN]\r\nIP_0=127.0.0.2\r\nPort_0=" + QByteArray::number(port_) +
                              "\r\nActif_0=1\r\n[MIDI]\r\nActif=1\r\n[MIDI_In]\r\nProductLib=Launchpad "
                              "Mini\r\n[MIDI_Out]\r\nProductLib=Launchpad Mini\r\n");
    lancer();
    // Nobody answers anything: the start goes on past what it tells.
    ASSERT_TRUE(ProgrammeReel::attendreFinDemarrage(programme_, borne(90000)))
        << "the wall never came up; the program's log:\n"
        << journal().toStdString();
    // The server comes that long after the wall, with the Launchpad.
    programme_.waitForFinished(GetParam());
    ASSERT_TRUE(demarrerServeur()) << "the test's own JACK server did not start";
    std::unique_ptr<ClientMidi> launchpad;
    ASSERT_TRUE(brancherLaunchpad(launchpad)) << "the Launchpad's client did not open on the server";
    std::string pourquoi;
    ASSERT_TRUE(a1Entendu(pourquoi)) << pourquoi << "; the log:\n" << journal().toStdString();
    jack_client_t* temoin = jack_client_open(
        "kx7temoin", static_cast<jack_options_t>(JackNoStartServer | JackServerName), nullptr, kServeur);
    ASSERT_NE(temoin, nullptr);
    const bool midi = attendre(
        [&] {
            const jack_port_t* entree = jack_port_by_name(temoin, "Launchpad Mini:in");
            return entree && jack_port_connected(entree) > 0;
        },
        60000);
    jack_client_close(temoin);
    EXPECT_TRUE(midi) << "MIDI never came back on the Launchpad";

    // What told of the missing outputs goes with them; nothing told of the intact file stays.
    QList<qulonglong> restees;
    EXPECT_TRUE(attendre(
        [&] {
            restees = autresFenetres(programme_.processId());
            return restees.isEmpty();
        },
        20000))
        << restees.size() << " notice(s) stay while A1 plays; the log:\n"
        << journal().toStdString();
    const QString log = journal();
    EXPECT_FALSE(log.contains(QStringLiteral("MIDI stays off until it is ticked again")))
        << "the log says MIDI stays off, and it came back by itself:\n"
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("MIDI comes on by itself when the JACK server answers")))
        << log.toStdString();
    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
    launchpad.reset();
}

INSTANTIATE_TEST_SUITE_P(DeuxEtDixSecondes, ServeurEnRetard, testing::Values(2000, 10000));

TEST_F(DemarrageJackBloque, ALockHeldForGoodIsToldAndTheOutputsComeOnceItsDatabaseIsRemoved)
{
    // The lock is never let go: its holder stands for a process killed in its open.
    lancer();
    ASSERT_TRUE(jusquAuMur()) << "the wall never came up; the program's log:\n" << journal().toStdString();
    EXPECT_TRUE(attendre(
        [&] {
            return journal().contains(QStringLiteral("Err: JACK: The audio library lets no client open"));
        },
        30000))
        << "the program never said it can have no output; the log:\n"
        << journal().toStdString();
    // What a user does once told (jack_lsp hangs, as every JACK program): the database goes, and the
    // next open of any program makes a new one.
    std::filesystem::remove_all(base());
    ASSERT_TRUE(demarrerServeur()) << "the test's own JACK server did not start";
    std::string pourquoi;
    EXPECT_TRUE(a1Entendu(pourquoi)) << pourquoi << "; the log:\n" << journal().toStdString();
    EXPECT_TRUE(journal().contains(QStringLiteral("JACK: The audio library lets clients open again")))
        << journal().toStdString();
    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
    EXPECT_EQ(programme_.exitCode(), 0);
    EXPECT_EQ(banqueSurDisque().toStdString(), banque_.toStdString());
}

TEST_F(DemarrageJackBloque, SigtermOnTheWallWhileTheLibraryStillHangsQuitsInOrder)
{
    lancer();
    ASSERT_TRUE(jusquAuMur()) << "the wall never came up; the program's log:\n" << journal().toStdString();
    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
    EXPECT_EQ(programme_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programme_.exitCode(), 0);
    EXPECT_TRUE(journal().contains(QStringLiteral("Trelvin: Fermeture en cours: Close All")));
    EXPECT_EQ(banqueSurDisque().toStdString(), banque_.toStdString());
}

TEST_F(DemarrageJackBloque, SigtermWhileTheLibraryHangsEndsTheStartAndKeepsTheBank)
{
    lancer();
    ASSERT_TRUE(attendre([&] { return attendDansLaBibliotheque(); }, 60000))
        << "the program never reached the JACK library";
    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
    EXPECT_EQ(programme_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programme_.exitCode(), 0);
    // Abandoned before its bank was on the wall: nothing was saved over it.
    EXPECT_EQ(banqueSurDisque(), banque_);
}

TEST(FixtureJack, TheServerStartsOnADatabaseLeftLocked)
{
    if (!g_mondePrive)
        GTEST_SKIP() << "no mount namespace of the test's own here";
    std::filesystem::remove_all("/dev/shm/jack_db-" + std::to_string(::getuid()));
    jack_test::VerrouMetadonnees verrou;
    ASSERT_TRUE(verrou.tenu());
    QTemporaryDir etat;
    ASSERT_TRUE(etat.isValid());
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral(KX7_JACK_SCRIPT),
                 {QStringLiteral("start"), QString::fromLatin1(kServeur), etat.path()});
    const bool fini = script.waitForFinished(borne(90000));
    if (!fini)
        script.kill();
    jack_client_t* client =
        fini ? jack_client_open("kx7temoin", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                nullptr, kServeur)
             : nullptr;
    if (client)
        jack_client_close(client);
    QProcess::execute(QStringLiteral(KX7_JACK_SCRIPT),
                      {QStringLiteral("stop"), QString::fromLatin1(kServeur), etat.path()});
    ASSERT_TRUE(fini) << "the fixture's script never ended";
    EXPECT_EQ(script.exitCode(), 0);
    EXPECT_NE(client, nullptr) << "no client opens on the fixture's server";
}
