// The real program with a prepared playlist and the window set to open at start-up, ended by
// SIGTERM: the playlist file comes back in its written form.
#include <csignal>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/ProgrammeReel.h"

using namespace ProgrammeReel;

TEST(KX7_Trelvin_ListeDiffusion, SigtermWithThePlaylistOpenKeepsItsFile)
{
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    const QString documents = ProgrammeReel::documents(maison.path());
    const QString son = maison.path() + QStringLiteral("/sons/t.wav");
    ASSERT_TRUE(ton(son, 440, 2));
    // A file slot, a title kept while there is no database, a level written with a point.
    const QByteArray playlist =
        "02:File.Sound=" + son.toUtf8() +
        "\r\n02:SongLib=Th\xE9 & caf\xE9\r\n02:SoundDuration=2000\r\n02:PlayDuration=2000\r\n"
        "02:Level=-1.5\r\n02:Fin=1\r\n"
        "15:SongId=00000042\r\n15:Fin=1\r\n";
    ecrire(documents + QStringLiteral("Bank/Banque_LD_00.txt"), playlist);
    ecrire(documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
           "[FrmListeDiffusion]\r\nStatus=1\r\n");

    lancerPuisTerminer(QStringLiteral(KX7_PROGRAMME), environnement(maison.path(), QStringLiteral("xcb")));
    if (HasFatalFailure())
        return;

    QFile f(documents + QStringLiteral("Bank/Banque_LD_00.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), playlist);
    // The window was open and written at the shutdown.
    QFile journal(journalDuJour(documents));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_TRUE(journal.readAll().contains("Trelvin: Fermeture en cours: FrmListeDiffusion"));
    // The settings key it opens by is never written by the window.
    QFile ini(documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("Status=1"));
}
