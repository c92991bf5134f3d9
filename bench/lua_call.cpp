// The rows `lua_call` and `lua_property`, which share their floor.

#include <chrono>
#include <vector>

#include "harness.h"
#include "host/lua/binding.h"

namespace skiff::bench {
namespace {

constexpr int kCalls = 500'000;
constexpr int kRuns = 31;
constexpr const char* kFloorClass = "Floor";

struct Body : Pooled {
    void Move(float newX, float newY) {
        x = newX;
        y = newY;
    }
    float GetX() const { return x; }
    void SetX(float value) { x = value; }

    float x = 0;
    float y = 0;
};

int MoveByHand(lua_State* L) {
    Body* body = *static_cast<Body**>(luaL_checkudata(L, 1, kFloorClass));
    body->Move(static_cast<float>(luaL_checknumber(L, 2)), static_cast<float>(luaL_checknumber(L, 3)));
    return 0;
}

void PushByHand(lua_State* L, Body& body) {
    *static_cast<Body**>(lua_newuserdata(L, sizeof(Body*))) = &body;
    luaL_newmetatable(L, kFloorClass);
    lua_newtable(L);
    lua_pushcfunction(L, MoveByHand);
    lua_setfield(L, -2, "Move");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
}

/// Runs the statement in a loop over the global `object`, and gives the time of one run in nanoseconds a call.
double NanosecondsEach(lua::State& state, const std::string& object, const std::string& statement) {
    const std::string loop =
        "local body = " + object + " for i = 1, " + std::to_string(kCalls) + " do " + statement + " end";
    const auto start = std::chrono::steady_clock::now();
    if (const auto failure = state.DoString(loop, "bench")) throw std::runtime_error(failure->message);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kCalls;
}

Figure Measure(const std::string& statement) {
    Body body;
    lua::State state;
    lua::Class<Body>(state, "Body").Method<&Body::Move>("Move").Property<&Body::GetX, &Body::SetX>("x");
    lua::Push(state.Raw(), &body);
    lua_setglobal(state.Raw(), "bound");
    PushByHand(state.Raw(), body);
    lua_setglobal(state.Raw(), "byHand");
    // The two alternate, so that a change in the machine's load falls on both alike.
    std::vector<double> ours, floors;
    for (int run = 0; run <= kRuns; ++run) {
        const double bound = NanosecondsEach(state, "bound", statement);
        const double byHand = NanosecondsEach(state, "byHand", "body:Move(i, 2)");
        // The first run of each warms the caches and the compiler.
        if (run == 0) continue;
        ours.push_back(bound);
        floors.push_back(byHand);
    }
    return {Median(std::move(ours)), Median(std::move(floors)), "ns"};
}

const Row call("lua_call", [] { return Measure("body:Move(i, 2)"); });
const Row property("lua_property", [] { return Measure("body.x = i"); });

}  // namespace
}  // namespace skiff::bench
