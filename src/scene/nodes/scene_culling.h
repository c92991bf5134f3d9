#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/base/enum_names.h"
#include "host/math/vector.h"
#include "scene/data/scene_data.h"
#include "scene/nodes/renderer_node.h"
#include "scene/scene_part.h"

namespace skiff {

class RSceneMaterials;
class RSceneMeshs;
class RSceneNodeTree;
class RSceneRendererNode;
class RTransform;

/// The distance classes of renderer and effect records, and the renderers' distance table.
class RSceneCullingUtility {
public:
    SKIFF_MEMBER_ENUM(CullingDisType, uint8_t, Cull30, Cull50, Cull70, Cull90, Cull120, Cull150, Cull180, Cull220,
                      Cull260, Cull300, CullNone, MAX);

    /// Classes below this have a distance of their own.
    static constexpr int kDistanceClassCount = 10;
    /// Renderers of the first four classes are kept further out than their names say.
    static constexpr float cullingDistance[kDistanceClassCount] = {70, 80, 90, 110, 120, 150, 180, 220, 260, 300};
    /// The distance of CullNone and of anything out of the table.
    static constexpr float kUnculledDistance = 99999;

    static float GetCullingDistance(int cullingDisType) {
        return cullingDisType >= 0 && cullingDisType < kDistanceClassCount ? cullingDistance[cullingDisType]
                                                                           : kUnculledDistance;
    }
};

/// A slice of a sweep over items, a fixed number a frame, that stops once the focus has stood still for two whole
/// sweeps and starts again when it moves. The renderers' culling and the scene effects share it.
class RSceneCullingSweep {
public:
    /// Where the focus is taken to have been before the first check, so that the first check always sees a move.
    static constexpr Vector3 kFarAway{-999999, -999999, 999999};

    /// The items to check this slice, both ends included, or none while the focus stands still.
    struct Slice {
        int start = 0;
        int end = -1;
    };
    Slice Next(int itemCount, int maxCheckCount, Vector3 center);
    void Reset() { *this = {}; }

    int curCheckCullingIndex = 0;
    int curCheckCullingLoop = 0;
    int lastCheckCullingLoop = 0;
    Vector3 lastCenterPosition = kFarAway;
};

/// Decides which renderer nodes of a scene are near enough to the focus to be shown, and drives their loading: a
/// renderer asks for its mesh and its material's textures only when it becomes visible here, and gives the requests
/// up when it is hidden before they were served. It sweeps the renderers a slice at a time, at most 201 a frame, and
/// idles once the focus has stood still; a renderer is drawn while it is within its distance and its material may
/// render.
class RSceneCulling final : public IRScenePart {
public:
    using CullingDisType = RSceneCullingUtility::CullingDisType;

    static constexpr int kFrameCheckCount = 200;
    /// A forced sweep passes every renderer at once.
    static constexpr int kWholeSweepCheckCount = 99999;
    /// What the shader is told of the distance factor while nothing is culled.
    static constexpr float kNoCullingFactor = 9999;

    class CullingRenderItem {
    public:
        // Inline, as the sweeps, and the materials as they learn what may render, tell thousands of items.
        void SetIsActive(bool value) {
            isActive = value;
            UpdateRenderVisibility();
        }
        void SetIsMaterialCanRendering(bool value) {
            if (isMaterialCanRendering && !value) ++readinessLosses;
            isMaterialCanRendering = value;
            UpdateRenderVisibility();
        }
        /// A collider always counts as material-ready, so that rays find it within its distance.
        void UpdateRenderVisibility() {
            if (isCollider) isMaterialCanRendering = true;
            if (renderer) renderer->SetRendererVisibility(isActive && isMaterialCanRendering);
        }

        RTransform* transform = nullptr;
        RSceneRendererNode* renderer = nullptr;
        uint8_t cullingDisType = static_cast<uint8_t>(CullingDisType::CullNone);
        Vector3 postion;
        bool isActive = true;
        bool isMaterialCanRendering = false;
        bool isCollider = false;
        /// It is in the list of the items that wait for its material.
        bool isWaitingForMaterial = false;

