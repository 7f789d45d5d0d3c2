// The real program on the JACK fixture server plays, on orders from the studio network, carts
// whose files were joined from pieces: MP3s that turn from stereo to mono or from 44.1 kHz to
// 48 kHz half way play to their end at the pitch of their tone, heard on the sound card; files
// whose container announces less than they hold play to where their sound ends, and their carts
// take the true length. The program lives on until SIGTERM ends it in order.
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

#include "platform/player/Amp3dj.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"

using namespace ProgrammeReel;

namespace {

const QHostAddress kProgramme(QStringLiteral("127.0.0.2"));
const QHostAddress kRegie(QStringLiteral("127.0.0.3"));
const QHostAddress kAntenne(QStringLiteral("127.0.0.4"));

// The value of a cart's key in a bank's text ("00:SoundDuration=4502" gives 4502), -1 without it.
int valeurBanque(const QByteArray& banque, const char* numero, const char* cle)
{
    const QByteArray debut = QByteArray(numero) + ':' + cle + '=';
    for (const QByteArray& ligne : banque.split('\n'))
        if (ligne.startsWith(debut))
            return ligne.mid(debut.size()).trimmed().toInt();
    return -1;
}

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

// A chained Ogg Vorbis file, ADTS AAC that turns mono, MP2 joined at another bit rate and an MP3
// with an 8 kHz part each announce less than they hold. Each cart plays its whole sound, as long as
// the ffmpeg program decodes it, and takes its true length: the bank keeps it at the quit, with the
// start-next point that stood 100 ms before the end moved with the end.
TEST(SonsJointsProgramme, CartsOfFilesThatAnnounceLessThanTheyHoldPlayToWhereTheirSoundEnds)
{
    jack_test::JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7chaines", 1, 8)) << "the JACK fixture server is not reachable";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString docs = documents(home.path());
    const std::vector<player_test::JoinedKind> sortes = player_test::joinedKinds();
    std::vector<double> decodes;
    QByteArray banque;
    for (size_t i = 0; i < sortes.size(); ++i) {
        SCOPED_TRACE(sortes[i].name);
        const QString son = home.filePath(QStringLiteral("sons/") + QLatin1String(sortes[i].name));
        QDir().mkpath(QFileInfo(son).absolutePath());
        ASSERT_TRUE(player_test::makeJoinedKind(son, sortes[i]));
        decodes.push_back(player_test::decodedSeconds(son));
        // The length a drop of the file on a cart takes: the one the file announces.
        const int32_t annonce = ::Amp3dj::FileDurationMs(son);
        ASSERT_LT(annonce, decodes.back() * 1000 - 300) << "the file no longer announces less than it holds";
        const QByteArray n = QByteArray::number(static_cast<int>(i)).rightJustified(2, '0');
        banque += n + ":File.Sound=" + son.toUtf8() + "\r\n" + n + ":SongLib=" + sortes[i].name + "\r\n" + n +
                  ":SoundDuration=" + QByteArray::number(annonce) + "\r\n" + n +
                  ":StartNextPosition=" + QByteArray::number(annonce - 100) + "\r\n" + n +
                  ":PlayDuration=" + QByteArray::number(annonce - 100) + "\r\n" + n + ":Fin=1\r\n";
    }
    ecrire(docs + QStringLiteral("Bank/Banque_00.txt"), banque);

    QUdpSocket regie;
    QUdpSocket antenne;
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
    env.remove(QStringLiteral("KX7_AUDIO"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(chemin(), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    const auto journal = [&] {
        QFile f(journalDuJour(docs));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    if (!attendre([&] { return lecteur.listenToPlayback(); }, 30000)) {
        p.kill();
        p.waitForFinished(5000);
        FAIL() << "the program never fed the sound card\n" << journal();
    }

    for (size_t i = 0; i < sortes.size(); ++i) {
        SCOPED_TRACE(sortes[i].name);
        const QByteArray ordre = "<Do:Play><Cart:A" + QByteArray::number(static_cast<int>(i) + 1) + ">";
        // The recording runs from before the order: the whole sound and a second of silence after.
        lecteur.start(static_cast<size_t>(jack_test::kRate * (decodes[i] + 1.5)));
        ASSERT_TRUE(attendre([&] { return lecteur.started(); }, 5000));
        bool joue = false;
        for (int essai = 0; essai < 30 && !joue && p.state() == QProcess::Running; ++essai) {
            while (antenne.hasPendingDatagrams())
                antenne.receiveDatagram();
            regie.writeDatagram(ordre, kProgramme, entree);
            joue = attendre([&] { return antenne.hasPendingDatagrams(); }, 1000);
            // A bank still loading misses the order: the recording starts again with the next one.
            if (!joue)
                lecteur.start(static_cast<size_t>(jack_test::kRate * (decodes[i] + 1.5)));
        }
        ASSERT_TRUE(joue) << "the cart never played\n" << journal();
        ASSERT_TRUE(lecteur.finish());
        ASSERT_EQ(p.state(), QProcess::Running) << "the program ended while playing\n" << journal();

        const float haut = lecteur.peak(0);
        ASSERT_GT(haut, 0.005f) << "nothing was heard";
        size_t premier = 0, dernier = 0;
        bool entendu = false;
        for (size_t f = 0; f < lecteur.frames(); ++f) {
            if (std::fabs(lecteur.at(f, 0)) > haut / 3) {
                premier = entendu ? premier : f;
                dernier = f;
                entendu = true;
            }
        }
        ASSERT_LT(dernier + jack_test::kRate / 2, lecteur.frames()) << "the recording ended before the sound";
        // On a busy machine the server may skip a late client for a cycle: the recorder then misses
        // frames the program played, and the program leaves a cycle silent (and plays it later).
        // The sound's length lies between what was recorded of it, its silent cycles left out,
        // and the server's time from its first frame to its last.
        size_t silences = 0;
        for (size_t f = premier, zeros = 0; f <= dernier; ++f) {
            zeros = lecteur.at(f, 0) == 0.0f ? zeros + 1 : 0;
            if (zeros == 64)
                silences += 64;
            else if (zeros > 64)
                ++silences;
        }
        const double enregistre = static_cast<double>(dernier - premier + 1 - silences) / jack_test::kRate;
        const double serveur =
            static_cast<double>(lecteur.frameTime(dernier) - lecteur.frameTime(premier) + 1) /
            jack_test::kRate;
        EXPECT_GE(serveur, decodes[i] - 0.05) << "the sound was cut short of its decoded length";
        EXPECT_LE(enregistre, decodes[i] + 0.05) << "more was heard than the file holds";
    }

    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(15000)) << "SIGTERM did not end the program";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);

    QFile fichier(docs + QStringLiteral("Bank/Banque_00.txt"));
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QByteArray sauvee = fichier.readAll();
    for (size_t i = 0; i < sortes.size(); ++i) {
        SCOPED_TRACE(sortes[i].name);
        const QByteArray n = QByteArray::number(static_cast<int>(i)).rightJustified(2, '0');
        const int duree = valeurBanque(sauvee, n.constData(), "SoundDuration");
        EXPECT_NEAR(duree, decodes[i] * 1000, 60) << "the cart's length";
        EXPECT_EQ(valeurBanque(sauvee, n.constData(), "StartNextPosition"), duree - 100);
    }
}
