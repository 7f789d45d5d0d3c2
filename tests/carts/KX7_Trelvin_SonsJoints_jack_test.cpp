// The real program on the JACK fixture server plays, on orders from the studio network, carts
// whose files were joined from pieces: MP3s that turn from stereo to mono or from 44.1 kHz to
// 48 kHz half way play to their end at the pitch of their tone, heard on the sound card; files
// whose container announces less than they hold play to where their sound ends, their carts and
// the playlist slots that hold them take the true length, and a hook the operator set beyond the
// length announced plays to its end from the first play. The program lives on until SIGTERM ends
// it in order.
#include <cmath>
#include <csignal>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <QtEndian>

#include "platform/player/Amp3dj.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/LigneUdp.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

using namespace ProgrammeReel;

namespace {

// The value of a cart's key in a bank's text ("00:SoundDuration=4502" gives 4502), -1 without it.
int valeurBanque(const QByteArray& banque, const char* numero, const char* cle)
{
    const QByteArray debut = QByteArray(numero) + ':' + cle + '=';
    for (const QByteArray& ligne : banque.split('\n'))
        if (ligne.startsWith(debut))
            return ligne.mid(debut.size()).trimmed().toInt();
    return -1;
}

// The studio around the real program: its bank, playlist and settings written in a private home
// beforehand, a control room that gives it orders on a UDP line and an on-air desk that hears from
// another which cart goes on air.
class Studio {
public:
    QTemporaryDir home;
    const QString docs = documents(home.path());
    QUdpSocket regie;
    QUdpSocket antenne;
    quint16 entree = 0;
    QProcess programme;

    // The settings file: the two UDP lines, and the sections given.
    void reglages(const QByteArray& sections)
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(regie.bind(kRegie, 0));
        ASSERT_TRUE(antenne.bind(kAntenne, 0));
        entree = portLibre();
        ecrire(docs + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
               entreeUdp(entree) + "[UDP_OUT]\r\nIP_0=127.0.0.4\r\nPort_0=" +
                   QByteArray::number(antenne.localPort()) + "\r\nActif_0=1\r\n" + sections);
    }

    // Starts the program on the server's sound card, heard by the reader.
    void demarrer(jack_test::JackReader& lecteur)
    {
        QProcessEnvironment env = environnement(home.path(), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("KX7_AUDIO"));  // the program's own output: the sound card of the server
        programme.setProcessEnvironment(env);
        programme.setProcessChannelMode(QProcess::ForwardedChannels);
        programme.start(chemin(), {});
        ASSERT_TRUE(programme.waitForStarted(borne(10000)));
        if (!attendre([&] { return lecteur.listenToPlayback(); }, 30000)) {
            programme.kill();
            programme.waitForFinished(borne(5000));
            FAIL() << "the program never fed the sound card\n" << journal();
        }
    }

    std::string journal() const { return lireJournal(docs).toStdString(); }

    // The folder of the studio's sounds, made first.
    QString sons() const
    {
        const QString dossier = home.filePath(QStringLiteral("sons"));
        QDir().mkpath(dossier);
        return dossier;
    }

    // Gives the order to play the cart (given again each second until the cart is seen on air: a
    // bank still loading misses it), the reader recording `secondes` from before the order that
    // started it. False when the cart never played.
    bool jouer(jack_test::JackReader& lecteur, const QByteArray& cart, double secondes)
    {
        const QByteArray ordre = "<Do:Play><Cart:" + cart + ">";
        const auto enregistrer = [&] { lecteur.start(static_cast<size_t>(jack_test::kRate * secondes)); };
        enregistrer();
        if (!attendre([&] { return lecteur.started(); }, 5000))
            return false;
        for (int essai = 0; essai < 30 && programme.state() == QProcess::Running; ++essai) {
            while (antenne.hasPendingDatagrams())
                antenne.receiveDatagram();
            regie.writeDatagram(ordre, kProgramme, entree);
            if (attendre([&] { return antenne.hasPendingDatagrams(); }, 1000))
                return lecteur.finish();
            enregistrer();
        }
        return false;
    }

    // Gives the order to stop the cart.
    void arreter(const QByteArray& cart)
    {
        regie.writeDatagram("<Do:Stop><Cart:" + cart + ">", kProgramme, entree);
    }

