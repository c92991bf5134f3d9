/*
 * Checks how logging is throttled: repeated lines by key, host error messages by noisy frames and
 * by game scene, reports by time, and Lua errors by tag and in total. The counts and the log
 * switch are static and outlive a test, so the fixture resets them before and after each one.
 * Tests move the manual clock and the frames by hand, which makes the timing exact.
 */
#include "core/logs.h"

#include <gmock/gmock.h>

#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "support/frames.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

/// Each test starts a run of its own, with the log on and no limit reached.
class WebGLLogsTest : public testing::Test {
protected:
    WebGLLogsTest() { Reset(); }
    // A test may end with the log switched off, which would silence later tests in the same
    // process.
    ~WebGLLogsTest() override { Reset(); }

    static void Reset() {
        Log::SetEnabled(true);
        WebGLLogs::OnGameStop();
        host::Clock::UseManual(test::kFrameSeconds);
    }
};

void Repeat(int times, const std::function<void()>& action) {
    for (int i = 0; i < times; ++i) action();
}

void ReceiveMessages(int count) {
    Repeat(count, [] { WebGLLogs::OnHostErrorMessageReceived(); });
}

TEST_F(WebGLLogsTest, RepeatsAreLimitedPerKey) {
    test::LogCapture log;
    Repeat(40, [] {
        WebGLLogs::LogError(WebGLLogType::Error, "always {0}");
        WebGLLogs::LogError(WebGLLogType::Error_One, "once");
        WebGLLogs::LogError(WebGLLogType::Error_More, "more", "tag");
    });
    // Counted under its tag, not its text or type: the 40 calls above used up the tag's count, so
    // even a first "shared" isn't written.
    WebGLLogs::LogError(WebGLLogType::Error_One, "shared", "tag");
    EXPECT_EQ(log.Count("always {0}"), 40);
    EXPECT_EQ(log.Count("[WebGLLogs] once, 该条日志数达到30条，需要处理！！！"), 1);
    // One line plus the warning, which repeats the text; likewise "more" gives ten lines and a
    // warning.
    EXPECT_EQ(log.Count("once"), 2);
    EXPECT_EQ(log.Count("more"), 11);
    EXPECT_FALSE(log.Has("shared"));

    WebGLLogs::OnGameStop();
    WebGLLogs::LogError(WebGLLogType::Error_One, "shared", "tag");
    EXPECT_TRUE(log.Has("shared"));
}

TEST_F(WebGLLogsTest, ALineThatItsCallerCountsIsCountedAsItsTextAndMadeOnlyWhenWritten) {
    struct Case {
        WebGLLogType type;
        int written;
        int made;
    };
    // One line by its text, then 39 through the caller's count, then one by its text again: the count is shared, and
    // the line is made for each line written, the warning and the first call through the count.
    for (const auto [type, written, made] :
         {Case{WebGLLogType::Error_One, 1, 2}, Case{WebGLLogType::Error_More, 10, 10}}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Both passes log the same text, so the second must not start with the first one's counts.
        Reset();
        test::LogCapture log;
        WebGLLogs::LineCount line;
        int makes = 0;
        const auto logLine = [&] {
            WebGLLogs::LogError(type, line, [&] {
                ++makes;
                return std::string("kept");
            });
        };
        WebGLLogs::LogError(type, "kept");
        // For Error_More, counts 2 to 10 make nine lines and count 30 the warning, ten in all. For
        // Error_One, count 2 makes the text without writing it, and count 30 the warning.
        Repeat(39, logLine);
        WebGLLogs::LogError(type, "kept");
        EXPECT_EQ(log.Count("[WebGLLogs] kept, 该条日志数达到30条，需要处理！！！"), 1);
        EXPECT_EQ(log.Count("kept"), written + 1);
        EXPECT_EQ(makes, made);

        // A new run drops the counts that the line pointed into.
        WebGLLogs::OnGameStop();
        logLine();
        EXPECT_EQ(log.Count("kept"), written + 2);
    }
}

TEST_F(WebGLLogsTest, FiftyFramesRunningSwitchTheLogOff) {
    test::LogCapture log;
    const auto noisyFrame = [] {
        SRPTime::Update();
        ReceiveMessages(2);
    };
    WebGLLogs::OnEnterGameScene();
    Repeat(49, noisyFrame);
    // A frame without messages breaks the run, so the next 49 start afresh. The test sends 198
    // messages altogether, so the limit of 300 can't be what switches the log off.
    SRPTime::Update();
    Repeat(49, noisyFrame);
    EXPECT_TRUE(Log::IsEnabled());
    noisyFrame();
    EXPECT_FALSE(Log::IsEnabled());
    EXPECT_TRUE(log.Has("正在每帧狂刷日志或报错，达到50条"));
    WebGLLogs::Initialize();
    EXPECT_TRUE(Log::IsEnabled());
}

