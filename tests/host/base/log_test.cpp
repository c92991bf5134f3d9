/*
 * Checks that a message logged on the main thread reaches listeners at once, while one from
 * another thread waits for DeliverPending.
 */
#include "host/base/log.h"

#include <gmock/gmock.h>

#include <thread>

#include "support/log_capture.h"

namespace skiff {
namespace {

TEST(Log, ListenersHearFilteredLinesOnTheMainThreadAndNotTheirOwn) {
    const test::LogCapture log;
    // Answers each line it hears with an error that neither list below holds, so what a listener
    // logs is not heard.
    const ListenerKey echo = Log::OnMessage().Add([](LogLevel, std::string_view) { Log::Error("from a listener"); });
    Log::SetFilter(LogLevel::Warning);

    Log::Info("filtered");
    std::thread([] { Log::Error("from thread {0}", 2); }).join();
    Log::Warning("{as it is}");
    EXPECT_THAT(log.GetLines(), testing::ElementsAre("{as it is}"));
    Log::DeliverPending();
    EXPECT_THAT(log.GetLines(), testing::ElementsAre("{as it is}", "from thread 2"));
    Log::OnMessage().Remove(echo);
}

}  // namespace
}  // namespace skiff
