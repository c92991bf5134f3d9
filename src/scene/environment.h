#pragma once

#include "scene/data/scene_data.h"

namespace skiff {

/// Writes a scene's ambient, fog and reflection settings into the host's render settings while the scene is active.
/// A deactivated environment writes nothing, so the settings of the scene that is active stay in place.
class RSceneEnvironment {
public:
    void Initialize(const RSceneDataRef& sceneData);
    void SetActive(bool isActive);
    void Release();
    /// Applies the settings, with data and while active.
    void UpdateFog();

    bool IsActive() const { return isActive; }

private:
    RSceneDataRef sceneData;
    bool isActive = false;
};

}  // namespace skiff
