/*
 * Exposes the grid path finder to Lua scripts as the class "GridFindWay". A script makes a finder,
 * loads a grid into it and calls FindWay; it then has to call GenerateInflexPoints before
 * GetPathLenth and GetPathPoint, since these two read the turning points that the finder keeps
 * from that call. Construction with sizes and both loads go through lambdas, which turn
 * std::invalid_argument into a Lua error.
 */
#include "gameplay/path/grid_find_way.h"
#include "host/lua/binding.h"

namespace skiff {

void BindGridPath(lua::State& state) {
    using Finder = GridFindWay;
    lua::Class<Finder>(state, "GridFindWay")
        .Function("New", [] { return MakeRef<Finder>(); })
        .Function("New",
                  [](int width, int height, int valuedCount) {
                      // A side of 40000, for example, is above kMaxSide (32767) and makes the
                      // constructor throw. Only std::invalid_argument is translated here; other
                      // exceptions pass through unchanged.
                      try {
                          return MakeRef<Finder>(width, height, valuedCount);
                      } catch (const std::invalid_argument& failure) {
                          throw lua::Error(failure.what());
                      }
                  })
        .Function<&Finder::IsUseRsceneLogicData>("IsUseRsceneLogicData")
        .Method("LoadData",
                [](Finder& self, int sceneId, int width, int height, std::string_view mask, int valuedCount) {
                    // LoadData is overloaded, so a bare member pointer would be ambiguous; the
                    // lambda's parameter list picks the overload. This one has the scene id in
                    // front: five arguments against four.
                    try {
                        self.LoadData(sceneId, width, height, mask, valuedCount);
                    } catch (const std::invalid_argument& failure) {
                        throw lua::Error(failure.what());
                    }
                })
        .Method("LoadData",
                [](Finder& self, int width, int height, std::string_view mask, int valuedCount) {
                    try {
                        // Without a scene id the cell types can come from the mask alone.
                        self.LoadData(width, height, mask, valuedCount);
                    } catch (const std::invalid_argument& failure) {
                        throw lua::Error(failure.what());
                    }
                })
        .Method<&Finder::FindWay>("FindWay")
        .Defaults(false, false)
        .Method<&Finder::GenerateInflexPoints>("GenerateInflexPoints")
        .Method<&Finder::GetPathLenth>("GetPathLenth")
        .Method<&Finder::GetPathPoint>("GetPathPoint")
        .Method<&Finder::IsBlock>("IsBlock")
        .Defaults(false, false)
        .Method<&Finder::IsWayLine>("IsWayLine")
        .Defaults(false, false)
        .Method<&Finder::GetLineEndXY>("GetLineEndXY")
        .Defaults(false, false)
        .Method<&Finder::GetLineEndXY2>("GetLineEndXY2")
        .Defaults(false, false)
        .Method<&Finder::GetTargetXY>("GetTargetXY")
        .Method<&Finder::FindNearestValidPoint>("FindNearestValidPoint")
        .Method<&Finder::SetBlock>("SetBlock")
        .Method<&Finder::RevertBlock>("RevertBlock")
        .Method<&Finder::IsWaterWay>("IsWaterWay")
        .Method<&Finder::IsObstacleWay>("IsObstacleWay")
        .Method<&Finder::IsInSafeArea>("IsInSafeArea")
        .Method<&Finder::IsHighArea>("IsHighArea")
        .Method<&Finder::IsWaterRipple>("IsWaterRipple")
        .Property<&Finder::GetWidth>("Width")
        .Property<&Finder::GetHeight>("Height");
}

}  // namespace skiff
