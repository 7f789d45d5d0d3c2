// The clock, waits, program dating, system identity and the small formatting helpers.
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

using namespace Lib_Systeme;

namespace {

// Restores the system clock when a test ends.
struct HorlogeDeTest {
    // The replaced source is not kept: the destructor goes straight back to the system clock, so a
    // nested instance would not bring back an outer one. Because this happens in a destructor, it
    // also runs when a failed ASSERT leaves the test early.
    explicit HorlogeDeTest(ClockSource source) { SetClockSource(std::move(source)); }
    ~HorlogeDeTest() { SetClockSource({}); }
};

// Adds user and system time for the whole process, all threads included, so only the difference
// between two calls says anything about the code run in between.
double cpuSecondes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

TEST(Lib_Systeme_Clock, FakeClockBeyond32Bits_KeepsCountingWithoutWrap)
{
    // The two readings sit on either side of 2^32: 4294967290, then 4294967301. A counter cut to
    // 32 bits would give 5 for the second, and the difference would not be 11.
    const int64_t deux32 = int64_t(1) << 32;
    std::vector<int64_t> lectures = {deux32 - 6, deux32 + 5};
    size_t i = 0;
    // There are only two values and no bounds check, so CompteurMilliSec must read its source
    // exactly once per call.
    HorlogeDeTest horloge([&] { return lectures[i++]; });
    const int64_t avant = CompteurMilliSec();
    const int64_t apres = CompteurMilliSec();
    EXPECT_EQ(avant, deux32 - 6);
    EXPECT_EQ(apres - avant, 11);
}

TEST(Lib_Systeme_Clock, SystemClock_NeverGoesBackAndFollowsRealTime)
{
    int64_t precedent = CompteurMilliSec();
    for (int i = 0; i < 10000; ++i) {
        const int64_t t = CompteurMilliSec();
        ASSERT_GE(t, precedent);
        precedent = t;
    }
    // sleep_for blocks for at least the time asked, so 20 is a lower bound. No upper bound is
    // checked, since a busy machine may wake the thread much later.
    const int64_t debut = CompteurMilliSec();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(CompteurMilliSec() - debut, 20);
}

TEST(Lib_Systeme_Clock, SetClockSource_EmptyFunctionRestoresSystemClock)
{
    SetClockSource([] { return int64_t(5); });
    EXPECT_EQ(CompteurMilliSec(), 5);
    // SetClockSource hands back the source it replaces. It must be non-empty before it is called
    // below, hence the ASSERT.
    const ClockSource precedente = SetClockSource({});
    ASSERT_TRUE(precedente);
    EXPECT_EQ(precedente(), 5);
    EXPECT_GT(CompteurMilliSec(), 5);
}

TEST(Lib_Systeme_Clock, WaitOnDuration_ReturnsOnceMoreThanTheDurationHasPassed)
{
    int64_t maintenant = 1000;
    std::vector<int64_t> vues;
    // Each reading moves the time on by 1 ms, so the wait ends without depending on real time. The
    // first value recorded is the start of the wait and the last is the reading that ended it.
    HorlogeDeTest horloge([&] {
        vues.push_back(maintenant);
        return maintenant++;
    });
    WaitOnDuration(0);
    // Start 1000, then 1001 is more than 0 ms later.
    EXPECT_EQ(vues.back() - vues.front(), 1);

    // Without this, front() would still be the start of the previous wait. The second wait starts
    // at 1002 and ends at 1053: 1052 is exactly 50 ms later, which is not yet more than the
    // duration.
    vues.clear();
    WaitOnDuration(50);
    EXPECT_EQ(vues.back() - vues.front(), 51);
}

TEST(Lib_Systeme_Clock, WaitOnDuration_HandlesWindowEventsWhileWaiting)
{
    bool evenementTraite = false;
    // A zero timer fires only when events are processed, so the flag can change only if the wait
    // itself processes them.
    QTimer::singleShot(0, [&] { evenementTraite = true; });
    int64_t maintenant = 0;
    // The clock moves only once the event has run, so the wait cannot end before.
    HorlogeDeTest horloge([&] { return evenementTraite ? maintenant += 10 : maintenant; });
    WaitOnDuration(5);
    EXPECT_TRUE(evenementTraite);
}

TEST(Lib_Systeme_Clock, WaitOnDuration_ReturnsAtOnceAtShutdown)
{
    // A clock that stands still for 500 reads and then leaps a day: a wait that did not look at
    // the shutdown would end only with the leap, after reading the clock 500 times.
    int lectures = 0;
    HorlogeDeTest horloge([&] { return ++lectures > 500 ? int64_t(86400000) : int64_t(0); });
    // The flag is global and would cut short the waits of later tests, so it is put back before
    // the results are checked.
    PbBQuitterApplication = true;
    WaitOnDuration(1000000);
    PbBQuitterApplication = false;
    // The one reading allowed is the start time; the shutdown has to be noticed before a second.
    EXPECT_LE(lectures, 1);

    // A shutdown asked by an event handled during the wait ends it at the next pass.
    lectures = 0;
    QTimer::singleShot(0, [] { PbBQuitterApplication = true; });
    WaitOnDuration(1000000);
    // Copied before the reset, otherwise the check would see the reset value instead of what the
    // event did.
    const bool arretVu = PbBQuitterApplication;
    PbBQuitterApplication = false;
    EXPECT_TRUE(arretVu);
    EXPECT_LE(lectures, 3);
}

TEST(Lib_Systeme_Clock, WaitOnDuration_DoesNotSpinACore)
{
    const double cpuAvant = cpuSecondes();
    const auto debut = std::chrono::steady_clock::now();
    // Runs on the system clock, as processor time has to be compared with real elapsed time. For a
    // wait of 0.3 s, the process must use less than 0.15 s of processor time.
    WaitOnDuration(300);
    const double mur = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    const double cpu = cpuSecondes() - cpuAvant;
    EXPECT_GE(mur, 0.3);
    EXPECT_LT(cpu, mur * 0.5) << "cpu " << cpu << " s for " << mur << " s of waiting";
}

TEST(Lib_Systeme_Clock, TimingMilliSec_HoursMinutesSecondsAndThreeDigitMilliseconds)
{
    // Every part is below its full width, so a missing leading zero would show: 7 ms must come out
    // as 007.
    Lib_Public::SetMaintenant([] { return QDateTime(QDate(2024, 3, 5), QTime(9, 5, 3, 7)); });
    const QString texte = TimingMilliSec();
    Lib_Public::SetMaintenant({});
    EXPECT_EQ(texte, QStringLiteral("09:05:03:007"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d$"))
                    .match(TimingMilliSec())
                    .hasMatch());
}

TEST(Lib_Systeme_Clock, TouchesEnfoncees_SetsEachKeyFromItsBit)
{
    struct Case {
        int16_t masque;
        bool shift, ctrl, alt;
    };
    const Case cases[] = {
        {0, false, false, false}, {1, true, false, false}, {2, false, true, false},
        {3, true, true, false},   {4, false, false, true}, {7, true, true, true},
    };
    for (const Case& c : cases) {
        // Shift always starts at the opposite of its expected value. Mask 0 starts with all three
        // true and must clear them; mask 7 starts with all three false and must set them.
        PbBShift = PbBCtrl = PbBAlt = !c.shift;
        TouchesEnfoncees(c.masque);
        EXPECT_EQ(PbBShift, c.shift) << c.masque;
        EXPECT_EQ(PbBCtrl, c.ctrl) << c.masque;
        EXPECT_EQ(PbBAlt, c.alt) << c.masque;
    }
}

TEST(Lib_Systeme_Clock, VersionApplication_IsTheBuildDateAsYearMonthDayHourMinute)
{
    const QDateTime date = DateApplication();
    ASSERT_TRUE(date.isValid());
    EXPECT_EQ(date.time().second(), 0);
    EXPECT_LE(date, QDateTime::currentDateTime().addSecs(60));
    const QString version = VersionApplication();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d{4}\\.\\d{4}$")).match(version).hasMatch())
        << version.toStdString();
    // Case matters in the pattern: MM is the month and mm the minute. 5 March 2024 at 09:05 gives
    // 2024.0305.0905.
    EXPECT_EQ(version, date.toString(QStringLiteral("yyyy.MMdd.HHmm")));
}

TEST(Lib_Systeme_Clock, GetOSDisplayString_NamesTheSystemAndSetsTheNewestBranches)
{
    QTemporaryDir dossier;
    const QString osRelease = dossier.filePath(QStringLiteral("os-release"));
    QFile f(osRelease);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
        "(bookworm)\"\n");
    // Closing flushes the buffered text, so the file is complete before GetOSDisplayString reads
    // it.
    f.close();

    // Both are cleared first so that the values checked below can only come from the call.
    PbLVersionOS = 0;
    PbBTickCount64 = false;
    SetOsReleasePath(osRelease);
    const QString texte = GetOSDisplayString();
    EXPECT_TRUE(texte.startsWith(QStringLiteral("Debian GNU/Linux 12 (bookworm), "))) << texte.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" \\(build [^)]+\\)$")).match(texte).hasMatch())
        << texte.toStdString();
    EXPECT_EQ(PbLVersionOS, 10);
    EXPECT_TRUE(PbBTickCount64);

    // With no file to read, the name falls back to plain Linux.
    SetOsReleasePath(dossier.filePath(QStringLiteral("absent")));
    EXPECT_TRUE(GetOSDisplayString().startsWith(QStringLiteral("Linux, ")));
    SetOsReleasePath(QString());
}

