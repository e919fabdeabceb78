// The session's end reaches the program as a call on the window thread: each
// handled signal wakes the message loop and is delivered once; when the object
// goes, the signals are handled as before.

#include "platform/endsignals.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <vector>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

TEST(EndSignals, EachSignalIsDeliveredOnceOnTheLoop) {
    std::vector<int> delivered;
    QEventLoop loop;
    EndSignals endSignals([&](int signal) {
        delivered.push_back(signal);
        loop.quit();
    });
    for (const int signal : EndSignals::handled) {
        SCOPED_TRACE(signal);
        delivered.clear();
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(delivered.empty()) << "delivered inside the signal handler";
        QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
        EXPECT_EQ(loop.exec(), 0) << "not delivered";
        EXPECT_EQ(delivered, std::vector<int>{signal});
    }
}

TEST(EndSignals, ThePreviousHandlingComesBack) {
    struct sigaction before = {};
    sigaction(SIGTERM, nullptr, &before);
    {
        EndSignals endSignals([](int) {});
        struct sigaction during = {};
        sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after = {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
