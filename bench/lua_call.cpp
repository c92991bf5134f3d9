// The rows `lua_call` and `lua_property`, which share their floor.

#include "harness.h"
#include "host/lua/binding.h"

namespace skiff::bench {
namespace {

constexpr int kCalls = 2'000'000;
constexpr int kRuns = 9;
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

double NanosecondsEach(lua::State& state, const std::string& object, const std::string& statement) {
    const std::string loop =
        "local body = " + object + " for i = 1, " + std::to_string(kCalls) + " do " + statement + " end";
    const auto run = [&] {
        if (const auto failure = state.DoString(loop, "bench")) throw std::runtime_error(failure->message);
    };
    return MedianMilliseconds(kRuns, run) * 1e6 / kCalls;
}

Figure Measure(const std::string& statement) {
    Body body;
    lua::State state;
    lua::Class<Body>(state, "Body").Method<&Body::Move>("Move").Property<&Body::GetX, &Body::SetX>("x");
    lua::Push(state.Raw(), &body);
    lua_setglobal(state.Raw(), "bound");
    PushByHand(state.Raw(), body);
    lua_setglobal(state.Raw(), "byHand");
    return {NanosecondsEach(state, "bound", statement), NanosecondsEach(state, "byHand", "body:Move(i, 2)"), "ns"};
}

const Row call("lua_call", [] { return Measure("body:Move(i, 2)"); });
const Row property("lua_property", [] { return Measure("body.x = i"); });

}  // namespace
}  // namespace skiff::bench
