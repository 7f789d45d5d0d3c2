// The test display, kept open for a whole test program. An X server without -noreset resets itself
// when its last client leaves and refuses connections while it does, so a test that closed the
// last connection would make the next one fail by chance. Connections are made with a bounded retry
// for the same reason: another test program may have just left that display.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "closer/XcbWindows.h"

// A connection to DISPLAY, tried again for up to `bound`; null when none could be made.
xcb_connection_t* ConnectWithRetry(std::chrono::milliseconds bound = std::chrono::seconds(10));
// The closer's window layer on DISPLAY, with the same retry.
std::unique_ptr<XcbWindows> OpenWindowsWithRetry(std::chrono::milliseconds bound = std::chrono::seconds(10));

class DisplayKeeper : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    xcb_connection_t* connection_ = nullptr;
};