        /// Grows whenever any item is told that its material may no longer render.
        static inline uint64_t readinessLosses = 0;
    };

    RSceneCulling();

    void Initialize(RScene& scene) override;
    void Initialize(const RSceneDataRef& sceneData, const RSceneNodeTree& nodeTree, RSceneMeshs* sceneMeshs,
                    RSceneMaterials* sceneMaterials);
    void Release() override;
    void Update() override { UpdateCull(kFrameCheckCount); }
    /// The scene that is being left lets its renderer nodes go: no sweep reaches them again.
    void ReleaseRenderers() override;

    void UpdateCull(int maxCheckCount);
    void StartCullingForLoad() override;
    void SetCullEnable(bool enable, bool immediately) override;
    void SetCenterPosition(Vector3 center) override { centerPosition = center; }
    void SetCullingDistanceFactor(float factor) override { cullingDistanceFactor = factor; }
    std::optional<float> GetEnabledCullingDistanceFactor() const override;
    Vector4 GetShaderCullingParam() const;
    /// Within the class's distance times the factor, or within `distanceLimit`; a factor of 0 or below shows
    /// everything, and one that is not a number nothing beyond `distanceLimit`.
    bool CalcDistanceVisible(int cullingDisType, Vector3 position, Vector3 center, float distanceLimit) const;

    // For tests.
    const std::vector<CullingRenderItem*>& GetCullingList() const { return cullingList; }
    const RSceneCullingSweep& GetSweep() const { return sweep; }
    int GetLastCheckCount() const { return lastCheckCount; }
    /// Forced sweeps that found nothing to change since the one before and left the items as they were.
    int GetSettledSweeps() const { return settledSweeps; }
    bool IsCullEnable() const { return isCullEnable; }

private:
    /// Gives the item the verdict of its distance, or shows it while nothing is culled; an item without a transform is
    /// never checked.
    void CheckItem(CullingRenderItem& item);
    bool IsItemVisible(const CullingRenderItem& item) const;
    /// True unless the item was shown and its mesh is still to come.
    bool SetRendererActive(CullingRenderItem& item, bool isActive);
    void ReleaseItems();
    /// Nothing that a whole forced sweep reads has changed since the last one, which left every shown renderer with
    /// its mesh and its material ready: another would give each item, renderer and request what it has already.
    bool IsForcedSweepSettled() const;

    /// What the last whole forced sweep saw, and the change counts of all that the next one would read, as they stood
    /// after it.
    struct ForcedSweep {
        bool isSettled = false;
        Vector3 center;
        float factor = 0;
        bool isCullEnable = false;
        size_t itemCount = 0;
        int checkCount = 0;
        uint64_t itemChanges = 0;
        uint64_t drawModeChanges = 0;
        uint64_t readinessLosses = 0;
        uint64_t meshChanges = 0;
        uint64_t requestChanges = 0;
        uint64_t shownMadeReady = 0;
        /// Shown items whose material could not render yet.
        int64_t shownNotReady = 0;
    };

    /// The items of the scene, side by side in renderer-node order; sized once a scene, so that they never move while
    /// the list and the materials point at them.
    std::vector<CullingRenderItem> cullingItems;
    RSceneDataRef sceneData;
    RSceneMeshs* sceneMeshs = nullptr;
    RSceneMaterials* sceneMaterials = nullptr;
    std::vector<CullingRenderItem*> cullingList;
    RSceneCullingSweep sweep;
    float cullingDistanceFactor = 1;
    Vector3 centerPosition;
    bool isCullEnable = true;
    int lastCheckCount = 0;
    /// Grows whenever a sweep or a switch shows or hides an item; a forced sweep notes it after its own.
    uint64_t itemChanges = 0;
    ForcedSweep lastForcedSweep;
    int settledSweeps = 0;
};

}  // namespace skiff
