#pragma once

#include <cstdint>

#include "host/base/enum_names.h"

namespace skiff {

/// Where the load of a scene part's asset set stands.
SKIFF_ENUM(RSceneAssetLoadState, uint8_t, None, WaitLoad, Loading, LoadSucc);

/// The scene's drawing parts (sky, height fog, character light, batch draw, plants) and the host components of
/// painted plants, put where the scene and the template reader find them.
class RSceneDraw {
public:
    /// Before the scene holders make their scene objects, and before host templates load.
    static void Register();
};

}  // namespace skiff
