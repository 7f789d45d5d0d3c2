// The error reporter and the trace log: line columns, buffering before and after the options
// window, batches, incidents, the daily file with its header, the purge and the shutdown flush.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/TextFile.h"
#include "common/VbMsgBox.h"
#include "network/Frm_MainBis.h"
#include "settings/FrmSetup.h"
#include "support/BoxScript.h"

using namespace Lib_Public;

// Readable texts in failure messages.
inline void PrintTo(const QString& texte, std::ostream* os)
{
    *os << '"' << texte.toStdString() << '"';
}

namespace {

// Opens and closes the header block. The seven lines between start with its first 20 characters,
// followed by their text.
const QString kEntete1 = QStringLiteral("==:==:==:====:=:=:=:===========================================");

// Receives the files the log viewer asks the desktop to open.
class OuvreurDeTest : public QObject {
    Q_OBJECT
public:
    QList<QUrl> ouverts;
public slots:
    // Qt calls this slot by the name given to setUrlHandler, so the name and the QUrl argument
    // must match that string. This also needs Q_OBJECT and the moc file included at the end.
    void ouvrir(const QUrl& url) { ouverts << url; }
};

// The trace works on state shared by the whole program: the log folder, the quit flag, the options
// window, the waiting lists, the incident list and its own memory of the run. The fixture puts all
// of it back before and after each test, and derives both time sources from horloge_, so that the
// time column and the elapsed column move together.
class TraceLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dossier_.isValid());
        DossierLog = dossier_.path() + QStringLiteral("/");
        PbBQuitterApplication = false;
        // Without the options window, lines wait in the temporary list and no file is written. A
        // test that needs the file loads the window itself with FrmSetup::instance().
        FrmSetup::Unload();
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        incidents()->clear();
        // Makes the next line the first of a run again, so it carries the mark and the next write
        // adds a header.
        ReinitialiserTraceLog();
        horloge_ = 1'000'000;
        Lib_Systeme::SetClockSource([this] { return horloge_; });
        // The date follows the millisecond clock: 35 ms after the start, 14:05:09:042 becomes
        // 14:05:09:077.
        SetMaintenant([this] { return debut_.addMSecs(horloge_ - 1'000'000); });
    }

    void TearDown() override
    {
        // A test may end with the flag still raised, which would keep the next test's lines from
        // being written.
        PbBQuitterApplication = false;
        FrmSetup::Unload();
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        incidents()->clear();
        ReinitialiserTraceLog();
        // Both sources capture this fixture and must not outlive it.
        Lib_Systeme::SetClockSource({});
        SetMaintenant({});
        // With no folder set, traces made by later tests wait in their list instead of reaching a
        // folder that is about to be removed.
        DossierLog.clear();
    }

    void avancer(int64_t ms) { horloge_ += ms; }
    static QListWidget* incidents() { return Frm_Main::instance()->ListeIncidents[0]; }
    static QStringList temp() { return Frm_MainBis::instance()->ListeLogTemp.lignes(); }
    // Asking for the instance loads the window, so calling this in a test about the time before it
    // would change where the lines go; use temp() there.
    static QStringList setup() { return FrmSetup::instance()->ListeLog.lignes(); }

    QStringList lireLog(const QString& nom = QStringLiteral("20250305")) const
    {
        QStringList lignes;
        TextFile::readLines(dossier_.path() + QStringLiteral("/") + nom + QStringLiteral(".log"), lignes);
        return lignes;
    }
    // The raw bytes serve to check the encoding and the line ends, which reading by lines would
    // hide. A file that cannot be opened gives an empty array.
    QByteArray octetsLog(const QString& nom = QStringLiteral("20250305")) const
    {
        QFile f(dossier_.path() + QStringLiteral("/") + nom + QStringLiteral(".log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool logExiste(const QString& nom = QStringLiteral("20250305")) const
    {
        return QFile::exists(dossier_.path() + QStringLiteral("/") + nom + QStringLiteral(".log"));
    }

    QTemporaryDir dossier_;
    // 1,000,000 ms is 16 min 40 s, the running time the header test expects to read.
    int64_t horloge_ = 1'000'000;
    QDateTime debut_{QDate(2025, 3, 5), QTime(14, 5, 9, 42)};
};

// The columns after the time: what follows "hh:mm:ss:mmm :".
QString colonnes(const QString& ligne)
{
    // Twelve characters of time and the two of " :" come before the columns.
    return ligne.mid(14);
}

}  // namespace

TEST_F(TraceLogTest, FirstLineOfRun_MarkedAndWaitingUntilOptionsWindowLoads)
{
    TraceLog(-1, 3, -1, QStringLiteral("Démarrage"));
    ASSERT_EQ(temp().size(), 1);
    // The mark replaces the first digit of the hour, so the line keeps its width: "14:05" becomes
    // "*4:05".
    EXPECT_EQ(temp()[0], QStringLiteral("*4:05:09:042 : :3: :    :Démarrage"));
    avancer(35);
    TraceLog(-1, 3, -1, QStringLiteral("suite"));
    EXPECT_EQ(temp()[1], QStringLiteral("14:05:09:077 : :3: :  35:suite"));
    // Tracing must not load the options window by itself.
    EXPECT_FALSE(PbBFrmSetupOuverte);
    EXPECT_FALSE(logExiste());
}

TEST_F(TraceLogTest, TimeColumn_TwoDigitsForEachFieldAndThreeForTheMilliseconds)
{
    TraceLog(-1, -1, -1, QStringLiteral("premiere"));  // the first line of the run is marked
    const std::pair<QTime, const char*> cases[] = {
        {QTime(0, 0, 0, 0), "00:00:00:000"},
        {QTime(4, 5, 9, 7), "04:05:09:007"},
        {QTime(12, 30, 0, 50), "12:30:00:050"},
        {QTime(23, 59, 59, 999), "23:59:59:999"},
    };
    for (const auto& [heure, attendu] : cases) {
        // The init-capture copies the time: C++17 does not let a lambda capture a structured
        // binding by name, and the stored source must not depend on the loop variable.
        SetMaintenant([h = heure] { return QDateTime(QDate(2025, 3, 5), h); });
        TraceLog(-1, -1, -1, QStringLiteral("x"));
        EXPECT_EQ(temp().constLast().left(14), QString::fromLatin1(attendu) + QStringLiteral(" :"));
    }
}

TEST_F(TraceLogTest, ListAndCodeColumns)
{
    struct Case {
        int16_t liste, code1, code2;
        QString attendu;
    };
    // -1 leaves a column blank, 0 to 9 give the digit, and 10 to 35 the letters A to Z. Two codes
    // of -2 replace all three columns by "Debug", even with a list number; a single -2 only gives
    // a blank.
    const Case cases[] = {
        {-1, -1, -1, QStringLiteral(" : : :")}, {-1, 3, -1, QStringLiteral(" :3: :")},
        {0, 0, 9, QStringLiteral("0:0:9:")},    {12, -1, -1, QStringLiteral("12: : :")},
        {-1, 10, 35, QStringLiteral(" :A:Z:")}, {5, -2, -2, QStringLiteral("Debug:")},
        {-1, -2, -1, QStringLiteral(" : : :")}, {7, -2, 4, QStringLiteral("7: :4:")},
    };
    for (const Case& c : cases) {
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        TraceLog(c.liste, c.code1, c.code2, QStringLiteral("x"));
        // value(0) returns an empty text if nothing was traced, so the checks fail instead of
        // reading past the list.
        const QString ligne = temp().value(0);
        EXPECT_EQ(ligne.mid(12, 2), QStringLiteral(" :"));
        // The clock stands still in this test, which leaves the elapsed column at four blanks.
        EXPECT_EQ(colonnes(ligne), c.attendu + QStringLiteral("    :x"))
            << c.liste << " " << c.code1 << " " << c.code2;
    }
}

TEST_F(TraceLogTest, ElapsedColumn_MeasuredFromTheLineThatMovedTheReference)
{
    TraceLog(-1, -1, -1, QStringLiteral("a"));  // first line of the run
    avancer(100);
    TraceLog(-1, -1, -1, QStringLiteral("b"));  // moves the reference
    avancer(20);
    TraceLog(-1, -1, -1, QStringLiteral("c"));  // within 20 ms: blank, reference kept
    // Because c was within 20 ms it did not become the reference, so d shows 125 - 100 = 25 and
    // not 5. This way a series of close lines still adds up to a visible delay.
    avancer(5);
    TraceLog(-1, -1, -1, QStringLiteral("d"));  // 25 ms after b, 5 after c
    avancer(10000);
    TraceLog(-1, -1, -1, QStringLiteral("e"));  // beyond 9999
    // e moved the reference although its own delay did not fit, so f is measured from e and
    // reaches 9999, the largest value shown in digits.
    avancer(9999);
    TraceLog(-1, -1, -1, QStringLiteral("f"));
    const QStringList lignes = temp();
    ASSERT_EQ(lignes.size(), 6);
    const QStringList attendus = {QStringLiteral("    :a"), QStringLiteral(" 100:b"),
                                  QStringLiteral("    :c"), QStringLiteral("  25:d"),
                                  QStringLiteral("xxxx:e"), QStringLiteral("9999:f")};
    // The elapsed column starts at 20: fourteen characters for the time, then six for the list and
    // the two codes.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lignes[i].mid(20), attendus[i]) << i;
}

TEST_F(TraceLogTest, BlankText_WritesNothingAnywhere)
{
    // The incident flag does not get past the test for blank text.
    TraceLog(-1, -1, -1, QStringLiteral("    "), true);
    TraceLog(-1, -1, -1, QString(), true);
    EXPECT_TRUE(temp().isEmpty());
    EXPECT_EQ(incidents()->count(), 0);
}

TEST_F(TraceLogTest, Incident_ShownWithDateAndStrippedText)
{
    // The blanks and colons before "Err" are taken off the text; those in the expected line come
    // from the columns.
    TraceLog(-1, -1, -1, QStringLiteral("  : :Err: 9"), true);
    ASSERT_EQ(incidents()->count(), 1);
    EXPECT_EQ(incidents()->item(0)->text(), QStringLiteral("05/03 *4:05:09:042 : : : :    :Err: 9"));
    // An incident list number of 0 or more makes an incident too; lists the window lacks use list 0.
    TraceLog(7, -1, -1, QStringLiteral("liste 7"), false, 0);
    TraceLog(-1, -1, -1, QStringLiteral("pas un incident"));
    ASSERT_EQ(incidents()->count(), 2);
    EXPECT_TRUE(incidents()->item(1)->text().endsWith(QStringLiteral("7: : :    :liste 7")));
}

TEST_F(TraceLogTest, IncidentList_EmptiedWhenItHoldsMoreThan1000)
{
    // The list is filled directly because 1001 is the first count over the limit. It is emptied
    // before the new incident is added, which is why one entry remains.
    for (int i = 0; i < 1001; ++i)
        incidents()->addItem(QStringLiteral("ancien"));
    TraceLog(-1, -1, -1, QStringLiteral("nouveau"), true);
    ASSERT_EQ(incidents()->count(), 1);
    EXPECT_TRUE(incidents()->item(0)->text().endsWith(QStringLiteral("nouveau")));
}

TEST_F(TraceLogTest, OptionsWindowLoaded_TempLinesMovedAndWrittenBy20)
{
    TraceLog(-1, -1, -1, QStringLiteral("avant 1"));
    TraceLog(-1, -1, -1, QStringLiteral("avant 2"));
    // Loading the window does not move the waiting lines; the next trace does, placing them before
    // its own line so the order holds.
    FrmSetup::instance();
    TraceLog(-1, -1, -1, QStringLiteral("après"));
    EXPECT_TRUE(temp().isEmpty());
    ASSERT_EQ(setup().size(), 3);
    EXPECT_TRUE(setup()[0].startsWith(u'*'));
    EXPECT_TRUE(setup()[2].startsWith(QStringLiteral("14:")));  // not the first of a batch
    // Three lines already wait, and sixteen more make 19, one short of a batch.
    for (int i = 4; i <= 19; ++i)
        TraceLog(-1, -1, -1, QStringLiteral("ligne %1").arg(i));
    EXPECT_FALSE(logExiste());
    TraceLog(-1, -1, -1, QStringLiteral("ligne 20"));
    EXPECT_TRUE(setup().isEmpty());
    const QStringList log = lireLog();
    // Nine header lines come first, so the text of a first write starts at index 9.
    ASSERT_EQ(log.size(), 9 + 20);
    EXPECT_TRUE(log[9].endsWith(QStringLiteral("avant 1")));
    EXPECT_TRUE(log[28].endsWith(QStringLiteral("ligne 20")));
    // Windows-1252 with CR LF.
    EXPECT_TRUE(octetsLog().contains(QByteArray("apr\xe8s\r\n")));
}

TEST_F(TraceLogTest, WriteFlagFalse_NeverStartsAWrite)
{
    FrmSetup::instance();
    // The last argument set to false holds the write back, even past 20 lines and, below, for an
    // incident.
    for (int i = 0; i < 25; ++i)
        TraceLog(-1, -1, -1, QStringLiteral("retenue %1").arg(i), false, -1, QString(), false);
    TraceLog(-1, -1, -1, QStringLiteral("incident retenu"), true, -1, QString(), false);
    EXPECT_FALSE(logExiste());
    EXPECT_EQ(setup().size(), 26);
    // An ordinary line is enough to write the backlog, as the buffer is already beyond a batch: 25
    // + 1 + 1 lines.
    TraceLog(-1, -1, -1, QStringLiteral("écrite"));
    EXPECT_EQ(lireLog().size(), 9 + 27);
}

TEST_F(TraceLogTest, HeaderBlock_OncePerRunAndDay)
{
    FrmSetup::instance();
    // An incident is written at once, which gives two separate writes here without filling a
    // batch; only the first brings the header.
    TraceLog(-1, -1, -1, QStringLiteral("un"), true);
    TraceLog(-1, -1, -1, QStringLiteral("deux"), true);
    QStringList log = lireLog();
    ASSERT_EQ(log.size(), 11);
    EXPECT_EQ(log[0], kEntete1);
    EXPECT_EQ(log[1], QStringLiteral("==:==:==:====:=:=:=:System started since 16 Min 40 Sec"));
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("==:==:==:====:=:=:=:App.Version: ") +
                                  Lib_Systeme::VersionApplication()));
    EXPECT_TRUE(log[3].startsWith(QStringLiteral("==:==:==:====:=:=:=:App.ExeName: /")));
    EXPECT_TRUE(log[4].startsWith(QStringLiteral("==:==:==:====:=:=:=:App.ProductName: ")));
    EXPECT_EQ(log[5], QStringLiteral("==:==:==:====:=:=:=:Computer.Name: ") + Lib_Systeme::ComputerName());
    EXPECT_EQ(log[6], QStringLiteral("==:==:==:====:=:=:=:ActiveTheme: WinClassic"));
    EXPECT_TRUE(log[7].startsWith(QStringLiteral("==:==:==:====:=:=:=:Operating System: ")));
    EXPECT_EQ(log[8], kEntete1);

    // A second run of the same day appends its own header.
    ReinitialiserTraceLog();
    TraceLog(-1, -1, -1, QStringLiteral("trois"), true);
    log = lireLog();
    // The second run adds nine header lines and one text, so its header fills 11 to 19 and its
    // text comes at 20.
    ASSERT_EQ(log.size(), 11 + 10);
    EXPECT_EQ(log[11], kEntete1);
    EXPECT_EQ(log[19], kEntete1);
    EXPECT_TRUE(log[20].endsWith(QStringLiteral("trois")));
}

