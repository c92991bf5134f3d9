#include <algorithm>
#include <limits>

#include "host/lua/binding.h"
#include "host/scene/transform.h"
#include "world/physics/raycast_scene.h"

namespace skiff {
namespace {

constexpr int kHitCount = RPhysicsSceneBase::kHitInfoCount;

/// `hitInfos` as scripts see it: one table of eight hit tables, made once for a state, so that every cast gives the
/// same table and the same hits. A cast writes `transform` and `distance` into the hits that it or the cast before
/// it filled; `point` is read from the array when asked for, a new vector each time as any vector is.
const char hitsKey = 0;
/// The hit count of the last cast that a state's table shows.
const char shownKey = 0;

const char* const kMakeHits = R"lua(
local PointOf, count = ...
local hits = {}
for i = 1, count do
    hits[i] = setmetatable({}, { __index = function(_, key) if key == "point" then return PointOf(i) end end })
end
return hits
)lua";

int PointOf(lua_State* L) {
    const int index = static_cast<int>(lua_tointeger(L, 1)) - 1;
    lua::Push(L, RPhysicsSceneBase::hitInfos[std::clamp(index, 0, kHitCount - 1)].point);
    return 1;
}

/// What a cast from Lua gives: the shared hits, once `count` of them are written.
struct SharedHits {
    int count = 0;
};

/// A cast from Lua. Its hits come first in `hitInfos`, and the entries after them have neither transform nor distance.
SharedHits CastFromLua(Vector3 rayOrigin, Vector3 rayDir, float maxDistance, int layerMask) {
    const auto hits = RPhysics::RaycastAllUnsafe(rayOrigin, rayDir, maxDistance, layerMask);
    return {static_cast<int>(std::count_if(hits.begin(), hits.end(), [](const RRaycastHit& hit) {
        return hit.transform || hit.distance != std::numeric_limits<float>::infinity();
    }))};
}

}  // namespace

namespace lua {
template <>
struct Stack<SharedHits> {
    static void Push(lua_State* L, SharedHits cast) {
        lua_pushlightuserdata(L, const_cast<char*>(&shownKey));
        lua_rawget(L, LUA_REGISTRYINDEX);
        // A new table shows nothing yet: every hit is written.
        const int shown = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : kHitCount;
        lua_pop(L, 1);
        lua_pushlightuserdata(L, const_cast<char*>(&hitsKey));
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            if (luaL_loadstring(L, kMakeHits) != 0) lua_error(L);
            lua_pushcfunction(L, PointOf);
            lua_pushinteger(L, kHitCount);
            lua_call(L, 2, 1);
            lua_pushlightuserdata(L, const_cast<char*>(&hitsKey));
            lua_pushvalue(L, -2);
            lua_rawset(L, LUA_REGISTRYINDEX);
        }
        for (int i = 0; i < std::max(cast.count, shown); ++i) {
            const RRaycastHit& hit = RPhysicsSceneBase::hitInfos[i];
            lua_rawgeti(L, -1, i + 1);
            lua_pushliteral(L, "transform");
            Stack<host::Transform*>::Push(L, hit.transform);
            lua_rawset(L, -3);
            lua_pushliteral(L, "distance");
            lua_pushnumber(L, hit.distance);
            lua_rawset(L, -3);
            lua_pop(L, 1);
        }
        if (cast.count != shown) {
            lua_pushlightuserdata(L, const_cast<char*>(&shownKey));
            lua_pushinteger(L, cast.count);
            lua_rawset(L, LUA_REGISTRYINDEX);
        }
    }
};
}  // namespace lua

void BindPhysics(lua::State& state) {
    lua::Class<RRaycastHit>(state, "RRaycastHit")
        .ReadOnlyField<&RRaycastHit::point>("point")
        .ReadOnlyField<&RRaycastHit::transform>("transform")
        .ReadOnlyField<&RRaycastHit::distance>("distance");
    lua::Library(state, "RPhysics")
        .Function("RaycastAllUnsafe",
                  [](const Ray& ray, float maxDistance, int layerMask) {
                      return CastFromLua(ray.origin, ray.direction, maxDistance, layerMask);
                  })
        .Function<&CastFromLua>("RaycastAllUnsafe")
        .Function<&RPhysics::SyncTransforms>("SyncTransforms")
        .StaticProperty<&RPhysics::GetAutoSimulation, &RPhysics::SetAutoSimulation>("autoSimulation")
        .StaticProperty<&RPhysics::GetAutoSyncTransform, &RPhysics::SetAutoSyncTransform>("autoSyncTransform");

    // The host has no physics of its own: these are only names.
    lua::NameOnlyClass(state, "OrvelEngine.Collider");
    lua::NameOnlyClass(state, "OrvelEngine.Physics");
}

}  // namespace skiff
