// The X11 window search and quit request against real windows on the test display, each made by a
// helper program; the close loop runs here on the real display with a fake clock, whose sleeps
// wait (with a bound) for the window told to quit to be gone instead of for time to pass.
#include "closer/XcbWindows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "DisplayKeeper.h"

using Lib_Trelvin_Kill::WindowId;
using namespace std::chrono_literals;

namespace {

// A caption no other test on the shared display uses.
std::string UniqueCaption(const std::string& text)
{
    return "Cartes " + std::to_string(getpid()) + " " + text;
}

// A helper window, ready once constructed.
struct TestWindow {
    std::unique_ptr<ChildProcess> process;
    WindowId id = 0;

    explicit TestWindow(const std::string& caption, std::vector<std::string> options = {})
    {
        std::vector<std::string> arguments = {CLOSER_TEST_WINDOW};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(caption);
        process = std::make_unique<ChildProcess>(arguments);
        const std::optional<std::string> ready = process->ReadLine(20s);
        if (ready && ready->rfind("READY ", 0) == 0) {
            id = static_cast<WindowId>(std::stoul(ready->substr(6)));
        }
    }

    // What the window reported before it ended, when it ended within the bound.
    std::optional<std::string> report()
    {
        std::optional<std::string> line = process->ReadLine(20s);
        process->WaitExit(20s);
        return line;
    }

    // Ends a window the test left standing.
    void close()
    {
        if (process->pid() > 0)
            kill(process->pid(), SIGTERM);
        report();
    }
};

const ::testing::Environment* const keeper = ::testing::AddGlobalTestEnvironment(new DisplayKeeper);

std::unique_ptr<XcbWindows> OpenDisplay()
{
    std::unique_ptr<XcbWindows> windows = OpenWindowsWithRetry();
    EXPECT_TRUE(windows) << "no X display";
    return windows;
}

// Waits, with a bound, until `window` is no longer among the top-level windows.
bool WaitUntilGone(XcbWindows& windows, WindowId window)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<WindowId> all = windows.TopLevelWindows();
        if (std::find(all.begin(), all.end(), window) == all.end()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The real display seen through a log of searches and requests, stamped with fake milliseconds.
class LoggedWindows : public Lib_Trelvin_Kill::WindowSystem {
public:
    LoggedWindows(XcbWindows& display, const int64_t& now) : display_(display), now_(now) {}

    std::optional<WindowId> FindWindowA(const std::string& caption) override
    {
        const std::optional<WindowId> found = display_.FindWindowA(caption);
        log_.push_back(std::to_string(now_) + " find '" + caption + "' -> " +
                       (found ? std::to_string(*found) : std::string("none")));
        return found;
    }
    void PostMessageA(WindowId window) override
    {
        log_.push_back(std::to_string(now_) + " quit " + std::to_string(window));
        lastQuit_ = window;
        display_.PostMessageA(window);
    }

    std::optional<WindowId> lastQuit_;
    std::vector<std::string> log_;

private:
    XcbWindows& display_;
    const int64_t& now_;
};

// Fake time that passes at once, but only after the window last told to quit has gone.
class ConditionTicks : public Lib_Trelvin_Kill::TickSource {
public:
    ConditionTicks(XcbWindows& display, LoggedWindows& logged, int64_t& now)
        : display_(display), logged_(logged), now_(now)
    {
    }

    int32_t GetTickCount() override { return static_cast<int32_t>(now_); }
    void Sleep(int64_t milliseconds) override
    {
        if (logged_.lastQuit_) {
            EXPECT_TRUE(WaitUntilGone(display_, *logged_.lastQuit_)) << "window " << *logged_.lastQuit_;
            logged_.lastQuit_.reset();
        }
        now_ += milliseconds;
    }

private:
    XcbWindows& display_;
    LoggedWindows& logged_;
    int64_t& now_;
};

// The close loop on the real display with fake time.
class CloseLoopOnDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = OpenDisplay();
        ASSERT_TRUE(display);
        logged = std::make_unique<LoggedWindows>(*display, now);
        ticks = std::make_unique<ConditionTicks>(*display, *logged, now);
        clock = std::make_unique<Lib_Trelvin_Kill::Clock>(*ticks);
    }

    void FermerApplication(const std::string& caption)
    {
        Lib_Trelvin_Kill::FermerApplication(caption, *logged, *clock);
    }
    std::string Found(const std::string& caption, int64_t at, const TestWindow& window)
    {
        return std::to_string(at) + " find '" + caption + "' -> " + std::to_string(window.id);
    }
    std::string NotFound(const std::string& caption, int64_t at)
    {
        return std::to_string(at) + " find '" + caption + "' -> none";
    }
    std::string Quit(int64_t at, const TestWindow& window)
    {
        return std::to_string(at) + " quit " + std::to_string(window.id);
    }

    std::unique_ptr<XcbWindows> display;
    int64_t now = 0;
    std::unique_ptr<LoggedWindows> logged;
    std::unique_ptr<ConditionTicks> ticks;
    std::unique_ptr<Lib_Trelvin_Kill::Clock> clock;
};

}  // namespace

TEST(XcbWindows, FindWindowA_FindsEveryKindOfTopLevelWindowByItsExactCaption)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {"both names", {}},
        {"UTF-8 name only", {"--net-name-only"}},
        {"Latin-1 WM_NAME only", {"--wm-name-only"}},
        {"unmapped", {"--unmapped"}},
        {"inside a window manager's frame", {"--framed"}},
    };
    const std::unique_ptr<XcbWindows> display = OpenDisplay();
    ASSERT_TRUE(display);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string caption = UniqueCaption("Émission à « thème »");
        TestWindow window(caption, c.options);
        ASSERT_NE(window.id, 0u);

        EXPECT_EQ(display->FindWindowA(caption), std::optional<WindowId>(window.id));
        EXPECT_EQ(display->FindWindowA(caption + " "), std::nullopt);
        EXPECT_EQ(display->FindWindowA(caption.substr(0, caption.size() - 1)), std::nullopt);
        EXPECT_EQ(display->FindWindowA(" " + caption), std::nullopt);
        window.close();
    }
}

