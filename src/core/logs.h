#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>

#include "host/base/format.h"

namespace skiff {

/// How often the lines of one key are written.
enum class WebGLLogType : int32_t {
    /// Always.
    Error,
    /// The first time.
    Error_One,
    /// The first ten times.
    Error_More,
};

/// The engine's error log, and the guard that keeps a flood of errors from stalling the game. Main thread only.
class WebGLLogs {
public:
    using ReportAction = std::function<void(std::string_view report)>;

    /// Whether the limits on host messages and Lua errors apply. Those of LogError always do.
    static inline bool isUseLogLimit = true;

    /// Switches the host log on. A release build then writes errors only; a debug build drops the limits.
    static void Initialize();
    /// Hands out one queued report, at most every half second.
    static void Update();
    /// Host messages count against their limits from here on.
    static void OnEnterGameScene();
    static void OnGameStop();

    /// Lines are counted by `tag`, or by their own text when it is empty. The 30th of a key adds a warning.
    static void LogError(WebGLLogType logType, std::string_view log, std::string_view tag = {});

    /// Where the caller of a line that it logs again and again keeps that line's count, so that a repeat which
    /// writes nothing is counted without its text being made again. Each holder must always log the same text.
    class LineCount {
        friend class WebGLLogs;
        int64_t* count = nullptr;
        /// The run of the game whose counts `count` points into.
        uint64_t run = 0;
    };
    /// As `LogError` counted by the line's own text, which `makeLog` gives, and calls only when the line is written
    /// or was not counted yet through `line`.
    template <class MakeLog>
    static void LogError(WebGLLogType logType, LineCount& line, MakeLog&& makeLog) {
        if (!TryCountSilentRepeat(logType, line)) LogCountedError(logType, line, makeLog());
    }
    static void Log(std::string_view log);
    static void LogWarning(std::string_view log);

    /// Call for every message of the host log. Too many, or some in too many frames running, switch that log off. A
    /// non-empty `reportLog` is queued for `action`.
    static void OnHostErrorMessageReceived(std::string_view reportLog = {}, ReportAction action = {});
    static int GetReceiveHostErrorMessageCount();

    /// Writes a time-stamped Lua error: three times per tag in full, then only at a few counts.
    static void LogLuaError(std::string_view log, std::string_view tag, bool isExceptionLog);
    /// Counts `tag` as thrown in detail and throws.
    [[noreturn]] static void ThrowLuaException(const std::exception_ptr& exception, std::string_view tag);
    /// Whether a Lua error of this tag may still travel on as a detailed exception.
    static bool IsCanThrowDetailLuaException(std::string_view tag);
    /// Whether an engine exception may still reach Lua with its detail.
    static bool IsCanThrowDetailLuaException();
    static void IncThrowDetailLuaExceptionCount();

private:
    /// Counts the line again if `line` knows its count and this time writes nothing.
    static bool TryCountSilentRepeat(WebGLLogType logType, LineCount& line);
    static void LogCountedError(WebGLLogType logType, LineCount& line, std::string_view log);
};

}  // namespace skiff