TEST(TraceLogDuree, UptimeText)
{
    struct Case {
        int64_t ms;
        QString attendu;
    };
    // Days and hours appear only from the first unit that is not zero, but then the smaller units
    // stay even at zero, as in "1 D 0 H 0 Min 0 Sec". Minutes are shown even below one minute. The
    // half second goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const Case cases[] = {
        {720000, QStringLiteral("12 Min 0 Sec")},
        {((2 * 24 + 3) * 60 + 4) * 60000LL + 5000, QStringLiteral("2 D 3 H 4 Min 5 Sec")},
        {(3 * 60 + 1) * 60000LL + 2400, QStringLiteral("3 H 1 Min 2 Sec")},
        {24 * 3600000LL, QStringLiteral("1 D 0 H 0 Min 0 Sec")},
        {2500, QStringLiteral("0 Min 2 Sec")},  // half to even
        {3500, QStringLiteral("0 Min 4 Sec")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TexteDureeSysteme(c.ms), c.attendu) << c.ms;
}

TEST_F(TraceLogTest, NewDay_OpensNewFileWithHeaderAndPurgesOnlyOldDailyLogs)
{
    FrmSetup::instance();
    TraceLog(-1, -1, -1, QStringLiteral("veille"), true);
    ASSERT_TRUE(logExiste());

    // Files in the log folder; "today" becomes 6 March 2025, the limit 20 January 2025.
    const QString d = dossier_.path() + QStringLiteral("/");
    // Only names of exactly eight digits before ".log" are candidates. The names with seven
    // digits, a leading dot, plain words or another extension must survive, however old the dates
    // they seem to hold.
    const QStringList noms = {QStringLiteral("20250119.log"), QStringLiteral("20241231.log"),
                              QStringLiteral("20250120.log"),  // exactly 45 days old: kept
                              QStringLiteral("notes.log"),    QStringLiteral("2025011.log"),
                              QStringLiteral("old.txt"),      QStringLiteral(".20240101.log")};
    for (const QString& nom : noms) {
        QFile f(d + nom);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder with the name of an old daily log must be left alone.
    ASSERT_TRUE(QDir(d).mkdir(QStringLiteral("20240202.log")));
    QFile cible(d + QStringLiteral("old.txt"));
    // The link bears the name of an old log but points to a file of the user's kind; neither the
    // link nor its target may go.
    ASSERT_TRUE(cible.link(d + QStringLiteral("20240303.log")));

    // A whole day passes, and the next write notices the change of date: it opens the new file and
    // runs the purge.
    avancer(24LL * 3600 * 1000);
    TraceLog(-1, -1, -1, QStringLiteral("lendemain"), true);

    const QStringList nouveau = lireLog(QStringLiteral("20250306"));
    ASSERT_EQ(nouveau.size(), 10);
    EXPECT_EQ(nouveau[0], kEntete1);
    EXPECT_TRUE(nouveau[9].endsWith(QStringLiteral("lendemain")));
    // Still nine header lines and one text: the new day's line did not go to the old file as well.
    EXPECT_EQ(lireLog().size(), 10);

    EXPECT_FALSE(QFile::exists(d + QStringLiteral("20250119.log")));
    EXPECT_FALSE(QFile::exists(d + QStringLiteral("20241231.log")));
    EXPECT_TRUE(QFile::exists(d + QStringLiteral("20250120.log")));
    EXPECT_TRUE(QFile::exists(d + QStringLiteral("notes.log")));
    EXPECT_TRUE(QFile::exists(d + QStringLiteral("2025011.log")));
    EXPECT_TRUE(QFile::exists(d + QStringLiteral(".20240101.log")));
    EXPECT_TRUE(QFileInfo(d + QStringLiteral("20240202.log")).isDir());
    EXPECT_TRUE(QFileInfo(d + QStringLiteral("20240303.log")).isSymLink());
    EXPECT_TRUE(QFile::exists(d + QStringLiteral("old.txt")));
}

TEST_F(TraceLogTest, FailedWrite_KeepsLinesAndRetriesWithNextBatch)
{
    const QString vrai = DossierLog;
    // The folder does not exist, so opening the day's file fails.
    DossierLog = dossier_.path() + QStringLiteral("/absent/");
    FrmSetup::instance();
    for (int i = 1; i <= 20; ++i)
        TraceLog(-1, -1, -1, QStringLiteral("ligne %1").arg(i));
    // The write failed: reported (framed, as an incident), and nothing lost.
    ASSERT_EQ(incidents()->count(), 1);
    EXPECT_TRUE(incidents()->item(0)->text().contains(QStringLiteral("Err: 76 (Chemin d'accès introuvable")));
    EXPECT_TRUE(incidents()->item(0)->text().contains(QStringLiteral("Source:Lib_Public:TraceLogForce:")));
    // The 20 lines kept plus the three of the framed report. The report goes through the same
    // trace, so it waits in the same list.
    EXPECT_EQ(setup().size(), 23);
    // Lines that keep failing do not start a write at each new line.
    TraceLog(-1, -1, -1, QStringLiteral("ligne 21"));
    // No second incident, so no second attempt was made. Retrying at each line would add a report
    // of three lines every time.
    EXPECT_EQ(incidents()->count(), 1);

    // Once the folder exists the kept lines can go out, without any other call to start them.
    ASSERT_TRUE(QDir().mkpath(DossierLog));
    // The next batch: 20 lines more than those kept.
    for (int i = 22; i <= 37; ++i)
        TraceLog(-1, -1, -1, QStringLiteral("ligne %1").arg(i));
    EXPECT_TRUE(setup().isEmpty());
    QStringList log;
    ASSERT_TRUE(TextFile::readLines(DossierLog + QStringLiteral("20250305.log"), log));
    // The write comes at 40 lines, 20 more than were waiting when it failed: 20 kept, 3 of the
    // report and 17 new ones, numbers 21 to 37.
    ASSERT_EQ(log.size(), 9 + 40);
    QStringList textes;
    // The report stands among the traced lines, so only texts with "ligne " are compared; the
    // numbers must run from 1 to 37 with no gap, repeat or swap.
    for (const QString& ligne : log.mid(9)) {
        if (ligne.contains(QStringLiteral("ligne ")))
            textes << ligne.mid(ligne.indexOf(QStringLiteral("ligne ")));
    }
    ASSERT_EQ(textes.size(), 37);
    for (int i = 0; i < 37; ++i)
        EXPECT_EQ(textes[i], QStringLiteral("ligne %1").arg(i + 1));
    DossierLog = vrai;
}

TEST_F(TraceLogTest, FailedWrite_BacklogIsBounded)
{
    DossierLog = dossier_.path() + QStringLiteral("/absent/");
    FrmSetup::instance();
    // Adding to the list directly bypasses TraceLog, so no write starts before the explicit
    // TraceLogForce.
    for (int i = 0; i < kLignesGardeesMax + 100; ++i)
        FrmSetup::instance()->ListeLog.AddItem(QStringLiteral("ligne %1").arg(i));
    TraceLogForce(FrmSetup::instance()->ListeLog);
    // The oldest went; the report of the failure was added after the cut.
    EXPECT_LE(setup().size(), kLignesGardeesMax + 3);
    EXPECT_EQ(setup()[0], QStringLiteral("ligne 100"));
}

TEST_F(TraceLogTest, WithoutLogFolder_LinesWait)
{
    DossierLog.clear();
    FrmSetup::instance();
    TraceLog(-1, -1, -1, QStringLiteral("incident"), true);
    for (int i = 0; i < 25; ++i)
        TraceLog(-1, -1, -1, QStringLiteral("x"));
    EXPECT_EQ(setup().size(), 26);
    // An empty folder joined to the file name would give a relative path, so this makes sure no
    // log landed in the working directory.
    EXPECT_TRUE(QDir::current().entryList({QStringLiteral("2025*.log")}).isEmpty());
}

TEST_F(TraceLogTest, Shutdown_WriterStopsUntilTheLastFlush)
{
    FrmSetup::instance();
    TraceLog(-1, -1, -1, QStringLiteral("avant"));
    PbBQuitterApplication = true;
    // During shutdown neither an incident nor a full batch starts a write; the lines collect in
    // the window's list: 1 + 1 + 20.
    TraceLog(-1, -1, -1, QStringLiteral("pendant"), true);
    for (int i = 0; i < 20; ++i)
        TraceLog(-1, -1, -1, QStringLiteral("fermeture"));
    EXPECT_FALSE(logExiste());
    EXPECT_EQ(setup().size(), 22);
    // The final flush writes although the quit flag is still set. It needs the options window,
    // whose list holds the lines, so it must come before the unload.
    TraceLogFermeture();
    EXPECT_TRUE(setup().isEmpty());
    EXPECT_EQ(lireLog().size(), 9 + 22);

    // With the options window gone, a trace during shutdown is dropped.
    FrmSetup::Unload();
    TraceLog(-1, -1, -1, QStringLiteral("perdue"));
    EXPECT_TRUE(temp().isEmpty());
}

// Each entry is one line of the Windows-1252 file, whatever its text holds: line breaks (a box's
// message) give a blank, a character the code page lacks its number instead of a "?".
TEST_F(TraceLogTest, Entry_OneLineOfTheFileWithTheCharactersTheCodePageLacksByNumber)
{
    struct Case {
        QString texte;
        QString ligne;
    };
    // A run of line breaks gives one blank, whatever its mix of CR and LF, and U+2028 counts as a
    // line break too. The euro sign exists in Windows-1252 and stays, as does the tab, while the
    // control character 01 gives a blank. A character stored as two UTF-16 units is shown as one
    // number, U+1F600.
    const Case cas[] = {
        {QStringLiteral("impossible.\r\n\r\nFichier:\r\n/sons/a.wav"),
         QStringLiteral("impossible. Fichier: /sons/a.wav")},
        {QStringLiteral("a\nb\rc\u2028d"), QStringLiteral("a b c d")},
        {QStringLiteral("|File: /sons/サウンド.wav"),
         QStringLiteral("|File: /sons/<U+30B5><U+30A6><U+30F3><U+30C9>.wav")},
        {QStringLiteral("Thé € \U0001F600\tfin\x01"), QStringLiteral("Thé € <U+1F600>\tfin ")},
    };
    FrmSetup::instance();
    for (const Case& c : cas)
        TraceLog(-1, -1, -1, c.texte);
    // Four lines are far from a batch, so the write is asked for directly.
    TraceLogForce(FrmSetup::instance()->ListeLog);
    const QStringList lignes = lireLog();
    ASSERT_EQ(lignes.size(), 9 + 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colonnes(lignes[9 + i]), QStringLiteral(" : : :    :") + cas[i].ligne);
}

TEST_F(TraceLogTest, FramedEntry)
{
    // Only the first character of the frame text is used, repeated to the length of the message:
    // seven "#" for "Bonjour".
    TraceLogEncadre(-1, 1, -1, QStringLiteral("Bonjour"), QStringLiteral("#*"), true);
    ASSERT_EQ(temp().size(), 3);
    EXPECT_EQ(colonnes(temp()[0]), QStringLiteral(" :1: :    :#######"));
    EXPECT_EQ(colonnes(temp()[1]), QStringLiteral(" :1: :    :Bonjour"));
    EXPECT_EQ(colonnes(temp()[2]), QStringLiteral(" :1: :    :#######"));
    // The incident flag applies to the text alone; with the rules included the list would show
    // three entries.
    ASSERT_EQ(incidents()->count(), 1);
    EXPECT_TRUE(incidents()->item(0)->text().endsWith(QStringLiteral("Bonjour")));

    Frm_MainBis::instance()->ListeLogTemp.Clear();
    // An empty text gives nothing at all, not even the rules.
    TraceLogEncadre(-1, -1, -1, QString());
    EXPECT_TRUE(temp().isEmpty());
    // The middle line is blank, so TraceLog drops it, but the two rules of three characters are
    // written.
    TraceLogEncadre(-1, -1, -1, QStringLiteral("   "));
    EXPECT_EQ(temp().size(), 2);
}

// One run, from the first trace to the shutdown, read back from the day's file.
TEST_F(TraceLogTest, WholeRun_EveryLineReachesTheDailyFile)
{
    QStringList attendus;  // texts in the order they must appear
    // The clock moves before each trace, so the first line carries 042 + 7 = 049. Each text is
    // noted as it is traced, which makes attendus the exact order the file must show.
    auto tracer = [&](const QString& texte, bool incident = false) {
        avancer(7);
        TraceLog(-1, -1, -1, texte, incident);
        attendus << texte;
    };
    // Before the options window: buffered, nothing written.
    for (int i = 0; i < 5; ++i)
        tracer(QStringLiteral("démarrage %1").arg(i));
    EXPECT_EQ(temp().size(), 5);
    EXPECT_FALSE(logExiste());

    FrmSetup::instance();
    // Moved at the first trace, then written in batches of 20.
    for (int i = 0; i < 15; ++i)
        tracer(QStringLiteral("options %1").arg(i));
    // Five lines from before the window and fifteen after it make the first batch.
    EXPECT_EQ(lireLog().size(), 9 + 20);
    EXPECT_TRUE(setup().isEmpty());
    tracer(QStringLiteral("après le lot"));
    EXPECT_EQ(setup().size(), 1);

    // An incident is written at once, with what waits before it.
    tracer(QStringLiteral("Err: incident"), true);
    EXPECT_TRUE(setup().isEmpty());
    EXPECT_EQ(lireLog().size(), 9 + 22);

    // An error report: three framed lines, written at once (incident).
    avancer(7);
    GestionErreur err(QStringLiteral("Frm_Test:Essai"));
    err.Etape(30);
    err.Signaler(53);
    const QString rapport = QStringLiteral("Err: 53 (Fichier introuvable)  Source:Frm_Test:Essai:30");
    // The rules have the length of the report, so both are derived from its text and not written
    // out.
    attendus << QString(rapport.size(), u'=') << rapport << QString(rapport.size(), u'=');

    // Six lines are too few for a batch, so together with the one traced after the quit flag they
    // reach the file only through the final flush.
    for (int i = 0; i < 6; ++i)
        tracer(QStringLiteral("fin %1").arg(i));
    PbBQuitterApplication = true;
    tracer(QStringLiteral("arrêt"));
    TraceLogFermeture();

    const QStringList log = lireLog();
    ASSERT_EQ(log.size(), 9 + attendus.size());
    EXPECT_EQ(log[0], kEntete1);
    EXPECT_EQ(log[8], kEntete1);
    for (int i = 0; i < attendus.size(); ++i) {
        const QString& ligne = log[9 + i];
        // The text starts at 25: time 14, list and codes 6, elapsed 5.
        EXPECT_EQ(ligne.mid(25), attendus[i]) << i;
        EXPECT_EQ(ligne.mid(12, 8), QStringLiteral(" : : : :")) << i;
    }
    // Batch marks: the first line of each buffer that was empty.
    EXPECT_TRUE(log[9].startsWith(u'*'));
    EXPECT_TRUE(log[9 + 1].startsWith(QStringLiteral("14:05:09:")));
    EXPECT_TRUE(log[9 + 20].startsWith(u'*'));  // "après le lot" started a new batch
    EXPECT_EQ(log[9].left(12), QStringLiteral("*4:05:09:049"));
    // Seven milliseconds are within the 20 that leave the elapsed column blank.
    EXPECT_EQ(log[9 + 1].mid(20, 5), QStringLiteral("    :"));  // 7 ms later
}

// ---------------------------------------------------------------------------------------------
// The error reporter.

TEST_F(TraceLogTest, Reporter_TextsOfTheFailureNumbers)
{
    // 96 + 4 characters is the longest description left untouched. With one more, the inner full
    // stop becomes a blank, while the last one stays.
    const QString cent = QString(96, u'a') + QStringLiteral(". b.");  // 100 characters
    const QString centUn = QString(97, u'a') + QStringLiteral(". b.");
    struct Case {
        int32_t numero;
        QString source;
        QString description;
        QString tag;
        QString attendu;
        bool incident;
    };
    // -2147221504 is the base of the numbers that components raise for themselves. Base + 1000 is
    // shown as 1000 with the component's name, but the base itself and base + 65535 stay as raw
    // numbers without it. Number 402 is traced without becoming an incident, a blank tag leaves
    // out the source and step, and a line break in the description turns into a blank so the
    // report stays on one line.
    const Case cases[] = {
        {5, QStringLiteral("KX7_Trelvin"), QStringLiteral("Bad value."), QStringLiteral("Lib_Public:N2S"),
         QStringLiteral("Err: 5 (Bad value.)  Source:Lib_Public:N2S:30"), true},
        {402, QString(), QStringLiteral("Modale"), QStringLiteral("T:P"),
         QStringLiteral("Err: 402 (Modale)  Source:T:P:30"), false},
        {-2147221504 + 1000, QStringLiteral("Composant"), QStringLiteral("Objet"), QStringLiteral("T:P"),
         QStringLiteral("Err: 1000 (Objet)  Source:T:P:30 (Source: Composant)"), true},
        {-2147221504 + 1000, QStringLiteral("Composant"), QStringLiteral("Objet"), QStringLiteral("  "),
         QStringLiteral("Err: 1000 (Objet) (Source: Composant)"), true},
        {-2147221504, QStringLiteral("Composant"), QStringLiteral("Base"), QStringLiteral("T:P"),
         QStringLiteral("Err: -2147221504 (Base)  Source:T:P:30"), true},
        {-2147221504 + 65535, QStringLiteral("Composant"), QStringLiteral("Haut"), QStringLiteral("T:P"),
         QStringLiteral("Err: -2147155969 (Haut)  Source:T:P:30"), true},
        {7, QString(), cent, QStringLiteral("T:P"),
         QStringLiteral("Err: 7 (") + cent + QStringLiteral(")  Source:T:P:30"), true},
        {7, QString(), centUn, QStringLiteral("T:P"),
         QStringLiteral("Err: 7 (") + QString(97, u'a') + QStringLiteral("  b.)  Source:T:P:30"), true},
        {9, QStringLiteral("a\nb"), QStringLiteral("ligne\nsuivante"), QStringLiteral("T:P"),
         QStringLiteral("Err: 9 (ligne suivante)  Source:T:P:30"), true},
    };
    for (const Case& c : cases) {
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        incidents()->clear();
        // TraiterErreur takes the failure from these shared fields and only the tag from its
        // caller, so all four are set for each case.
        PbLErrNumber = c.numero;
        PbSErrSource = c.source;
        PbSErrDescription = c.description;
        PbLErrLine = 30;
        TraiterErreur(-1, c.tag);
        ASSERT_EQ(temp().size(), 3) << c.attendu.toStdString();
        EXPECT_EQ(temp()[1].mid(25), c.attendu);
        // The rules are as long as the whole report, whatever parts it holds.
        EXPECT_EQ(temp()[0].mid(25), QString(c.attendu.size(), u'='));
        EXPECT_EQ(temp()[2].mid(25), QString(c.attendu.size(), u'='));
        EXPECT_EQ(incidents()->count(), c.incident ? 1 : 0) << c.attendu.toStdString();
    }
}

TEST_F(TraceLogTest, Reporter_NumberZeroAndShutdown_WriteNothing)
{
    BoxScript boites;
    PbLErrNumber = 0;
    PbSErrDescription = QStringLiteral("rien");
    // Number 0 means that no failure is recorded, so the description left over is not reported.
    TraiterErreur(-1, QStringLiteral("T:P"));
    EXPECT_TRUE(temp().isEmpty());

    // Raising the quit flag silences the report, yet Signaler still fills the record, as the
    // number read below shows.
    PbBQuitterApplication = true;
    GestionErreur err(QStringLiteral("T:P"));
    err.Signaler(53);
    EXPECT_TRUE(temp().isEmpty());
    EXPECT_EQ(PbLErrNumber, 53);  // the record stays
    // The scripted boxes show that neither call asked the user anything.
    EXPECT_TRUE(boites.requests().empty());
}

TEST_F(TraceLogTest, Reporter_DisconnectedObject_ShowsBoxAndDropsReportsMadeMeanwhile)
{
    Frm_Main::instance()->setWindowTitle(QStringLiteral("Veltaro Trelvin"));
    std::vector<Vb::BoxRequest> boites;
    // The hook answers in place of the user and runs while the reporter is still waiting for the
    // box, which is how a second failure can arrive in the middle of the first.
    Vb::BoxHook ancien = Vb::SetBoxHook([&](const Vb::BoxRequest& demande) {
        boites.push_back(demande);
        // A timer fails while the box is open: dropped.
        GestionErreur minuterie(QStringLiteral("FrmDirectX:TimerMain_Timer"));
        // Handling this report could open another box from inside the first, so it is dropped;
        // nothing of it appears among the four lines below.
        minuterie.Signaler(6);
        // The trace itself goes on.
        TraceLog(-1, -1, -1, QStringLiteral("pendant la boîte"));
        return Vb::BoxAnswer{Vb::vbOK, QString()};
    });
    GestionErreur err(QStringLiteral("Lib_DirectX:Out_PlaySound"));
    err.Etape(40);
    err.Signaler(-2147417848, QStringLiteral("Objet déconnecté"));
    // Put back before the checks: the hook refers to local variables, and a failed ASSERT leaves
    // the function at once.
    Vb::SetBoxHook(ancien);

    ASSERT_EQ(boites.size(), 1u);
    EXPECT_EQ(boites[0].prompt,
              QStringLiteral("Automation Error !!!\r\n\r\nSub: Lib_DirectX:Out_PlaySound:40"));
    EXPECT_EQ(boites[0].title, QStringLiteral("Veltaro Trelvin"));
    EXPECT_EQ(boites[0].style, Vb::vbCritical);
    // Three lines of the report, then the one traced from the hook: the report is written before
    // the box opens.
    ASSERT_EQ(temp().size(), 4);
    EXPECT_TRUE(temp()[1].endsWith(
        QStringLiteral("Err: -2147417848 (Objet déconnecté)  Source:Lib_DirectX:Out_PlaySound:40")));
    EXPECT_TRUE(temp()[3].endsWith(QStringLiteral("pendant la boîte")));
    // The reporter is free again.
    err.Signaler(6);
    EXPECT_EQ(temp().size(), 7);
}

// ---------------------------------------------------------------------------------------------
// The failure helper.

TEST_F(TraceLogTest, FailureHelper_StepsGoOnAndRecordTheirNumber)
{
    GestionErreur err(QStringLiteral("Lib_X:Procedure"));
    std::vector<int> faites;
    // Pas runs one step and catches what it throws. It returns true when the step went through, or
    // else records and reports the failure under the step's number and returns false, so the
    // caller carries on with the next.
    EXPECT_TRUE(err.Pas(10, [&] { faites.push_back(10); }));
    EXPECT_FALSE(err.Pas(20, [&] { Err_Raise(76); }));
    EXPECT_EQ(PbLErrNumber, 76);
    EXPECT_EQ(PbSErrDescription, QStringLiteral("Chemin d'accès introuvable"));
    EXPECT_EQ(PbSErrSource, QStringLiteral("KX7_Trelvin"));
    EXPECT_EQ(PbLErrLine, 20);
    // A standard exception is translated too: out_of_range becomes number 9, with its own text as
    // the description.
    EXPECT_FALSE(err.Pas(30, [&] { throw std::out_of_range("index"); }));
    EXPECT_EQ(PbLErrNumber, 9);
    EXPECT_EQ(PbSErrDescription, QStringLiteral("index"));
    EXPECT_TRUE(err.Pas(40, [&] { faites.push_back(40); }));
    EXPECT_EQ(faites, (std::vector<int>{10, 40}));
    // Two framed reports, each with its step.
    ASSERT_EQ(temp().size(), 6);
    EXPECT_TRUE(temp()[1].endsWith(
        QStringLiteral("Err: 76 (Chemin d'accès introuvable)  Source:Lib_X:Procedure:20")));
    EXPECT_TRUE(temp()[4].endsWith(QStringLiteral("Err: 9 (index)  Source:Lib_X:Procedure:30")));

    // Recorded only: the handler looks at the number before deciding.
    Frm_MainBis::instance()->ListeLogTemp.Clear();
    err.Etape(50);
    // Enregistrer fills the record with the step set by Etape but traces nothing, so the report is
    // left to the handler.
    err.Enregistrer(ErreurVb(13));
    EXPECT_EQ(PbLErrNumber, 13);
    EXPECT_EQ(PbSErrDescription, QStringLiteral("Incompatibilité de type"));
    EXPECT_EQ(PbLErrLine, 50);
    EXPECT_TRUE(temp().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The log viewer.

TEST_F(TraceLogTest, LogViewer_WritesBuffersAndOpensOnlyALogOfTheFolder)
{
    OuvreurDeTest ouvreur;
    // Takes over the opening of "file" addresses, so the test starts no real application and can
    // see what would have been opened.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &ouvreur, "ouvrir");
    const QString d = dossier_.path() + QStringLiteral("/");
    QDir().mkpath(d + QStringLiteral("autre"));
    QFile(d + QStringLiteral("autre.txt")).open(QIODevice::WriteOnly);
    QTemporaryDir ailleurs;
    QFile(ailleurs.path() + QStringLiteral("/x.log")).open(QIODevice::WriteOnly);
    // A link that sits in the log folder with the right extension but leads to a file outside it:
    // checking the name alone would accept it.
    QFile::link(ailleurs.path() + QStringLiteral("/x.log"), d + QStringLiteral("lien.log"));

    TraceLog(-1, -1, -1, QStringLiteral("en attente"));
    QString dossierVu, propose;
    QString reponse;
    // Takes the place of the file dialog. It notes the folder and the name proposed, then returns
    // whatever reponse holds at that moment, so the test sets reponse before each call.
    auto ancien = SetChoixFichierLogHook([&](const QString& dossier, const QString& fichier) {
        dossierVu = dossier;
        propose = fichier;
        return reponse;
    });

    reponse.clear();  // cancelled
    LectureLog(DossierLog, QStringLiteral("KX_"));
    EXPECT_EQ(dossierVu, d);
    // The proposed name is the prefix followed by the current day.
    EXPECT_EQ(propose, d + QStringLiteral("KX_20250305.log"));
    EXPECT_TRUE(temp().isEmpty());  // written first
    // The line that was waiting is in the file even though the choice was cancelled, since the
    // buffers are written before the dialog is shown.
    EXPECT_EQ(lireLog().size(), 10);

    // One reason for refusal each: wrong extension, another folder, a link leading outside, a
    // folder, a path climbing out with "..", and a file that does not exist.
    for (const QString& refuse : {d + QStringLiteral("autre.txt"), ailleurs.path() + QStringLiteral("/x.log"),
                                  d + QStringLiteral("lien.log"), d + QStringLiteral("autre"),
                                  d + QStringLiteral("../x.log"), d + QStringLiteral("absent.log")}) {
        reponse = refuse;
        LectureLog(DossierLog, QString());
    }
    EXPECT_TRUE(ouvreur.ouverts.isEmpty());

    reponse = d + QStringLiteral("20250305.log");
    LectureLog(DossierLog, QString());
    ASSERT_EQ(ouvreur.ouverts.size(), 1);
    // The expected address is built from the canonical path, because the temporary folder may
    // itself be reached through a link.
    EXPECT_EQ(ouvreur.ouverts[0], QUrl::fromLocalFile(QFileInfo(reponse).canonicalFilePath()));

    // The hook and the handler both refer to local objects, so they are removed before these go
    // out of scope.
    SetChoixFichierLogHook(ancien);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

#include "Lib_Public_Trace_test.moc"
