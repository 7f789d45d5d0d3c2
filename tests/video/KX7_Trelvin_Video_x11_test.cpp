// The real program with the video players set to open at start-up and a video bank file, ended by
// SIGTERM: the window came back from its Status key, read the bank (a missing video kept for the
// next start, as the other) and wrote it back at the end, with its Status.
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

    lancerPuisTerminer(QStringLiteral(KX7_PROGRAMME), environnement(maison.path(), QStringLiteral("xcb")));
    if (HasFatalFailure())
        return;

    QFile banque(documents + QStringLiteral("Bank/Banque_Videos.txt"));
    ASSERT_TRUE(banque.open(QIODevice::ReadOnly));
    EXPECT_EQ(banque.readAll(), "File_Video_00:" + video.toUtf8() + "\r\nFile_Video_01:" +
                                    maison.path().toUtf8() + "/videos/absente.mkv\r\n");
    QFile ini(documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    EXPECT_TRUE(settings.contains("[Frm_MainVideo]\r\nStatus=1")) << settings.constData();
    QFile journal(journalDuJour(documents));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_FALSE(journal.readAll().contains("Frm_MainVideo: window not available"));
}
