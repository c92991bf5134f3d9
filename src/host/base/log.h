#pragma once

#include <exception>
#include <string_view>

#include "host/base/event.h"
#include "host/base/format.h"

namespace skiff {

SKIFF_ENUM(LogLevel, uint8_t, Info, Warning, Error, Exception);

/// The terminal log, writable from any thread. Much ordinary progress is logged as `Error`, so that it shows on devices
/// that filter the rest: an error line is not by itself a failure.
///
/// With arguments the text is a `Format` pattern; alone, it is written as it is.
class Log {
public:
    static void Write(LogLevel level, std::string_view text);

    template <class... Args>
    static void Info(std::string_view text, const Args&... args) {
        WriteFormatted(LogLevel::Info, text, args...);
    }
    template <class... Args>
    static void Warning(std::string_view text, const Args&... args) {
        WriteFormatted(LogLevel::Warning, text, args...);
    }
    template <class... Args>
    static void Error(std::string_view text, const Args&... args) {
        WriteFormatted(LogLevel::Error, text, args...);
    }
    static void Exception(const std::exception& exception);

    /// Lines below this level are dropped.
    static void SetFilter(LogLevel least);
    static LogLevel GetFilter();
    static void SetEnabled(bool isEnabled);
    static bool IsEnabled();
    /// Whether lines reach the terminal as well as the listeners.
    static void SetEchoed(bool isEchoed);

    /// Listeners run on the main thread, and do not hear what they log themselves.
    static Event<LogLevel, std::string_view>& OnMessage();
    /// Hands the listeners what other threads have logged. The frame loop calls it.
    static void DeliverPending();

private:
    template <class... Args>
    static void WriteFormatted(LogLevel level, std::string_view text, const Args&... args) {
        if constexpr (sizeof...(args) == 0) {
            Write(level, text);
        } else {
            Write(level, Format(text, args...));
        }
    }
};

/// Calls `function`, logging an exception instead of passing it on. False if there was one.
template <class Function>
bool RunGuarded(Function&& function) {
    try {
        function();
        return true;
    } catch (const std::exception& exception) {
        Log::Exception(exception);
        return false;
    }
}

}  // namespace skiff
