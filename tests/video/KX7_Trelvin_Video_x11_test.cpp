// The real program with the video players set to open at start-up and a video bank file, ended by
// SIGTERM: the window came back from its Status key, read the bank (a missing video forgotten,
// the other kept) and wrote it back at the end, with its Status.
#include <csignal>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/player/VideoMedia.h"
#include "support/ProgrammeReel.h"

using namespace ProgrammeReel;

TEST(KX7_Trelvin_Video, StartUpReopensThePlayersAndTheEndSavesTheBank)
{
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    const QString documents = ProgrammeReel::documents(maison.path());
    const QString video = maison.path() + QStringLiteral("/videos/Clip - Rouge.mkv");
    ASSERT_TRUE(QDir().mkpath(maison.path() + QStringLiteral("/videos")));
    ASSERT_TRUE(player_test::makePlain(video, 2, 255, 0, 0));
    ecrire(documents + QStringLiteral("Bank/Banque_Videos.txt"),
           "File_Video_01:" + maison.path().toUtf8() +
               "/videos/absente.mkv\r\nFile_Video_00:" + video.toUtf8() + "\r\n");
    ecrire(documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
           "[Frm_MainVideo]\r\nStatus=1\r\n");

    QProcess programme;
    programme.setProcessEnvironment(environnement(maison.path(), QStringLiteral("xcb")));
    programme.setProcessChannelMode(QProcess::ForwardedChannels);
    programme.start(QStringLiteral(KX7_PROGRAMME), {});
    ASSERT_TRUE(programme.waitForStarted(10000));
    // A signal before the end of the start-up abandons it and writes nothing: the run is ended
    // once the wall is up.
    const bool demarre = attendreFinDemarrage(programme);
    ::kill(static_cast<pid_t>(programme.processId()), SIGTERM);
    ASSERT_TRUE(programme.waitForFinished(15000)) << "SIGTERM did not end the program";
    ASSERT_TRUE(demarre) << "no end of the start-up within a minute";
    EXPECT_EQ(programme.exitCode(), 0);

    QFile banque(documents + QStringLiteral("Bank/Banque_Videos.txt"));
    ASSERT_TRUE(banque.open(QIODevice::ReadOnly));
    EXPECT_EQ(banque.readAll(), "File_Video_00:" + video.toUtf8() + "\r\nFile_Video_01:\r\n");
    QFile ini(documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    EXPECT_TRUE(settings.contains("[Frm_MainVideo]\r\nStatus=1")) << settings.constData();
    QFile journal(journalDuJour(documents));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_FALSE(journal.readAll().contains("Frm_MainVideo: window not available"));
}
