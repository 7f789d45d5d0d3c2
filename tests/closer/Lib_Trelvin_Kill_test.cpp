// The closer's clock and close loop against a fake tick count and fake windows: every wait and every
// request is seen in fake milliseconds, so these tests take no real time.
#include "closer/Lib_Trelvin_Kill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "closer/Frm_Trelvin_Kill.h"

using Lib_Trelvin_Kill::Clock;
using Lib_Trelvin_Kill::WindowId;

namespace {

// A tick count that moves only when the closer sleeps. It starts a little before the 32-bit tick
// count turns over, so that every run of the loop crosses the turn.
class FakeTicks : public Lib_Trelvin_Kill::TickSource {
public:
    // With the default start the count turns over 2500 ms in. Form_Load first waits 1000 ms, so
    // the turn falls inside the first 5000 ms wait after a quit request.
    explicit FakeTicks(uint64_t start = 4294967296ull - 2500) : start_(start), now_(start) {}

    // Keeps the low 32 bits and reads them as signed: the default start of 4294964796 comes out as
    // -2500 and reaches 0 once 2500 ms have passed.
    int32_t GetTickCount() override { return static_cast<int32_t>(static_cast<uint32_t>(now_)); }
    void Sleep(int64_t milliseconds) override
    {
        // The length asked for is logged, not the length slept, so a test can still see the
        // request when limitSleepsTo() cuts the sleep short.
        sleeps_.push_back(milliseconds);
        now_ += static_cast<uint64_t>(milliseconds < step_ ? milliseconds : step_);
    }

    // Milliseconds since the start.
    int64_t elapsed() const { return static_cast<int64_t>(now_ - start_); }
    // Sleeps end after at most `step` milliseconds, as a sleep cut short would.
    void limitSleepsTo(int64_t step) { step_ = step; }
    const std::vector<int64_t>& sleeps() const { return sleeps_; }

private:
    uint64_t start_;
    uint64_t now_;
    // Until limitSleepsTo() is called, every sleep runs its full length.
    int64_t step_ = INT64_MAX;
    std::vector<int64_t> sleeps_;
};

// Windows that leave after a given number of quit requests; every call is logged with its time.
class FakeWindows : public Lib_Trelvin_Kill::WindowSystem {
public:
    explicit FakeWindows(const FakeTicks& ticks) : ticks_(ticks) {}

    // With the default of 1 the window disappears from searches as soon as its first quit request
    // arrives.
    void add(WindowId id, std::string caption, int requestsBeforeLeaving = 1)
    {
        windows_.push_back({id, std::move(caption), requestsBeforeLeaving});
    }

    std::optional<WindowId> FindWindowA(const std::string& caption) override
    {
        // Windows are tried in the order they were added, so of two with one caption the earlier
        // is found until it has left. A window with no requests left stays in the list but no
        // longer matches.
        for (const Window& window : windows_) {
            if (window.requestsLeft > 0 && window.caption == caption) {
                log_.push_back(stamp() + " find '" + caption + "' -> " + std::to_string(window.id));
                return window.id;
            }
        }
        // Misses are logged too: they show when a round ended and prove which captions were tried.
        log_.push_back(stamp() + " find '" + caption + "' -> none");
        return std::nullopt;
    }

    void PostMessageA(WindowId id) override
    {
        log_.push_back(stamp() + " quit " + std::to_string(id));
        for (Window& window : windows_) {
            if (window.id == id) {
                --window.requestsLeft;
            }
        }
    }

    const std::vector<std::string>& log() const { return log_; }
    // Counts by the text of the log lines, so it holds only while no caption contains " quit ",
    // since captions appear in the find lines.
    int quitsSent() const
    {
        int count = 0;
        for (const std::string& line : log_) {
            count += line.find(" quit ") != std::string::npos;
        }
        return count;
    }

private:
    struct Window {
        WindowId id;
        std::string caption;
        int requestsLeft;
    };
    std::string stamp() const { return std::to_string(ticks_.elapsed()); }

    // Only a reference is kept, so the tick source must outlive the windows. It also means a stamp
    // shows the time of the call itself.
    const FakeTicks& ticks_;
    std::vector<Window> windows_;
    std::vector<std::string> log_;
};

// Members are built in the order declared, and each one takes those above it: the clock and the
// windows need the ticks, the form needs the windows and the clock. Keep that order when adding or
// moving members.
struct Closer {
    FakeTicks ticks;
    Clock clock{ticks};
    FakeWindows windows{ticks};
    Frm_Trelvin_Kill form{windows, clock};
};

}  // namespace

