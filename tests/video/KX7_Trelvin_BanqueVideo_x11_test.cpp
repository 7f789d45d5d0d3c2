// The video bank file as the real program meets it at its start on the test display, with the video
// players set to open, ended by SIGTERM: a line repeated two hundred thousand times loads its video
// once and leaves the program free to start and to end; a line that names a folder or a pipe is
// no video, loads nothing and is kept, without a box; a name the Windows-1252 bank file cannot hold
// loads and is written back as it was, and "???.mp4" names no other file; the player the file
// names last is the one in front on the screen.
#include <csignal>
#include <functional>

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/player/VideoMedia.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Xdotool.h"
#include "support/Signal.h"

using namespace ProgrammeReel;

namespace {

QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// How many windows of the process show on the test display with a caption the pattern matches.
int fenetres(qint64 pid, const QString& legende)
{
    return static_cast<int>(fenetresDe(pid, legende).size());
}

const QString kLegendeVideo = QStringLiteral("^Veltaro Trelvin : Players Vid");

// A box of the players' window shows as a second, smaller window of their caption: a user gives it
// the focus and presses Enter.
void repondre(const QList<qulonglong>& fenetres)
{
    WId boite = 0;
    qint64 plusPetite = -1;
    for (const WId id : fenetres) {
        const QRect r = geometrie(id);
        if (r.isEmpty())
            continue;
        const qint64 aire = static_cast<qint64>(r.width()) * r.height();
        if (plusPetite < 0 || aire < plusPetite) {
            plusPetite = aire;
            boite = id;
        }
    }
    const QString id = QString::number(static_cast<qulonglong>(boite));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    // Through the server's input, as a keyboard: a key sent to the box's window alone is released
    // into a window that has gone when the box closes on its press, and stays held for what follows.
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

// The colour in the middle of a window as the display shows it, the window raised first.
QColor couleurAuMilieu(WId fenetre)
{
    xdotool({QStringLiteral("windowraise"), QString::number(static_cast<qulonglong>(fenetre))});
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(fenetre).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// A home whose settings open the video players at start-up, with the video bank given.
class Programme {
public:
    explicit Programme(const QByteArray& banque)
    {
        ecrire(documents(maison.path()) + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
               "[Frm_MainVideo]\r\nStatus=1\r\n");
        ecrire(fichierBanque(), banque);
    }

    QString fichierBanque() const
    {
        return documents(maison.path()) + QStringLiteral("Bank/Banque_Videos.txt");
    }

    // Starts the program, answers as a user the boxes it is expected to show during its start-up,
    // waits for the end of its start-up, then ends it by SIGTERM; pendant looks at the program's
    // run in between.
    void lancerPuisTerminer(const std::function<void(QProcess&)>& pendant = {}, int boites = 0)
    {
        QProcess p;
        p.setProcessEnvironment(environnement(maison.path(), QStringLiteral("xcb")));
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(chemin(), {});
        ASSERT_TRUE(p.waitForStarted(borne(10000)));
        for (int b = 0; b < boites; ++b) {
            QList<qulonglong> vues;
            attendre(
                [&] {
                    vues = fenetresDe(p.processId(), kLegendeVideo);
                    return vues.size() >= 2 || p.state() != QProcess::Running;
                },
                60000);
            if (vues.size() < 2)
                break;
            ++boitesVues;
            repondre(vues);
        }
        const bool demarre = attendreFinDemarrage(p);
        // A box of the video players shows as a second window of their caption. The players'
        // window itself may reach the display a moment after the end of the start-up.
        attendre([&] { return fenetres(p.processId(), kLegendeVideo) >= 1; }, 20000);
        fenetresVideo = fenetres(p.processId(), kLegendeVideo);
        if (demarre && pendant)
            pendant(p);
        signaler(p.processId(), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
        ASSERT_TRUE(demarre) << "no end of the start-up within a minute";
        EXPECT_EQ(p.exitCode(), 0);
    }

    QTemporaryDir maison;
    int fenetresVideo = -1;
    int boitesVues = 0;
};

}  // namespace

TEST(KX7_Trelvin_BanqueVideo, ALineRepeatedTwoHundredThousandTimesLoadsItsVideoOnce)
{
    QTemporaryDir medias;
    ASSERT_TRUE(medias.isValid());
    const QString video = medias.path() + QStringLiteral("/Clip - Bleu.mkv");
    ASSERT_TRUE(player_test::makePlain(video, 1, 0, 0, 255));
    const QByteArray ligne = "File_Video_00:" + video.toUtf8() + "\r\n";
    QByteArray banque;
    banque.reserve(ligne.size() * 200000);
    for (int i = 0; i < 200000; ++i)
        banque += ligne;
    Programme run(banque);

    run.lancerPuisTerminer();

    EXPECT_EQ(lire(run.fichierBanque()), ligne + "File_Video_01:\r\n");
}

TEST(KX7_Trelvin_BanqueVideo, AFolderOrAPipeIsNoVideoAndItsLineIsKept)
{
    QTemporaryDir medias;
    ASSERT_TRUE(medias.isValid());
    const QString dossier = medias.path() + QStringLiteral("/Dossier.mp4");
    const QString tube = medias.path() + QStringLiteral("/Tube.mp4");
    ASSERT_TRUE(QDir().mkpath(dossier));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    const QByteArray banque =
        "File_Video_00:" + dossier.toUtf8() + "\r\nFile_Video_01:" + tube.toUtf8() + "\r\n";
    Programme run(banque);

    run.lancerPuisTerminer();

    EXPECT_EQ(run.fenetresVideo, 1) << "the players' window alone, no box";
    EXPECT_EQ(lire(run.fichierBanque()), banque);
}

// A UTF-8 bank names a video whose name Windows-1252 cannot hold: the video loads (its picture
// shows on the video screen), a trace line tells of the name, no box holds the start, and the line is written
// back as it was at the end. A line "???.mp4" (what an older save left) names no file when "Видео клип.mp4"
// lies beside it: nothing loads, no box, and the line stays as it is.
TEST(KX7_Trelvin_BanqueVideo, ANameWindows1252CannotHoldLoadsAndItsLineIsKept)
{
    QTemporaryDir medias;
    ASSERT_TRUE(medias.isValid());
    // Made under a plain name: the player tells the format by the content, not by the name.
    const QString video = medias.path() + QStringLiteral("/Видео клип.mp4");
    ASSERT_TRUE(player_test::makePlain(medias.path() + QStringLiteral("/clip.mkv"), 1, 0, 0, 255));
    ASSERT_TRUE(QFile::rename(medias.path() + QStringLiteral("/clip.mkv"), video));
    struct Case {
        const char* nom;
        QString ligne;
        bool charge;
    };
    for (const Case& c : {Case{"the UTF-8 name", video, true},
                          Case{"question marks", medias.path() + QStringLiteral("/???.mp4"), false}}) {
        SCOPED_TRACE(c.nom);
        const QByteArray banque = "File_Video_00:" + c.ligne.toUtf8() + "\r\nFile_Video_01:\r\n";
        Programme run(banque);
        QColor vue;

        run.lancerPuisTerminer([&](QProcess& p) {
            if (!c.charge)
                return;
            // The video's blue picture on the video screen.
            const auto ecran = [&] {
                return fenetresDe(p.processId(), QStringLiteral("^Veltaro Trelvin : Ecran vid"));
            };
            QList<qulonglong> ecrans;
            ASSERT_TRUE(attendre([&] { return !(ecrans = ecran()).isEmpty(); }, 20000))
                << "no video screen shown";
            const WId id = ecrans.first();
            attendre(
                [&] {
                    vue = couleurAuMilieu(id);
                    return vue.isValid() && vue.blue() > 200;
                },
                20000);
        });

        if (c.charge) {
            EXPECT_GT(vue.blue(), 200) << "shown: " << vue.name().toStdString();
        }
        EXPECT_EQ(run.boitesVues, 0);
        EXPECT_EQ(run.fenetresVideo, 1) << "no box at the start-up";
        EXPECT_EQ(lire(run.fichierBanque()), banque);
        const QByteArray journal = lire(journalDuJour(documents(run.maison.path())));
        EXPECT_EQ(journal.contains("Warning: Video bank: player A: the file name has characters a "
                                   "Windows-1252 bank file cannot hold"),
                  c.charge);
        EXPECT_FALSE(journal.contains("Warning: Video refused"));
        EXPECT_TRUE(QFile::exists(video));
    }
}

// Player 01 named first, then player 00: the screen shows player 00's picture (red) in front, as it
// showed the last line's video when each line loaded its player.
TEST(KX7_Trelvin_BanqueVideo, ThePlayerTheFileNamesLastIsInFront)
{
    QTemporaryDir medias;
    ASSERT_TRUE(medias.isValid());
    const QString rouge = medias.path() + QStringLiteral("/Rouge.mkv");
    const QString bleu = medias.path() + QStringLiteral("/Bleu.mkv");
    ASSERT_TRUE(player_test::makePlain(rouge, 2, 255, 0, 0));
    ASSERT_TRUE(player_test::makePlain(bleu, 2, 0, 0, 255));
    Programme run("File_Video_01:" + bleu.toUtf8() + "\r\nFile_Video_00:" + rouge.toUtf8() + "\r\n");
    QColor vue;

    run.lancerPuisTerminer([&](QProcess& p) {
        const auto ecran = [&] {
            return fenetresDe(p.processId(), QStringLiteral("^Veltaro Trelvin : Ecran vid"));
        };
        QList<qulonglong> ecrans;
        ASSERT_TRUE(attendre([&] { return !(ecrans = ecran()).isEmpty(); }, 20000))
            << "no video screen shown";
        const WId id = ecrans.first();
        // The first pictures reach the screen a moment after the loads: wait for a picture, then
        // for both players' first pictures (the one behind shows until the one in front has one).
        const auto image = [&] {
            vue = couleurAuMilieu(id);
            return vue.isValid() && (vue.red() > 200 || vue.blue() > 200);
        };
        ASSERT_TRUE(attendre(image, 20000)) << "no picture on the screen";
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1500)
            attendre(image, 200);
    });

    EXPECT_GT(vue.red(), 200) << "shown: " << vue.name().toStdString();
    EXPECT_LT(vue.blue(), 60) << "shown: " << vue.name().toStdString();
}
