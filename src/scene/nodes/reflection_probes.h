#pragma once

#include <string>
#include <vector>

#include "core/containers/object_pool.h"
#include "host/base/enum_names.h"
#include "host/base/ref.h"
#include "scene/data/scene_data.h"
#include "scene/scene_part.h"

namespace skiff {

namespace host {
class ReflectionProbe;
}

class RSceneNodeTree;
class RSceneRendererNode;
class RTexture;

/// Loads the cube textures of a scene's reflection probes, which are host probes in custom mode, and gives each probe
/// its texture once all of them have arrived. The last probe's texture is the scene's specular cube, which the batch
/// draw binds and, while the scene uses probes, waits for.
///
/// It holds one texture-pool reference for each texture that arrived, until `Release`.
class RSceneReflectionProbes final : public IRScenePart {
public:
    SKIFF_MEMBER_ENUM(LoadState, int, None, Loading, Loaded);

    struct LoadItem {
        std::string abName;
        std::string assetName;
        host::ReflectionProbe* reflectionProbe = nullptr;
        LoadState loadState = LoadState::None;
        Ref<RTexture> texture;
    };

    RSceneReflectionProbes();
    ~RSceneReflectionProbes() override;

    void Initialize(RScene& scene) override;
    void Initialize(const RSceneDataRef& sceneData, const RSceneNodeTree& nodeTree);
    void Release() override;
    void Update() override;
    void SetActive(bool isActive) override;

    bool IsUseReflectionProbe() const { return isUseReflectionProbe; }
    /// The scene's cube, whichever node asks; null until the textures are applied.
    RTexture* GetSpecCubeTexture(const RSceneRendererNode* rendererNode = nullptr) const;
    LoadState GetLoadState() const { return allProbeLoadState; }
    const std::vector<LoadItem*>& GetLoadProbeList() const { return loadProbeList; }

private:
    void ApplyReflctionProbes();

    ObjectPool<LoadItem> loadItemPool;
    std::vector<LoadItem*> loadProbeList;
    LoadState allProbeLoadState = LoadState::None;
    Ref<RTexture> specCubeTexture;
    bool isUseReflectionProbe = false;
};

}  // namespace skiff