TEST_F(WebGLLogsTest, ThreeHundredMessagesInTheGameSceneSwitchTheLogOff) {
    // Messages received before the game scene don't count towards the 300.
    ReceiveMessages(1000);
    WebGLLogs::OnEnterGameScene();
    ReceiveMessages(299);
    EXPECT_TRUE(Log::IsEnabled());
    ReceiveMessages(1);
    EXPECT_FALSE(Log::IsEnabled());
}

TEST_F(WebGLLogsTest, ReportsLeaveHalfASecondApart) {
    host::Clock::UseManual(0);
    WebGLLogs::OnEnterGameScene();
    std::string sent;
    for (const char* text : {"a", "b", "c"}) {
        WebGLLogs::OnHostErrorMessageReceived(text, [&](std::string_view report) { sent += report; });
    }
    // Frames fall at 0, 0.3, 0.6, 0.9 and 1.2 seconds. The second and fourth come only 0.3 seconds
    // after a report left, so they send nothing.
    Repeat(5, [&] {
        SRPTime::Update();
        WebGLLogs::Update();
        host::Clock::Advance(0.3);
        sent += '|';
    });
    EXPECT_EQ(sent, "a||b||c|");
}

TEST_F(WebGLLogsTest, ReportsPassStraightOnBeforeTheGameSceneAndAfterItQueueUpTo301) {
    host::Clock::UseManual(0);
    int sent = 0;
    const auto receive = [&] { WebGLLogs::OnHostErrorMessageReceived("r", [&](std::string_view) { ++sent; }); };
    receive();
    EXPECT_EQ(sent, 1);

    WebGLLogs::OnEnterGameScene();
    // The queue stops at 301, so nine of these are dropped.
    Repeat(310, receive);
    EXPECT_EQ(sent, 1);
    Repeat(400, [] {
        SRPTime::Update();
        WebGLLogs::Update();
        host::Clock::Advance(1);
    });
    EXPECT_EQ(sent, 1 + 301);
}

TEST_F(WebGLLogsTest, LuaErrorsAreLimitedPerTagAndInAll) {
    test::LogCapture log;
    Repeat(600, [] { WebGLLogs::LogLuaError("boom", "boom", true); });
    EXPECT_EQ(log.Count("[Lua报错] boom"), 3);
    EXPECT_EQ(log.Count("严重!!!!"), 4);
    EXPECT_TRUE(log.Has("数量达到256条 : boom"));

    // Each number is a new tag. The 600 repeats of "boom" haven't used up the overall limit, or no
    // "other" would be written.
    for (int i = 0; i < 250; ++i) WebGLLogs::LogLuaError("other", std::to_string(i), false);
    // Tag "0" has been logged just once, so it's the overall limit that holds this back.
    WebGLLogs::LogLuaError("other", "0", false);
    EXPECT_EQ(log.Count("other"), 199);
    EXPECT_EQ(log.Count("LuaError日志超过200条"), 1);

    WebGLLogs::isUseLogLimit = false;
    WebGLLogs::LogLuaError("other", "0", false);
    EXPECT_EQ(log.Count("other"), 200);
}

TEST_F(WebGLLogsTest, DetailedExceptionsAreRationed) {
    // The exception keeps its own type when rethrown, and "m" is then barred from another detailed
    // one while "n" isn't.
    EXPECT_THROW(WebGLLogs::ThrowLuaException(std::make_exception_ptr(std::range_error("")), "m"), std::range_error);
    EXPECT_FALSE(WebGLLogs::IsCanThrowDetailLuaException("m"));
    EXPECT_TRUE(WebGLLogs::IsCanThrowDetailLuaException("n"));
    Repeat(199, &WebGLLogs::IncThrowDetailLuaExceptionCount);
    EXPECT_TRUE(WebGLLogs::IsCanThrowDetailLuaException());
    WebGLLogs::IncThrowDetailLuaExceptionCount();
    EXPECT_FALSE(WebGLLogs::IsCanThrowDetailLuaException());

    WebGLLogs::isUseLogLimit = false;
    EXPECT_TRUE(WebGLLogs::IsCanThrowDetailLuaException("m") && WebGLLogs::IsCanThrowDetailLuaException());
}

}  // namespace
}  // namespace skiff
