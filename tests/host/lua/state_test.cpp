/*
 * Runs whole Lua states and checks their frame beats, routines, global lookup, extension
 * libraries, memory limit and interrupts. Scripts leave their results in globals or in an error
 * message, which the tests read back from C++. The recurring question is whether a state stays
 * usable after something went wrong: a failing listener, memory run out, or a script cut short
 * from another thread. An interrupted state needs EndInterrupt before it runs scripts again.
 */
#include "host/lua/state.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <gmock/gmock.h>
#include <lua.hpp>

#include "host/lua/limits.h"
#include "support/script.h"

namespace skiff {
namespace {

using test::EvalLua;
using test::RunLua;
using testing::HasSubstr;

TEST(LuaState, BeatsAndRoutinesGoOnAfterAnError) {
    std::vector<std::string> errors;
    lua::State state({.onError = [&](const lua::Failure& failure) { errors.push_back(failure.message); }});
    // Once removes itself and the listener due after it in the same pass, then fails; Removed must
    // not run and the later listeners must.
    ASSERT_EQ(RunLua(state, R"(
        log = ""
        local function Note(text) log = log .. text .. " " end
        local function Removed() Note "removed" end
        local function Once() UpdateBeat:Remove(Once); UpdateBeat:Remove(Removed); error "beat" end
        UpdateBeat:Add(Once)
        UpdateBeat:Add(Removed)
        UpdateBeat:Add(function(self, dt, unscaled) Note(self.name .. dt .. "/" .. unscaled) end, {name = "u"})
        LateBeat:Add(function() Note "late" end)
        FixedBeat:Add(function(dt) Note("fixed" .. dt) end)
        local endless = StartRoutine(function() while true do WaitFrames(); Note "tick" end end)
        StartRoutine(function(word) Note(word); WaitSeconds(1); StopRoutine(endless); error "routine" end, "go")
    )"),
              "");
    // At 0.5 s a frame, the one-second wait allows two ticks before the endless routine is
    // stopped, so the third frame logs only the named listener.
    for (int frame = 0; frame < 3; ++frame) state.Update(0.5f, 1);
    state.LateUpdate();
    state.FixedUpdate(0.25f);
    EXPECT_EQ(EvalLua(state, "log"), "go tick u0.5/1 tick u0.5/1 u0.5/1 late fixed0.25 ");
    EXPECT_THAT(errors, testing::ElementsAre(HasSubstr("beat"), HasSubstr("routine")));
}

TEST(LuaState, ACoroutineIsTakenForTheStateThatMadeIt) {
    // Two states open at once, each asked from its main thread and from a coroutine of its own.
    lua::State first, second;
    for (lua::State* state : {&first, &second}) {
        lua_State* L = state->Raw();
        // The function returns the address of the state found from the thread it runs on, which
        // inside a coroutine is not the main thread.
        lua_pushcfunction(L, [](lua_State* L) {
            lua_pushlightuserdata(L, &lua::State::Of(L));
            return 1;
        });
        lua_setglobal(L, "Owner");
        ASSERT_EQ(RunLua(*state, "main, inner = Owner(), coroutine.wrap(function() return Owner() end)()"), "");
        for (const char* name : {"main", "inner"}) {
            lua_getglobal(L, name);
            EXPECT_EQ(lua_touserdata(L, -1), state) << name;
            lua_pop(L, 1);
        }
    }
}

TEST(LuaState, GlobalsAreFoundByTheirPathsWithoutMetamethods) {
    lua::State state;
    ASSERT_EQ(RunLua(state, R"(
        a = {b = {c = "deep", [""] = 1}, n = 5}
        setmetatable(a.b, {__index = function() return "inherited" end})
    )"),
              "");
    // The lookup reads raw fields, so "a.b.d" is nil although b's metatable would supply
    // "inherited". A trailing dot asks for the empty key, which holds 1 here, and stepping through
    // the number n gives nil and not an error.
    EXPECT_EQ(state.GetGlobal("a.b.c").AsString(), "deep");
    EXPECT_EQ(state.GetGlobal("a.n").AsInt(), 5);
    EXPECT_EQ(state.GetGlobal("a.b.").AsInt(), 1);
    EXPECT_EQ(state.GetGlobal("a").AsTable().Get("n").AsInt(), 5);
    for (const char* absent : {"a.b.d", "a.n.x", "a.none.c", "none", ""}) {
        EXPECT_TRUE(state.GetGlobal(absent).IsNil()) << absent;
    }
    EXPECT_EQ(lua_gettop(state.Raw()), 0);
}

TEST(LuaState, ExtensionsWork) {
    lua::State state;
    state.OpenExtensions();
    // In the first pack, 258 becomes the bytes 1 and 2, and -2 takes three bytes, high byte first.
    // In "!4bih", three bytes of padding follow the first one, so the size is 1 + 3 + 4 + 2 = 10.
    // A c0 takes its length from the value read before it, here 3 for "abc".
    EXPECT_EQ(RunLua(state, R"(
        assert(require "cjson".decode('{"a":[1,2]}').a[2] == 2 and require "cjson.safe".decode("{") == nil)
        assert(require "mime.core".b64("abc") == "YWJj" and bit.bxor(5, 1) == 4)

        assert(struct.pack(">Hi3<bxc2s", 258, -2, -1, "abc", "z") == "\1\2\255\255\254\255\0abz\0")
        assert(struct.size("!4bih") == 10 and struct.pack("!2bh", 1, 2) == "\1\0\2\0")
        local packed = "?" .. struct.pack("<i2fdBc0sL", -300, 0.5, 1e100, 3, "abc", "de", "18446744073709551615")
        local short, float, double, counted, ended, wide, next = struct.unpack("<i2fdBc0sL", packed, 2)
        assert(short == -300 and float == 0.5 and double == 1e100 and counted == "abc" and ended == "de")
        assert(uint64.tostring(wide) == "18446744073709551615" and next == #packed + 1)
    )"),
              "");
    const std::pair<const char*, const char*> refusals[] = {
        {"struct.unpack('i', 'abc')", "too short"},    {"struct.unpack('b', 'a', 9)", "too short"},
        {"struct.unpack('b', 'a', 0)", "offset"},      {"struct.unpack('bc0', '\\255a')", "too short"},
        {"struct.unpack('c0', 'a')", "previous size"}, {"struct.unpack('s', 'a')", "unfinished"},
        {"struct.pack('i9', 1)", "1 to 8 bytes"},      {"struct.pack('c99999999999', '')", "too large"},
        {"struct.pack('ii', 1)", "bad argument #3"},   {"struct.size('!0i')", "power of 2"},
    };
    for (const auto& [code, message] : refusals) EXPECT_THAT(RunLua(state, code), HasSubstr(message)) << code;
}

TEST(LuaState, AScriptThatRunsTheMemoryOutFailsAndTheStateGoesOn) {
    lua::State state;
    constexpr std::size_t kLimit = std::size_t{64} << 20;
    lua::SetHeapLimit(state, kLimit);
    // Memory is used up in three ways: by large strings, by many small objects and by a single
    // table that keeps growing.
    for (const char* hoard :
         {"local s = string.rep('x', 1048576) for i = 1, 1e6 do keep[i] = s .. i end",
          "for i = 1, 1e9 do keep[i] = {i, tostring(i)} end", "for i = 1, 1e9 do keep[i] = i end"}) {
        EXPECT_THAT(RunLua(state, std::string("local keep = {} ") + hoard), HasSubstr("not enough memory")) << hoard;
        EXPECT_LE(lua::GetHeapBytes(state), kLimit);
        EXPECT_EQ(RunLua(state, "collectgarbage()"), "");
        // The hoard was a local of the failed chunk, so a collection can free it and bring the
        // heap below 16 MiB of the 64 allowed.
        EXPECT_LT(lua::GetHeapBytes(state), kLimit / 4);
        EXPECT_EQ(EvalLua(state, "#table.concat({'a', 'b'})"), "2");
    }
}

TEST(LuaState, ATimerSignalLateForTheEndOfAnInterruptibleStateIsIgnored) {
    // Runs in a child process, because the default action of SIGPROF ends the process. That
    // default is set before the state exists, so exiting with 0 shows that a late signal no longer
    // has that effect after the state's end.
    EXPECT_EXIT(
        {
            std::signal(SIGPROF, SIG_DFL);
            {
                lua::State state;
                lua::MakeInterruptible(state);
            }
            std::raise(SIGPROF);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(LuaState, AnInterruptStopsAScriptThatNeverReturnsCompiledOrNot) {
    lua::State state, other;
    ASSERT_TRUE(lua::MakeInterruptible(state));
    // The first state is still interruptible, and a second one is refused meanwhile.
    EXPECT_FALSE(lua::MakeInterruptible(other));
    // The loops differ in what they run: bare jumps, arithmetic, allocation, calls and a
    // coroutine. One catches errors with pcall and starts over, so a single error raised at the
    // interrupt would not be enough to stop it.
    for (const char* endless : {
             "while true do end",
             "local x = 0 while true do x = x + 1 end",
             "local t = {} while true do t[#t % 10 + 1] = tostring(#t) end",
             "local function f(a) return a + 1 end local x = 0 while true do x = f(x) end",
             "while true do pcall(function() while true do end end) end",
             "coroutine.wrap(function() while true do end end)()",
         }) {
        const auto start = std::chrono::steady_clock::now();
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            lua::Interrupt(state);
        });
        EXPECT_THAT(RunLua(state, endless), HasSubstr("interrupted")) << endless;
        stopper.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << endless;
        // An interrupt stays in force after it has stopped a script, so even a trivial chunk fails
        // until EndInterrupt is called.
        EXPECT_THAT(RunLua(state, "local x = 1"), HasSubstr("interrupted"));
        lua::EndInterrupt(state);
        EXPECT_EQ(EvalLua(state, "1 + 1"), "2");
    }
    // The timer that the checks need must not coarsen the processor clock that scripts time their frames with.
    ASSERT_EQ(RunLua(state, R"(
        local start = os.clock()
        local now = start
        while now == start do now = os.clock() end
        clockStep = now - start)"),
              "");
    // The script spins until os.clock first changes, so clockStep is the size of one step, which
    // must be under half a millisecond.
    const std::string step = EvalLua(state, "clockStep");
    EXPECT_LT(std::stod(step), 0.0005) << "os.clock moves in steps of " << step << " s";
}

TEST(LuaState, TheRunningCheckIsCalledFromInsideAScriptThatRunsLong) {
    lua::State state;
    ASSERT_TRUE(lua::MakeInterruptible(state));
    // Static, because the check is a lambda without captures, and atomic, because it also counts
    // calls that arrive on a thread other than the script's.
    static std::atomic<int> calls, callsElsewhere;
    static std::thread::id scriptThread;
    calls = callsElsewhere = 0;
    scriptThread = std::this_thread::get_id();
    lua::SetRunningCheck([] { ++(std::this_thread::get_id() == scriptThread ? calls : callsElsewhere); });
    // Compiled, and looking at nothing but its own clock.
    EXPECT_EQ(RunLua(state, "local start, x = os.clock(), 0 while os.clock() - start < 0.45 do x = x + 1 end"), "");
    // The check is removed before the counts are read. The 0.45 s loop must have seen at least
    // three calls, all on the script's own thread.
    lua::SetRunningCheck(nullptr);
    EXPECT_GE(calls, 3);
    EXPECT_EQ(callsElsewhere, 0);
}

}  // namespace
}  // namespace skiff
