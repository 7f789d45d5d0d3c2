// The program KX7_Trelvin_Kill as started from outside, with its real one- and five-second waits.
// Durations are checked against the waits the program must have made: at least the time it must
// wait. What it must not have done is checked on the windows, which report each request they get,
// never by an upper bound on the time: a loaded machine (the sanitizers' build under a parallel
// suite) stretches a run by seconds. The exact schedule of the waits is the fake clock's test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "DisplayKeeper.h"
#include "closer/XcbWindows.h"

using Lib_Trelvin_Kill::WindowId;
using namespace std::chrono_literals;

namespace {

const ::testing::Environment* const keeper = ::testing::AddGlobalTestEnvironment(new DisplayKeeper);

std::string UniqueCaption(const std::string& text)
{
    return "Cartes " + std::to_string(getpid()) + " " + text;
}

// A bound on a wait, stretched by KX7_TEST_WAIT_FACTOR where the build runs slower (the sanitizers').
std::chrono::milliseconds Bound(std::chrono::milliseconds bound)
{
    const char* text = std::getenv("KX7_TEST_WAIT_FACTOR");
    const double factor = text ? std::atof(text) : 1.0;
    return factor > 1.0 ? std::chrono::milliseconds(static_cast<long long>(bound.count() * factor)) : bound;
}

struct CloserRun {
    std::optional<int> status;
    std::optional<long> voluntaryWaits;
    long long milliseconds = 0;
    std::vector<std::string> output;
    std::string errors;
};

CloserRun RunCloser(const std::vector<std::string>& arguments, const ChildOptions& options = {})
{
    std::vector<std::string> command = {CLOSER_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    CloserRun run;
    std::unique_ptr<ChildProcess> closer;
    run.milliseconds = MillisecondsTakenBy([&] {
        closer = std::make_unique<ChildProcess>(command, options);
        // Every run here needs at most six seconds of waits; one that goes on keeps finding its window.
        run.status = closer->WaitExit(Bound(30s));
    });
    run.voluntaryWaits = closer->VoluntaryWaits();
    if (run.status) {
        run.output = closer->RemainingLines();
        run.errors = closer->ErrorOutput();
    }
    return run;
}

bool ExitedWith(const std::optional<int>& status, int code)
{
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// How the closer ended, with what it wrote on its standard error, for a failure's message.
std::string Described(const CloserRun& run)
{
    std::string text;
    if (!run.status) {
        text = "the closer was still running";
    } else if (WIFEXITED(*run.status)) {
        text = "the closer exited with status " + std::to_string(WEXITSTATUS(*run.status));
    } else if (WIFSIGNALED(*run.status)) {
        text = "the closer was ended by signal " + std::to_string(WTERMSIG(*run.status));
    } else {
        text = "the closer ended with wait status " + std::to_string(*run.status);
    }
    text += " after " + std::to_string(run.milliseconds) + " ms";
    if (run.voluntaryWaits) {
        text += ", having waited " + std::to_string(*run.voluntaryWaits) + " times";
    }
    if (!run.errors.empty()) {
        text += "; its standard error:\n" + run.errors;
    }
    return text;
}

std::unique_ptr<ChildProcess> StartWindow(const std::string& caption, WindowId& id)
{
    auto window = std::make_unique<ChildProcess>(std::vector<std::string>{CLOSER_TEST_WINDOW, caption});
    const std::optional<std::string> ready = window->ReadLine(Bound(20s));
    id = ready && ready->rfind("READY ", 0) == 0 ? static_cast<WindowId>(std::stoul(ready->substr(6))) : 0;
    return window;
}

}  // namespace

TEST(KX7_Trelvin_Kill, BlankCommandLineEndsAfterOneSecondWithoutSearching)
{
    // A window whose caption is only spaces would be found, and signalled, by any search for it.
    const std::string blank = "   ";
    WindowId id = 0;
    const std::unique_ptr<ChildProcess> window = StartWindow(blank, id);
    ASSERT_NE(id, 0u);

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{blank}, std::vector<std::string>{"", " "}}) {
        SCOPED_TRACE(std::to_string(arguments.size()) + " arguments");
        const CloserRun run = RunCloser(arguments);
        EXPECT_TRUE(ExitedWith(run.status, 0)) << Described(run);
        EXPECT_GE(run.milliseconds, 1000);
        EXPECT_TRUE(run.output.empty());
        EXPECT_EQ(run.errors, "");
    }
    EXPECT_FALSE(window->WaitExit(0ms)) << "the blank window was closed";
}

