// The system's request to end (SIGTERM, SIGHUP) reaches the program through
// its event processing. One that comes while the start still processes its
// events, before the message loop runs, must not be lost: ending a loop that
// does not run yet does nothing, so the request is kept for the start to see.
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Processes events, as the start does while it makes its windows, until
// the request came or two seconds passed.
bool ProcessEventsUntil(const TTerminationSignals& termination) {
    QDeadlineTimer deadline(2000);
    while (!termination.Requested() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return termination.Requested();
}

TEST(TerminationSignals, ARequestBeforeTheLoopRunsIsKept) {
    for (int signal : {SIGTERM, SIGHUP}) {
        int calls = 0;
        TTerminationSignals termination([&calls] {
            ++calls;
            QCoreApplication::exit(0); // nothing to end yet
        });
        EXPECT_FALSE(termination.Requested());
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(ProcessEventsUntil(termination)) << signal;
        EXPECT_EQ(calls, 1) << signal;
    }
}

TEST(TerminationSignals, ARequestWhileTheLoopRunsEndsIt) {
    TTerminationSignals termination([] { QCoreApplication::exit(7); });
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    // Should the request be lost, the loop still ends, with another code.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_TRUE(termination.Requested());
}

} // namespace
