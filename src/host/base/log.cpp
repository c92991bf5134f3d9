/*
 * Filters a line, echoes it to stderr on the thread that wrote it, then passes it to the
 * listeners: directly on the main thread, otherwise through a bounded queue that `DeliverPending`
 * empties. The three settings are atomics, so `Write` reads them without a lock, and the mutex
 * guards the queue alone.
 */
#include "host/base/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "host/base/process.h"

namespace skiff {
namespace {

// A tool that turns no frames never delivers, so what waits must be bounded.
constexpr std::size_t kMaxPendingLines = 1000;

struct Line {
    LogLevel level;
    std::string text;
};

struct State {
    std::atomic<LogLevel> filter = LogLevel::Info;
    std::atomic<bool> isEnabled = true;
    std::atomic<bool> isEchoed = true;
    Event<LogLevel, std::string_view> onMessage;
    bool isDelivering = false;
    std::mutex pendingMutex;
    std::vector<Line> pending;
};

// Never destroyed: other threads and other statics may log to the very end.
State& GetState() {
    static State& state = *new State;
    return state;
}

void Echo(LogLevel level, std::string_view text) {
    // Indexed by the level's value, so the letters must keep the order of `LogLevel`.
    constexpr char kMarks[] = "IWEX";
    // The precision bounds the read, since a view need not end in a null character.
    std::fprintf(stderr, "%c %.*s\n", kMarks[ToUnderlying(level)], static_cast<int>(text.size()),
                 text.empty() ? "" : text.data());
}

void Deliver(LogLevel level, std::string_view text) {
    State& state = GetState();
    // A listener that logs comes back here while the flag is set, and returning then stops endless
    // recursion. The flag is a plain bool, so deliveries must stay on one thread.
    if (std::exchange(state.isDelivering, true)) return;
    state.onMessage.InvokeGuarded(level, text);
    state.isDelivering = false;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    State& state = GetState();
    if (!state.isEnabled || level < state.filter) return;
    if (state.isEchoed) Echo(level, text);
    if (host::IsMainThread()) {
        Deliver(level, text);
        return;
    }
    const std::lock_guard lock(state.pendingMutex);
    // Once the queue is full the newest lines are dropped and the earliest kept. The text is
    // copied because the caller's view may be gone by delivery.
    if (state.pending.size() < kMaxPendingLines) state.pending.push_back({level, std::string(text)});
}

void Log::Exception(const std::exception& exception) {
    Write(LogLevel::Exception, exception.what());
}

void Log::SetFilter(LogLevel least) {
    GetState().filter = least;
}

LogLevel Log::GetFilter() {
    return GetState().filter;
}

void Log::SetEnabled(bool isEnabled) {
    GetState().isEnabled = isEnabled;
}

bool Log::IsEnabled() {
    return GetState().isEnabled;
}

void Log::SetEchoed(bool isEchoed) {
    GetState().isEchoed = isEchoed;
}

Event<LogLevel, std::string_view>& Log::OnMessage() {
    return GetState().onMessage;
}

void Log::DeliverPending() {
    std::vector<Line> lines;
    {
        const std::lock_guard lock(GetState().pendingMutex);
        // Taking the whole queue at once lets other threads go on logging while the listeners run.
        lines.swap(GetState().pending);
    }
    for (const Line& line : lines) Deliver(line.level, line.text);
}

}  // namespace skiff
