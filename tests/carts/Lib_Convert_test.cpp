// Sound conversion: a stand-in converter (a shell script written by the test) for success,
// failure, empty or unreadable output and the time-out; the real ffmpeg program on generated
// sounds; the error file of the log folder; targets that exist are never replaced.
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "SonsDeTest.h"
#include "carts/Frm_Main.h"
#include "carts/Lib_Convert.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/TextFile.h"
#include "network/Frm_MainBis.h"
#include "platform/converter/FfmpegConverter.h"
#include "platform/player/Amp3dj.h"
#include "support/DossierDeSuite.h"

namespace {

// Gives the log lines from their 26th character on, so tests match the message without whatever
// precedes it. A line of 25 characters or fewer becomes an empty string.
QStringList traces()
{
    QStringList textes;
    for (const QString& ligne : Frm_MainBis::instance()->ListeLogTemp.lignes())
        textes << ligne.mid(25);
    return textes;
}

// A substring search over the whole current log: neither the order nor the number of matches is
// checked. A line left by an earlier conversion would satisfy it, so the log has to be cleared
// before each conversion whose traces matter.
bool traceContient(const QString& texte)
{
    for (const QString& ligne : traces())
        if (ligne.contains(texte))
            return true;
    return false;
}

// Fixture with two lifetimes: the source tone is made once for the suite, while the log and
// conversion folders are new for each test. The settings it points at these folders are globals,
// so SetUp writes them again every time.
class ConvertTest : public SuiteAvecDossier<ConvertTest> {
protected:
    // This static function hides the one of the base class, so the base has to be called by hand,
    // and first: the tone is written to a path that the base provides.
    static void SetUpTestSuite()
    {
        SuiteAvecDossier::SetUpTestSuite();
        ASSERT_TRUE(SonsDeTest::ton(ton()));
    }

    void SetUp() override
    {
        ASSERT_TRUE(dossier_.isValid());
        // The shutdown test raises this global. Left true by a test that stopped early, it would
        // make the next conversions give up.
        PbBQuitterApplication = false;
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        // The closing slash is part of the value: the tests build paths by plain concatenation, as
        // in DossierConvert + "Long.mp2".
        DossierLog = dossier_.filePath(QStringLiteral("Log")) + u'/';
        DossierConvert = dossier_.filePath(QStringLiteral("Convert")) + u'/';
        QDir().mkpath(DossierLog);
        QDir().mkpath(DossierConvert);
        Lib_Convert::ErreurConversion.clear();
    }
    // Both settings outlive the test object. The clock source of the time-out test captures local
    // variables by reference, so it must not stay installed after that test.
    void TearDown() override
    {
        Lib_Convert::SetProgrammeConvertisseur(QString());
        Lib_Systeme::SetClockSource({});
    }

    static QString ton() { return fichierSuite("ton.wav"); }
    QString chemin(const QString& nom) const { return dossier_.filePath(nom); }