// A window manager that has no client yet lists none: the root's client list is there, empty.
TEST(XcbWindows, FindWindowA_ReadsAnEmptyClientListAndStillFindsUnlistedWindows)
{
    xcb_connection_t* connection = ConnectWithRetry();
    ASSERT_NE(connection, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char name[] = "_NET_CLIENT_LIST";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    ASSERT_NE(atom, nullptr);
    const xcb_atom_t clientList = atom->atom;
    std::free(atom);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, clientList, XCB_ATOM_WINDOW, 32, 0, nullptr);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    const std::unique_ptr<XcbWindows> display = OpenDisplay();
    ASSERT_TRUE(display);
    const std::string caption = UniqueCaption("liste vide");
    TestWindow window(caption);
    ASSERT_NE(window.id, 0u);
    EXPECT_EQ(display->FindWindowA(caption), std::optional<WindowId>(window.id));
    window.close();

    xcb_delete_property(connection, root, clientList);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

TEST(XcbWindows, PostMessageA_SignalsALocalProcessAndAsksOtherWindowsToClose)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"pid on this host", {}, "TERM"},
        {"no pid", {"--no-pid"}, "DELETE"},
        {"pid of another host", {"--machine", "ailleurs.invalid"}, "DELETE"},
        {"pid of no process", {"--pid", "2147483647"}, "DELETE"},
    };
    const std::unique_ptr<XcbWindows> display = OpenDisplay();
    ASSERT_TRUE(display);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string caption = UniqueCaption("requête");
        TestWindow window(caption, c.options);
        ASSERT_NE(window.id, 0u);
        display->PostMessageA(window.id);
        EXPECT_EQ(window.report(), std::optional<std::string>(c.expected));
        // By caption, not by id: once the window's client is gone, the server may hand the same id
        // to a window of another client on the display (the closer's tests share one).
        EXPECT_EQ(display->FindWindowA(caption), std::nullopt);
    }
}

TEST(XcbWindows, ProcessId_RefusesPidsThatNameNoSingleProgram)
{
    struct Case {
        std::vector<std::string> options;
        bool valid;
    };
    // kill() takes 0 for its own process group and a negative pid for a whole group or everything.
    const std::vector<Case> cases = {
        {{}, true},
        {{"--no-pid"}, false},
        {{"--pid", "0"}, false},
        {{"--pid", "1"}, false},
        {{"--pid", "4294967295"}, false},
        {{"--pid", "2147483648"}, false},
    };
    const std::unique_ptr<XcbWindows> display = OpenDisplay();
    ASSERT_TRUE(display);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? std::string("own pid") : c.options.back());
        TestWindow window(UniqueCaption("pid"), c.options);
        ASSERT_NE(window.id, 0u);
        EXPECT_EQ(display->ProcessId(window.id),
                  c.valid ? std::optional<int>(window.process->pid()) : std::optional<int>());
        EXPECT_TRUE(display->RunsOnThisHost(window.id));
        window.close();
    }
}

TEST_F(CloseLoopOnDisplay, TwoWindowsWithOneCaptionBothGetTheSignalFiveSecondsApart)
{
    const std::string caption = UniqueCaption("double");
    TestWindow first(caption);
    TestWindow second(caption);
    ASSERT_NE(first.id, 0u);
    ASSERT_NE(second.id, 0u);

    FermerApplication(caption);

    EXPECT_EQ(first.report(), std::optional<std::string>("TERM"));
    EXPECT_EQ(second.report(), std::optional<std::string>("TERM"));
    ASSERT_EQ(logged->log_.size(), 6u);
    // Either window may be found first; each is found once and told once.
    const TestWindow& one = logged->log_[1] == Quit(0, first) ? first : second;
    const TestWindow& other = &one == &first ? second : first;
    EXPECT_EQ(logged->log_, (std::vector<std::string>{
                                Found(caption, 0, one),
                                Quit(0, one),
                                Found(caption, 5000, other),
                                Quit(5000, other),
                                NotFound(caption, 10000),
                                NotFound(caption + " *32", 10000),
                            }));
}

TEST_F(CloseLoopOnDisplay, WindowWithOnlyTheStarredCaptionIsClosedInTheSecondRound)
{
    const std::string caption = UniqueCaption("seconde");
    TestWindow starred(caption + " *32");
    ASSERT_NE(starred.id, 0u);

    FermerApplication(caption);

    EXPECT_EQ(starred.report(), std::optional<std::string>("TERM"));
    EXPECT_EQ(logged->log_, (std::vector<std::string>{
                                NotFound(caption, 0),
                                Found(caption + " *32", 0, starred),
                                Quit(0, starred),
                                NotFound(caption + " *32", 5000),
                            }));
}

TEST_F(CloseLoopOnDisplay, TrailingSpacesOfTheCaptionAreSignificant)
{
    const std::string caption = UniqueCaption("espaces");
    TestWindow window(caption);
    ASSERT_NE(window.id, 0u);

    FermerApplication(caption + "  ");

    EXPECT_EQ(logged->log_, (std::vector<std::string>{
                                NotFound(caption + "  ", 0),
                                NotFound(caption + "   *32", 0),
                            }));
    EXPECT_EQ(display->FindWindowA(caption), std::optional<WindowId>(window.id));
    window.close();
}