TEST(Lib_Systeme_Clock, ComputerNameAndAddress)
{
    EXPECT_FALSE(ComputerName().isEmpty());
    const QString adresse = GetHostName();
    // A computer without a network answers an empty text; otherwise a real IPv4 address.
    if (!adresse.isEmpty()) {
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$")).match(adresse).hasMatch());
        // A loopback address has the right shape too, so it is ruled out separately.
        EXPECT_FALSE(adresse.startsWith(QStringLiteral("127.")));
    }
    EXPECT_TRUE(SocketsOuvrir());
}

TEST(Lib_Systeme_Clock, LibSize_FrenchTextWithUnitWhateverTheLocale)
{
    // The thousands separator expected is the no-break space U+00A0; an ordinary space would not
    // compare equal.
    const QString nbsp(QChar(0x00A0));
    // A double, because 3 * 1024^3 is already too large for a 32-bit int and 1024^8 for a 64-bit
    // one.
    const double ko = 1024;
    struct Case {
        double octets;
        QString texte;
    };
    // The unit changes at 1024, not 1000: 1023 stays in Octets, while 1536 / 1024 gives 1,50 Ko.
    // Yo is the last unit, so 1024^9 gives an empty text.
    const Case cases[] = {
        {0, QStringLiteral("0,00 Octets")},
        {1023, QStringLiteral("1") + nbsp + QStringLiteral("023,00 Octets")},
        {1024, QStringLiteral("1,00 Ko")},
        {1536, QStringLiteral("1,50 Ko")},
        {ko * ko, QStringLiteral("1,00 Mo")},
        {3 * ko * ko * ko, QStringLiteral("3,00 Go")},
        {std::pow(ko, 8), QStringLiteral("1,00 Yo")},
        {std::pow(ko, 8) * 1022.98, QStringLiteral("1") + nbsp + QStringLiteral("022,98 Yo")},
        {std::pow(ko, 9), QString()},
    };
    const QLocale avant;
    // Under this locale 1023 would be written 1,023.00, so the French result shows that the
    // default is not used. The default is shared by the whole process, hence the restore after the
    // loop.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases)
        EXPECT_EQ(LibSize(c.octets), c.texte) << c.octets;
    QLocale::setDefault(avant);
}

TEST(Lib_Systeme_Clock, ConvertTwipsToPixels_RoundsHalfToEvenAtTheScreenResolution)
{
    const QScreen* ecran = QGuiApplication::primaryScreen();
    ASSERT_NE(ecran, nullptr);
    if (ecran->logicalDotsPerInchX() != 96 || ecran->logicalDotsPerInchY() != 96)
        GTEST_SKIP() << "screen is not at 96 dpi";
    struct Case {
        int32_t twips, vertical, pixels;
    };
    // An inch is 1440 twips, so at 96 dpi a pixel is 15 twips: 7 / 15 is 0.47 and gives 0, 22 / 15
    // is 1.47 and gives 1. These figures hold only at 96 dpi, which is why other screens skip the
    // test.
    const Case cases[] = {{1440, 0, 96}, {15, 0, 1}, {7, 0, 0}, {22, 0, 1}, {30, 1, 2}, {-15, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ConvertTwipsToPixels(c.twips, c.vertical), c.pixels) << c.twips;
}