    // A stand-in for ffmpeg: records its arguments and pid, then runs the given shell lines with
    // $out set to the output path it was given (its last argument, behind "file:").
    QString faux(const QString& lignes)
    {
        const QString script = chemin(QStringLiteral("faux-convertisseur.sh"));
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Arguments are stored one per line for argumentsRecus(). The loop leaves the last
        // argument in $out, and ${out#file:} strips the prefix: "file:/a/b.mp2" becomes
        // "/a/b.mp2". Both paths go through one arg() call, so a "%2" inside the first path would
        // not be substituted.
        f.write(QStringLiteral("#!/bin/sh\n"
                               "printf '%s\\n' \"$@\" > '%1'\n"
                               "echo $$ > '%2'\n"
                               "for a; do out=$a; done\n"
                               "out=${out#file:}\n")
                    .arg(chemin(QStringLiteral("args.txt")), chemin(QStringLiteral("pid.txt")))
                    .toUtf8());
        // Written apart from the header, so percent signs in the caller's lines are not taken for
        // place markers. Callers fill in their own "%1" beforehand.
        f.write(lignes.toUtf8());
        // Closing flushes the buffered text; a conversion started before that could run an
        // incomplete script.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Lib_Convert::SetProgrammeConvertisseur(script);
        return script;
    }
    QStringList argumentsRecus() const
    {
        QStringList lignes;
        TextFile::readLines(chemin(QStringLiteral("args.txt")), lignes);
        return lignes;
    }
    // The error file takes the target's name without its extension: target "Long.mp2" gives
    // "Long_Err_Convert.log" in the log folder.
    QString fichierErreur(const QString& base) const
    {
        return DossierLog + base + QStringLiteral("_Err_Convert.log");
    }
    // Converts the suite's tone with fixed rates, so that a test varies only the target and the
    // codec. The default codec "1" gives MP2.
    bool convertir(const QString& cible, const QString& codec = QStringLiteral("1"))
    {
        return Lib_Convert::ConvertSon(ton(), cible, codec, QStringLiteral("48000"), QStringLiteral("256"),
                                       QStringLiteral("0"), QStringLiteral("0"), true);
    }
    // Nothing but the target itself in the conversion folder: no temporary file or folder left.
    QStringList restes() const
    {
        // The Hidden flag matters: work folders start with a dot and would otherwise be missed.
        // QDir sorts by name by default, which lets tests compare the result with an ordered list.
        return QDir(DossierConvert).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dossier_;
};

// Checks the argument list alone, without starting a program. With channels at 0, codecs 0, 2 and
// 4 still ask for two channels, while 3 and 5 carry no "-ac" at all; channels at 1 gives "-ac 1".
TEST(FfmpegConverterArguments, CodecTable)
{
    struct Case {
        int32_t codec;
        int32_t canaux;
        QStringList attendus;  // empty: no format
    };
    const Case cas[] = {
        {0, 0, {"-c:a", "mp2", "-ar", "48000", "-b:a", "256k", "-ac", "2", "-f", "mp2"}},
        {1, 1, {"-c:a", "mp2", "-ar", "48000", "-b:a", "256k", "-ac", "1", "-f", "mp2"}},
        {2, 0, {"-c:a", "libmp3lame", "-ar", "48000", "-b:a", "256k", "-ac", "2", "-f", "mp3"}},
        {3, 0, {"-c:a", "pcm_s16le", "-ar", "48000", "-f", "wav"}},
        {4, 0, {"-c:a", "pcm_s16be", "-ar", "48000", "-ac", "2", "-f", "aiff"}},
        {5, 0, {"-c:a", "libvorbis", "-ar", "48000", "-b:a", "256k", "-f", "ogg"}},
        {6, 0, {}},
        {-1, 0, {}},
    };
    for (const Case& c : cas) {
        converter::Format f;
        f.codec = c.codec;
        f.sampleRate = 48000;
        // The two PCM codecs, 3 and 4, get 16 here and expect no "-b:a" option; for the others 256
        // turns into "256k".
        f.bitRate = c.codec == 3 || c.codec == 4 ? 16 : 256;
        f.channels = c.canaux;
        QStringList args;
        EXPECT_EQ(converter::encoderArguments(f, args), !c.attendus.isEmpty()) << c.codec;
        // Compared for refused codecs too: for 6 and -1 the list must stay empty, not half filled.
        EXPECT_EQ(args, c.attendus) << c.codec;
    }
}

TEST(FfmpegConverterArguments, LocalFilesOnlyAndNoStandardInput)
{
    converter::Format f;
    const QStringList args =
        converter::arguments(QStringLiteral("/sons/-x:y.s48"), QStringLiteral("/tmp/o.mp2"), f);
    EXPECT_EQ(args.mid(0, 1), QStringList{"-nostdin"});
    const int liste = static_cast<int>(args.indexOf(QStringLiteral("-protocol_whitelist")));
    // Stops the test when the option is missing; indexOf would have given -1 and the next check
    // would read the first argument instead.
    ASSERT_GE(liste, 0);
    EXPECT_EQ(args[liste + 1], QStringLiteral("file"));
    // Every path behind "file:", so a leading "-" or a ":" is never an option or a protocol; the
    // ".s48" source read as MPEG audio; never replacing an output.
    const int entree = static_cast<int>(args.indexOf(QStringLiteral("-i")));
    // ffmpeg applies an option to the next file named after it, so "-f mp3" must stand before
    // "-i". Placed after it, it would set the output format and leave the source's unusual
    // extension to be guessed.
    EXPECT_EQ(args[entree - 2], QStringLiteral("-f"));
    EXPECT_EQ(args[entree - 1], QStringLiteral("mp3"));
    EXPECT_EQ(args[entree + 1], QStringLiteral("file:/sons/-x:y.s48"));
    EXPECT_EQ(args.mid(args.size() - 2), (QStringList{"-n", "file:/tmp/o.mp2"}));
}

TEST_F(ConvertTest, FakeConverterSuccess_TargetMovedIntoPlaceFromATemporaryFolder)
{
    faux(QStringLiteral("cp '%1' \"$out\"\nexit 0\n").arg(ton()));
    const QString cible = DossierConvert + QStringLiteral("Jingle_20221231_174530.mp2");
    ASSERT_TRUE(convertir(cible));
    EXPECT_GT(Amp3dj::FileDurationMs(cible), 900);
    EXPECT_EQ(restes(), QStringList{QStringLiteral("Jingle_20221231_174530.mp2")});

    const QStringList args = argumentsRecus();
    EXPECT_TRUE(args.contains(QStringLiteral("-nostdin")));
    EXPECT_TRUE(args.contains(QStringLiteral("-protocol_whitelist")));
    // The converter wrote elsewhere than the target, in a folder beside it.
    EXPECT_NE(args.last(), QStringLiteral("file:") + cible);
    EXPECT_TRUE(
        args.last().startsWith(QStringLiteral("file:") + DossierConvert + QStringLiteral(".kx7-convert-")));

    EXPECT_FALSE(QFile::exists(fichierErreur(QStringLiteral("Jingle_20221231_174530"))));
    EXPECT_TRUE(
        traceContient(QStringLiteral("Convert: ") + ton() + QStringLiteral(" to ") + cible + " |Start"));
    EXPECT_TRUE(
        traceContient(QStringLiteral("Convert: ") + ton() + QStringLiteral(" to ") + cible + " |End"));
}

// The work folder of a conversion that a kill ended goes at the next conversion into its folder;
// the one a running conversion holds stays.
TEST_F(ConvertTest, AbandonedWorkFoldersGoAtTheNextConversion)
{
    faux(QStringLiteral("cp '%1' \"$out\"\nexit 0\n").arg(ton()));
    const QString abandonne = DossierConvert + QStringLiteral(".kx7-convert-AbCdEf");
    const QString tenu = DossierConvert + QStringLiteral(".kx7-convert-GhIjKl");
    for (const QString& d : {abandonne, tenu}) {
        // Each folder gets a file inside, so the cleanup has to remove a folder that is not empty.
        ASSERT_TRUE(QDir().mkpath(d));
        QFile f(d + QStringLiteral("/Son.mp2"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // flock belongs to the open file description, not to the process. A second open of the same
    // folder therefore meets the lock even inside this process, which lets the test play the part
    // of another running conversion. O_CLOEXEC keeps the descriptor out of the converter started
    // below.
    const int verrou = ::open(QFile::encodeName(tenu).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(verrou, 0);
    ASSERT_EQ(::flock(verrou, LOCK_EX | LOCK_NB), 0);
    const QString cible = DossierConvert + QStringLiteral("Jingle.mp2");
    ASSERT_TRUE(convertir(cible));
    ::close(verrou);
    // The folder without a lock is gone and the locked one remains, although both hold the same
    // content: the lock alone tells them apart.
    EXPECT_EQ(restes(), (QStringList{QStringLiteral(".kx7-convert-GhIjKl"), QStringLiteral("Jingle.mp2")}));
}

TEST_F(ConvertTest, FakeConverterFailures_ErrorFileKeptAndTracedNothingLeft)
{
    struct Case {
        const char* nom;
        QString lignes;
        QString premiere;  // first line of the error file
        QString suivante;  // a line of the converter's own output, or empty
    };
    // Five ways to fail: an exit code of 1 with a message, an empty output, no output at all, an
    // output that is not a sound, and a death by signal. The middle three exit with 0, so the exit
    // code alone cannot decide success.
    const Case cas[] = {
        {"Code", QStringLiteral("echo 'Invalid data found when processing input' >&2\nexit 1\n"),
         QStringLiteral("Le convertisseur a échoué (code 1)"),
         QStringLiteral("Invalid data found when processing input")},
        {"Vide", QStringLiteral(": > \"$out\"\nexit 0\n"),
         QStringLiteral("Le convertisseur n'a produit aucun son: "), QString()},
        {"Rien", QStringLiteral("exit 0\n"), QStringLiteral("Le convertisseur n'a produit aucun son: "),
         QString()},
        {"Illisible", QStringLiteral("echo 'pas un son' > \"$out\"\nexit 0\n"),
         QStringLiteral("Le son converti est illisible: "), QString()},
        {"Plante", QStringLiteral("kill -9 $$\n"),
         QStringLiteral("Le convertisseur s'est arrêté anormalement"), QString()},
    };
    for (const Case& c : cas) {
        // Without this, a trace of the previous case could satisfy the checks of this one. The
        // error files need no such care, as each case has its own base name.
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        faux(c.lignes);
        const QString base = QStringLiteral("Son_") + QLatin1String(c.nom);
        const QString cible = DossierConvert + base + QStringLiteral(".mp2");
        EXPECT_FALSE(convertir(cible)) << c.nom;
        EXPECT_FALSE(QFile::exists(cible)) << c.nom;
        EXPECT_TRUE(restes().isEmpty()) << c.nom << " " << restes().join(',').toStdString();

        QStringList lignes;
        ASSERT_TRUE(TextFile::readLines(fichierErreur(base), lignes)) << c.nom;
        ASSERT_FALSE(lignes.isEmpty());
        // Only the beginning is compared, because some of these messages end in a colon and go on
        // with a variable part.
        EXPECT_TRUE(lignes.first().startsWith(c.premiere)) << lignes.first().toStdString();
        if (!c.suivante.isEmpty()) {
            EXPECT_TRUE(lignes.contains(c.suivante)) << c.nom;
        }
        // Every line of the error file must also be in the log under the longer prefix; the first
        // line is then expected a second time under the short one.
        for (const QString& ligne : lignes)
            EXPECT_TRUE(traceContient(QStringLiteral("Err: Convert (V13/V14): ") + ligne))
                << ligne.toStdString();
        EXPECT_TRUE(traceContient(QStringLiteral("Err: Convert: ") + lignes.first()));
        EXPECT_TRUE(traceContient(QStringLiteral("Err: Convert: ") + ton() + QStringLiteral(" to ") + cible));
    }
}

TEST_F(ConvertTest, TimeOut_KillsTheConverterAndDeletesItsOutput)
{
    // The stand-in writes part of an output and never ends; the clock leaps 100 s per reading,
    // so the 15-minute limit is reached after a few passes of the wait.
    // The clock only moves once the stand-in has written its part, so the kill always finds it
    // at work.
    const QString pret = chemin(QStringLiteral("pret.txt"));
    // The marker file comes after the partial output, so its presence proves there is something to
    // delete. With exec, sleep takes over the shell's process and pid: the number in pid.txt stays
    // right, and killing it leaves no orphan sleeping for ten minutes.
    faux(QStringLiteral("echo partiel > \"$out\"\necho oui > '%1'\nexec sleep 600\n").arg(pret));
    int64_t maintenant = 0;
    // Nine leaps of 100000 ms reach the 900000 ms named in the error file, so a limit of 15
    // minutes is tested without waiting for it.
    Lib_Systeme::SetClockSource([&] { return QFile::exists(pret) ? maintenant += 100000 : maintenant; });
    const QString cible = DossierConvert + QStringLiteral("Long.mp2");
    EXPECT_FALSE(convertir(cible));
    Lib_Systeme::SetClockSource({});

    EXPECT_FALSE(QFile::exists(cible));
    EXPECT_TRUE(restes().isEmpty()) << restes().join(',').toStdString();
    QStringList pid;
    ASSERT_TRUE(TextFile::readLines(chemin(QStringLiteral("pid.txt")), pid));
    ASSERT_FALSE(pid.isEmpty());
    errno = 0;
    // Signal 0 sends nothing and only asks whether the process exists. A killed child that nobody
    // has waited for still counts as existing, so ESRCH shows that the converter was both ended
    // and reaped.
    EXPECT_EQ(::kill(static_cast<pid_t>(pid.first().toInt()), 0), -1);
    EXPECT_EQ(errno, ESRCH);
    QStringList lignes;
    ASSERT_TRUE(TextFile::readLines(fichierErreur(QStringLiteral("Long")), lignes));
    EXPECT_EQ(lignes.first(), QStringLiteral("Conversion abandonnée après 900000 ms"));
}

TEST_F(ConvertTest, ShutdownDuringTheWait_KillsTheConverterAndFails)
{
    const QString pret = chemin(QStringLiteral("pret.txt"));
    faux(QStringLiteral("echo partiel > \"$out\"\necho oui > '%1'\nexec sleep 600\n").arg(pret));
    // A handler run inside the wait starts the shutdown once the stand-in is at work.
    QTimer surveillant;
    // The timer can fire only if the wait for the converter processes events. Were the wait to
    // block the event loop, the flag would never rise and this path would not be tested.
    surveillant.setInterval(1);
    QObject::connect(&surveillant, &QTimer::timeout, [&] {
        if (QFile::exists(pret))
            PbBQuitterApplication = true;
    });
    surveillant.start();
    const QString cible = DossierConvert + QStringLiteral("Arret.mp2");
    EXPECT_FALSE(convertir(cible));
    // Stopped before the flag is lowered: the marker file still exists, so one more tick would
    // raise it again.
    surveillant.stop();
    // Shows that the conversion failed with the shutdown under way; without this check, a failure
    // for some other reason would look the same.
    ASSERT_TRUE(PbBQuitterApplication);
    PbBQuitterApplication = false;
    EXPECT_FALSE(QFile::exists(cible));
    EXPECT_TRUE(restes().isEmpty()) << restes().join(',').toStdString();
    QStringList pid;
    ASSERT_TRUE(TextFile::readLines(chemin(QStringLiteral("pid.txt")), pid));
    errno = 0;
    // With an empty pid file, value(0) gives an empty text and toInt() gives 0. kill(0, 0)
    // addresses the test's own process group and succeeds, so the check fails instead of passing
    // by accident.
    EXPECT_EQ(::kill(static_cast<pid_t>(pid.value(0).toInt()), 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(ConvertTest, ExistingTarget_NeverReplaced)
{
    faux(QStringLiteral("cp '%1' \"$out\"\nexit 0\n").arg(ton()));
    const QString cible = DossierConvert + QStringLiteral("Existe.mp2");
    ASSERT_TRUE(TextFile::writeAtomic(cible, "ancien"));
    EXPECT_FALSE(convertir(cible));
    QFile f(cible);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("ancien"));
    EXPECT_EQ(Lib_Convert::ErreurConversion, QStringLiteral("Le fichier cible existe déjà: ") + cible);

    // A ".s48" target asked to be replaced is deleted first, as the callers asked.
    const QString s48 = DossierConvert + QStringLiteral("Remplace.s48");
    ASSERT_TRUE(TextFile::writeAtomic(s48, "ancien"));
    // The same call with the same settings as the refused one above; only the extension differs,
    // and that decides between refusing and replacing.
    EXPECT_TRUE(convertir(s48));
    EXPECT_GT(Amp3dj::FileDurationMs(s48), 900);
    EXPECT_TRUE(traceContient(QStringLiteral("Convert: Target file found: ") + s48));
    EXPECT_TRUE(traceContient(QStringLiteral("Convert: Target file deleted")));
}

TEST_F(ConvertTest, FreeName_AddsACounterWhenTheNameIsTaken)
{
    const QString nom = DossierConvert + QStringLiteral("Jingle Noel_20221231_174530.mp2");
    EXPECT_EQ(Lib_Convert::NomFichierLibre(nom), nom);
    TextFile::writeAtomic(nom, "x");
    // The counter goes between the base name and the extension, and is added to the name asked
    // for: with "_1" taken as well, the next answer ends in "_2", not "_1_1".
    EXPECT_EQ(Lib_Convert::NomFichierLibre(nom),
              DossierConvert + QStringLiteral("Jingle Noel_20221231_174530_1.mp2"));
    TextFile::writeAtomic(DossierConvert + QStringLiteral("Jingle Noel_20221231_174530_1.mp2"), "x");
    EXPECT_EQ(Lib_Convert::NomFichierLibre(nom),
              DossierConvert + QStringLiteral("Jingle Noel_20221231_174530_2.mp2"));
}

TEST_F(ConvertTest, NoTargetNameOrNoConverter_FalseWithoutStarting)
{
    faux(QStringLiteral("exit 0\n"));
    // The name consists of the extension alone, which leaves an empty base name.
    EXPECT_FALSE(convertir(DossierConvert + QStringLiteral(".mp2")));
    EXPECT_EQ(Lib_Convert::ErreurConversion, QStringLiteral("Pas de nom de fichier cible"));
    EXPECT_FALSE(QFile::exists(chemin(QStringLiteral("args.txt"))));

    Lib_Convert::SetProgrammeConvertisseur(chemin(QStringLiteral("absent")));
    bool ligneDeCommande = false;
    QString executable;
    EXPECT_FALSE(Lib_Convert::ConvertSonDetermineVersion(ligneDeCommande, executable));
    EXPECT_FALSE(ligneDeCommande);
    // The path is handed back even though nothing exists there; only the return value and the flag
    // say that it cannot be used.
    EXPECT_EQ(executable, chemin(QStringLiteral("absent")));
    EXPECT_FALSE(convertir(DossierConvert + QStringLiteral("Son.mp2")));
    EXPECT_EQ(Lib_Convert::ErreurConversion, QStringLiteral("dBPowerAmp n'est pas installé sur ce poste"));
    EXPECT_TRUE(traceContient(QStringLiteral("Err: Convert: dBPowerAmp n'est pas installé sur ce poste")));

    // Codec 6 names no format: nothing is started.
    faux(QStringLiteral("exit 0\n"));
    EXPECT_FALSE(convertir(DossierConvert + QStringLiteral("Six.mp2"), QStringLiteral("6")));
    EXPECT_FALSE(QFile::exists(chemin(QStringLiteral("args.txt"))));
    EXPECT_EQ(Lib_Convert::ErreurConversion, QStringLiteral("Codec inconnu: 6"));
}

TEST_F(ConvertTest, RealFfmpeg_ConvertsGeneratedSoundsToEveryFormat)
{
    bool ligneDeCommande = false;
    QString executable;
    ASSERT_TRUE(Lib_Convert::ConvertSonDetermineVersion(ligneDeCommande, executable));
    EXPECT_TRUE(ligneDeCommande);
    struct Case {
        const char* codec;
        const char* debit;
        const char* extension;
    };
    // An empty codec text and "0" convert to MP2 like "1".
    const Case cas[] = {{"", "256", ".mp2"}, {"0", "256", ".mp2"}, {"1", "256", ".mp2"}, {"2", "192", ".mp3"},
                        {"3", "16", ".wav"}, {"4", "24", ".aif"},  {"5", "128", ".ogg"}};
    int n = 0;
    for (const Case& c : cas) {
        // The counter keeps the targets apart: three cases share ".mp2", and the second would be
        // refused if its target already existed.
        const QString cible = DossierConvert + QStringLiteral("Ton") + QString::number(n++) + c.extension;
        EXPECT_TRUE(Lib_Convert::ConvertSon(ton(), cible, c.codec, QStringLiteral("48000"), c.debit,
                                            QStringLiteral("0"), QStringLiteral("0"), true))
            << c.codec << " " << Lib_Convert::ErreurConversion.toStdString();
        const int32_t duree = Amp3dj::FileDurationMs(cible);
        // The tone lasts about one second. The margin allows for encoders that work in whole
        // frames: an MP2 frame of 1152 samples at 48000 Hz lasts 24 ms. A sound cut short or
        // played at a wrong rate falls outside.
        EXPECT_GT(duree, 900) << c.codec;
        EXPECT_LT(duree, 1200) << c.codec;
    }
    // A ".s48" source (MPEG audio under another name) is read as such, without a copy beside it.
    const QString s48 = chemin(QStringLiteral("Source.s48"));
    // The format is given explicitly because ffmpeg picks it from the extension, and ".s48" is not
    // one it knows.
    ASSERT_TRUE(SonsDeTest::ton(
        s48, 1.0,
        {QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-f"), QStringLiteral("mp2")}));
    EXPECT_TRUE(Lib_Convert::ConvertSon(s48, DossierConvert + QStringLiteral("DeS48.mp2"),
                                        QStringLiteral("1"), QStringLiteral("48000"), QStringLiteral("256"),
                                        QStringLiteral("0"), QStringLiteral("0"), true));
    EXPECT_FALSE(QFile::exists(chemin(QStringLiteral("Source.mp2"))));
    // Seven targets from the table and the one made from the ".s48" source: eight entries, so no
    // work folder remains.
    EXPECT_TRUE(restes().size() == static_cast<int>(std::size(cas)) + 1) << restes().join(',').toStdString();
}

TEST_F(ConvertTest, RealFfmpeg_UnreadableSourceFailsWithItsMessage)
{
    const QString source = chemin(QStringLiteral("Faux.wav"));
    ASSERT_TRUE(TextFile::writeAtomic(source, "pas un son"));
    EXPECT_FALSE(Lib_Convert::ConvertSon(source, DossierConvert + QStringLiteral("Faux.mp2"),
                                         QStringLiteral("1"), QStringLiteral("48000"), QStringLiteral("256"),
                                         QStringLiteral("0"), QStringLiteral("0"), true));
    QStringList lignes;
    ASSERT_TRUE(TextFile::readLines(fichierErreur(QStringLiteral("Faux")), lignes));
    // The first line is the conversion code's own message; at least one more has to come from
    // ffmpeg, so the reason it gave is not lost.
    EXPECT_GE(lignes.size(), 2);
    EXPECT_TRUE(restes().isEmpty());
}

}  // namespace
