/*
 * Limits how much is logged in one run by counting lines per key and muting repeats. Host error
 * messages take another path: OnHostErrorMessageReceived queues them, Update hands them to the
 * receiver one at a time, and too many in total or in consecutive frames switch the log off. Lua
 * errors and exceptions have counts and limits of their own. The counts and the queue sit in one
 * State, which OnGameStop replaces while it moves currentRun on, so that older LineCount pointers
 * are no longer followed.
 */
#include "core/logs.h"

#include <bit>
#include <deque>
#include <string>

#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "host/base/text.h"

namespace skiff {
namespace {

constexpr int kErrorMoreLimit = 10;
constexpr int kRepetitionWarningCount = 30;
constexpr int kFirstLuaMilestone = 32;
constexpr int kLastLuaMilestone = 256;
// The least time between two reports handed to the receiver, on the clock of GetFrameTime.
constexpr float kReportInterval = 0.5f;

constexpr int maxTotalLuaErrorLogCount = 200;
constexpr int luaConsoleErrorMaxCount = 3;
constexpr int maxTotalLuaExceptionCount = 200;
constexpr int luaThrowDetailExceptionMaxCount = 1;
// Counts consecutive frames with at least one host message, not the messages.
constexpr int maxReceiveHostErrorMessageCountInContinue = 50;
// Serves both as the total that switches the log off and as the bound for the report queue.
constexpr int maxReceiveHostErrorMessageCount = 300;

using Counts = StringMap<int64_t>;

/// All of it lasts for one run of the game.
struct State {
    Counts logCountsDic;
    Counts luaErrorCountsDic;
    Counts throwLuaExceptionCountDic;
    int curTotalLuaExceptionCount = 0;
    bool isEnterGameScene = false;
    int lastReceiveHostErrorMessageFrame = 0;
    int receiveHostErrorMessageCountInContinue = 0;
    int receiveHostErrorMessageCount = 0;
    std::deque<std::string> waitReportErrorLogQueue;
    // The latest receiver. Reports that were queued with an earlier one go to it as well.
    WebGLLogs::ReportAction reportAction;
    float nextReportErrorLogTime = 0;
};

/// Moved by every start of a run, which drops the counts that a `LineCount` may point into.
uint64_t currentRun = 1;

State& GetState() {
    // Never destroyed: other statics log while the process exits.
    static auto* const state = new State();
    return *state;
}

int64_t& CountOf(Counts& counts, std::string_view key) {
    // Searched first, so that an entry is added only for a new key, starting from 0.
    auto entry = counts.find(key);
    if (entry == counts.end()) entry = counts.emplace(key, 0).first;
    return entry->second;
}

int64_t Increment(Counts& counts, std::string_view key) {
    return ++CountOf(counts, key);
}

int WrittenRepeats(WebGLLogType logType) {
    return logType == WebGLLogType::Error_One ? 1 : kErrorMoreLimit;
}

/// Writes what the `count`th line of a key writes.
void WriteCounted(WebGLLogType logType, std::string_view log, int64_t count) {
    if (count <= WrittenRepeats(logType)) {
        skiff::Log::Error(log);
    } else if (count == kRepetitionWarningCount) {
        skiff::Log::Error("[WebGLLogs] {0}, 该条日志数达到{1}条，需要处理！！！", log, count);
    }
}

// True for 32, 64, 128 and 256 only. The cast is there because has_single_bit takes unsigned
// types.
bool IsLuaMilestone(int64_t count) {
    return count >= kFirstLuaMilestone && count <= kLastLuaMilestone &&
           std::has_single_bit(static_cast<uint64_t>(count));
}

void SwitchLogOff(std::string_view reason) {
    // Written before the switch, or the reason would be muted too.
    Log::Error(reason);
    Log::SetEnabled(false);
}

// Further messages in the same frame change nothing, and a frame without one restarts the count.
// Messages in frames 10, 11 and 12 bring it to 3, and the next one in frame 14 sets it to 1.
void CountFrameWithHostMessage(State& state) {
    const int sinceLast = SRPTime::frameCount - state.lastReceiveHostErrorMessageFrame;
    if (sinceLast == 0) return;
    if (sinceLast > 1) state.receiveHostErrorMessageCountInContinue = 0;
    state.lastReceiveHostErrorMessageFrame = SRPTime::frameCount;
    if (++state.receiveHostErrorMessageCountInContinue >= maxReceiveHostErrorMessageCountInContinue) {
        SwitchLogOff(
            Format("[WebGLLogs] 正在每帧狂刷日志或报错，达到{0}条，为了防止崩溃和卡顿，将停止日志输出,  BigBug！！！！",
                   state.receiveHostErrorMessageCountInContinue));
    }
}

}  // namespace

void WebGLLogs::Initialize() {
    // Undoes a SwitchLogOff from an earlier run.
    skiff::Log::SetEnabled(true);
#ifdef NDEBUG
    skiff::Log::SetFilter(LogLevel::Error);
#else
    // OnGameStop sets this back to true, so a debug build needs Initialize again to run without
    // limits.
    isUseLogLimit = false;
#endif
}

void WebGLLogs::Update() {
    State& state = GetState();
    if (state.waitReportErrorLogQueue.empty() || !state.reportAction) return;
    if (SRPTime::GetFrameTime() < state.nextReportErrorLogTime) return;
    // Counted from now and not from the time that was due, so a long pause is not followed by a
    // burst. Twenty waiting reports take at least 19 intervals.
    state.nextReportErrorLogTime = SRPTime::GetFrameTime() + kReportInterval;

    // The receiver may log, which can queue another report and replace the receiver.
    const std::string report = std::move(state.waitReportErrorLogQueue.front());
    state.waitReportErrorLogQueue.pop_front();
    const ReportAction action = state.reportAction;
    action(report);
}

void WebGLLogs::OnEnterGameScene() {
    GetState().isEnterGameScene = true;
}

void WebGLLogs::OnGameStop() {
    // Reports still waiting are dropped along with the counts and the receiver.
    GetState() = {};
    // Belongs with the reset above: a LineCount from before now points at a freed count, and only
    // its run number tells.
    ++currentRun;
    isUseLogLimit = true;
}

void WebGLLogs::LogError(WebGLLogType logType, std::string_view log, std::string_view tag) {
    if (logType == WebGLLogType::Error) return skiff::Log::Error(log);

    // A tag serves as the key when there is one, so lines whose text varies can share a count.
    WriteCounted(logType, log, Increment(GetState().logCountsDic, tag.empty() ? log : tag));
}

// The short way for a repeat that writes nothing: true means it has been counted and is done with.
// False leaves the count alone, so that LogCountedError can count the same line without doubling
// it.
bool WebGLLogs::TryCountSilentRepeat(WebGLLogType logType, LineCount& line) {
    // The run must be compared before the count is read, since the pointer is good only within its
    // own run.
    if (logType == WebGLLogType::Error || line.run != currentRun) return false;
    const int64_t next = *line.count + 1;
    if (next <= WrittenRepeats(logType) || next == kRepetitionWarningCount) return false;
    *line.count = next;
    return true;
}

void WebGLLogs::LogCountedError(WebGLLogType logType, LineCount& line, std::string_view log) {
    if (logType == WebGLLogType::Error) return skiff::Log::Error(log);
    // The counts are nodes that stay where they are until the run ends.
    int64_t& count = CountOf(GetState().logCountsDic, log);
    // Binds the line to its count, so that later repeats skip the lookup. LogError without a tag
    // counts the same text in the same entry.
    line.count = &count;
    line.run = currentRun;
    WriteCounted(logType, log, ++count);
}

void WebGLLogs::Log(std::string_view log) {
    skiff::Log::Info(log);
}

void WebGLLogs::LogWarning(std::string_view log) {
    skiff::Log::Warning(log);
}

void WebGLLogs::OnHostErrorMessageReceived(std::string_view reportLog, ReportAction action) {
    State& state = GetState();
    // With limits off, or before the game scene, the report goes straight to the receiver and no
    // counter moves.
    if (!isUseLogLimit || !state.isEnterGameScene) {
        if (action) action(reportLog);
        return;
    }

    // A report that finds the queue full is dropped, and its receiver with it, but the message
    // still counts below.
    if (!reportLog.empty() && std::ssize(state.waitReportErrorLogQueue) <= maxReceiveHostErrorMessageCount) {
        state.waitReportErrorLogQueue.emplace_back(reportLog);
        state.reportAction = std::move(action);
    }

    // Empty reports count too. From the 300th message on, this branch is taken and frames are no
    // longer counted.
    if (++state.receiveHostErrorMessageCount >= maxReceiveHostErrorMessageCount) {
        SwitchLogOff(
            Format("[WebGLLogs] 此次登陆报错日志超过{0}条，为了防止崩溃和卡顿，将停止日志输出,  BigBug！！！！",
                   state.receiveHostErrorMessageCount));
    } else {
        CountFrameWithHostMessage(state);
    }
}

int WebGLLogs::GetReceiveHostErrorMessageCount() {
    return GetState().receiveHostErrorMessageCount;
}

void WebGLLogs::LogLuaError(std::string_view log, std::string_view tag, bool isExceptionLog) {
    const std::string& stamp = SRPTime::GetLogerTimeStr();
    if (!isUseLogLimit) return skiff::Log::Error("{0} {1}", stamp, log);

    Counts& counts = GetState().luaErrorCountsDic;
    // There is one entry per tag, so this limits different tags, not lines. Once 200 are known,
    // further Lua errors are dropped, even for known tags.
    if (std::ssize(counts) >= maxTotalLuaErrorLogCount) return;

    const int64_t count = Increment(counts, tag);
    if (count <= luaConsoleErrorMaxCount) {
        isExceptionLog ? skiff::Log::Error("{0} [Lua报错] {1}", stamp, log) : skiff::Log::Error("{0} {1}", stamp, log);
    } else if (IsLuaMilestone(count)) {
        skiff::Log::Error("{0} [Lua报错] 严重!!!! 数量达到{1}条 : {2}", stamp, count, log);
    }

    // Only the call that adds the 200th tag gets here with this size, as later ones return above,
    // so the notice comes once a run.
    if (std::ssize(counts) == maxTotalLuaErrorLogCount) {
        skiff::Log::Error(
            "[注意] LuaError日志超过{0}条，后续将不再输出到控制台，如需调试，可更改isUseLuaLogLimit=False",
            maxTotalLuaErrorLogCount);
    }
}

void WebGLLogs::ThrowLuaException(const std::exception_ptr& exception, std::string_view tag) {
    // Counted before the throw, which does not return. The exception pointer must not be null.
    if (isUseLogLimit) Increment(GetState().throwLuaExceptionCountDic, tag);
    std::rethrow_exception(exception);
}

bool WebGLLogs::IsCanThrowDetailLuaException(std::string_view tag) {
    if (!isUseLogLimit) return true;
    const Counts& counts = GetState().throwLuaExceptionCountDic;
    // A plain find, so that asking adds no entry. With a limit of 1 the answer is true until the
    // tag's first counted throw and false after it.
    const auto entry = counts.find(tag);
    return entry == counts.end() || entry->second < luaThrowDetailExceptionMaxCount;
}

bool WebGLLogs::IsCanThrowDetailLuaException() {
    // This total spans all tags. ThrowLuaException does not move it, so the caller has to call
    // IncThrowDetailLuaExceptionCount.
    return !isUseLogLimit || GetState().curTotalLuaExceptionCount < maxTotalLuaExceptionCount;
}

void WebGLLogs::IncThrowDetailLuaExceptionCount() {
    ++GetState().curTotalLuaExceptionCount;
}

}  // namespace skiff
