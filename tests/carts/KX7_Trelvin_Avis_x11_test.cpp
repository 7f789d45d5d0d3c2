// The real program on the Xvfb display and the JACK fixture server, told things nobody answers.
// A start that meets a damaged sound file on A1 or in the playlist, or a damaged video in the video
// bank, goes on to its end unattended: the studio's order for A2 is heard, and what the start met stands in a
// notice beside the wall; under a window manager that notice is laid out once and goes once the
// wall leaves the bank it speaks of. A run of drops of files whose tags Windows-1252 cannot hold is told in
// one notice, which never covers the carts: a drop aimed at a cart lands on that cart.
#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "platform/player/ServeurFixture.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/TempsProcesseur.h"
#include "support/Xdotool.h"

#include "StudioReel.h"
#include "editor/OpenboxX11.h"

using namespace ProgrammeReel;

namespace {

constexpr float kNiveau = 0.5f;
constexpr float kSeuil = 0.35f;
constexpr float kSilence = 0.05f;

const QString kLegendeMur = QStringLiteral("^Veltaro: Trelvin");
const QString kLegendeVideo = QStringLiteral("^Veltaro Trelvin : Players Vid");
const QString kLegendeListe = QStringLiteral("^Liste de Diffusion$");
// The middle of a notice's button from the notice's bottom right corner (pixels).
constexpr QPoint kBoutonAvis(50, 22);

// A cart block as the program writes it.
QByteArray bloc(int numero, const QString& son, const QString& titre)
{
    const QString n = QStringLiteral("%1:").arg(numero, 2, 10, QChar(u'0'));
    const QStringList lignes = {
        n + QStringLiteral("File.Sound=") + son,  n + QStringLiteral("SongLib=") + titre,
        n + QStringLiteral("ArtistLib=Essai"),    n + QStringLiteral("SoundDuration=60000"),
        n + QStringLiteral("PlayDuration=60000"), n + QStringLiteral("Fin=1")};
    return (lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// The program run in a private home with a bank 00 and settings given, its UDP input line open.
class Avis : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lecteur_.open("kx7avis", 1)) << "the JACK fixture server is not reachable";
        carte_ = jack_test::carteSon();
        player::useBackend(player::Backend::Null);
        ASSERT_GE(carte_, 0) << "no sound card among the output devices";
        ASSERT_TRUE(regie_.bind(kRegie, 0));
    }

    void TearDown() override { arreterProgramme(); }

    void arreterProgramme()
    {
        if (programme_.state() != QProcess::NotRunning) {
            programme_.kill();
            programme_.waitForFinished(5000);
        }
    }

    // Starts the program on the home's bank 00; more settings lines may be given.
    void lancer(const QTemporaryDir& maison, const QByteArray& banque00, const QByteArray& reglages = {})
    {
        const QString docs = documents(maison.path());
        ecrire(docs + QStringLiteral("Bank/Banque_00.txt"), banque00);
        entree_ = portLibre();
        ecrire(docs + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
               "[Cart_A]\r\nDevice=" + QByteArray::number(carte_) + "\r\n[Cart_C]\r\nDevice=" +
                   QByteArray::number(carte_) + "\r\n" + entreeUdp(entree_) + reglages);
        lancerSurJack(programme_, maison.path());
        ASSERT_TRUE(programme_.waitForStarted(10000));
        journal_ = journalDuJour(docs);
    }

    // Orders the cart to play, the order given again each second until the card carries it.
    bool jouer(const QByteArray& cart, int ms)
    {
        return jouerCart(regie_, entree_, lecteur_, cart, kSeuil, ms);
    }

    bool arreter(const QByteArray& cart) { return arreterCart(regie_, entree_, lecteur_, cart, kSilence); }

    // The wall: the largest window of its caption.
    QRect mur() const { return murDe(programme_.processId(), kLegendeMur); }

    // The program's boxes on the display: every window of its own but the wall, the video players'
    // window (the largest of its caption), their screen and the playlist window.
    // The boxes once the window manager has finished placing and sizing them: two readings a
    // little apart that agree (a click aimed at a notice still settling would miss its button).
    QList<QRect> boitesPosees() const
    {
        QList<QRect> avant = boites();
        QList<QRect> apres;
        attendre(
            [&] {
                QThread::msleep(300);
                apres = boites();
                const bool pose = apres == avant;
                avant = apres;
                return pose;
            },
            10000);
        return apres;
    }