TEST(KX7_Trelvin_Kill, WindowThatQuitsOnSigtermGetsOneSignalAndTheCloserEndsAfterSixSeconds)
{
    const std::string caption = UniqueCaption("seule à l'antenne");
    WindowId id = 0;
    const std::unique_ptr<ChildProcess> window = StartWindow(caption, id);
    ASSERT_NE(id, 0u);

    // Split on its spaces: the closer joins its arguments back with single spaces.
    std::vector<std::string> arguments;
    for (size_t start = 0, end; start <= caption.size(); start = end + 1) {
        end = caption.find(' ', start);
        end = end == std::string::npos ? caption.size() : end;
        arguments.push_back(caption.substr(start, end - start));
    }
    const CloserRun run = RunCloser(arguments);

    EXPECT_TRUE(ExitedWith(run.status, 0)) << Described(run);
    EXPECT_GE(run.milliseconds, 6000);
    ASSERT_TRUE(window->WaitExit(Bound(20s)));
    EXPECT_EQ(window->RemainingLines(), std::vector<std::string>{"TERM"});
}

TEST(KX7_Trelvin_Kill, TrailingSpaceInTheArgumentIsPartOfTheCaption)
{
    const std::string caption = UniqueCaption("fin");
    WindowId id = 0;
    const std::unique_ptr<ChildProcess> window = StartWindow(caption, id);
    ASSERT_NE(id, 0u);

    const CloserRun run = RunCloser({caption + " "});

    EXPECT_TRUE(ExitedWith(run.status, 0)) << Described(run);
    EXPECT_GE(run.milliseconds, 1000) << Described(run);
    EXPECT_FALSE(window->WaitExit(0ms)) << "the window without the trailing space was closed";
}

