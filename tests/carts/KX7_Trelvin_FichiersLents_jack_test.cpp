// The real program on the JACK fixture server, every call of its demuxers and decoders made to take
// a long while by the fault the player layer lets tests inject (KX7_TEST_FFMPEG_LENTEUR): the
// interface thread never waits for a file, so each order from the studio network is acted at once
// whatever the file of another cart does meanwhile. A cart ordered while another is stopped, or
// started at its intro, sounds within 100 ms of its order, heard on the sound card; a Stop ordered
// while a start still seeks its point wins: nothing of that cart is ever heard.
#include <cmath>
#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "platform/player/JackReader.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"

using namespace ProgrammeReel;

namespace {

const QHostAddress kProgramme(QStringLiteral("127.0.0.2"));
const QHostAddress kRegie(QStringLiteral("127.0.0.3"));

// Each cart's tone, told apart on the sound card by its pitch.
struct Cart {
    const char* nom;
    const char* numero;
    int hz;
    int intro;  // ms; 0: none
};
// A1, A3 and A5: the carts whose files are read meanwhile; A2, A4 and A6: the carts ordered then
// (A2 also shows the wall answers).
const Cart kCarts[] = {
    {"A1", "00", 440, 0},  {"A2", "01", 1000, 0},   {"A3", "02", 660, 2000},
    {"A4", "03", 1200, 0}, {"A5", "04", 550, 2000}, {"A6", "05", 1400, 0},
};
// What every demuxer or decoder call waits once the fault is on.
constexpr int kLenteurMs = 400;
// The sound card's channels listened to.
constexpr int kPorts = 2;
// An order is acted within this.
constexpr size_t kActe = jack_test::kRate / 10;

// The amplitude of the tone at hz in the frames [from, from + n) of the recording.
double amplitude(const jack_test::JackReader& lecteur, size_t from, size_t n, double hz)
{
    const double c = 2 * std::cos(2 * M_PI * hz / jack_test::kRate);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + n && i < lecteur.frames(); ++i) {
        // The sound card's two channels together.
        double x = 0;
        for (int port = 0; port < kPorts; ++port)
            x += lecteur.at(i, port);
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(n);
}

constexpr size_t kFenetre = 960;  // 20 ms: tones 100 Hz apart are told apart
constexpr double kEntendu = 0.01;

// The first frame from `from` on at which the tone at hz is heard; the recording's length when never.
size_t entendu(const jack_test::JackReader& lecteur, size_t from, double hz)
{
    for (size_t f = from; f + kFenetre <= lecteur.frames(); f += kFenetre / 4)
        if (amplitude(lecteur, f, kFenetre, hz) > kEntendu)
            return f;
    return lecteur.frames();
}

// The studio: the bank and settings in a private home, a control room on the UDP line.
class Studio {
public:
    QTemporaryDir home;
    const QString docs = documents(home.path());
    const QString lenteur = home.filePath(QStringLiteral("lenteur"));
    QUdpSocket regie;
    quint16 entree = 0;
    QProcess programme;

    void preparer()
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(regie.bind(kRegie, 0));
        {
            QUdpSocket s;
            s.bind(kProgramme, 0);
            entree = s.localPort();
        }
        QByteArray banque;
        for (const Cart& c : kCarts) {
            const QString son = home.filePath(QStringLiteral("sons/%1.flac").arg(QLatin1String(c.nom)));
            ASSERT_TRUE(ton(son, c.hz, 8));
            const QByteArray n(c.numero);
            banque += n + ":File.Sound=" + son.toUtf8() + "\r\n" + n + ":SongLib=Ton " + c.nom + "\r\n" + n +
                      ":SoundDuration=8000\r\n" + n + ":PlayDuration=8000\r\n";
            if (c.intro > 0)
                banque +=
                    n + ":IntroPosition=" + QByteArray::number(c.intro) + "\r\n" + n + ":BtnIntro=1\r\n";
            banque += n + ":Fin=1\r\n";
        }
        ecrire(docs + QStringLiteral("Bank/Banque_00.txt"), banque);
        ecrire(docs + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
               "[UDP_IN]\r\nIP_0=127.0.0.2\r\nPort_0=" + QByteArray::number(entree) + "\r\nActif_0=1\r\n");
    }

    void demarrer(jack_test::JackReader& lecteur)
    {
        QProcessEnvironment env = environnement(home.path(), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("KX7_AUDIO"));
        env.insert(QStringLiteral("KX7_TEST_FFMPEG_LENTEUR"), lenteur);
        programme.setProcessEnvironment(env);
        programme.setProcessChannelMode(QProcess::ForwardedChannels);
        programme.start(chemin(), {});
        ASSERT_TRUE(programme.waitForStarted(borne(10000)));
        ASSERT_TRUE(attendre([&] { return lecteur.listenToPlayback(); }, 30000))
            << "the program never fed the sound card\n"
            << journal();
    }