    // SIGTERM ends the program in order.
    void terminer()
    {
        signaler(programme.processId(), SIGTERM);
        ASSERT_TRUE(programme.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
        EXPECT_EQ(programme.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programme.exitCode(), 0);
    }

    QByteArray lire(const QString& fichier) const
    {
        QFile f(docs + fichier);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// How long the sound recorded lasted, in seconds. On a busy machine the server may skip a late
// client for a cycle: the recorder then misses frames the program played, and the program leaves a
// cycle silent (and plays it later). The sound's length lies between what was recorded of it, its
// silent cycles left out (enregistre), and the server's time from its first frame to its last
// (serveur). False when nothing was heard or the recording ended before the sound.
bool dureeEntendue(const jack_test::JackReader& lecteur, double& enregistre, double& serveur)
{
    const float haut = lecteur.peak(0);
    if (haut <= 0.005f)
        return false;
    size_t premier = 0, dernier = 0;
    bool entendu = false;
    for (size_t f = 0; f < lecteur.frames(); ++f) {
        if (std::fabs(lecteur.at(f, 0)) > haut / 3) {
            premier = entendu ? premier : f;
            dernier = f;
            entendu = true;
        }
    }
    if (dernier + jack_test::kRate / 2 >= lecteur.frames())
        return false;
    size_t silences = 0;
    for (size_t f = premier, zeros = 0; f <= dernier; ++f) {
        zeros = lecteur.at(f, 0) == 0.0f ? zeros + 1 : 0;
        if (zeros == 64)
            silences += 64;
        else if (zeros > 64)
            ++silences;
    }
    enregistre = static_cast<double>(dernier - premier + 1 - silences) / jack_test::kRate;
    serveur =
        static_cast<double>(lecteur.frameTime(dernier) - lecteur.frameTime(premier) + 1) / jack_test::kRate;
    return true;
}

}  // namespace

TEST(SonsJointsProgramme, CartsOfJoinedMp3FilesPlayToTheirEndOnANetworkOrder)
{
    jack_test::JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7joints", 2)) << "the JACK fixture server is not reachable";
    Studio studio;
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
        const QString son = studio.sons() + QStringLiteral("/%1.mp3").arg(QLatin1String(c.nom));
        ASSERT_TRUE(player_test::makeJoinedMp3(son, c.pieces));
        const QByteArray n(c.numero);
        banque += n + ":File.Sound=" + son.toUtf8() + "\r\n" + n + ":SongLib=Joint " + c.nom + "\r\n" + n +
                  ":SoundDuration=3000\r\n" + n + ":PlayDuration=3000\r\n" + n + ":Fin=1\r\n";
    }
    ecrire(studio.docs + QStringLiteral("Bank/Banque_00.txt"), banque);
    ASSERT_NO_FATAL_FAILURE(studio.reglages({}));
    ASSERT_NO_FATAL_FAILURE(studio.demarrer(lecteur));

    for (const Cart& c : carts) {
        SCOPED_TRACE(c.nom);
        const QByteArray ordre = QByteArray("<Do:Play><Cart:") + c.nom + ">";
        // Given again each second until the cart is seen playing (its bank loaded, the line bound).
        bool joue = false;
        for (int essai = 0; essai < 30 && !joue && studio.programme.state() == QProcess::Running; ++essai) {
            while (studio.antenne.hasPendingDatagrams())
                studio.antenne.receiveDatagram();
            studio.regie.writeDatagram(ordre, kProgramme, studio.entree);
            joue = attendre([&] { return studio.antenne.hasPendingDatagrams(); }, 1000);
        }
        ASSERT_TRUE(joue) << "the cart never played\n" << studio.journal();
        // What follows of its three seconds, and a little silence after.
        ASSERT_TRUE(lecteur.record(jack_test::kRate * 7 / 2));
        ASSERT_EQ(studio.programme.state(), QProcess::Running) << "the program ended while playing\n"
                                                               << studio.journal();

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

    studio.terminer();
}

// An MP3 with an 8 kHz part, ADTS AAC that turns mono and MP2 joined at another bit rate each
// announce less than they hold. Each cart plays its whole sound, as long as
// the ffmpeg program decodes it, and takes its true length: the bank keeps it at the quit, with the
// start-next point that stood 100 ms before the end moved with the end. The playlist, open with the
// same four files in its slots, follows: its file keeps their true lengths too.
TEST(SonsJointsProgramme, CartsOfFilesThatAnnounceLessThanTheyHoldPlayToWhereTheirSoundEnds)
{
    jack_test::JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7chaines", 1, 8)) << "the JACK fixture server is not reachable";
    Studio studio;
    const std::vector<player_test::JoinedKind> sortes = player_test::joinedKinds();
    std::vector<double> decodes;
    QByteArray banque;
    for (size_t i = 0; i < sortes.size(); ++i) {
        SCOPED_TRACE(sortes[i].name);
        const QString son = studio.sons() + QLatin1Char('/') + QLatin1String(sortes[i].name);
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
    ecrire(studio.docs + QStringLiteral("Bank/Banque_00.txt"), banque);
    ecrire(studio.docs + QStringLiteral("Bank/Banque_LD_00.txt"), banque);
    // The playlist window opens at the start.
    studio.reglages("[FrmListeDiffusion]\r\nStatus=1\r\n");
    studio.demarrer(lecteur);
    if (HasFatalFailure())
        return;

    for (size_t i = 0; i < sortes.size(); ++i) {
        SCOPED_TRACE(sortes[i].name);
        // The whole sound and a second of silence after.
        ASSERT_TRUE(
            studio.jouer(lecteur, "A" + QByteArray::number(static_cast<int>(i) + 1), decodes[i] + 1.5))
            << "the cart never played\n"
            << studio.journal();
        ASSERT_EQ(studio.programme.state(), QProcess::Running) << "the program ended while playing\n"
                                                               << studio.journal();
        double enregistre = 0, serveur = 0;
        ASSERT_TRUE(dureeEntendue(lecteur, enregistre, serveur)) << "nothing heard, or heard to the end";
        EXPECT_GE(serveur, decodes[i] - 0.05) << "the sound was cut short of its decoded length";
        EXPECT_LE(enregistre, decodes[i] + 0.05) << "more was heard than the file holds";
    }
    studio.terminer();

    const QByteArray sauvee = studio.lire(QStringLiteral("Bank/Banque_00.txt"));
    const QByteArray liste = studio.lire(QStringLiteral("Bank/Banque_LD_00.txt"));
    for (size_t i = 0; i < sortes.size(); ++i) {
        SCOPED_TRACE(sortes[i].name);
        const QByteArray n = QByteArray::number(static_cast<int>(i)).rightJustified(2, '0');
        const int duree = valeurBanque(sauvee, n.constData(), "SoundDuration");
        EXPECT_NEAR(duree, decodes[i] * 1000, 60) << "the cart's length";
        EXPECT_EQ(valeurBanque(sauvee, n.constData(), "StartNextPosition"), duree - 100);
        const int dureeListe = valeurBanque(liste, n.constData(), "SoundDuration");
        EXPECT_NEAR(dureeListe, decodes[i] * 1000, 60) << "the playlist slot's length";
        EXPECT_EQ(valeurBanque(liste, n.constData(), "StartNextPosition"), dureeListe - 100);
        EXPECT_EQ(valeurBanque(liste, n.constData(), "PlayDuration"), dureeListe - 100);
    }
}

// Cue points set beyond the length a joined file announces (its first piece), as the editor that
// decodes the whole file lets the operator set them: from the first order to play each cart, a
// hook (its Hook box ticked) plays from its start to its end, and an intro start (its Intro box
// ticked) plays from there to the end of the sound. The playlist slot of the file takes its true
// length meanwhile, and the operator's points stay as they were set.
TEST(SonsJointsProgramme, CuePointsBeyondTheLengthAnnouncedPlayFromTheFirstPlay)
{
    jack_test::JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7crochet", 1, 8)) << "the JACK fixture server is not reachable";
    Studio studio;
    const player_test::JoinedKind joint = player_test::joinedKinds()[0];
    const QString son = studio.sons() + QLatin1Char('/') + QLatin1String(joint.name);
    ASSERT_TRUE(player_test::makeJoinedKind(son, joint));
    const double decode = player_test::decodedSeconds(son);
    const int32_t annonce = ::Amp3dj::FileDurationMs(son);
    const int32_t debut = 500;
    const auto fin = static_cast<int32_t>(decode * 1000) - 500;
    const int32_t intro = annonce + 300;
    ASSERT_LT(intro, fin - 200) << "the file no longer announces less than it holds";
    auto bloc = [&](const QByteArray& n) {
        return n + ":File.Sound=" + son.toUtf8() + "\r\n" + n + ":SongLib=Crochet\r\n" + n +
               ":SoundDuration=" + QByteArray::number(annonce) + "\r\n" + n +
               ":StartNextPosition=" + QByteArray::number(annonce - 100) + "\r\n" + n +
               ":PlayDuration=" + QByteArray::number(annonce - 100) + "\r\n";
    };
    ecrire(studio.docs + QStringLiteral("Bank/Banque_00.txt"),
           bloc("00") + "00:HookStartPosition=" + QByteArray::number(debut) + "\r\n00:HookEndPosition=" +
               QByteArray::number(fin) + "\r\n00:Fin=1\r\n00:BtnHook=1\r\n" + bloc("01") +
               "01:IntroPosition=" + QByteArray::number(intro) + "\r\n01:Fin=1\r\n01:BtnIntro=1\r\n");
    ecrire(studio.docs + QStringLiteral("Bank/Banque_LD_00.txt"), bloc("00") + "00:Fin=1\r\n");
    studio.reglages("[FrmListeDiffusion]\r\nStatus=1\r\n");
    studio.demarrer(lecteur);
    if (HasFatalFailure())
        return;

    const struct {
        const char* cart;
        double secondes;  // from the point to the point
    } cas[] = {{"A1", (fin - debut) / 1000.0}, {"A2", decode - intro / 1000.0}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cart);
        ASSERT_TRUE(studio.jouer(lecteur, c.cart, c.secondes + 1.5)) << "the cart never played\n"
                                                                     << studio.journal();
        ASSERT_EQ(studio.programme.state(), QProcess::Running) << "the program ended while playing\n"
                                                               << studio.journal();
        double enregistre = 0, serveur = 0;
        ASSERT_TRUE(dureeEntendue(lecteur, enregistre, serveur)) << "nothing heard, or heard to the end";
        EXPECT_GE(serveur, c.secondes - 0.05) << "cut short of its end";
        EXPECT_LE(enregistre, c.secondes + 0.05) << "more was heard than from its point";
    }
    studio.terminer();

    const QByteArray liste = studio.lire(QStringLiteral("Bank/Banque_LD_00.txt"));
    EXPECT_NEAR(valeurBanque(liste, "00", "SoundDuration"), decode * 1000, 60)
        << "the playlist slot's length";
    const QByteArray banque = studio.lire(QStringLiteral("Bank/Banque_00.txt"));
    EXPECT_EQ(valeurBanque(banque, "00", "HookStartPosition"), debut);
    EXPECT_EQ(valeurBanque(banque, "00", "HookEndPosition"), fin);
    EXPECT_EQ(valeurBanque(banque, "01", "IntroPosition"), intro);
}

// A loop set beyond the length a joined file announces, its Loop button down: a network
// order plays it pass after pass until it is stopped, heard on the sound card without a break,
// for each kind of file. The same file on another cart without cue points, and the cart of the
// loop, keep the sound's decoded length: the bank read back after the quit holds it, and the
// loop's points as they were set.
TEST(SonsJointsProgramme, ALoopBeyondTheLengthAnnouncedPlaysOnAndTheBankKeepsTheDecodedLength)
{
    jack_test::JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7boucle", 1, 8)) << "the JACK fixture server is not reachable";
    Studio studio;
    const std::vector<player_test::JoinedKind> sortes = player_test::joinedKinds();
    std::vector<double> decodes;
    std::vector<int32_t> debuts;
    QByteArray banque;
    for (size_t i = 0; i < sortes.size(); ++i) {
        SCOPED_TRACE(sortes[i].name);
        const QString son = studio.sons() + QLatin1Char('/') + QLatin1String(sortes[i].name);
        ASSERT_TRUE(player_test::makeJoinedKind(son, sortes[i]));
        decodes.push_back(player_test::decodedSeconds(son));
        const int32_t annonce = ::Amp3dj::FileDurationMs(son);
        ASSERT_LT(annonce + 1000, decodes.back() * 1000) << "the file no longer announces less than it holds";
        debuts.push_back(annonce + 235);
        // Column A: the loop; column B: the same file without cue points.
        const auto bloc = [&](int numero) {
            const QByteArray n = QByteArray::number(numero).rightJustified(2, '0');
            return n + ":File.Sound=" + son.toUtf8() + "\r\n" + n + ":SongLib=" + sortes[i].name + "\r\n" +
                   n + ":SoundDuration=" + QByteArray::number(annonce) + "\r\n" + n +
                   ":PlayDuration=" + QByteArray::number(annonce) + "\r\n";
        };
        const QByteArray n = QByteArray::number(static_cast<int>(i)).rightJustified(2, '0');
        banque += bloc(static_cast<int>(i)) + n + ":LoopStartPosition=" + QByteArray::number(debuts.back()) +
                  "\r\n" + n + ":LoopEndPosition=" + QByteArray::number(debuts.back() + 500) + "\r\n" + n +
                  ":Fin=1\r\n" + n + ":BtnLoop=1\r\n" + bloc(static_cast<int>(i) + 6) +
                  QByteArray::number(static_cast<int>(i) + 6).rightJustified(2, '0') + ":Fin=1\r\n";
    }
    ecrire(studio.docs + QStringLiteral("Bank/Banque_00.txt"), banque);
    studio.reglages({});
    studio.demarrer(lecteur);
    if (HasFatalFailure())
        return;

    for (size_t i = 0; i < sortes.size(); ++i) {
        SCOPED_TRACE(sortes[i].name);
        const QByteArray cart = "A" + QByteArray::number(static_cast<int>(i) + 1);
        // Four passes of the loop heard, from before the order.
        ASSERT_TRUE(studio.jouer(lecteur, cart, 3.0)) << "the cart never played\n" << studio.journal();
        studio.arreter(cart);
        ASSERT_EQ(studio.programme.state(), QProcess::Running) << "the program ended while playing\n"
                                                               << studio.journal();
        const float haut = lecteur.peak(0);
        ASSERT_GT(haut, 0.005f) << "nothing was heard";
        // From the first frame heard to the end of the recording, the tone goes on. A busy server
        // may skip a late client for a cycle, which the program then leaves silent: a few silent
        // cycles are no break.
        size_t premier = 0, dernier = 0, silences = 0;
        bool entendu = false;
        for (size_t f = 0, zeros = 0; f < lecteur.frames(); ++f) {
            if (std::fabs(lecteur.at(f, 0)) > haut / 3) {
                premier = entendu ? premier : f;
                dernier = f;
                entendu = true;
            }
            if (!entendu)
                continue;
            zeros = std::fabs(lecteur.at(f, 0)) < 0.001f ? zeros + 1 : 0;
            if (zeros == 64)
                silences += 64;
            else if (zeros > 64)
                ++silences;
        }
        ASSERT_LT(premier + jack_test::kRate * 2, lecteur.frames()) << "the loop started late";
        EXPECT_LT(lecteur.frames() - dernier, static_cast<size_t>(jack_test::kRate / 4))
            << "the loop stopped";
        EXPECT_LT(silences, static_cast<size_t>(jack_test::kRate / 4)) << "the loop broke off";
    }
    studio.terminer();

    const QByteArray sauvee = studio.lire(QStringLiteral("Bank/Banque_00.txt"));
    for (size_t i = 0; i < sortes.size(); ++i) {
        SCOPED_TRACE(sortes[i].name);
        for (const int numero : {static_cast<int>(i), static_cast<int>(i) + 6}) {
            const QByteArray n = QByteArray::number(numero).rightJustified(2, '0');
            EXPECT_NEAR(valeurBanque(sauvee, n.constData(), "SoundDuration"), decodes[i] * 1000, 60)
                << "cart " << numero << "'s length";
        }
        const QByteArray n = QByteArray::number(static_cast<int>(i)).rightJustified(2, '0');
        EXPECT_EQ(valeurBanque(sauvee, n.constData(), "LoopStartPosition"), debuts[i]);
        EXPECT_EQ(valeurBanque(sauvee, n.constData(), "LoopEndPosition"), debuts[i] + 500);
    }
}

// The length a bank remembers for a cart was measured on the file that had its name then. A
// shorter file put in its place, a joined file that announces less than it holds, a length kept
// from a 500 ms step before the end: each cart takes the length of its file as it stands, as
// decoding finds it, from the start of the program. A file replaced by a shorter one while the
// program runs is followed once the cart has played it. The bank read back after the quit holds
// the new lengths.
TEST(SonsJointsProgramme, ALengthTheBankRemembersFollowsTheFileAsItStandsNow)
{
    jack_test::JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7remplace", 1, 8)) << "the JACK fixture server is not reachable";
    Studio studio;
    const QString dossier = studio.sons();
    const player_test::JoinedKind joint = player_test::joinedKinds()[0];
    const player_test::JoinedKind court{"court.mp3", {{2, 44100, 2.0}}, joint.codec};
    const auto fichier = [&](const char* nom, const player_test::JoinedKind& sorte) {
        const QString son = dossier + QLatin1Char('/') + QLatin1String(nom);
        EXPECT_TRUE(player_test::makeJoinedKind(son, sorte));
        return son;
    };
    const QString jointMp3 = fichier("joint.mp3", joint);
    const double decode = player_test::decodedSeconds(jointMp3);
    const int32_t annonce = ::Amp3dj::FileDurationMs(jointMp3);
    ASSERT_LT(annonce + 1000, decode * 1000) << "the file no longer announces less than it holds";
    const struct {
        const char* nom;
        player_test::JoinedKind sorte;
        int32_t retenue;  // the length the bank remembers
    } carts[] = {
        {"raccourci.mp3", court, static_cast<int32_t>(decode * 1000) - 33},
        {"allonge.mp3", joint, 2000},
        {"pas.mp3", joint, static_cast<int32_t>(decode * 1000) - 33},
        {"remplace.mp3", joint, annonce},
    };
    QByteArray banque;
    std::vector<QString> sons;
    for (int i = 0; i < 4; ++i) {
        sons.push_back(fichier(carts[i].nom, carts[i].sorte));
        const QByteArray n = QByteArray::number(i).rightJustified(2, '0');
        const QByteArray retenue = QByteArray::number(carts[i].retenue);
        banque += n + ":File.Sound=" + sons.back().toUtf8() + "\r\n" + n + ":SongLib=" + carts[i].nom +
                  "\r\n" + n + ":SoundDuration=" + retenue + "\r\n" + n + ":PlayDuration=" + retenue +
                  "\r\n" + n + ":Fin=1\r\n";
    }
    ecrire(studio.docs + QStringLiteral("Bank/Banque_00.txt"), banque);
    studio.reglages({});
    studio.demarrer(lecteur);
    if (HasFatalFailure())
        return;

    // A4 played whole, then its file replaced by a 2 s one of the same name, and played again.
    ASSERT_TRUE(studio.jouer(lecteur, "A4", decode + 1.5)) << "the cart never played\n" << studio.journal();
    const QString nouveau = dossier + QStringLiteral("/nouveau.mp3");
    ASSERT_TRUE(player_test::makeJoinedKind(nouveau, court));
    ASSERT_EQ(::rename(QFile::encodeName(nouveau).constData(), QFile::encodeName(sons[3]).constData()), 0);
    ASSERT_TRUE(studio.jouer(lecteur, "A4", decode + 1.5)) << "the cart never played\n" << studio.journal();
    // The trace is written by batches of lines: another cart played writes the lines before.
    ASSERT_TRUE(studio.jouer(lecteur, "A1", 3.5)) << "the cart never played\n" << studio.journal();
    const int32_t remplace = ::Amp3dj::FileDurationMs(sons[3]);
    const std::string suivi = "TrueLengthFound: " + std::to_string(remplace) + " ms: A4";
    EXPECT_TRUE(attendre([&] { return studio.journal().find(suivi) != std::string::npos; }, 10000))
        << "the cart did not follow its new file\n"
        << studio.journal();
    studio.terminer();

    const QByteArray sauvee = studio.lire(QStringLiteral("Bank/Banque_00.txt"));
    const int32_t attendues[] = {::Amp3dj::FileDurationMs(sons[0]), static_cast<int32_t>(decode * 1000),
                                 static_cast<int32_t>(decode * 1000), remplace};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(carts[i].nom);
        const QByteArray n = QByteArray::number(i).rightJustified(2, '0');
        EXPECT_NEAR(valeurBanque(sauvee, n.constData(), "SoundDuration"), attendues[i], 5);
        EXPECT_NEAR(valeurBanque(sauvee, n.constData(), "PlayDuration"), attendues[i], 5);
    }
}

namespace {

// A long chained Ogg file made cheaply in the studio's sound folder: `copies` parts of `secondes`
// (ten minutes unless told) of a 1 kHz tone, each a copy of one encoding with a serial number of
// its own, then as long a part of a 440 Hz tone; mono, with the codec arguments given.
QString longueChaine(const Studio& studio,
                     const QString& nom,
                     int copies,
                     const QStringList& codec,
                     int secondes = 600)
{
    const QString dossier = studio.sons();
    const QString suffixe = QLatin1Char('.') + QFileInfo(nom).suffix();
    const QString partie = dossier + QStringLiteral("/partie%1").arg(secondes) + suffixe;
    const QString derniere = dossier + QStringLiteral("/derniere%1").arg(secondes) + suffixe;
    const QString chaine = dossier + QLatin1Char('/') + nom;
    const auto faire = [&](const QString& fichier, int frequence) {
        return player_test::makeMedia(
            fichier,
            QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(frequence).arg(secondes),
            QStringList{QStringLiteral("-ac"), QStringLiteral("1")} + codec);
    };
    if (!faire(partie, 1000) || !faire(derniere, 440) ||
        !player_test::makeLongChain(chaine, partie, copies, derniere))
        return {};
    return chaine;
}

// The first frame of the recording louder than the level, or the number of frames when none is.
size_t premierAuDessus(const jack_test::JackReader& lecteur, float niveau, size_t depuis = 0)
{
    for (size_t f = depuis; f < lecteur.frames(); ++f)
        if (std::fabs(lecteur.at(f, 0)) > niveau)
            return f;
    return lecteur.frames();
}

}  // namespace

// A start deep in a long chained Ogg file (three hours of Opus parts, or of Vorbis parts, of ten
// minutes each or of 36 seconds as a recording split track by track holds hundreds, the start in
// the last one), its Intro box ticked: the studio's order is heard at once from its point, and an
// order for another cart (in another column) given right after it is heard within the usual delay,
// as the interface never waits for the point to be reached. The other cart's tone is the louder.
TEST(SonsJointsProgramme, AStartDeepInALongChainedOggFileIsHeardAtOnceAndHoldsNoOrder)
{
    jack_test::JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7profond", 1, 8)) << "the JACK fixture server is not reachable";
    Studio studio;
    const QStringList opus{QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-b:a"),
                           QStringLiteral("12k")};
    const QStringList vorbis{QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("-ar"),
                             QStringLiteral("22050")};
    struct Chaine {
        QString fichier;
        int32_t intro;  // in the last part
    };
    const Chaine chaines[] = {
        {longueChaine(studio, QStringLiteral("trois heures.opus"), 17, opus), 10500000},      // 2:55:00
        {longueChaine(studio, QStringLiteral("trois heures.ogg"), 17, vorbis), 10500000},     // 2:55:00
        {longueChaine(studio, QStringLiteral("300 parties.opus"), 299, opus, 36), 10780000},  // 2:59:40
        {longueChaine(studio, QStringLiteral("300 parties.ogg"), 299, vorbis, 36), 10780000},
    };
    const QString bip = studio.home.filePath(QStringLiteral("sons/bip.wav"));
    ASSERT_TRUE(player_test::makeMedia(bip,
                                       QStringLiteral("aevalsrc=exprs='0.6*sin(2*PI*1000*t)':s=48000:d=0.4"),
                                       {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}));
    QByteArray banque;
    for (int i = 0; i < 4; ++i) {
        ASSERT_FALSE(chaines[i].fichier.isEmpty());
        const QByteArray n = "0" + QByteArray::number(i);
        banque += n + ":File.Sound=" + chaines[i].fichier.toUtf8() + "\r\n" + n + ":SongLib=Profond\r\n" + n +
                  ":SoundDuration=10800000\r\n" + n + ":PlayDuration=10800000\r\n" + n +
                  ":IntroPosition=" + QByteArray::number(chaines[i].intro) + "\r\n" + n + ":Fin=1\r\n" + n +
                  ":BtnIntro=1\r\n";
    }
    ecrire(studio.docs + QStringLiteral("Bank/Banque_00.txt"),
           banque + "06:File.Sound=" + bip.toUtf8() +
               "\r\n06:SongLib=Bip\r\n06:SoundDuration=400\r\n06:PlayDuration=400\r\n06:Fin=1\r\n");
    studio.reglages({});
    studio.demarrer(lecteur);
    if (HasFatalFailure())
        return;
    // The bank is loaded and the line bound once the other cart plays.
    ASSERT_TRUE(studio.jouer(lecteur, "B1", 1.0)) << "the cart never played\n" << studio.journal();

    for (const char* nom : {"A1", "A2", "A3", "A4"}) {
        SCOPED_TRACE(nom);
        const QByteArray cart(nom);
        // Both orders, one right after the other, from the start of a recording.
        lecteur.start(static_cast<size_t>(jack_test::kRate) * 6);
        ASSERT_TRUE(attendre([&] { return lecteur.started(); }, 5000));
        studio.regie.writeDatagram("<Do:Play><Cart:" + cart + ">", kProgramme, studio.entree);
        studio.regie.writeDatagram("<Do:Play><Cart:B1>", kProgramme, studio.entree);
        ASSERT_TRUE(lecteur.finish());
        studio.arreter(cart);
        ASSERT_EQ(studio.programme.state(), QProcess::Running) << "the program ended while playing\n"
                                                               << studio.journal();
        // Within the delay of any order (the fault held the interface for seconds).
        const size_t delai = static_cast<size_t>(jack_test::kRate) * 2;
        const size_t entendu = premierAuDessus(lecteur, 0.03f);
        const size_t autre = premierAuDessus(lecteur, 0.35f);
        EXPECT_LT(entendu, delai) << "the deep start was not heard at once";
        EXPECT_LT(autre, delai) << "the other cart's order waited";
        // After the other cart's sound, the tone of the last part.
        size_t fin = autre;
        for (size_t f = autre; f < lecteur.frames(); ++f)
            if (std::fabs(lecteur.at(f, 0)) > 0.35f)
                fin = f;
        std::vector<float> reste;
        for (size_t f = fin + jack_test::kRate / 10; f < lecteur.frames(); ++f)
            reste.push_back(lecteur.at(f, 0));
        ASSERT_GT(reste.size(), static_cast<size_t>(jack_test::kRate)) << "nothing after the other cart";
        EXPECT_NEAR(player_test::frequency(reste, 1, 0, 0, reste.size(), jack_test::kRate), 440.0, 10.0)
            << "not the sound of the point asked";
        // The silence of the stop before the next order.
        ASSERT_TRUE(attendre(
            [&] { return lecteur.record(jack_test::kRate / 10) && lecteur.peak(0) < 0.001f; }, 5000));
    }
    studio.terminer();
}

// A loop deep in a long chained Ogg Vorbis file (an hour of parts, the loop in the last one), its
// Loop button down: the studio's order is heard at once from the loop's start, and the loop then
// plays pass after pass without a break until it is stopped.
TEST(SonsJointsProgramme, ALoopDeepInALongChainedOggFilePlaysWithoutABreak)
{
    jack_test::JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7boucleprofonde", 1, 8)) << "the JACK fixture server is not reachable";
    Studio studio;
    const QString chaine = longueChaine(studio, QStringLiteral("une heure.ogg"), 5,
                                        {QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                                         QStringLiteral("-ar"), QStringLiteral("22050")});
    ASSERT_FALSE(chaine.isEmpty());
    const int32_t debut = 3300000;  // 55:00, in the last part
    ecrire(studio.docs + QStringLiteral("Bank/Banque_00.txt"),
           "00:File.Sound=" + chaine.toUtf8() +
               "\r\n00:SongLib=Boucle\r\n00:SoundDuration=3600000\r\n00:PlayDuration=3600000\r\n"
               "00:LoopStartPosition=" +
               QByteArray::number(debut) + "\r\n00:LoopEndPosition=" + QByteArray::number(debut + 1500) +
               "\r\n00:Fin=1\r\n00:BtnLoop=1\r\n");
    studio.reglages({});
    studio.demarrer(lecteur);
    if (HasFatalFailure())
        return;

    // Three passes and more, from before the order.
    ASSERT_TRUE(studio.jouer(lecteur, "A1", 6.0)) << "the cart never played\n" << studio.journal();
    studio.arreter("A1");
    ASSERT_EQ(studio.programme.state(), QProcess::Running) << "the program ended while playing\n"
                                                           << studio.journal();
    const size_t premier = premierAuDessus(lecteur, 0.03f);
    ASSERT_LT(premier, static_cast<size_t>(jack_test::kRate) * 2) << "the loop started late";
    // From the first frame heard to the end of the recording, the tone goes on: a few cycles a
    // busy server skipped are no break, the silence between two passes is.
    size_t silences = 0;
    for (size_t f = premier, zeros = 0; f < lecteur.frames(); ++f) {
        zeros = std::fabs(lecteur.at(f, 0)) < 0.001f ? zeros + 1 : 0;
        if (zeros == 64)
            silences += 64;
        else if (zeros > 64)
            ++silences;
    }
    EXPECT_LT(silences, static_cast<size_t>(jack_test::kRate / 10)) << "the loop broke off";
    std::vector<float> son;
    for (size_t f = premier; f < lecteur.frames(); ++f)
        son.push_back(lecteur.at(f, 0));
    EXPECT_NEAR(player_test::frequency(son, 1, 0, 0, son.size(), jack_test::kRate), 440.0, 10.0)
        << "not the sound of the loop's point";
    studio.terminer();
}

// Files that start mono and turn stereo half way (a mono piece of a 1 kHz tone, then a stereo piece
// of 1 kHz on the left and 440 Hz on the right), joined byte for byte as MP3 and ADTS AAC, or
// chained as Ogg parts: each cart plays its stereo piece with its two sides, heard on the sound
// card's two ports, its mono piece on the left as a mono sound plays there.
TEST(SonsJointsProgramme, CartsOfFilesThatTurnStereoPlayTheirStereoPieceOnBothPorts)
{
    jack_test::JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7stereo", 2)) << "the JACK fixture server is not reachable";
    Studio studio;
    struct Sorte {
        const char* nom;
        QStringList codec;
        bool ogg;  // chained: the stereo part with a serial number of its own
    };
    const Sorte sortes[] = {
        {"joint.mp3", {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}, false},
        {"joint.aac",
         {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("adts")},
         false},
        {"chaine.ogg", {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}, true},
    };
    QByteArray banque;
    for (size_t i = 0; i < std::size(sortes); ++i) {
        SCOPED_TRACE(sortes[i].nom);
        const QString son = studio.sons() + QLatin1Char('/') + QLatin1String(sortes[i].nom);
        const QString suffixe = QLatin1Char('.') + QFileInfo(son).suffix();
        const QString mono = son + QStringLiteral(".1") + suffixe;
        const QString stereo = son + QStringLiteral(".2") + suffixe;
        ASSERT_TRUE(player_test::makeMedia(
            mono, QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=1.5"),
            QStringList{QStringLiteral("-ac"), QStringLiteral("1")} + sortes[i].codec));
        ASSERT_TRUE(player_test::makeMedia(
            stereo,
            QStringLiteral("aevalsrc=exprs='0.25*sin(2*PI*1000*t)|0.25*sin(2*PI*440*t)':s=48000:d=1.5"),
            sortes[i].codec));
        const QByteArray b = player_test::fileBytes(stereo);
        const QByteArray joint =
            player_test::fileBytes(mono) + (sortes[i].ogg ? player_test::withSerial(b, 0x4B5839AAu) : b);
        ecrire(son, joint);
        const QByteArray n = QByteArray::number(static_cast<int>(i)).rightJustified(2, '0');
        banque += n + ":File.Sound=" + son.toUtf8() + "\r\n" + n + ":SongLib=" + sortes[i].nom + "\r\n" + n +
                  ":SoundDuration=3000\r\n" + n + ":PlayDuration=3000\r\n" + n + ":Fin=1\r\n";
    }
    ecrire(studio.docs + QStringLiteral("Bank/Banque_00.txt"), banque);
    studio.reglages({});
    studio.demarrer(lecteur);
    if (HasFatalFailure())
        return;

    for (size_t i = 0; i < std::size(sortes); ++i) {
        SCOPED_TRACE(sortes[i].nom);
        ASSERT_TRUE(studio.jouer(lecteur, "A" + QByteArray::number(static_cast<int>(i) + 1), 5.0))
            << "the cart never played\n"
            << studio.journal();
        ASSERT_EQ(studio.programme.state(), QProcess::Running) << "the program ended while playing\n"
                                                               << studio.journal();
        const float haut = lecteur.peak(0);
        ASSERT_GT(haut, 0.005f) << "nothing was heard";
        size_t premier = 0;
        while (premier < lecteur.frames() && std::fabs(lecteur.at(premier, 0)) <= haut / 3)
            ++premier;
        std::vector<float> ports(lecteur.frames() * 2);
        for (size_t f = 0; f < lecteur.frames(); ++f) {
            ports[2 * f] = lecteur.at(f, 0);
            ports[2 * f + 1] = lecteur.at(f, 1);
        }
        const auto k = static_cast<size_t>(jack_test::kRate);
        // The middle of each piece: 0.25 s to 1.25 s, and 1.75 s to 2.75 s.
        const size_t monoDe = premier + k / 4, monoA = premier + k * 5 / 4;
        const size_t stereoDe = premier + k * 7 / 4, stereoA = premier + k * 11 / 4;
        EXPECT_NEAR(player_test::frequency(ports, 2, 0, monoDe, monoA, jack_test::kRate), 1000.0, 25.0)
            << "mono piece, left";
        EXPECT_NEAR(player_test::frequency(ports, 2, 0, stereoDe, stereoA, jack_test::kRate), 1000.0, 25.0)
            << "stereo piece, left";
        EXPECT_NEAR(player_test::frequency(ports, 2, 1, stereoDe, stereoA, jack_test::kRate), 440.0, 10.0)
            << "stereo piece, right";
        float droite = 0;
        for (size_t f = stereoDe; f < stereoA && f < lecteur.frames(); ++f)
            droite = std::max(droite, std::fabs(lecteur.at(f, 1)));
        EXPECT_GT(droite, haut / 2) << "the stereo piece's right side is not heard at its level";
    }
    studio.terminer();
}

// A start deep in a long chained Ogg file whose pages no longer tell its parts (the first audio page
// of its first part flagged as going on with a packet begun before it), so that its point is reached only by decoding the file from its start, for
// seconds: the studio's order to play it, then 100 ms later an order for another cart (in another
// column), the other cart is heard at once, and the deep one once its point is reached, from there.
// Ordered again and stopped while it seeks its point, it is never heard.
TEST(SonsJointsProgramme, AStartSeekingItsPointHoldsNoOrderAndItsStopWins)
{
    jack_test::JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7recherche", 1, 8)) << "the JACK fixture server is not reachable";
    Studio studio;
    const QString chaine = longueChaine(studio, QStringLiteral("lue entiere.ogg"), 17,
                                        {QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                                         QStringLiteral("-ar"), QStringLiteral("22050")});
    ASSERT_FALSE(chaine.isEmpty());
    ASSERT_TRUE(player_test::breakFirstPart(chaine));
    const int32_t intro = 10500000;  // 2:55:00, in the last part
    ASSERT_LT(::Amp3dj::FileDurationMs(chaine), intro) << "the file no longer hides its length";
    const QString bip = studio.home.filePath(QStringLiteral("sons/bip.wav"));
    ASSERT_TRUE(player_test::makeMedia(bip,
                                       QStringLiteral("aevalsrc=exprs='0.6*sin(2*PI*1000*t)':s=48000:d=0.4"),
                                       {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}));
    ecrire(studio.docs + QStringLiteral("Bank/Banque_00.txt"),
           "00:File.Sound=" + chaine.toUtf8() +
               "\r\n00:SongLib=Profond\r\n00:SoundDuration=10800000\r\n00:PlayDuration=10800000\r\n"
               "00:IntroPosition=" +
               QByteArray::number(intro) + "\r\n00:Fin=1\r\n00:BtnIntro=1\r\n06:File.Sound=" + bip.toUtf8() +
               "\r\n06:SongLib=Bip\r\n06:SoundDuration=400\r\n06:PlayDuration=400\r\n06:Fin=1\r\n");
    studio.reglages({});
    studio.demarrer(lecteur);
    if (HasFatalFailure())
        return;
    // The bank is loaded and the line bound once the other cart plays.
    ASSERT_TRUE(studio.jouer(lecteur, "B1", 1.0)) << "the cart never played\n" << studio.journal();
    ASSERT_TRUE(
        attendre([&] { return lecteur.record(jack_test::kRate / 10) && lecteur.peak(0) < 0.001f; }, 5000));

    // Both orders, 100 ms apart, from the start of a recording.
    lecteur.start(static_cast<size_t>(jack_test::kRate) * 3);
    ASSERT_TRUE(attendre([&] { return lecteur.started(); }, 5000));
    QElapsedTimer depuisOrdre;
    depuisOrdre.start();
    studio.regie.writeDatagram("<Do:Play><Cart:A1>", kProgramme, studio.entree);
    QThread::msleep(100);
    studio.regie.writeDatagram("<Do:Play><Cart:B1>", kProgramme, studio.entree);
    ASSERT_TRUE(lecteur.finish());
    ASSERT_EQ(studio.programme.state(), QProcess::Running) << "the program ended\n" << studio.journal();
    // Within the delay of any order (the fault held the interface for as long as the decode).
    EXPECT_LT(premierAuDessus(lecteur, 0.35f), static_cast<size_t>(jack_test::kRate))
        << "the other cart's order waited\n"
        << studio.journal();

    // The deep start is heard once its point is reached: the tone of the last part.
    bool entendu = false;
    ASSERT_TRUE(attendre(
        [&] {
            entendu =
                lecteur.record(jack_test::kRate / 2) && lecteur.peak(0) > 0.03f && lecteur.peak(0) < 0.35f;
            return entendu;
        },
        300000))
        << "the deep start never played\n"
        << studio.journal();
    const qint64 recherche = depuisOrdre.elapsed();
    EXPECT_NEAR(lecteur.frequency(0, 300, 1200), 440.0, 10.0) << "not the sound of the point asked";
    studio.arreter("A1");
    ASSERT_TRUE(
        attendre([&] { return lecteur.record(jack_test::kRate / 10) && lecteur.peak(0) < 0.001f; }, 5000));
    // The point was sought for longer than an order takes to arrive: a stop can come meanwhile.
    ASSERT_GT(recherche, 1500) << "the fixture no longer makes a long seek";

    // Ordered again, and stopped while it seeks: silence, for twice as long as the seek took.
    studio.regie.writeDatagram("<Do:Play><Cart:A1>", kProgramme, studio.entree);
    QThread::msleep(200);
    studio.arreter("A1");
    QElapsedTimer ecoute;
    ecoute.start();
    float plusFort = 0.0f;
    while (ecoute.elapsed() < 2 * recherche + 2000 && studio.programme.state() == QProcess::Running) {
        ASSERT_TRUE(lecteur.record(jack_test::kRate / 2));
        plusFort = std::max(plusFort, lecteur.peak(0));
    }
    EXPECT_LT(plusFort, 0.001f) << "the stopped start was heard\n" << studio.journal();
    ASSERT_EQ(studio.programme.state(), QProcess::Running) << "the program ended\n" << studio.journal();
    studio.terminer();
}

// Recordings of ten-second parts of noise with a damaged page (its CRC byte flipped, a bit gone bad
// on a disk), in a bank that remembers a length of one second and a start: chains of twenty parts,
// Opus and Vorbis, whose third part ends on a damaged page, started at 1:45, deep in an undamaged
// part; a Vorbis chain whose eleventh part has its second-to-last page damaged, started at 1:49.5,
// in the sound of that part's last page; and a Vorbis file of one part damaged so, started at 9.5 s.
// From the start of the program each cart takes the recording's length (the bank read back after
// the quit holds it), and the studio's order is heard at the sound card from its point, the
// recording's own sound there as the ffmpeg program decodes that part, to the frame.
TEST(SonsJointsProgramme, AChainWhosePartEndsOnADamagedPageKeepsItsLengthAndItsDeepStart)
{
    jack_test::JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7abimee", 1, 8)) << "the JACK fixture server is not reachable";
    Studio studio;
    const QString dossier = studio.sons();
    constexpr int kPartie = 10;  // seconds
    struct Chaine {
        const char* codec;
        const char* suffixe;
        int parties;
        int abimee;          // the part with the damaged page
        bool avantDerniere;  // its second-to-last page, otherwise its last one
        int32_t depart;      // ms
        QString fichier;
        std::vector<float> partie;  // the part the start lands in, as the ffmpeg program decodes it
    };
    Chaine chaines[] = {{"libopus", "opus", 20, 2, false, 105000, {}, {}},
                        {"libvorbis", "ogg", 20, 2, false, 105000, {}, {}},
                        {"libvorbis", "ogg", 20, 10, true, 109500, {}, {}},
                        {"libvorbis", "ogg", 1, 0, true, 9500, {}, {}}};
    QByteArray banque;
    for (size_t c = 0; c < std::size(chaines); ++c) {
        Chaine& chaine = chaines[c];
        std::vector<QByteArray> parties;
        std::vector<uint32_t> series;
        for (int i = 0; i < chaine.parties; ++i) {
            const QString partie = dossier + QStringLiteral("/bruit%1.%2").arg(i % 3).arg(chaine.suffixe);
            if (i < 3) {
                ASSERT_TRUE(player_test::makeMedia(
                    partie,
                    QStringLiteral("anoisesrc=color=white:amplitude=0.3:seed=%1:sample_rate=48000:duration=%2")
                        .arg(7 + i)
                        .arg(kPartie),
                    {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
                     QLatin1String(chaine.codec)}));
            }
            if (i == chaine.depart / 1000 / kPartie) {
                QByteArray son;
                ASSERT_TRUE(player_test::decodedSound(partie, son, 1));
                const auto* echantillons = reinterpret_cast<const float*>(son.constData());
                chaine.partie.assign(echantillons, echantillons + son.size() / sizeof(float));
            }
            parties.push_back(player_test::fileBytes(partie));
            series.push_back(0x4B583900u + static_cast<uint32_t>(i));
        }
        chaine.fichier = dossier + QStringLiteral("/abimee%1.").arg(c) + QLatin1String(chaine.suffixe);
        ASSERT_TRUE(player_test::makeChain(chaine.fichier, parties, series));
        // The damaged part's last or second-to-last page.
        QByteArray octets = player_test::fileBytes(chaine.fichier);
        std::vector<qsizetype> pages;
        for (const qsizetype at : player_test::oggPages(octets))
            if (qFromLittleEndian<quint32>(octets.constData() + at + 14) ==
                series[static_cast<size_t>(chaine.abimee)])
                pages.push_back(at);
        ASSERT_GT(pages.size(), 4u);
        const qsizetype derniere = pages[pages.size() - (chaine.avantDerniere ? 2 : 1)];
        octets[derniere + 22] = static_cast<char>(octets[derniere + 22] ^ 0x5A);
        ecrire(chaine.fichier, octets);
        const QByteArray n = "0" + QByteArray::number(c);
        banque += n + ":File.Sound=" + chaine.fichier.toUtf8() + "\r\n" + n + ":SongLib=Abimee\r\n" + n +
                  ":SoundDuration=1000\r\n" + n + ":PlayDuration=1000\r\n" + n +
                  ":IntroPosition=" + QByteArray::number(chaine.depart) + "\r\n" + n + ":Fin=1\r\n" + n +
                  ":BtnIntro=1\r\n";
    }
    ecrire(studio.docs + QStringLiteral("Bank/Banque_00.txt"), banque);
    studio.reglages({});
    studio.demarrer(lecteur);
    if (HasFatalFailure())
        return;

    for (size_t c = 0; c < std::size(chaines); ++c) {
        const Chaine& chaine = chaines[c];
        SCOPED_TRACE(chaine.fichier.toStdString());
        const QByteArray cart = "A" + QByteArray::number(c + 1);
        constexpr size_t kEntendu = 4800;
        const int64_t point =
            static_cast<int64_t>(chaine.depart % (kPartie * 1000)) * jack_test::kRate / 1000;
        // A server without real-time scheduling on a busy machine may skip a late client for a
        // cycle (the reader's, or the program's, whose sound then comes a cycle late): a recording
        // the server was late in, or with a cycle missing where it is compared, tells nothing to
        // the frame, and the cart is played again.
        bool suivi = false;
        int meilleur = 0;
        double accord = -2;
        for (int essai = 0; essai < 5 && !suivi; ++essai) {
            ASSERT_TRUE(studio.jouer(lecteur, cart, 3.0)) << "the cart never played\n" << studio.journal();
            studio.arreter(cart);
            // The first frame of the sound, and where the frames after it lie in the part.
            size_t premier = 0;
            while (premier < lecteur.frames() && lecteur.at(premier, 0) == 0.0f)
                ++premier;
            ASSERT_LT(premier + kEntendu, lecteur.frames()) << "the deep start was not heard\n"
                                                            << studio.journal();
            suivi = lecteur.undisturbed() && premier > 0;
            for (size_t f = std::max<size_t>(premier, 1); f <= premier + kEntendu && suivi; ++f)
                suivi = lecteur.continuous(f);
            meilleur = 0;
            accord = -2;
            for (int decalage = -jack_test::kRate / 2; decalage <= jack_test::kRate / 2; ++decalage) {
                const int64_t de = point + decalage;
                if (de < 0 ||
                    de + static_cast<int64_t>(kEntendu) > static_cast<int64_t>(chaine.partie.size()))
                    continue;
                double he = 0, hh = 0, ee = 0;
                for (size_t i = 0; i < kEntendu; ++i) {
                    const double h = lecteur.at(premier + i, 0);
                    const double e = chaine.partie[static_cast<size_t>(de) + i];
                    he += h * e;
                    hh += h * h;
                    ee += e * e;
                }
                const double a = hh > 0 && ee > 0 ? he / std::sqrt(hh * ee) : 0;
                if (a > accord) {
                    accord = a;
                    meilleur = decalage;
                }
            }
            ASSERT_TRUE(attendre(
                [&] { return lecteur.record(jack_test::kRate / 10) && lecteur.peak(0) < 0.001f; }, 5000));
        }
        if (suivi) {
            EXPECT_GT(accord, 0.99) << "not the recording's sound";
            EXPECT_EQ(meilleur, 0) << "heard " << meilleur << " frames from the point asked";
        } else {
            // The server was late in every try: the recording's sound still, near its point.
            EXPECT_GT(accord, 0.5) << "not the recording's sound (the server was late in every try)";
            EXPECT_LE(std::abs(meilleur), 2048) << "heard " << meilleur << " frames from the point asked";
        }
    }
    studio.terminer();

    const QByteArray sauvee = studio.lire(QStringLiteral("Bank/Banque_00.txt"));
    for (size_t c = 0; c < std::size(chaines); ++c) {
        SCOPED_TRACE(chaines[c].fichier.toStdString());
        const QByteArray n = "0" + QByteArray::number(c);
        EXPECT_NEAR(valeurBanque(sauvee, n.constData(), "SoundDuration"),
                    chaines[c].parties * kPartie * 1000, 5)
            << "the chain's length was not measured";
    }
}
