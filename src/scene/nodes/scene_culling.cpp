#include "scene/nodes/scene_culling.h"

#include <algorithm>
#include <span>

#include "render/objects/shims/transform.h"
#include "scene/nodes/renderer_node.h"
#include "scene/nodes/scene_materials.h"
#include "scene/nodes/scene_meshs.h"
#include "scene/scene_object.h"

namespace skiff {
namespace {

/// Squared distances below this are no move.
constexpr float kStillDistanceSquared = 1e-10f;
/// Sweeps after the last move before the focus counts as still.
constexpr int kSweepsBeforeIdle = 2;

}  // namespace

// The sweep

RSceneCullingSweep::Slice RSceneCullingSweep::Next(int itemCount, int maxCheckCount, Vector3 center) {
    if (curCheckCullingLoop - lastCheckCullingLoop >= kSweepsBeforeIdle) {
        if (SqrMagnitude(center - lastCenterPosition) < kStillDistanceSquared) return {};
        lastCheckCullingLoop = curCheckCullingLoop;
        lastCenterPosition = center;
    }
    const int start = curCheckCullingIndex;
    const int end = start + maxCheckCount;
    const int last = itemCount - 1;
    if (end < last) {
        curCheckCullingIndex = end;
    } else {
        curCheckCullingIndex = 0;
        ++curCheckCullingLoop;
    }
    return {start, std::min(end, last)};
}

// The culling

RSceneCulling::RSceneCulling() = default;

void RSceneCulling::Initialize(RScene& scene) {
    Initialize(scene.GetSceneData(), scene.GetNodeTree(),
               dynamic_cast<RSceneMeshs*>(scene.GetPart(RScenePartSlot::Meshs)),
               dynamic_cast<RSceneMaterials*>(scene.GetPart(RScenePartSlot::Materials)));
}

void RSceneCulling::Initialize(const RSceneDataRef& data, const RSceneNodeTree& nodeTree, RSceneMeshs* meshs,
                               RSceneMaterials* materials) {
    sceneData = data;
    sceneMeshs = meshs;
    sceneMaterials = materials;
    const auto nodes = nodeTree.GetRendererNodes();
    const size_t count = std::min(nodes.size(), data->renderers.size());
    // The items are made for this scene alone: growing a list that still held some would move them.
    ReleaseItems();
    cullingItems.resize(count);
    cullingList.resize(count);
    const std::span<const SceneRendererItem> records = data->renderers;
    for (size_t i = 0; i < count; ++i) {
        const SceneRendererItem& record = records[i];
        CullingRenderItem& item = cullingItems[i];
        item.transform = &nodes[i]->GetTransform();
        item.renderer = nodes[i].get();
        item.cullingDisType = record.cullingDisType;
        item.postion = data->GetFloat3(record.cullingPosId);
        // From the record, as the tree set the node's own flag: this walk reads no node.
        item.isCollider = RSceneNodeTree::WantsCollider(record);
        cullingList[i] = &item;
    }
}

bool RSceneCulling::CalcDistanceVisible(int cullingDisType, Vector3 position, Vector3 center,
                                        float distanceLimit) const {
    const float distance = RSceneCullingUtility::GetCullingDistance(cullingDisType) * cullingDistanceFactor;
    // Not above zero also takes in a factor that is not a number.
    if (!(distance > 0)) return true;
    const float squared = SqrMagnitude(position - center);
    return squared <= distanceLimit * distanceLimit || squared <= distance * distance;
}

void RSceneCulling::UpdateCull(int maxCheckCount) {
    lastCheckCount = 0;
    const RSceneCullingSweep::Slice slice =
        sweep.Next(static_cast<int>(cullingList.size()), maxCheckCount, centerPosition);
    for (int i = slice.start; i <= slice.end; ++i) CheckItem(*cullingList[static_cast<size_t>(i)]);
}

void RSceneCulling::CheckItem(CullingRenderItem& item) {
    if (!item.transform) return;
    ++lastCheckCount;
    SetRendererActive(item, IsItemVisible(item));
}

bool RSceneCulling::IsItemVisible(const CullingRenderItem& item) const {
    return !isCullEnable || CalcDistanceVisible(item.cullingDisType, item.postion, centerPosition, 0);
}

// Inline, as the first sweep of a switch shows every renderer within distance through it.
[[gnu::always_inline]] inline void RSceneCulling::SetRendererActive(CullingRenderItem& item, bool isActive) {
    if (item.isActive == isActive) return;
    item.SetIsActive(isActive);
    if (isActive) {
        if (sceneMeshs) sceneMeshs->TryLoadMesh(item.renderer);
        if (sceneMaterials) sceneMaterials->TryLoadMaterial(item);
    } else {
        if (sceneMeshs) sceneMeshs->TryCancelLoadMesh(item.renderer);
        if (sceneMaterials) sceneMaterials->TryCancelLoadMaterial(item);
    }
}

void RSceneCulling::StartCullingForLoad() {
    // Every renderer is hidden, then a whole sweep shows those within distance. The two are one walk: what one item
    // is told touches no other, so each is hidden and checked while it is at hand. The sweep starts at its cursor, and
    // the items before it stay hidden until the next slice reaches them.
    sweep.lastCenterPosition = RSceneCullingSweep::kFarAway;
    lastCheckCount = 0;
    const RSceneCullingSweep::Slice slice =
        sweep.Next(static_cast<int>(cullingList.size()), kWholeSweepCheckCount, centerPosition);
    // Taken once: the renderers and loaders that the walk tells could hold the list, as far as the compiler knows.
    const std::span<CullingRenderItem* const> items = cullingList;
    for (int i = 0; i < std::ssize(items); ++i) {
        CullingRenderItem& item = *items[static_cast<size_t>(i)];
        const bool isChecked = i >= slice.start && i <= slice.end && item.transform;
        if (isChecked) ++lastCheckCount;
        if (!isChecked || !IsItemVisible(item)) {
            item.SetIsActive(false);
            continue;
        }
        // Hidden and then shown at once: the renderer is told only the second, which sets all that the first would
        // have, and the requests follow as for any renderer that becomes visible.
        item.isActive = false;
        SetRendererActive(item, true);
    }
}

void RSceneCulling::SetCullEnable(bool enable, bool immediately) {
    isCullEnable = enable;
    if (enable || !immediately) return;
    for (CullingRenderItem* item : cullingList) {
        if (item->cullingDisType < RSceneCullingUtility::kDistanceClassCount && item->transform)
            SetRendererActive(*item, true);
    }
}

std::optional<float> RSceneCulling::GetEnabledCullingDistanceFactor() const {
    if (!isCullEnable) return std::nullopt;
    return cullingDistanceFactor;
}

Vector4 RSceneCulling::GetShaderCullingParam() const {
    return {centerPosition.x, centerPosition.y, centerPosition.z,
            isCullEnable ? cullingDistanceFactor : kNoCullingFactor};
}

void RSceneCulling::ReleaseItems() {
    cullingList.clear();
    cullingItems.clear();
}

void RSceneCulling::ReleaseRenderers() {
    ReleaseItems();
}

void RSceneCulling::Release() {
    sceneData = nullptr;
    sceneMeshs = nullptr;
    sceneMaterials = nullptr;
    ReleaseItems();
    sweep.Reset();
    cullingDistanceFactor = 1;
    centerPosition = Vector3();
    isCullEnable = true;
}

}  // namespace skiff