    std::string journal() const
    {
        QFile f(journalDuJour(docs));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

    void ordre(const char* faire, const char* cart)
    {
        regie.writeDatagram(QByteArray("<Do:") + faire + "><Cart:" + cart + ">", kProgramme, entree);
    }

    // Records `secondes` from now on; false when the recording never began.
    bool enregistrer(jack_test::JackReader& lecteur, double secondes)
    {
        lecteur.start(static_cast<size_t>(jack_test::kRate * secondes));
        return attendre([&] { return lecteur.started(); }, 5000);
    }

    // Lets ms pass, the test's events handled meanwhile.
    static void laisser(int ms)
    {
        QElapsedTimer t;
        t.start();
        attendre([&] { return t.elapsed() >= ms; }, ms + 1000);
    }

    // The wall answers orders (the bank is loaded): A2 heard (its Play given again while it is
    // not: an order that comes while the bank still loads is dropped), then stopped and silent.
    bool pret(jack_test::JackReader& lecteur)
    {
        const bool joue = attendre(
            [&] {
                if (!enregistrer(lecteur, 1) || !lecteur.finish())
                    return false;
                if (entendu(lecteur, 0, 1000) < lecteur.frames())
                    return true;
                ordre("Play", "A2");
                return false;
            },
            60000);
        ordre("Stop", "A2");
        return joue && attendre(
                           [&] {
                               if (!enregistrer(lecteur, 0.2) || !lecteur.finish())
                                   return false;
                               for (int port = 0; port < kPorts; ++port)
                                   if (lecteur.peak(port) >= 0.001f)
                                       return false;
                               return true;
                           },
                           10000);
    }

    // The fault on: every demuxer and decoder call of the program takes kLenteurMs from now on.
    void ralentir() { ecrire(lenteur, QByteArray::number(kLenteurMs)); }

    void terminer()
    {
        QFile::remove(lenteur);
        ::kill(static_cast<pid_t>(programme.processId()), SIGTERM);
        ASSERT_TRUE(programme.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
        EXPECT_EQ(programme.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programme.exitCode(), 0);
    }
};

}  // namespace

// While the files are slow to read: a cart stopped (whose stop places its player back at the start
// and loads it again), then a cart started at its intro (whose start seeks its point), each with a
// cart ordered meanwhile, which sounds within 100 ms of its order. A cart
// started at its intro and stopped 100 ms later, before its point was reached, is never heard, and
// the cart ordered after the Stop sounds within 100 ms.
TEST(FichiersLentsProgramme, OrdersAreActedAtOnceWhileFilesAreSlowToRead)
{
    jack_test::JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7lents", kPorts, 8)) << "the JACK fixture server is not reachable";
    Studio studio;
    studio.preparer();
    if (HasFatalFailure())
        return;
    studio.demarrer(lecteur);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(studio.pret(lecteur)) << "the wall never answered\n" << studio.journal();

    // A1 plays before the files turn slow.
    ASSERT_TRUE(studio.enregistrer(lecteur, 1));
    studio.ordre("Play", "A1");
    lecteur.finish();
    ASSERT_LT(entendu(lecteur, 0, 440), lecteur.frames()) << "A1 never played";
    studio.ralentir();

    {
        SCOPED_TRACE("a Stop, then another cart");
        ASSERT_TRUE(studio.enregistrer(lecteur, 3));
        const size_t arret = lecteur.frames();
        studio.ordre("Stop", "A1");
        // Past the Stop's fade: the player goes back to the start of its file and the cart loads
        // again meanwhile.
        Studio::laisser(600);
        const size_t depart = lecteur.frames();
        studio.ordre("Play", "A2");
        lecteur.finish();
        EXPECT_LE(entendu(lecteur, depart, 1000), depart + kActe) << "A2 heard late, or never";
        // The Stop's fade is 100 ms.
        EXPECT_EQ(entendu(lecteur, arret + kActe * 2, 440), lecteur.frames()) << "A1 heard after its Stop";
    }
    {
        SCOPED_TRACE("a start at an intro, then another cart");
        ASSERT_TRUE(studio.enregistrer(lecteur, 1));
        studio.ordre("Play", "A3");
        Studio::laisser(100);
        const size_t depart = lecteur.frames();
        studio.ordre("Play", "A4");
        lecteur.finish();
        EXPECT_LE(entendu(lecteur, depart, 1200), depart + kActe) << "A4 heard late, or never";
    }
    {
        SCOPED_TRACE("a Stop during a start at an intro, then another cart");
        ASSERT_TRUE(studio.enregistrer(lecteur, 6));
        studio.ordre("Play", "A5");
        Studio::laisser(100);
        studio.ordre("Stop", "A5");
        Studio::laisser(100);
        const size_t depart = lecteur.frames();
        studio.ordre("Play", "A6");
        lecteur.finish();
        EXPECT_LE(entendu(lecteur, depart, 1400), depart + kActe) << "A6 heard late, or never";
        EXPECT_EQ(entendu(lecteur, 0, 550), lecteur.frames()) << "A5 heard after its Stop";
    }
    ASSERT_EQ(studio.programme.state(), QProcess::Running) << studio.journal();
    studio.terminer();
}