    QList<QRect> boites() const
    {
        QList<QRect> vues;
        const QRect leMur = mur();
        QRect video;
        for (const qulonglong id : fenetresDe(programme_.processId(), kLegendeVideo)) {
            const QRect r = geometrie(id);
            if (r.width() * r.height() > video.width() * video.height())
                video = r;
        }
        for (const qulonglong id : fenetresDe(programme_.processId(), QStringLiteral("."))) {
            const QRect r = geometrie(id);
            if (r != leMur && r != video && !r.isEmpty() &&
                !xdotool({QStringLiteral("getwindowname"), QString::number(id)}).contains("Ecran vid") &&
                !fenetresDe(programme_.processId(), kLegendeListe).contains(id))
                vues << r;
        }
        return vues;
    }

    // The program's windows, named, for a failure's message.
    std::string lesFenetres() const
    {
        std::string texte;
        for (const qulonglong id : fenetresDe(programme_.processId(), QStringLiteral("."))) {
            const QRect r = geometrie(id);
            texte += xdotool({QStringLiteral("getwindowname"), QString::number(id)}).trimmed().toStdString() +
                     " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                     std::to_string(r.width()) + "x" + std::to_string(r.height()) + "\n";
        }
        return texte;
    }

    QString journal() const
    {
        QFile f(journal_);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    jack_test::JackReader lecteur_;
    int carte_ = -1;
    QUdpSocket regie_;
    quint16 entree_ = 0;
    QProcess programme_;
    QString journal_;
};

// The damaged kinds a share may hold.
enum class Degat { WavVide, OggAleatoire, WavSansEntete, VideoAleatoire };

bool abimer(const QString& fichier, Degat degat)
{
    QByteArray octets;
    switch (degat) {
        case Degat::WavVide:
            break;
        case Degat::OggAleatoire: {
            octets.resize(336);
            QRandomGenerator hasard(336);
            for (char& c : octets)
                c = static_cast<char>(hasard.bounded(256));
            break;
        }
        case Degat::WavSansEntete: {
            // A plain 16-bit WAV, whose header is the 44 bytes before the samples.
            if (!player_test::makeMedia(fichier, QStringLiteral("aevalsrc=exprs='0.5|0.5':s=48000:d=5"),
                                        {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                                         QStringLiteral("-fflags"), QStringLiteral("+bitexact")}))
                return false;
            QFile f(fichier);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            octets = f.readAll();
            octets.replace(0, 44, QByteArray(44, '\0'));
            break;
        }
        case Degat::VideoAleatoire: {
            octets.resize(64 * 1024);
            QRandomGenerator hasard(64);
            for (char& c : octets)
                c = static_cast<char>(hasard.bounded(256));
            break;
        }
    }
    QFile f(fichier);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(octets) == octets.size();
}

// Started with nobody at the station: whatever the start meets, it reaches its end, the order for
// A2 is heard, and what it met is told by one notice that stands off the wall.
TEST_F(Avis, AnUnattendedStartThatMeetsADamagedFileTakesOrdersAndTellsItBesideTheWall)
{
    struct Cas {
        const char* nom;
        const char* fichier;
        Degat degat;
        enum { A1, Video, Liste } ou;  // the damaged file: on A1, in the video bank, in the playlist
    };
    const Cas cas[] = {
        {"a 0-byte WAV on A1", "vide.wav", Degat::WavVide, Cas::A1},
        {"336 random bytes named .ogg on A1", "hasard.ogg", Degat::OggAleatoire, Cas::A1},
        {"a WAV whose header is zeroed on A1", "sans_entete.wav", Degat::WavSansEntete, Cas::A1},
        {"a damaged video in the video bank", "clip.mp4", Degat::VideoAleatoire, Cas::Video},
        {"a 0-byte WAV on the playlist's first slot", "vide.wav", Degat::WavVide, Cas::Liste},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir maison;
        ASSERT_TRUE(maison.isValid());
        const QString sons = maison.filePath(QStringLiteral("sons"));
        ASSERT_TRUE(QDir().mkpath(sons));
        const QString abime = sons + QLatin1Char('/') + QLatin1String(c.fichier);
        ASSERT_TRUE(abimer(abime, c.degat));
        const QString bon = sons + QStringLiteral("/bon.wav");
        ASSERT_TRUE(player_test::makeLevel(bon, kNiveau, 60));

        QByteArray reglages;
        if (c.ou == Cas::Video) {
            ecrire(documents(maison.path()) + QStringLiteral("Bank/Banque_Videos.txt"),
                   "File_Video_00=" + abime.toUtf8() + "\r\n");
            reglages = "[Frm_MainVideo]\r\nStatus=1\r\n";
        } else if (c.ou == Cas::Liste) {
            ecrire(documents(maison.path()) + QStringLiteral("Bank/Banque_LD_00.txt"),
                   bloc(0, abime, QStringLiteral("Liste")));
            reglages = "[FrmListeDiffusion]\r\nStatus=1\r\n";
        }
        lancer(maison,
               bloc(0, c.ou == Cas::A1 ? abime : bon, QStringLiteral("Un")) +
                   bloc(1, bon, QStringLiteral("Deux")),
               reglages);
        ASSERT_TRUE(lecteur_.listenToPlayback() ||
                    attendre([&] { return lecteur_.listenToPlayback(); }, 30000))
            << "the program never fed the sound card";

        // Each case is seen whatever became of the one before.
        if (!jouer("A2", 60000)) {
            ADD_FAILURE() << "A2 was never heard: the start holds the orders\n"
                          << lesFenetres() << journal().right(1500).toStdString();
            arreterProgramme();
            continue;
        }

        EXPECT_TRUE(attendreFinDemarrage(programme_)) << "the start never ended";
        ASSERT_TRUE(arreter("A2"));

        // What the start met stands in one notice, and not over the wall.
        ASSERT_TRUE(attendre([&] { return !boites().isEmpty(); }, 20000))
            << "nothing told of the damaged file\n"
            << journal().right(3000).toStdString();
        const QRect leMur = mur();
        ASSERT_FALSE(leMur.isEmpty());
        const QList<QRect> vues = boites();
        EXPECT_EQ(vues.size(), 1) << lesFenetres();
        for (const QRect& boite : vues)
            EXPECT_FALSE(boite.intersects(leMur))
                << "a notice over the wall at " << boite.x() << "," << boite.y() << " " << boite.width()
                << "x" << boite.height();
        arreterProgramme();
    }
}

// Wherever the wall stands on the 1920x1080 screen and whatever its size, the notice of a start
// that met a damaged file on A1 lies wholly on the screen, covers no cart, and its button closes it.
// The carts are where the wall lays them out: its visible columns packed from the left, six carts
// each from the column's top.
TEST_F(Avis, TheStartsNoticeLiesOnTheScreenOffTheCartsWhereverTheWallStands)
{
    struct Cas {
        const char* nom;
        QPoint place;       // the wall's top left corner on the screen, as the positions file asks
        bool reduit;        // the reduced display of the carts
        QByteArray caches;  // columns hidden in the settings
    };
    const Cas cas[] = {
        {"the wall 204 px from the left: no side has room", {204, 0}, false, {}},
        {"the wall at the left edge", {0, 0}, false, {}},
        {"the wall at the right edge, lower", {1920 - 1511, 40}, false, {}},
        {"a reduced wall in the middle", {439, 100}, true, {}},
        {"a wall of two columns", {700, 0}, false, "BD"},
    };
    const QRect ecran(0, 0, 1920, 1080);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir maison;
        ASSERT_TRUE(maison.isValid());
        const QString sons = maison.filePath(QStringLiteral("sons"));
        ASSERT_TRUE(QDir().mkpath(sons));
        const QString abime = sons + QStringLiteral("/vide.wav");
        ASSERT_TRUE(abimer(abime, Degat::WavVide));
        const QString bon = sons + QStringLiteral("/bon.wav");
        ASSERT_TRUE(player_test::makeLevel(bon, kNiveau, 60));
        const QString docs = documents(maison.path());
        ecrire(docs + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin_Positions.ini"),
               "[FrmPos]\r\nFrm_Main_Left=" + QByteArray::number(c.place.x() * 15) +
                   "\r\nFrm_Main_Top=" + QByteArray::number(c.place.y() * 15) + "\r\n");
        QByteArray reglages = "[Cartouches]\r\nAffichageReduit=" + QByteArray(c.reduit ? "1" : "0") + "\r\n";
        for (const char colonne : c.caches)
            reglages += "[Cart_" + QByteArray(1, colonne) + "]\r\nVisible=0\r\n";
        lancer(maison, bloc(0, abime, QStringLiteral("Un")) + bloc(1, bon, QStringLiteral("Deux")), reglages);
        if (!attendreFinDemarrage(programme_) || !attendre([&] { return !boites().isEmpty(); }, 30000)) {
            ADD_FAILURE() << "no notice of the damaged file\n"
                          << lesFenetres() << journal().right(3000).toStdString();
            arreterProgramme();
            continue;
        }
        const QRect leMur = mur();
        ASSERT_FALSE(leMur.isEmpty());
        // The carts as the wall lays them out (pixels, 15 twips each): a column's step and a cart's
        // width, the first row's top below the wall's top, a row's step (twips) and a cart's height.
        const int pasColonne = c.reduit ? 259 : 376;
        const int largeur = c.reduit ? 259 : 375;
        const int haut = c.reduit ? 74 : 90;
        const int pasLigne = c.reduit ? 2000 : 2340;
        const int hauteur = c.reduit ? 133 : 157;
        const int colonnes = leMur.width() / pasColonne;
        EXPECT_EQ(colonnes, c.caches.isEmpty() ? (c.reduit ? 3 : 4) : 4 - c.caches.size());
        QList<QRect> carts;
        for (int k = 0; k < colonnes; ++k)
            for (int r = 0; r < 6; ++r)
                carts << QRect(leMur.left() + pasColonne * k,
                               leMur.top() + haut + qRound(r * pasLigne / 15.0), largeur, hauteur);
        const QList<QRect> vues = boitesPosees();
        ASSERT_EQ(vues.size(), 1) << lesFenetres();
        const QRect avis = vues.first();
        const std::string ou = std::to_string(avis.x()) + "," + std::to_string(avis.y()) + " " +
                               std::to_string(avis.width()) + "x" + std::to_string(avis.height()) +
                               ", the wall at " + std::to_string(leMur.x()) + "," +
                               std::to_string(leMur.y()) + " " + std::to_string(leMur.width()) + "x" +
                               std::to_string(leMur.height());
        EXPECT_TRUE(ecran.contains(avis)) << "the notice leaves the screen: " << ou;
        for (const QRect& cart : carts)
            EXPECT_FALSE(avis.intersects(cart)) << "the notice covers a cart: " << ou;
        // Its button, at its bottom right corner, closes it. The notice is placed again when the
        // wall settles late (a loaded machine): the button is sought where the notice stands now.
        EXPECT_TRUE(attendre(
            [&] {
                const QList<QRect> maintenant = boites();
                if (maintenant.isEmpty())
                    return true;
                cliquer(maintenant.first().bottomRight() - QPoint(kBoutonAvis.x(), kBoutonAvis.y()));
                return attendre([&] { return boites().isEmpty(); }, 1500);
            },
            10000))
            << "the notice's button did not close it: " << ou << "\n"
            << lesFenetres();
        arreterProgramme();
    }
}

