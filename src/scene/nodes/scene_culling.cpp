#include "scene/nodes/scene_culling.h"

#include <algorithm>
#include <cstring>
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
    // Each item is written once, as it is made: sized first, the thousands of them would be cleared and then written.
    cullingItems.reserve(count);
    cullingList.reserve(count);
    const std::span<const SceneRendererItem> records = data->renderers;
    for (size_t i = 0; i < count; ++i) {
        const SceneRendererItem& record = records[i];
        cullingItems.push_back({
            .transform = &nodes[i]->GetTransform(),
            .renderer = nodes[i].get(),
            .cullingDisType = record.cullingDisType,
            .postion = data->GetFloat3(record.cullingPosId),
            // From the record, as the tree set the node's own flag: this walk reads no node.
            .isCollider = RSceneNodeTree::WantsCollider(record),
        });
        cullingList.push_back(&cullingItems.back());
    }
}

bool RSceneCulling::CalcDistanceVisible(int cullingDisType, Vector3 position, Vector3 center,
                                        float distanceLimit) const {
    const float distance = RSceneCullingUtility::GetCullingDistance(cullingDisType) * cullingDistanceFactor;
    if (distance <= 0) return true;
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
[[gnu::always_inline]] inline bool RSceneCulling::SetRendererActive(CullingRenderItem& item, bool isActive) {
    if (item.isActive == isActive) return true;
    ++itemChanges;
    item.SetIsActive(isActive);
    bool hasMesh = true;
    if (isActive) {
        if (sceneMeshs) hasMesh = sceneMeshs->TryLoadMesh(item.renderer);
        if (sceneMaterials) sceneMaterials->TryLoadMaterial(item);
    } else {
        if (sceneMeshs) sceneMeshs->TryCancelLoadMesh(item.renderer);
        if (sceneMaterials) sceneMaterials->TryCancelLoadMaterial(item);
    }
    return hasMesh;
}

bool RSceneCulling::IsForcedSweepSettled() const {
    const ForcedSweep& last = lastForcedSweep;
    // Compared bit for bit: a centre or factor that is not a number never counts as the same.
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    if (!last.isSettled || !same(last.center, centerPosition) || !same(last.factor, cullingDistanceFactor) ||
        last.isCullEnable != isCullEnable || last.itemCount != cullingList.size() || last.itemChanges != itemChanges ||
        last.drawModeChanges != RSceneRendererNode::GetDrawModeChanges() ||
        last.readinessLosses != CullingRenderItem::readinessLosses) {
        return false;
    }
    if (sceneMeshs && last.meshChanges != sceneMeshs->GetRendererChanges()) return false;
    // A shown renderer whose material may not render would be told again that it may, once the scene's materials say
    // so; every one that they have told since counts.
    if (sceneMaterials &&
        (last.requestChanges != sceneMaterials->GetRequestChanges() ||
         last.shownNotReady != static_cast<int64_t>(sceneMaterials->GetShownMadeReady() - last.shownMadeReady))) {
        return false;
    }
    return true;
}

void RSceneCulling::StartCullingForLoad() {
    // Every renderer is hidden, then a whole sweep shows those within distance. The two are one walk: what one item
    // is told touches no other, so each is hidden and checked while it is at hand. The sweep starts at its cursor, and
    // the items before it stay hidden until the next slice reaches them.
    sweep.lastCenterPosition = RSceneCullingSweep::kFarAway;
    lastCheckCount = 0;
    const RSceneCullingSweep::Slice slice =
        sweep.Next(static_cast<int>(cullingList.size()), kWholeSweepCheckCount, centerPosition);
    const bool isWhole = slice.start == 0 && slice.end == std::ssize(cullingList) - 1;
    // A scene that is entered with a focus is swept twice in its first frame, and in between its materials only tell
    // the shown renderers that they may render. The second sweep would then give every item what it has.
    if (isWhole && IsForcedSweepSettled()) {
        lastCheckCount = lastForcedSweep.checkCount;
        lastForcedSweep.shownNotReady = 0;
        lastForcedSweep.shownMadeReady = sceneMaterials ? sceneMaterials->GetShownMadeReady() : 0;
        ++settledSweeps;
        return;
    }
    int drawnByItself = 0, withoutMesh = 0;
    int64_t notReady = 0;
    // Taken once: the renderers and loaders that the walk tells could hold the list, as far as the compiler knows.
    const std::span<CullingRenderItem* const> items = cullingList;
    for (int i = 0; i < std::ssize(items); ++i) {
        CullingRenderItem& item = *items[static_cast<size_t>(i)];
        const bool isChecked = i >= slice.start && i <= slice.end && item.transform;
        if (isChecked) ++lastCheckCount;
        // A renderer that draws itself is shown or hidden again on each pass.
        if (item.renderer && !item.renderer->isUseBatchDraw) ++drawnByItself;
        if (!isChecked || !IsItemVisible(item)) {
            item.SetIsActive(false);
            continue;
        }
        // Hidden and then shown at once: the renderer is told only the second, which sets all that the first would
        // have, and the requests follow as for any renderer that becomes visible.
        item.isActive = false;
        withoutMesh += !SetRendererActive(item, true);
        notReady += !item.isMaterialCanRendering;
    }
    lastForcedSweep = {.isSettled = isWhole && drawnByItself == 0 && withoutMesh == 0,
                       .center = centerPosition,
                       .factor = cullingDistanceFactor,
                       .isCullEnable = isCullEnable,
                       .itemCount = cullingList.size(),
                       .checkCount = lastCheckCount,
                       .itemChanges = itemChanges,
                       .drawModeChanges = RSceneRendererNode::GetDrawModeChanges(),
                       .readinessLosses = CullingRenderItem::readinessLosses,
                       .meshChanges = sceneMeshs ? sceneMeshs->GetRendererChanges() : 0,
                       .requestChanges = sceneMaterials ? sceneMaterials->GetRequestChanges() : 0,
                       .shownMadeReady = sceneMaterials ? sceneMaterials->GetShownMadeReady() : 0,
                       .shownNotReady = notReady};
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
    lastForcedSweep = {};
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
