// The real program on the JACK fixture server plays, on orders from the studio network, carts
// whose MP3 files were joined from pieces: A1 turns from stereo to mono half way, A2 from
// 44.1 kHz to 48 kHz. Each plays to its end at the pitch of its tone, heard on the sound card, and
// the program lives on until SIGTERM ends it in order.
#include <cmath>
#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"

using namespace ProgrammeReel;

namespace {

const QHostAddress kProgramme(QStringLiteral("127.0.0.2"));
const QHostAddress kRegie(QStringLiteral("127.0.0.3"));
const QHostAddress kAntenne(QStringLiteral("127.0.0.4"));

}  // namespace

TEST(SonsJointsProgramme, CartsOfJoinedMp3FilesPlayToTheirEndOnANetworkOrder)
{
    jack_test::JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7joints", 2)) << "the JACK fixture server is not reachable";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString docs = documents(home.path());
    struct Cart {
        const char* nom;
        const char* numero;
        std::vector<player_test::Piece> pieces;
    };
    const Cart carts[] = {
        {"A1", "00", {{2, 44100, 1.5}, {1, 44100, 1.5}}},
        {"A2", "01", {{2, 44100, 1.5}, {2, 48000, 1.5}}},
    };
    QByteArray banque;
    for (const Cart& c : carts) {
        const QString son = home.filePath(QStringLiteral("sons/%1.mp3").arg(QLatin1String(c.nom)));
        QDir().mkpath(QFileInfo(son).absolutePath());
        ASSERT_TRUE(player_test::makeJoinedMp3(son, c.pieces));
        const QByteArray n(c.numero);
        banque += n + ":File.Sound=" + son.toUtf8() + "\r\n" + n + ":SongLib=Joint " + c.nom + "\r\n" + n +
                  ":SoundDuration=3000\r\n" + n + ":PlayDuration=3000\r\n" + n + ":Fin=1\r\n";
    }
    ecrire(docs + QStringLiteral("Bank/Banque_00.txt"), banque);

    QUdpSocket regie;    // gives the orders
    QUdpSocket antenne;  // follows the carts
    ASSERT_TRUE(regie.bind(kRegie, 0));
    ASSERT_TRUE(antenne.bind(kAntenne, 0));
    quint16 entree = 0;
    {
        QUdpSocket s;
        s.bind(kProgramme, 0);
        entree = s.localPort();
    }
    ecrire(docs + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
           "[UDP_IN]\r\nIP_0=127.0.0.2\r\nPort_0=" + QByteArray::number(entree) +
               "\r\nActif_0=1\r\n[UDP_OUT]\r\nIP_0=127.0.0.4\r\nPort_0=" +
               QByteArray::number(antenne.localPort()) + "\r\nActif_0=1\r\n");

    QProcess p;
    QProcessEnvironment env = environnement(home.path(), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("KX7_AUDIO"));  // the program's own output: the sound card of the server
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(chemin(), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    const auto journal = [&] {
        QFile f(journalDuJour(docs));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    const bool carte = attendre([&] { return lecteur.listenToPlayback(); }, 30000);
    if (!carte) {
        p.kill();
        p.waitForFinished(5000);
        FAIL() << "the program never fed the sound card\n" << journal();
    }

    for (const Cart& c : carts) {
        SCOPED_TRACE(c.nom);
        const QByteArray ordre = QByteArray("<Do:Play><Cart:") + c.nom + ">";
        // Given again each second until the cart is seen playing (its bank loaded, the line bound).
        bool joue = false;
        for (int essai = 0; essai < 30 && !joue && p.state() == QProcess::Running; ++essai) {
            while (antenne.hasPendingDatagrams())
                antenne.receiveDatagram();
            regie.writeDatagram(ordre, kProgramme, entree);
            joue = attendre([&] { return antenne.hasPendingDatagrams(); }, 1000);
        }
        ASSERT_TRUE(joue) << "the cart never played\n" << journal();
        // What follows of its three seconds, and a little silence after.
        ASSERT_TRUE(lecteur.record(jack_test::kRate * 7 / 2));
        ASSERT_EQ(p.state(), QProcess::Running) << "the program ended while playing\n" << journal();

        const float haut = lecteur.peak(0);
        ASSERT_GT(haut, 0.005f) << "nothing was heard";
        size_t premier = 0, dernier = 0, sonores = 0;
        for (size_t f = 0; f < lecteur.frames(); ++f) {
            if (std::fabs(lecteur.at(f, 0)) > haut / 3) {
                premier = sonores == 0 ? f : premier;
                dernier = f;
                ++sonores;
            }
        }
        // Heard past the change (at 1.5 s) to near the end, at the pitch of the tone on either side.
        EXPECT_GT(dernier - premier, static_cast<size_t>(jack_test::kRate * 2.2))
            << "the sound stopped at the change";
        std::vector<float> gauche(lecteur.frames());
        for (size_t f = 0; f < gauche.size(); ++f)
            gauche[f] = lecteur.at(f, 0);
        const size_t milieu = (premier + dernier) / 2;
        EXPECT_NEAR(player_test::frequency(gauche, 1, 0, premier + 2400, milieu - 4800, jack_test::kRate),
                    1000.0, 25.0)
            << "before the change";
        EXPECT_NEAR(player_test::frequency(gauche, 1, 0, milieu + 4800, dernier - 2400, jack_test::kRate),
                    1000.0, 25.0)
            << "after the change";
    }

    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(15000)) << "SIGTERM did not end the program";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}