// Under openbox, as the program's own start script runs it: the notice of a start that met a
// damaged file on A1, whatever the length of its path, keeps the size and place it was given while
// the program and the window manager stay idle; a change to another bank takes it away, and A1 then
// plays that bank's sound.
TEST_F(Avis, UnderAWindowManagerTheStartsNoticeStaysStillAndGoesWithItsBank)
{
    openbox_x11::Openbox gestionnaire;
    ASSERT_TRUE(gestionnaire.pret()) << "openbox did not start on the display";
    for (const int longueur : {6, 24, 41, 77, 160}) {
        SCOPED_TRACE("a path of " + std::to_string(longueur) + " letters");
        QTemporaryDir maison;
        ASSERT_TRUE(maison.isValid());
        const QString sons = maison.filePath(QStringLiteral("sons"));
        ASSERT_TRUE(QDir().mkpath(sons));
        const QString abime =
            sons + QLatin1Char('/') + QString(longueur, QLatin1Char('m')) + QStringLiteral(".wav");
        ASSERT_TRUE(abimer(abime, Degat::WavVide));
        const QString bon = sons + QStringLiteral("/bon.wav");
        ASSERT_TRUE(player_test::makeLevel(bon, kNiveau, 60));
        ecrire(documents(maison.path()) + QStringLiteral("Bank/Banque_05.txt"),
               bloc(0, bon, QStringLiteral("Cinq")));
        lancer(maison, bloc(0, abime, QStringLiteral("Un")) + bloc(1, bon, QStringLiteral("Deux")));
        ASSERT_TRUE(lecteur_.listenToPlayback() ||
                    attendre([&] { return lecteur_.listenToPlayback(); }, 30000))
            << "the program never fed the sound card";
        if (!attendreFinDemarrage(programme_) || !attendre([&] { return !boites().isEmpty(); }, 30000)) {
            ADD_FAILURE() << "no notice of the damaged file\n"
                          << lesFenetres() << journal().right(3000).toStdString();
            arreterProgramme();
            continue;
        }
        boitesPosees();
        const QList<QRect> avant = boites();
        ASSERT_EQ(avant.size(), 1) << lesFenetres();
        // Three seconds of the notice's geometry, as the window manager has it.
        const double programme = tempsProcesseurDe(programme_.processId());
        const double wm = tempsProcesseurDe(gestionnaire.pid());
        QElapsedTimer montre;
        montre.start();
        QSet<QString> vues;
        while (montre.elapsed() < 3000) {
            for (const QRect& r : boites())
                vues << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            QThread::msleep(100);
        }
        const double duree = static_cast<double>(montre.elapsed()) / 1000.0;
        const double partProgramme = (tempsProcesseurDe(programme_.processId()) - programme) / duree;
        const double partWm = (tempsProcesseurDe(gestionnaire.pid()) - wm) / duree;
        EXPECT_EQ(vues.size(), 1)
            << "the notice took " << vues.size() << " geometries: "
            << QStringList(vues.begin(), vues.end()).join(QStringLiteral("; ")).toStdString();
        EXPECT_LT(partProgramme, 0.3) << "the program kept a core busy";
        EXPECT_LT(partWm, 0.3) << "the window manager kept a core busy";

        // Bank 5 on the wall: what the notice told of bank 0's A1 is no longer there to read.
        regie_.writeDatagram("<Do:Change><Bank:6><Cart:A1>", kProgramme, entree_);
        EXPECT_TRUE(jouer("A1", 30000)) << "bank 5's A1 never played";
        EXPECT_TRUE(attendre([&] { return boites().isEmpty(); }, 10000))
            << "the notice of bank 0 stands over bank 5\n"
            << lesFenetres();
        arreterProgramme();
    }
}

