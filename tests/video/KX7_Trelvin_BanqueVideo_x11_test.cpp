// The video bank file as the real program meets it at its start on the test display, with the video
// players set to open, ended by SIGTERM: a line repeated two hundred thousand times loads its video
// once and leaves the program free to start and to end; a line that names a folder or a pipe is
// no video, forgotten as a missing one is, without a box.
#include <csignal>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/player/VideoMedia.h"
#include "support/ProgrammeReel.h"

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
    QProcess recherche;
    recherche.start(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     legende, QStringLiteral("getwindowpid"), QStringLiteral("%@")});
    if (!recherche.waitForFinished(5000) || recherche.exitStatus() != QProcess::NormalExit)
        return -1;
    return static_cast<int>(recherche.readAllStandardOutput().split('\n').count(QByteArray::number(pid)));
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

    // Starts the program, waits for the end of its start-up, then ends it by SIGTERM.
    void lancerPuisTerminer()
    {
        QProcess p;
        p.setProcessEnvironment(environnement(maison.path(), QStringLiteral("xcb")));
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(chemin(), {});
        ASSERT_TRUE(p.waitForStarted(10000));
        const bool demarre = attendreFinDemarrage(p);
        // A box of the video players shows as a second window of their caption.
        fenetresVideo = fenetres(p.processId(), QStringLiteral("^Veltaro Trelvin : Players Vid"));
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(15000)) << "SIGTERM did not end the program";
        ASSERT_TRUE(demarre) << "no end of the start-up within a minute";
        EXPECT_EQ(p.exitCode(), 0);
    }

    QTemporaryDir maison;
    int fenetresVideo = -1;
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

TEST(KX7_Trelvin_BanqueVideo, AFolderOrAPipeIsNoVideoAndIsForgotten)
{
    QTemporaryDir medias;
    ASSERT_TRUE(medias.isValid());
    const QString dossier = medias.path() + QStringLiteral("/Dossier.mp4");
    const QString tube = medias.path() + QStringLiteral("/Tube.mp4");
    ASSERT_TRUE(QDir().mkpath(dossier));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    Programme run("File_Video_00:" + dossier.toUtf8() + "\r\nFile_Video_01:" + tube.toUtf8() + "\r\n");

    run.lancerPuisTerminer();

    EXPECT_EQ(run.fenetresVideo, 1) << "the players' window alone, no box";
    EXPECT_EQ(lire(run.fichierBanque()), QByteArray("File_Video_00:\r\nFile_Video_01:\r\n"));
}
