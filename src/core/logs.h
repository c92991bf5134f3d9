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
};

}  // namespace skiff