// A station whose audio server starts after the program: the start tells that no output exists, and
// once the server comes and A1 plays, that notice is gone.
TEST_F(Avis, TheNoticeThatNoOutputExistsGoesOnceALateServerComes)
{
    jack_test::ServeurFixture serveur;
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    lecteur_.close();
    ASSERT_TRUE(serveur.arreter());
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    const QString bon = maison.filePath(QStringLiteral("bon.wav"));
    ASSERT_TRUE(player_test::makeLevel(bon, kNiveau, 60));
    lancer(maison, bloc(0, bon, QStringLiteral("Un")));
    ASSERT_TRUE(attendre([&] { return !boites().isEmpty(); }, 60000))
        << "nothing told that no output exists\n"
        << lesFenetres() << journal().right(3000).toStdString();

    ASSERT_TRUE(serveur.demarrer());
    ASSERT_TRUE(attendre([&] { return lecteur_.open("kx7avis", 1); }, 10000))
        << "the server did not come back";
    ASSERT_TRUE(attendre([&] { return lecteur_.listenToPlayback(); }, 30000))
        << "the program never fed the sound card\n"
        << journal().right(3000).toStdString();
    EXPECT_TRUE(jouer("A1", 30000)) << "A1 was not heard once the server came";
    EXPECT_TRUE(attendre([&] { return boites().isEmpty(); }, 10000))
        << "the notice that no output exists stands while A1 plays\n"
        << lesFenetres();
}

