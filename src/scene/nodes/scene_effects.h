#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/containers/object_pool.h"
#include "host/base/enum_names.h"
#include "host/base/liveness.h"
#include "scene/data/scene_data.h"
#include "scene/nodes/scene_culling.h"
#include "scene/scene_part.h"

namespace skiff {

namespace host {
class GameObject;
}

class RGUICom;
class RSceneNodeTree;
class RTransform;

/// Places the effect templates of a scene: an effect's instance exists only while the focus is within the effect's
/// distance class, sweeping three effects a frame, and the rendering of every instance is switched off while the
/// scene is not the active one. The effect nodes stay for the scene's life; the template-instance manager makes and
/// parks the instances, so that walking back and forth reuses one.
class RSceneEffects final : public IRScenePart {
public:
    static constexpr int kFrameCheckCount = 2;
    /// Effects cull at the distances that their classes name.
    static constexpr float cullingDistance[RSceneCullingUtility::kDistanceClassCount] = {30,  50,  70,  90,  120,
                                                                                         150, 180, 220, 260, 300};
    /// The squared distance within which an effect of no class is shown.
    static constexpr float kUnculledDistanceSquared = 1e11f;

    /// Where the effects layer joins: it switches the rendering of an instance's effect component on or off. Empty
    /// until that layer sets it; instances then draw as they are.
    static inline std::function<void(RGUICom& effect, bool isOff)> setForceRendereringOff;

    class EffectItem {
    public:
        SKIFF_MEMBER_ENUM(ForceRendereringStetus, int, None, True, False);

        void SetActive(bool value);
        void ForceRenderOff(bool isOff);

        RTransform* transform = nullptr;
        uint8_t cullingDisType = static_cast<uint8_t>(RSceneCullingUtility::CullingDisType::CullNone);
        bool isActive = false;
        Vector3 position;
        std::string abName;
        std::string assetName;
        int goItemId = 0;
        host::GameObject* go = nullptr;
        ForceRendereringStetus isForceRendereringOff = ForceRendereringStetus::None;
        /// Instance answers may come after the item went back to its pool.
        Liveness request;

    private:
        void ApplyForceRenderOff();
    };

    RSceneEffects();
    ~RSceneEffects() override;

    void Initialize(RScene& scene) override;
    void Initialize(const RSceneDataRef& sceneData, const RSceneNodeTree& nodeTree);
    void Release() override;
    void Update() override { UpdateCull(kFrameCheckCount); }
    void SetActive(bool isActive) override;
    void SetCenterPosition(Vector3 center) override { centerPosition = center; }
    void SetCullingDistanceFactor(float factor) override { cullingDistanceFactor = factor; }

    void UpdateCull(int maxCheckCount);
    bool CalcDistanceVisible(int cullingDisType, Vector3 position, Vector3 center, float distanceLimit) const;

    // For tests.
    const std::vector<EffectItem*>& GetEffectList() const { return effectList; }
    int GetLastCheckCount() const { return lastCheckCount; }

private:
    ObjectPool<EffectItem> effectItemPool;
    int cullingEffectCount = 0;
    RSceneCullingSweep sweep;
    Vector3 centerPosition;
    float cullingDistanceFactor = 1;
    std::vector<EffectItem*> effectList;
    int lastCheckCount = 0;
};

}  // namespace skiff