// On a display of its own: thousands of windows, as a display shared with busy programs holds,
// which no other test should have to look through. A search that waited on the server once per
// window took tens of seconds there on a loaded machine; the closer's waits are counted, so the
// test does not depend on the machine's load.
TEST(CrowdedDisplay, SearchesAmongThousandsOfWindowsWaitOnTheServerOnlyAFewTimes)
{
    constexpr int kWindows = 10000;
    xcb_connection_t* const crowd = ConnectWithRetry();
    ASSERT_NE(crowd, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(crowd)).data->root;
    for (int i = 0; i < kWindows; ++i) {
        const xcb_window_t window = xcb_generate_id(crowd);
        xcb_create_window(crowd, XCB_COPY_FROM_PARENT, window, root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const std::string name = "Cartes voisine " + std::to_string(i);
        xcb_change_property(crowd, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(name.size()), name.data());
    }
    std::free(xcb_get_input_focus_reply(crowd, xcb_get_input_focus(crowd), nullptr));

    const std::string caption = UniqueCaption("dans la foule");
    WindowId id = 0;
    const std::unique_ptr<ChildProcess> window = StartWindow(caption, id);
    ASSERT_NE(id, 0u);
    // Absent: both captions searched after the one-second wait, no request. Present: one request,
    // the five-second wait, and the searches that no longer find it.
    struct Case {
        const char* name;
        std::string argument;
        long long atLeast;
        bool closes;
    };
    const Case cases[] = {
        {"absent", caption + " ", 1000, false},
        {"present", caption, 6000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CloserRun run = RunCloser({c.argument});
        EXPECT_TRUE(ExitedWith(run.status, 0)) << Described(run);
        EXPECT_GE(run.milliseconds, c.atLeast) << Described(run);
        // Each search looks through every window, and a run makes two or three searches: one wait
        // per window would be 20,000 or more. A server slowed by a loaded machine sends its replies
        // in more pieces, each read of them a wait: about 3,000 seen so.
        ASSERT_TRUE(run.voluntaryWaits);
        EXPECT_LT(*run.voluntaryWaits, kWindows) << Described(run);
        EXPECT_EQ(window->WaitExit(c.closes ? Bound(20s) : 0ms).has_value(), c.closes);
    }
    EXPECT_EQ(window->RemainingLines(), std::vector<std::string>{"TERM"});
    xcb_disconnect(crowd);
}

TEST(KX7_Trelvin_Kill, WithoutDisplayFailsWithOneLineOnStandardError)
{
    const std::vector<ChildOptions> cases = {
        {{{"DISPLAY", std::nullopt}}, {}},
        {{{"DISPLAY", std::string(":65000")}}, {}},
    };
    for (const ChildOptions& options : cases) {
        SCOPED_TRACE(options.environment.front().second.value_or("(unset)"));
        const CloserRun run = RunCloser({"Veltaro Trelvin"}, options);
        ASSERT_TRUE(run.status);
        EXPECT_TRUE(WIFEXITED(*run.status));
        EXPECT_NE(WEXITSTATUS(*run.status), 0);
        EXPECT_TRUE(run.output.empty());
        ASSERT_FALSE(run.errors.empty());
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    }
}

// On a display of its own: the cart player's caption is not unique to this test, and the closer
// would signal any other test's window that bears it.
TEST(EndToEnd, CartPlayerEndsOnItsOwnAfterTheCloserNamedItsCaption)
{
    // The player's home, settings and documents in a folder of the test's own, removed at the end.
    struct TempFolder {
        std::string path;
        ~TempFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } folder{(std::filesystem::temp_directory_path() / "kx7-closer-e2e-XXXXXX").string()};
    ASSERT_NE(mkdtemp(folder.path.data()), nullptr);
    const std::string home = folder.path;
    ChildOptions options;
    options.environment = {{"HOME", home},
                           {"XDG_CONFIG_HOME", home + "/.config"},
                           {"XDG_DATA_HOME", home + "/.local/share"},
                           {"XDG_CACHE_HOME", home + "/.cache"},
                           {"XDG_DOCUMENTS_DIR", std::nullopt},
                           {"QT_QPA_PLATFORM", std::string("xcb")}};
    options.outputFile = home + "/cart-player.log";
    const auto playerLog = [&options] {
        std::ifstream file(options.outputFile);
        return "cart player's output:\n" + std::string(std::istreambuf_iterator<char>(file), {});
    };
    ChildProcess player({CART_PLAYER_PROGRAM}, options);
    ASSERT_TRUE(player.started());

    const std::unique_ptr<XcbWindows> display = OpenWindowsWithRetry();
    ASSERT_TRUE(display);

    // Its main window: the shown window that announces the player's pid. Qt names a new window
    // after the application until it sets the window's own caption, which it does before mapping it,
    // so the caption of a mapped window is the one to use.
    xcb_connection_t* const connection = ConnectWithRetry();
    ASSERT_NE(connection, nullptr);
    std::string caption;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (caption.empty() && std::chrono::steady_clock::now() < deadline && !player.WaitExit(0ms)) {
        for (const WindowId window : display->TopLevelWindows()) {
            if (display->ProcessId(window) != player.pid()) {
                continue;
            }
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, window), nullptr);
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            const std::vector<std::string> captions = display->Captions(window);
            // The main window, not the splash window shown during the start-up.
            if (shown && !captions.empty() && captions.front().rfind("Veltaro: Trelvin", 0) == 0) {
                caption = captions.front();
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    xcb_disconnect(connection);
    ASSERT_FALSE(caption.empty()) << "the cart player showed no window; " << playerLog();

    const CloserRun run = RunCloser({caption});
    EXPECT_TRUE(ExitedWith(run.status, 0))
        << "the closer still found \"" << caption << "\"? " << Described(run);
    EXPECT_EQ(run.errors, "");

    const std::optional<int> status = player.WaitExit(20s);
    ASSERT_TRUE(status) << "the cart player did not end after SIGTERM; " << playerLog();
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    EXPECT_EQ(display->FindWindowA(caption), std::nullopt);

    // The shutdown saved the bank and the number of the last bank.
    const std::string trelvin = home + "/Documents/Trelvin/";
    EXPECT_TRUE(std::filesystem::exists(trelvin + "Bank/Banque_00.txt")) << playerLog();
    std::ifstream settings(trelvin + "Settings/KX7_Trelvin/KX7_Trelvin.ini");
    const std::string ini((std::istreambuf_iterator<char>(settings)), {});
    EXPECT_NE(ini.find("[Banque]\r\nLast=0\r\n"), std::string::npos) << ini;
}