// Drops of files whose tags give titles Windows-1252 cannot hold, one after another on empty carts:
// one notice tells what the run brought, beside the wall, and a drop aimed at C3 lands on C3.
TEST_F(Avis, ARunOfDropsIsToldInOneNoticeThatLeavesTheCartsFree)
{
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    const QString sons = maison.filePath(QStringLiteral("sons"));
    ASSERT_TRUE(QDir().mkpath(sons));
    const QString bon = sons + QStringLiteral("/bon.wav");
    ASSERT_TRUE(player_test::makeLevel(bon, kNiveau, 60));
    lancer(maison, bloc(0, bon, QStringLiteral("Un")));
    ASSERT_TRUE(lecteur_.listenToPlayback() || attendre([&] { return lecteur_.listenToPlayback(); }, 30000))
        << "the program never fed the sound card";
    ASSERT_TRUE(jouer("A1", 60000)) << "A1 was never heard";
    ASSERT_TRUE(attendreFinDemarrage(programme_));
    ASSERT_TRUE(arreter("A1"));
    const QRect leMur = mur();
    ASSERT_FALSE(leMur.isEmpty());

    // The middle of the panel of a cart: column c, row r (0-based) of the wall as it is laid out
    // at start (376 pixels a column, 156 a row, the first row 90 pixels below the window's top).
    const auto cart = [&](int colonne, int rang) {
        return leMur.topLeft() + QPoint(188 + 376 * colonne, 168 + 156 * rang);
    };
    const QStringList titres = {QStringLiteral("Песня дня"), QStringLiteral("Ночь"), QStringLiteral("Świt")};
    int hauteur = 0;
    for (int k = 0; k < titres.size(); ++k) {
        const QString fichier = sons + QStringLiteral("/chanson%1.flac").arg(k);
        ASSERT_TRUE(player_test::makeMedia(fichier,
                                           QStringLiteral("aevalsrc=exprs='%1|%1':s=48000:d=60").arg(kNiveau),
                                           {QStringLiteral("-c:a"), QStringLiteral("flac"),
                                            QStringLiteral("-metadata"), QStringLiteral("title=") + titres[k],
                                            QStringLiteral("-metadata"), QStringLiteral("artist=Łucja")}));
        SourceDeFichier source(fichier, cart(0, 2 + k), SourceDeFichier::Trajet::Saut);
        ASSERT_TRUE(source.glisser()) << "the wall did not take drop " << k;
        // The run's notice grows with each drop: it lists every cart the run filled.
        ASSERT_TRUE(attendre(
            [&] {
                const QList<QRect> vues = boites();
                return vues.size() == 1 && vues.first().height() > hauteur;
            },
            30000))
            << "drop " << k << ": " << boites().size() << " windows beside the wall\n"
            << lesFenetres() << journal().right(2000).toStdString();
        hauteur = boites().first().height();
    }
    const QRect avis = boites().first();
    EXPECT_FALSE(avis.intersects(leMur)) << "the notice over the wall at " << avis.x() << "," << avis.y()
                                         << " " << avis.width() << "x" << avis.height();

    // A drop aimed at C3 lands on C3, which then plays from the network; the one notice stays.
    const QString quatrieme = sons + QStringLiteral("/chanson3.flac");
    ASSERT_TRUE(player_test::makeMedia(quatrieme,
                                       QStringLiteral("aevalsrc=exprs='%1|%1':s=48000:d=60").arg(kNiveau),
                                       {QStringLiteral("-c:a"), QStringLiteral("flac"),
                                        QStringLiteral("-metadata"), QStringLiteral("title=Łąka")}));
    SourceDeFichier source(quatrieme, cart(2, 2), SourceDeFichier::Trajet::Saut);
    ASSERT_TRUE(source.glisser()) << "the drop aimed at C3 was not taken";
    ASSERT_TRUE(jouer("C3", 20000)) << "C3 was not filled by the drop aimed at it\n"
                                    << lesFenetres() << journal().right(6000).toStdString();
    ASSERT_TRUE(arreter("C3"));
    EXPECT_EQ(boites().size(), 1);
}

}  // namespace
