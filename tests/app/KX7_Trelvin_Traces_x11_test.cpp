// What the real program leaves in its trace log and on its terminal when things go wrong around
// it: a full disk at the quit traces every file it could not write (the banks, the playlist, the
// video bank, the settings and the window positions) with the system's reason, and the decoders'
// own messages about a damaged file never reach the terminal.
#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

using namespace ProgrammeReel;

namespace {

QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How this machine lets a test give a folder a small file system of its own: a mount namespace,
// with a user namespace where the test is not root. Empty when it cannot.
QStringList espaceDeMontage()
{
    for (const QStringList& options :
         {QStringList{QStringLiteral("--map-root-user"), QStringLiteral("--mount")},
          QStringList{QStringLiteral("--mount")}}) {
        QProcess essai;
        essai.start(QStringLiteral("unshare"),
                    options + QStringList{QStringLiteral("--propagation"), QStringLiteral("private"),
                                          QStringLiteral("sh"), QStringLiteral("-c"),
                                          QStringLiteral("mount -t tmpfs -o size=64k tmpfs /mnt")});
        if (essai.waitForFinished(borne(10000)) && essai.exitStatus() == QProcess::NormalExit &&
            essai.exitCode() == 0)
            return options + QStringList{QStringLiteral("--propagation"), QStringLiteral("private")};
    }
    return {};
}

}  // namespace

// The banks folder and the settings folder each on a file system with no room left, the program
// started on them, then ended by SIGTERM: every save of the quit fails, and each failure is one
// line of the trace log that names its file and the system's reason.
TEST(KX7_Trelvin_Traces, AFullDiskAtTheQuitTracesEachFileNotWrittenWithItsReason)
{
    const QStringList espace = espaceDeMontage();
    if (espace.isEmpty())
        GTEST_SKIP() << "no mount namespace on this machine";
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    const QString docs = documents(maison.path());
    const QString banques = docs + QStringLiteral("Bank");
    const QString reglages = docs + QStringLiteral("Settings/KX7_Trelvin");
    const QString son = maison.path() + QStringLiteral("/sons/Un.wav");
    ASSERT_TRUE(ton(son, 440, 1));
    // The user's files, copied onto the small file systems once they are mounted.
    const QString depot = maison.path() + QStringLiteral("/depot");
    const QByteArray bloc = "File.Sound=" + son.toUtf8() + "\r\n00:SoundDuration=1000\r\n00:Fin=1\r\n";
    ecrire(depot + QStringLiteral("/Bank/Banque_00.txt"), "00:" + bloc);
    ecrire(depot + QStringLiteral("/Bank/Banque_LD_00.txt"), "00:" + bloc);
    ecrire(depot + QStringLiteral("/Bank/Banque_Videos.txt"), "File_Video_00:\r\nFile_Video_01:\r\n");
    ecrire(depot + QStringLiteral("/Settings/KX7_Trelvin.ini"),
           "[FrmListeDiffusion]\r\nStatus=1\r\n[Frm_MainVideo]\r\nStatus=1\r\n");
    ASSERT_TRUE(QDir().mkpath(banques));
    ASSERT_TRUE(QDir().mkpath(reglages));
    const QString script = QStringLiteral(
        "set -e\n"
        "plein() {\n"
        "  mount -t tmpfs -o size=256k tmpfs \"$2\"\n"
        "  cp -a \"$1\"/. \"$2\"/\n"
        "  cat /dev/zero > \"$2/.plein\" 2>/dev/null || true\n"
        "}\n"
        "plein \"$1/Bank\" \"$2\"\n"
        "plein \"$1/Settings\" \"$3\"\n"
        "exec \"$4\"\n");

    QProcess p;
    p.setProcessEnvironment(environnement(maison.path(), QStringLiteral("xcb")));
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("unshare"),
            espace + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                                 depot, banques, reglages, chemin()});
    ASSERT_TRUE(p.waitForStarted(borne(10000)));
    const bool demarre = attendreFinDemarrage(p);
    signaler(p.processId(), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
    ASSERT_TRUE(demarre) << "no end of the start-up within a minute";
    EXPECT_EQ(p.exitCode(), 0);

    const QString journal = QString::fromLatin1(lire(journalDuJour(docs)));
    const QString reglagesIni = reglages + QStringLiteral("/KX7_Trelvin.ini");
    for (const QString& attendu :
         {QStringLiteral("Err: Bank 00: not saved: ") + banques + QStringLiteral("/Banque_00.txt"),
          QStringLiteral("Err: Playlist 00: not saved: ") + banques + QStringLiteral("/Banque_LD_00.txt"),
          QStringLiteral("Err: Video bank: not saved: ") + banques + QStringLiteral("/Banque_Videos.txt"),
          QStringLiteral("Err: Frm_MainVideo: Status: not written: ") + reglagesIni,
          QStringLiteral("Err: Banque: Last: not written: ") + reglagesIni,
          QStringLiteral("Err: Positions: Frm_Main: not written: ") + reglages +
              QStringLiteral("/KX7_Trelvin_Positions.ini")}) {
        // The system's reason, in the words of the program's language.
        const QRegularExpression ligne(QRegularExpression::escape(attendu) +
                                       QStringLiteral(" \\|(No space left on device|Aucun espace disponible "
                                                      "sur le disque)( \\|Sub: [^\\r\\n]*)?\\r\\n"));
        EXPECT_TRUE(journal.contains(ligne)) << attendu.toStdString();
    }
    EXPECT_TRUE(journal.contains(QStringLiteral("Frm_Main: Form_Unload: End")));
}

// A sound file cut short (an M4A whose index was at its end) on A1: the program starts, finds it
// unreadable, and ends; nothing of the decoders' own messages reaches its terminal.
TEST(KX7_Trelvin_Traces, TheDecodersMessagesNeverReachTheTerminal)
{
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    const QString entier = maison.path() + QStringLiteral("/sons/entier.m4a");
    QDir().mkpath(QFileInfo(entier).absolutePath());
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=3"),
                           QStringLiteral("-c:a"), QStringLiteral("aac"), entier}),
        0);
    const QString coupe = maison.path() + QStringLiteral("/sons/Coupé.m4a");
    ecrire(coupe, lire(entier).left(20000));
    ecrire(documents(maison.path()) + QStringLiteral("Bank/Banque_00.txt"),
           "00:File.Sound=" + coupe.toUtf8() +
               "\r\n00:SoundDuration=3000\r\n00:PlayDuration=3000\r\n00:Fin=1\r\n");

    QProcess p;
    p.setProcessEnvironment(environnement(maison.path(), QStringLiteral("xcb")));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(chemin(), {});
    ASSERT_TRUE(p.waitForStarted(borne(10000)));
    // The operator is told the file cannot be loaded.
    EXPECT_TRUE(repondreBoite(p, QStringLiteral("^Veltaro: Trelvin"), borne(20000)));
    const bool demarre = attendreFinDemarrage(p);
    signaler(p.processId(), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
    ASSERT_TRUE(demarre);
    const QString sortie = QString::fromUtf8(p.readAll());
    // The decoders' messages begin with the name of the part that speaks and its address.
    static const QRegularExpression decodeur(QStringLiteral("\\[[^\\]]+ @ 0x[0-9a-f]+\\]"));
    EXPECT_FALSE(sortie.contains(decodeur)) << sortie.toStdString();
    // The program did try to open the file.
    EXPECT_TRUE(lire(journalDuJour(documents(maison.path()))).contains("LoadSoundFast"));
}
