/*
 * Tries every 50 ms to open an X connection or the closer's window layer, until it succeeds or the
 * bound has passed; even a bound of zero gets one try. DisplayKeeper holds one such connection
 * from SetUp to TearDown.
 */
#include "DisplayKeeper.h"

#include <string>
#include <thread>

xcb_connection_t* ConnectWithRetry(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        // xcb_connect reports failure through an error state, not a null pointer, and a failed
        // connection must still be released with xcb_disconnect.
        if (!xcb_connection_has_error(connection)) {
            return connection;
        }
        xcb_disconnect(connection);
        if (std::chrono::steady_clock::now() >= deadline) {
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::unique_ptr<XcbWindows> OpenWindowsWithRetry(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        std::string error;
        std::unique_ptr<XcbWindows> windows = XcbWindows::Open(error);
        if (windows || std::chrono::steady_clock::now() >= deadline) {
            return windows;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void DisplayKeeper::SetUp()
{
    connection_ = ConnectWithRetry();
    ASSERT_NE(connection_, nullptr) << "no X display to test on";
}

void DisplayKeeper::TearDown()
{
    if (connection_) {
        xcb_disconnect(connection_);
    }
}
