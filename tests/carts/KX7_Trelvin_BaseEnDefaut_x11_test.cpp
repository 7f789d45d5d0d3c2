// The real program in suite mode on the Xvfb display and the JACK fixture server, started with
// nobody at the station on a music database it cannot use: a titles file truncated, made of random
// bytes or of none, the database's folder gone, or every file held locked by another process (a
// station writing the shared database at the moment of a night restart). The start reaches its end
// without anyone answering anything, the file cart A2 plays at the studio's UDP order and at its
// key, the fault stands in one notice, and a locked database's titles come once the lock is let go: the one
// on A1 onto its cart, the one in the playlist's slot A1 into that slot, which draws its sound. The same
// holds for a lock another process takes later on the database the program holds open, met by an order of the
// studio that needs its titles.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "DemoSuite.h"
#include "common/Lib_Systeme.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Xdotool.h"

#include "StudioReel.h"

using namespace ProgrammeReel;

namespace {

constexpr float kNiveau = 0.5f;
constexpr float kSeuil = 0.35f;
constexpr float kSilence = 0.05f;

const QString kLegendeListe = QStringLiteral("^Liste de Diffusion$");
// Where the settings put the playlist window: right of the wall's first column.
const QPoint kOrigineListe(1000, 100);

enum class Defaut { Tronque, Aleatoire, Vide, SansDossier, Verrouille };

class BaseEnDefaut : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lecteur_.open("kx7base", 1)) << "the JACK fixture server is not reachable";
        carte_ = jack_test::carteSon();
        player::useBackend(player::Backend::Null);
        ASSERT_GE(carte_, 0) << "no sound card among the output devices";
        ASSERT_TRUE(regie_.bind(kRegie, 0));
    }

    void TearDown() override
    {
        arreter(programme_);
        arreter(verrou_);
    }

    static void arreter(QProcess& p)
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }

    // The demo suite in the folder, with the program beside it (suite mode), its cart A1 the
    // database's first title (a loud tone) and A2 a loud file of its own; the playlist window open
    // at the start, its slot A1 the same title.
    void preparer(const QString& dossier)
    {
        QString erreur;
        ASSERT_TRUE(DemoSuite::Creer(dossier, DemoSuite::OptionsRapides(), &suite_, &erreur))
            << erreur.toStdString();
        for (const char* f : {"KX7_Trelvin", "KX7_Trelvin_Icones_TV.bmp"})
            ASSERT_TRUE(QFile::copy(QFileInfo(chemin()).absolutePath() + u'/' + QLatin1String(f),
                                    suite_.dossier + QLatin1String(f)))
                << f;
        QFile::setPermissions(suite_.dossier + QStringLiteral("KX7_Trelvin"), QFile::permissions(chemin()));

        const QString titre = suite_.titres.value(0);
        ASSERT_FALSE(titre.isEmpty());
        QDirIterator sons(suite_.dossierSons, {titre + QStringLiteral(".wav")}, QDir::Files,
                          QDirIterator::Subdirectories);
        ASSERT_TRUE(sons.hasNext()) << "no sound for title " << titre.toStdString();
        const QString sonTitre = sons.next();
        // Sounds of the suite share one file through hard links: the title gets one of its own.
        ASSERT_TRUE(QFile::remove(sonTitre));
        ASSERT_TRUE(player_test::makeLevel(sonTitre, kNiveau, 60));
        const QString bon = dossier + QStringLiteral("/bon.wav");
        ASSERT_TRUE(player_test::makeLevel(bon, kNiveau, 60));

        const QByteArray a1 = "00:SongId=" + titre.toLatin1() + "\r\n00:Fin=1\r\n";
        const QByteArray a2 = "01:File.Sound=" + bon.toUtf8() +
                              "\r\n01:SongLib=Deux\r\n01:ArtistLib=Essai\r\n01:SoundDuration=60000\r\n"
                              "01:PlayDuration=60000\r\n01:Fin=1\r\n";
        ecrire(suite_.dossierBanques + QStringLiteral("Banque_00.txt"), a1 + a2);
        ecrire(suite_.dossierBanques + QStringLiteral("Banque_LD_00.txt"), a1);
        // The playlist window stands right of the wall's first column (kOrigineListe, in twips).
        ecrire(suite_.dossierSettings + QStringLiteral("KX7_Trelvin/KX7_Trelvin_Positions.ini"),
               "[FrmPos]\r\nFrmListeDiffusion_Left=15000\r\nFrmListeDiffusion_Top=1500\r\n");
        entree_ = portLibre();
        const QString reglages = suite_.dossierSettings + QStringLiteral("KX7_Trelvin/KX7_Trelvin.ini");
        for (const auto& [section, cle, valeur] :
             {std::array<QString, 3>{QStringLiteral("Cart_A"), QStringLiteral("Device"),
                                     QString::number(carte_)},
              {QStringLiteral("UDP_IN"), QStringLiteral("IP_0"), kProgramme.toString()},
              {QStringLiteral("UDP_IN"), QStringLiteral("Port_0"), QString::number(entree_)},
              {QStringLiteral("UDP_IN"), QStringLiteral("Actif_0"), QStringLiteral("1")},
              {QStringLiteral("FrmListeDiffusion"), QStringLiteral("Status"), QStringLiteral("1")}})
            ASSERT_TRUE(Lib_Systeme::EcritureIni(reglages, section, cle, valeur));
    }

    // The database's titles file of station A damaged, or every file of the database held locked
    // by another process.
    void abimer(Defaut defaut)
    {
        const QString titres = suite_.dossierData + QStringLiteral("KXDBA22.bt6");
        QFile f(titres);
        switch (defaut) {
            case Defaut::Tronque:
                ASSERT_GT(f.size(), 5000);
                ASSERT_TRUE(f.resize(5000));
                break;
            case Defaut::Aleatoire: {
                QByteArray octets(static_cast<qsizetype>(f.size()), '\0');
                QRandomGenerator hasard(22);
                for (char& c : octets)
                    c = static_cast<char>(hasard.bounded(256));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(f.write(octets), octets.size());
                break;
            }
            case Defaut::Vide:
                ASSERT_TRUE(f.resize(0));
                break;
            case Defaut::SansDossier:
                ASSERT_TRUE(QDir(suite_.dossierData).removeRecursively());
                break;
            case Defaut::Verrouille: {
                QStringList fichiers;
                for (const QFileInfo& i :
                     QDir(suite_.dossierData).entryInfoList({QStringLiteral("*.bt6")}, QDir::Files))
                    fichiers << i.absoluteFilePath();
                ASSERT_GE(fichiers.size(), 14);
                verrou_.start(QStringLiteral(KX7_VERROU_BASE), fichiers);
                ASSERT_TRUE(verrou_.waitForStarted(borne(10000)));
                ASSERT_TRUE(
                    attendre([&] { return verrou_.canReadLine() || verrou_.waitForReadyRead(100); }, 20000));
                ASSERT_EQ(verrou_.readLine().trimmed(), QByteArray("verrouille"));
                break;
            }
        }
    }

    void lancer()
    {
        const QString maison = suite_.dossier + QStringLiteral("maison");
        ASSERT_TRUE(QDir().mkpath(maison));
        QProcessEnvironment env = environnement(maison, QStringLiteral("xcb"));
        env.remove(QStringLiteral("KX7_AUDIO"));
        programme_.setProcessEnvironment(env);
        programme_.setProcessChannelMode(QProcess::ForwardedChannels);
        programme_.setWorkingDirectory(suite_.dossier);
        programme_.start(suite_.dossier + QStringLiteral("KX7_Trelvin"), {});
        ASSERT_TRUE(programme_.waitForStarted(borne(10000)));
    }

    bool entendu(const QByteArray& cart, int ms)
    {
        return jouerCart(regie_, entree_, lecteur_, cart, kSeuil, ms);
    }

    bool silence(const QByteArray& cart) { return arreterCart(regie_, entree_, lecteur_, cart, kSilence); }

    // The key of A2 (Ctrl+Alt+B, the program's default) typed on the wall until the card carries
    // the awaited state.
    bool touche(bool son)
    {
        return redire(
            [&] {
                xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(mur())});
                xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+b")});
            },
            [&] { return son ? crete(lecteur_) > kSeuil : crete(lecteur_) < kSilence; }, 20000);
    }

    qulonglong mur() const { return murDe(programme_); }

    // The program's windows besides the wall and the playlist, named.
    QStringList boites() const
    {
        QStringList vues;
        const QList<qulonglong> liste = fenetresDe(programme_.processId(), kLegendeListe);
        for (const qulonglong id : fenetresHorsMur(programme_))
            if (!liste.contains(id))
                vues << QString::fromUtf8(
                    xdotool({QStringLiteral("getwindowname"), QString::number(id)}).trimmed());
        return vues;
    }

    // What slot A1 of the playlist window draws, as the screen shows it: the pixels of a sound's
    // waveform (the playlist's red) in the slot, or -1 when the window is not in its place or its
    // empty slot A2 shows such pixels too (the screen would show something else there).
    int ondeListeA1() const
    {
        const QList<qulonglong> liste = fenetresDe(programme_.processId(), kLegendeListe);
        if (liste.isEmpty())
            return -1;
        xdotool({QStringLiteral("windowraise"), QString::number(liste.first())});
        const QPoint origine = geometrie(liste.first()).topLeft();
        if (origine != kOrigineListe)
            return -1;
        // The slots' waveforms, one per panel under the tab strip, a panel every 104 pixels.
        const auto rouges = [&](int slot) {
            const QRect onde(origine + QPoint(40, 34 + 104 * slot), QSize(220, 28));
            const QImage image = QGuiApplication::primaryScreen()
                                     ->grabWindow(0, onde.x(), onde.y(), onde.width(), onde.height())
                                     .toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
                }
            return n;
        };
        return rouges(1) == 0 ? rouges(0) : -1;
    }

    QString journal() const
    {
        QString texte;
        QDirIterator it(suite_.dossierLog, {QStringLiteral("*.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                texte += QString::fromLatin1(f.readAll());
        }
        return texte.right(3000);
    }

    jack_test::JackReader lecteur_;
    int carte_ = -1;
    QUdpSocket regie_;
    quint16 entree_ = 0;
    DemoSuite::Suite suite_;
    QProcess programme_;
    QProcess verrou_;
};

TEST_F(BaseEnDefaut, AnUnattendedStartGoesOnWithTheFileCartsAndTellsTheDatabaseFaultInANotice)
{
    struct Cas {
        const char* nom;
        Defaut defaut;
    };
    const Cas cas[] = {
        {"the titles file truncated to 5,000 bytes", Defaut::Tronque},
        {"the titles file made of random bytes", Defaut::Aleatoire},
        {"the titles file of 0 bytes", Defaut::Vide},
        {"the database's folder gone", Defaut::SansDossier},
        {"every file locked by another process, then let go", Defaut::Verrouille},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir dossier;
        ASSERT_TRUE(dossier.isValid());
        preparer(dossier.filePath(QStringLiteral("suite")));
        abimer(c.defaut);
        lancer();
        ASSERT_TRUE(lecteur_.listenToPlayback() ||
                    attendre([&] { return lecteur_.listenToPlayback(); }, 30000))
            << "the program never fed the sound card";

        // Each case is seen whatever became of the one before.
        if (!entendu("A2", 60000)) {
            ADD_FAILURE() << "A2 was never heard: the start holds the orders\n"
                          << boites().join(u'\n').toStdString() << "\n"
                          << journal().toStdString();
            arreter(programme_);
            arreter(verrou_);
            continue;
        }
        EXPECT_TRUE(attendreFinDemarrage(programme_)) << "the start never ended";
        ASSERT_TRUE(silence("A2"));
        ASSERT_TRUE(touche(true)) << "A2's key was not heard";
        ASSERT_TRUE(touche(false)) << "A2's key did not stop it";

        // The fault stands in one notice, which waits for nobody.
        ASSERT_TRUE(attendre([&] { return !boites().isEmpty(); }, 20000)) << "nothing told of the fault\n"
                                                                          << journal().toStdString();
        EXPECT_EQ(boites().size(), 1) << boites().join(u'\n').toStdString();

        if (c.defaut == Defaut::Verrouille) {
            // The lock let go: the database's title comes onto A1 beside the wall and into the
            // playlist's slot A1, and the notice that said it would goes; nothing is asked.
            verrou_.closeWriteChannel();
            ASSERT_TRUE(verrou_.waitForFinished(borne(10000)));
            EXPECT_TRUE(entendu("A1", 30000)) << "the title of the database never came onto A1\n"
                                              << journal().toStdString();
            EXPECT_TRUE(silence("A1"));
            EXPECT_TRUE(attendre([&] { return boites().isEmpty(); }, 10000))
                << boites().join(u'\n').toStdString();
            EXPECT_TRUE(attendre([&] { return ondeListeA1() > 200; }, 20000))
                << "the playlist's slot A1 never showed the title's sound (" << ondeListeA1()
                << " red pixels)\n"
                << journal().toStdString();
            EXPECT_TRUE(boites().isEmpty()) << boites().join(u'\n').toStdString();
        }
        arreter(programme_);
    }
}

TEST_F(BaseEnDefaut, ALockMetOnTheOpenDatabaseHoldsItsTitlesBackBesideTheWallUntilItIsFree)
{
    struct Cas {
        const char* nom;
        const char* ordre;   // sent once the database is locked; %1 is the title's code
        QByteArray fichier;  // a file cart heard while the database stays locked
        bool liste;          // the order reads the playlist's slot A1 again
    };
    const Cas cas[] = {
        {"the studio tells the title on A1 changed", "<Info:Changed><Song:%1>", "A2", false},
        {"the studio changes to a bank of the title and a file", "<Do:Change><Bank:2><Cart:A1>", "A3", true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir dossier;
        ASSERT_TRUE(dossier.isValid());
        preparer(dossier.filePath(QStringLiteral("suite")));
        // Bank 2: the database's title on A1 and in the playlist's slot A1, a file on A3 (bank 1
        // leaves A3 empty: A3 heard tells the change is made).
        const QString titre = suite_.titres.value(0);
        const QString trois = dossier.filePath(QStringLiteral("trois.wav"));
        ASSERT_TRUE(player_test::makeLevel(trois, kNiveau, 60));
        ecrire(suite_.dossierBanques + QStringLiteral("Banque_01.txt"),
               "00:SongId=" + titre.toLatin1() + "\r\n00:Fin=1\r\n02:File.Sound=" + trois.toUtf8() +
                   "\r\n02:SongLib=Trois\r\n02:SoundDuration=60000\r\n02:PlayDuration=60000\r\n02:Fin=1\r\n");
        ecrire(suite_.dossierBanques + QStringLiteral("Banque_LD_01.txt"),
               "00:SongId=" + titre.toLatin1() + "\r\n00:Fin=1\r\n");
        lancer();
        ASSERT_TRUE(lecteur_.listenToPlayback() ||
                    attendre([&] { return lecteur_.listenToPlayback(); }, 30000))
            << "the program never fed the sound card";
        ASSERT_TRUE(entendu("A1", 60000)) << "the database's title was not on A1 at the start\n"
                                          << journal().toStdString();
        ASSERT_TRUE(attendreFinDemarrage(programme_)) << "the start never ended";
        ASSERT_TRUE(silence("A1"));
        ASSERT_TRUE(boites().isEmpty()) << boites().join(u'\n').toStdString();

        // Another station locks the database the program holds open, and the studio's order needs
        // its titles: nobody answers anything, and the file carts play meanwhile.
        abimer(Defaut::Verrouille);
        regie_.writeDatagram(QString::fromLatin1(c.ordre).arg(titre).toLatin1(), kProgramme, entree_);
        ASSERT_TRUE(entendu(c.fichier, 30000)) << "the order held the wall\n"
                                               << boites().join(u'\n').toStdString() << "\n"
                                               << journal().toStdString();
        ASSERT_TRUE(silence(c.fichier));
        // The lock stands in one notice, which waits for nobody.
        ASSERT_TRUE(attendre([&] { return !boites().isEmpty(); }, 20000)) << "nothing told of the lock\n"
                                                                          << journal().toStdString();
        EXPECT_EQ(boites().size(), 1) << boites().join(u'\n').toStdString();
        EXPECT_TRUE(entendu(c.fichier, 10000))
            << c.fichier.toStdString() << " was not heard beside the notice";
        EXPECT_TRUE(silence(c.fichier));

        // The lock let go: the title comes onto A1 (and into the playlist's slot A1), and the
        // notice goes.
        // (A line rather than the end of its input: the next case starts the same process again.)
        verrou_.write("libre\n");
        ASSERT_TRUE(verrou_.waitForFinished(borne(10000)));
        EXPECT_TRUE(entendu("A1", 30000)) << "the title of the database never came onto A1\n"
                                          << journal().toStdString();
        EXPECT_TRUE(silence("A1"));
        if (c.liste) {
            EXPECT_TRUE(attendre([&] { return ondeListeA1() > 200; }, 20000))
                << "the playlist's slot A1 never showed the title's sound (" << ondeListeA1()
                << " red pixels)\n"
                << journal().toStdString();
        }
        EXPECT_TRUE(attendre([&] { return boites().isEmpty(); }, 10000))
            << boites().join(u'\n').toStdString();
        arreter(programme_);
    }
}

}  // namespace