TEST(CompteurMilliSec, ReadsTicksAsUnsignedAndCountsEveryWrap)
{
    struct Case {
        int32_t tick;
        int64_t expected;
    };
    // One clock through the whole table: the readings continue from one row to the next.
    const std::vector<Case> cases = {
        {0, 0},
        {1000, 1000},
        {2147483647, 2147483647},
        {-2147483647 - 1, 2147483648},  // past the signed limit: still counting upward
        {-1, 4294967295},
        {0, 4294967296},  // the 32-bit count turned over
        {5, 4294967301},
        {-2, 4294967296 + 4294967294},
        {3, 2 * 4294967296ll + 3},  // a second turn adds another 2^32
        {3, 2 * 4294967296ll + 3},  // the same reading twice is no turn
    };
    struct ScriptedTicks : Lib_Trelvin_Kill::TickSource {
        int32_t next = 0;
        int32_t GetTickCount() override { return next; }
        // Time moves only through the table here, so sleeping does nothing.
        void Sleep(int64_t) override {}
    } ticks;
    // The clock must stay outside the loop, because the turns it has counted carry over between
    // rows. After 5, the tick -2 reads as 4294967294, which is higher and no turn; the 3 that
    // follows is lower, so a second 2^32 is added.
    Clock clock(ticks);
    for (const Case& c : cases) {
        ticks.next = c.tick;
        EXPECT_EQ(clock.CompteurMilliSec(), c.expected) << "tick " << c.tick;
    }
}

// A first reading has nothing before it to compare with, so a high value must not be taken for a
// turn: tick -7 gives 4294967289 and nothing is added.
TEST(CompteurMilliSec, FirstReadingOfANegativeTickIsItsUnsignedValue)
{
    FakeTicks ticks(4294967296ull - 7);
    Clock clock(ticks);
    EXPECT_EQ(clock.CompteurMilliSec(), 4294967289);
}

TEST(Attendre, EndsAtTheFirstReadingFarEnoughAcrossTheTurnOfTheTickCount)
{
    // The turn comes 400 ms into the wait. Steps of 1000 cross it in a single sleep, steps of 300
    // cross it during the second, and steps of 1 land exactly on it.
    for (const int64_t step : {int64_t{1000}, int64_t{300}, int64_t{1}}) {
        FakeTicks ticks(4294967296ull - 400);
        Clock clock(ticks);
        ticks.limitSleepsTo(step);
        clock.Attendre(1000);
        // The end is exact for every step: with steps of 300 the sleeps last 300, 300, 300 and 100
        // ms, so the wait neither stops early nor overshoots.
        EXPECT_EQ(ticks.elapsed(), 1000) << "sleeps of at most " << step << " ms";
    }
}

TEST(Attendre, NeverSleepsMoreThanWhatIsLeft)
{
    FakeTicks ticks;
    Clock clock(ticks);
    ticks.limitSleepsTo(300);
    clock.Attendre(1000);
    // Each request is the remainder after the previous 300 ms: 1000, 700, 400, 100. The last is
    // below the limit and runs in full, which ends the wait.
    EXPECT_EQ(ticks.sleeps(), (std::vector<int64_t>{1000, 700, 400, 100}));
}

TEST(Form_Load, BlankCaptionWaitsOneSecondAndSearchesNothing)
{
    for (const std::string caption : {"", " ", "     "}) {
        Closer closer;
        // A window with this very caption is present, so a search would find it and send a
        // request; the empty log therefore shows that no search was made at all.
        closer.windows.add(1, caption);
        closer.form.Form_Load(caption);
        EXPECT_EQ(closer.ticks.elapsed(), 1000) << "'" << caption << "'";
        EXPECT_TRUE(closer.windows.log().empty()) << "'" << caption << "'";
    }
}

TEST(Form_Load, WindowThatQuitsGetsOneRequestAndTheCloserEndsAfterSixSeconds)
{
    Closer closer;
    closer.windows.add(7, "Studio A");
    closer.form.Form_Load("Studio A");
    // The 5000 ms wait follows a request, not a miss: both misses carry the stamp 6000, and the
    // closer ends there without waiting again.
    EXPECT_EQ(closer.windows.log(), (std::vector<std::string>{
                                        "1000 find 'Studio A' -> 7",
                                        "1000 quit 7",
                                        "6000 find 'Studio A' -> none",
                                        "6000 find 'Studio A *32' -> none",
                                    }));
    EXPECT_EQ(closer.ticks.elapsed(), 6000);
}

