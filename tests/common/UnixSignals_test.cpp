/*
 * Raises SIGTERM and SIGINT in the test's own process and checks that both come back as quit
 * requests, in the order raised, once the event loop runs.
 */
#include <csignal>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include "common/UnixSignals.h"

TEST(UnixSignalWatcher, TermAndIntArriveAsQuitRequestsOnTheEventLoop)
{
    // Must exist before the signals are raised: by default either one ends the process.
    UnixSignalWatcher watcher;
    std::vector<int> received;
    QObject::connect(&watcher, &UnixSignalWatcher::quitRequested, [&](int s) { received.push_back(s); });

    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    // Nothing runs inside the handler: the requests wait for the event loop.
    EXPECT_TRUE(received.empty());

    const QDeadlineTimer deadline(5000);
    while (received.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
}
