#pragma once

#include "host/math/matrix.h"
#include "scene/data/scene_data.h"

namespace skiff {

namespace host {
class Light;
}

class RSceneNodeTree;

/// The scene's main directional light, the first light of its data: switched with the scene, and published as the
/// light direction and colour of the shaders and of the batch renderer's global buffer while the scene is active.
class RSceneLight {
public:
    void Initialize(const RSceneDataRef& sceneData, const RSceneNodeTree& nodeTree);
    void SetActive(bool isActive);
    /// Forgets the data and becomes active again; the light stays known until the next `Initialize`.
    void Release();
    void UpdateLight();

    host::Light* GetHeroLight() const { return heroLight; }
    bool IsActive() const { return isActive; }

private:
    RSceneDataRef sceneData;
    host::Light* heroLight = nullptr;
    bool isActive = true;
};

/// The direction that shaders light from: the light's forward axis negated, normalised, with w 0; zero when the axis
/// has no length.
Vector4 MainLightDirection(const Matrix4x4& lightToWorld);

}  // namespace skiff