TEST(Form_Load, CaptionWithInnerAndTrailingSpacesIsSearchedAsGiven)
{
    Closer closer;
    closer.windows.add(1, "Studio A");
    // This is what trimming the outer spaces would match, and the window above is what collapsing
    // the inner ones as well would match. Neither may be found. The suffix goes after the trailing
    // space, hence two spaces before the star in the second search.
    closer.windows.add(2, "Studio  A");
    closer.form.Form_Load(" Studio  A ");
    EXPECT_EQ(closer.windows.log(), (std::vector<std::string>{
                                        "1000 find ' Studio  A ' -> none",
                                        "1000 find ' Studio  A  *32' -> none",
                                    }));
}

TEST(FermerApplication, TwoWindowsWithOneCaptionAreBothClosedFiveSecondsApart)
{
    Closer closer;
    closer.windows.add(1, "Cartes");
    closer.windows.add(2, "Cartes");
    closer.form.Form_Load("Cartes");
    // The caption is searched again after each request until it misses, which is how the second
    // window is reached. Only that miss starts the starred round, in the same millisecond.
    EXPECT_EQ(closer.windows.log(), (std::vector<std::string>{
                                        "1000 find 'Cartes' -> 1",
                                        "1000 quit 1",
                                        "6000 find 'Cartes' -> 2",
                                        "6000 quit 2",
                                        "11000 find 'Cartes' -> none",
                                        "11000 find 'Cartes *32' -> none",
                                    }));
}

TEST(FermerApplication, WindowWithOnlyTheStarredCaptionIsClosedInTheSecondRound)
{
    Closer closer;
    closer.windows.add(4, "Cartes *32");
    closer.form.Form_Load("Cartes");
    // The starred round repeats like the first: after the request at 1000 it searches again at
    // 6000 and ends on the miss.
    EXPECT_EQ(closer.windows.log(), (std::vector<std::string>{
                                        "1000 find 'Cartes' -> none",
                                        "1000 find 'Cartes *32' -> 4",
                                        "1000 quit 4",
                                        "6000 find 'Cartes *32' -> none",
                                    }));
}

TEST(FermerApplication, BothCaptionsAreClosedInTurn)
{
    Closer closer;
    closer.windows.add(4, "Cartes *32");
    closer.windows.add(5, "Cartes");
    closer.windows.add(6, "Cartes *32 *32");  // a third round is never made
    closer.form.Form_Load("Cartes");
    // Window 5 goes first although 4 was added before it, since the order comes from the rounds.
    // Window 6 is left standing: no search uses its caption.
    EXPECT_EQ(closer.windows.log(), (std::vector<std::string>{
                                        "1000 find 'Cartes' -> 5",
                                        "1000 quit 5",
                                        "6000 find 'Cartes' -> none",
                                        "6000 find 'Cartes *32' -> 4",
                                        "6000 quit 4",
                                        "11000 find 'Cartes *32' -> none",
                                    }));
}

TEST(FermerApplication, WindowThatStaysGetsARequestEveryFiveSecondsWithoutLimit)
{
    Closer closer;
    closer.windows.add(9, "Cartes", 40);
    // Called without Form_Load, so there is no opening second and the first search is stamped 0.
    Lib_Trelvin_Kill::FermerApplication("Cartes", closer.windows, closer.clock);
    EXPECT_EQ(closer.windows.quitsSent(), 40);
    // The 40th request is also followed by a wait: it goes out at 195000 and the loop ends at
    // 200000.
    EXPECT_EQ(closer.ticks.elapsed(), 40 * 5000);
    // Each pass logs a find and a quit, so index 78 is the find of the 40th pass, at 39 * 5000 ms.
    EXPECT_EQ(closer.windows.log()[2 * 39], "195000 find 'Cartes' -> 9");
}

TEST(LegendeDeLaLigneDeCommande, JoinsArgumentsWithSingleSpacesKeepingTheirOwn)
{
    struct Case {
        std::vector<const char*> arguments;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"Veltaro"}, "Veltaro"},
        {{"Veltaro", "Trelvin"}, "Veltaro Trelvin"},
        {{"Veltaro Trelvin "}, "Veltaro Trelvin "},
        {{"  ", "x"}, "   x"},
        {{"", ""}, " "},
        {{"Émission", "n°1"}, "Émission n°1"},
    };
    for (const Case& c : cases) {
        // The program name comes first, as in a real argv, and must not show up in the caption.
        std::vector<const char*> argv = {"KX7_Trelvin_Kill"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Separators are added whatever the arguments hold: two spaces joined to "x" give three
        // spaces and an x, and two empty arguments give a single space.
        EXPECT_EQ(Lib_Trelvin_Kill::LegendeDeLaLigneDeCommande(static_cast<int>(argv.size()), argv.data()),
                  c.expected);
    }
}
