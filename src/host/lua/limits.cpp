#include "host/lua/limits.h"

#include <algorithm>
#include <atomic>
#include <csignal>

#include <sys/resource.h>
#include <lua.hpp>  // with luajit.h, as C

#include "host/lua/small_blocks.h"

namespace skiff::lua {
namespace {

constexpr std::size_t kMostHeapBytes = std::size_t{2} << 30;
/// Line by line, with the timer's period in milliseconds.
constexpr const char* kInterruptChecks = "li100";

/// The state whose compiled code checks for an interrupt: the profiler that makes it serves one state.
std::atomic<const State*> interruptible = nullptr;
std::atomic<void (*)()> runningCheck = nullptr;

detail::SmallBlocks& MemoryOf(const State& state) {
    void* memory = nullptr;
    lua_getallocf(state.Raw(), &memory);
    return *static_cast<detail::SmallBlocks*>(memory);
}

void RaiseInterrupt(lua_State* L, lua_Debug*) {
    luaL_error(L, "interrupted");
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

/// `os.clock` for a state whose compiled code checks for an interrupt. While a timer of processor time is armed, the
/// kernel keeps the process's processor clock, which `clock()` reads, only at its ticks, so `os.clock` would move in
/// steps of several milliseconds and every frame that scripts time would read 0; the threads' own run times, which
/// `getrusage` adds up, stay exact.
int ProcessorSeconds(lua_State* L) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    lua_pushnumber(L, Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
    return 1;
}

void ReplaceClock(lua_State* L) {
    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, ProcessorSeconds);
        lua_setfield(L, -2, "clock");
    }
    lua_pop(L, 1);
}

}  // namespace

void SetHeapLimit(State& state, std::size_t bytes) {
    MemoryOf(state).SetLimit(bytes);
}

std::size_t GetHeapBytes(const State& state) {
    return MemoryOf(state).GetUsedBytes();
}

bool MakeInterruptible(State& state) {
    const State* none = nullptr;
    if (!interruptible.compare_exchange_strong(none, &state)) return none == &state;
    // The timer's signal is ignored once the timer stops, rather than ending the process as it would by default: a
    // signal raised just before the stop can still be on its way when the timer's own handler is taken down.
    struct sigaction current {};
    if (sigaction(SIGPROF, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPROF, SIG_IGN);
    // The samples are not wanted: the timer makes compiled code stop by the interpreter, which sees the hook, and
    // gives the running check its turn.
    luaJIT_profile_start(
        state.Raw(), kInterruptChecks,
        [](void*, lua_State*, int, int) {
            if (const auto check = runningCheck.load(std::memory_order_relaxed)) check();
        },
        nullptr);
    ReplaceClock(state.Raw());
    return true;
}

void Interrupt(State& state) {
    // The hook stays until the owner ends it, so that a script that catches the error meets it again.
    lua_sethook(state.Raw(), RaiseInterrupt, LUA_MASKCOUNT, 1);
}

void EndInterrupt(State& state) {
    lua_sethook(state.Raw(), nullptr, 0, 0);
}

void SetRunningCheck(void (*check)()) {
    runningCheck = check;
}

namespace detail {

std::size_t DefaultHeapLimit() {
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) return kMostHeapBytes;
    return std::min<std::size_t>(kMostHeapBytes, space.rlim_cur / 2);
}

void ForgetInterruptible(const State& state) {
    if (const State* self = &state; interruptible.compare_exchange_strong(self, nullptr))
        luaJIT_profile_stop(state.Raw());
}

}  // namespace detail
}  // namespace skiff::lua
