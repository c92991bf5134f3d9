#include "render/batch/draw_culling.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/base/numeric.h"
#include "host/base/prefetch.h"
#include "host/gfx/material.h"
#include "host/gfx/texture.h"
#include "host/render/camera.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "render/batch/batch_core.h"
#include "render/components/renderer.h"
#include "render/objects/culling_inputs.h"
#include "render/objects/material_object.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/culling_utility.h"

namespace skiff {
namespace {

// The weights of the sort keys' parts.
constexpr int kOrderBias = 1'000'000'000;
constexpr int kSortingOrderWeight = 10'000;
constexpr int kMaterialWeight = 1'000'000;
constexpr int kMeshWeight = 100'000;
constexpr int kKeywordWeight = 1000;
constexpr int kSkinModeWeight = 100;

bool HasNegative(const Vector3& scale) {
    return scale.x < 0 || scale.y < 0 || scale.z < 0;
}

}  // namespace

// What the walk asks of every renderer is defined here, beside it, so that the walk takes it in rather than calling it.

bool RBatchMirrors::IsMirrored(const host::Transform& transform) {
    // Most scenes mirror nothing, and then the walk reads no parent's line for it.
    if (host::Transform::GetNegativeScaleCount() == 0) return false;
    if (const host::Transform* above = transform.GetParent(); above != parent) {
        parent = above;
        const host::Transform* second = above ? above->GetParent() : nullptr;
        if (!second || second != grandparent) {
            grandparent = second;
            hasNegativeAboveParent = false;
            for (const host::Transform* each = second; each && !hasNegativeAboveParent; each = each->GetParent())
                hasNegativeAboveParent = HasNegative(each->GetLocalScale());
        }
        hasNegativeAbove = above && (hasNegativeAboveParent || HasNegative(above->GetLocalScale()));
    }
    // The world scale is slow to work out, and is negative only below a negative local one.
    return (hasNegativeAbove || HasNegative(transform.GetLocalScale())) && HasNegative(transform.GetLossyScale());
}

bool RBatchRendererData::IsSkinReady() const {
    if (boneTexture && hasSkinFrames && skinTextureWidth == static_cast<float>(boneTexture->GetWidth())) return true;
    return RefuseSkin();
}

bool RBatchRendererData::IsCanDrawInAssets() const {
    if (!mesh || (mesh->IsParticleMesh() && !mesh->IsParticleCanDraw()) || !batchMaterial.HasMaterial()) return false;
    return !isGPUSkinRenderer || IsSkinReady();
}

void RBatchRendererData::CalcBatchSortingOrder() {
    renderQueue = batchMaterial.GetRenderQueue();
    batchSortingOrder1 = WrapAdd(WrapAdd(renderQueue, WrapMul(sortingOrder, kSortingOrderWeight)), kOrderBias);

    const int byMaterial = WrapMul(batchMaterial.sharedMaterialId, kMaterialWeight);
    const int byMesh = WrapAdd(WrapMul(gpuSkinAnimMode, kSkinModeWeight), WrapMul(mesh->GetInstanceID(), kMeshWeight)) |
                       (isUsePostEffect ? 1 : 0);
    if (RBatchCore::batchBufferType == BatchBufferType::RangeCBuffer) {
        batchSortingOrder2 = byMesh;
        batchSortingOrder3 = byMaterial;
    } else {
        batchSortingOrder2 = byMaterial;
        batchSortingOrder3 = WrapAdd(byMesh, WrapMul(batchMaterial.keywordIndex, kKeywordWeight));
    }
}

void RBatchRendererData::CalcMaterialCullModeInOddNegative(RBatchMirrors& mirrors) {
    using enum host::CullMode;
    const bool isMirrored = mirrors.IsMirrored(*transform);
    if ((!isMirrored && !batchMaterial.isCullModeSwapped) || !batchMaterial.sharedMaterial) return;
    const host::CullMode mode = batchMaterial.sharedMaterial->GetCullMode();
    if (mode != Front && mode != Back) return;

    if (isMirrored) renderer->EnsureUseClonedMaterial();
    if (!batchMaterial.material->isCloned) return;
    const host::CullMode wanted = !isMirrored ? mode : mode == Front ? Back : Front;
    if (batchMaterial.material->GetCullMode() != wanted) batchMaterial.material->SetCullMode(wanted);
    // The walk reads this too, so a walk that turns it is made again rather than kept.
    if (batchMaterial.isCullModeSwapped != isMirrored) CountCullingChange();
    batchMaterial.isCullModeSwapped = isMirrored;
}

namespace {

using InvisibleReason = RBatchDrawCulling::InvisibleReason;
using CullingPass = RBatchRendererData::CullingPass;

/// The cameras of a frame, counted from the first, whose last lists are kept.
constexpr int kKeptCameras = 4;

/// A copy of a renderer's keys, so that sorting stays within one array. The slot keeps ties steady from frame to frame.
struct SortKey {
    int32_t order1, order2, order3;
    int32_t slot;

    auto operator<=>(const SortKey&) const = default;
};

struct View {
    /// What `planes` tests against.
    const FrustumPlanes& frustum;
    CPUCullingUtility::Planes planes;
    int cullingMask;
    int renderingLayers;
    bool isUIcamera;
};

/// What a walk's list and marks depend on beyond the camera's view: each count moves at every change of what the tests
/// and the sort keys read, of the set of renderers and of the walk's own logging. While they all stand where they
/// stood before a camera's last walk, and that walk moved none of them, another walk would make the same list and leave
/// the same marks.
struct Inputs {
    uint64_t activityChanges = 0;
    uint64_t enabledChanges = 0;
    uint64_t materialChanges = 0;
    uint64_t textureShapeChanges = 0;
    uint64_t rendererChanges = 0;
    uint64_t skinRefusals = 0;
    uint32_t moveCount = 0;
    uint32_t setChanges = 0;
    BatchBufferType bufferType = BatchBufferType::CBuffer;

    bool operator==(const Inputs&) const = default;
};

/// A camera's last list, sorted, with what it was made from.
struct KeptList {
    bool isValid = false;
    FrustumPlanes frustum{};
    int cullingMask = 0;
    int renderingLayers = 0;
    bool isUIcamera = false;
    Inputs inputs;
    std::vector<SortKey> keys;
    /// The slots that it saw without drawing them, as their assets were not there yet.
    std::vector<int32_t> waitingSlots;

    bool Holds(const View& view, const Inputs& now) const {
        // The planes exactly, as the tests saw them.
        return isValid && inputs == now && cullingMask == view.cullingMask && renderingLayers == view.renderingLayers &&
               isUIcamera == view.isUIcamera &&
               std::memcmp(frustum.data(), view.frustum.data(), sizeof(FrustumPlanes)) == 0;
    }
};

/// A renderer of the set, with where its node and its pose lie. Those two are taken when it joins and serve only to ask
/// for the memory that the walk will read, all at once rather than one pointer after another: the tests themselves go
/// through the renderer.
struct CullingItem {
    RGUIRenderer* renderer;
    const RGUINode* node;
    const host::Transform* transform;
    /// The transform whose world matrix the slot's pose copies, and the count of moves when it was copied: while that
    /// count stands, the copy is the matrix, and the walk tests the copy rather than reading the transform. Null until
    /// the walk first copies it, and again once another item takes the slot.
    const host::Transform* poseOf = nullptr;
    uint32_t poseMoveCount = 0;

    bool HasPose(const host::Transform* of, uint32_t moveCount) const {
        return poseOf == of && of && poseMoveCount == moveCount;
    }
};

struct State {
    std::vector<CullingItem> cullingRenderers;
    /// By slot, the bit of its renderer's layer in a camera's culling mask, which a camera that sees few of the layers
    /// reads in place of the renderers.
    std::vector<int32_t> layerBits;
    /// The nodes' activity changes as they stood when every renderer's node was last found active. Each renderer's node
    /// was active when it joined, so while no node has changed since, the walk need not read the nodes.
    uint64_t checkedActivityChanges = 0;
    /// The same of the components' enabled changes, for the renderers themselves.
    uint64_t checkedEnabledChanges = 0;
    std::vector<SortKey> sortKeys;
    /// Of the current walk, the slots seen though their assets are not there.
    std::vector<int32_t> waitingSlots;
    /// By camera, from the first of a frame.
    std::array<KeptList, kKeptCameras> keptLists;
    /// The slots that a camera after the first marked seen since the first last marked every renderer, and that the
    /// first had left unmarked: all that stands between the marks and the first camera's list.
    std::vector<int32_t> laterMarks;
    /// Counts the renderers that join and leave.
    uint32_t setChanges = 0;
    std::vector<RBatchRendererData*> drawRenderers;
    /// By culling slot, the world matrices that the frustum test read. They are taken while the transform is in the
    /// cache, and spare the rows a second visit to it, as long as the count of moves is `posesMoveCount` and the list
    /// is that of `posesListVersion`. The next walk tests the copy of a slot whose item says it still holds.
    std::vector<Matrix4x4> poses;
    /// Those of `drawRenderers`, in its order.
    std::vector<const Matrix4x4*> drawPoses;
    uint32_t posesMoveCount = 0;
    uint32_t posesListVersion = 0;
};
State state;
/// Kept through a stop, so that a list of the next run never passes for one of this run.
uint32_t drawListVersion = 0;

int GetRenderingLayers(const BasePipelineContext& context) {
    using enum RenderingLayerMask;
    const SRPQualityLevel level = context.isUIcamera ? SRPQualityLevel::Perfect : context.GetUseQualityLevel();
    RenderingLayerMask layers = Default | ToonEdge | OcclusionXR;
    if (level <= SRPQualityLevel::Normal) layers |= DefaultLimitInNQ;
    if (level <= SRPQualityLevel::Good) layers |= DefaultLimitInGQ;
    if (level == SRPQualityLevel::Perfect) layers |= DefaultLimitInPQ;
    return ToUnderlying(layers);
}

/// The renderer kinds leave this as their base has it, so the walk need not ask through a virtual call.
bool IsActiveAndEnabled(const RGUIRenderer& renderer, bool isNodeActivityKnown) {
    return renderer.IsEnabled() && renderer.node && (isNodeActivityKnown || renderer.node->IsActive());
}

/// `pose` holds the renderer's world matrix once the frustum test has read it, and `item` says so.
InvisibleReason Test(const RGUIRenderer& renderer, int32_t layerBit, const View& view, CullingItem& item,
                     Matrix4x4& pose) {
    const RBatchRendererData& data = renderer.batchData;
    if ((view.cullingMask & layerBit) == 0) return InvisibleReason::Layer;
    if (!data.IsInLayers(view.renderingLayers)) return InvisibleReason::RenderingLayerMask;
    if (renderer.GetForceRenderingOffFlag() != 0) return InvisibleReason::ForceRenderingOff;
    if (!data.IsCanDrawInAssets()) return InvisibleReason::AssetsException;
    if (data.batchMaterial.GetBatchForwardIndex() < 0) return InvisibleReason::RBatchForwardPass;
    if (view.isUIcamera) return InvisibleReason::None;

    const Bounds& bounds = data.IsUseOverrideLocalBounds() ? data.GetOverrideLocalBounds() : data.mesh->GetBounds();
    const uint32_t moveCount = host::Transform::GetMoveCount();
    if (!item.HasPose(data.transform, moveCount)) {
        pose = data.transform->GetLocalToWorldMatrix();
        item.poseOf = data.transform;
        item.poseMoveCount = moveCount;
    }
    if (!view.planes.IsAABBVisible(pose, bounds.center, bounds.extents)) return InvisibleReason::Frustum;
    return InvisibleReason::None;
}

/// The walk waits on memory more than it computes, so it asks for a renderer's well ahead, in two steps: first for what
/// every renderer is asked, its activity (its node's only after some node changed), its layer and the flags that tell
/// whether it has skin or bounds of its own, then, for one in the camera's layers only, for the other fields that the
/// tests and the sort keys read, which come first in it, for the line of its bone texture and bounds if it has either,
/// and for its pose unless the slot still holds a copy of it (of which only the matrix while no transform has moved).
/// A walk that passes over the other layers asks for none of theirs.
[[gnu::flatten]] void PrefetchAhead(int slot, int cullingMask, bool isNodeActivityKnown, bool isPassingOverLayers,
                                    bool isStill) {
    constexpr int kFirstDistance = 12;
    constexpr int kSecondDistance = 6;
    const int count = std::ssize(state.cullingRenderers);
    const auto isSeen = [&](int ahead) { return (cullingMask & state.layerBits[ahead]) != 0; };
    if (slot + kFirstDistance < count && (!isPassingOverLayers || isSeen(slot + kFirstDistance))) {
        const CullingItem& item = state.cullingRenderers[slot + kFirstDistance];
        const RGUIRenderer* renderer = item.renderer;
        PrefetchBytes(renderer, static_cast<const char*>(renderer->batchData.GetCullingFlagsEnd()) -
                                    reinterpret_cast<const char*>(renderer));
        if (item.node && !isNodeActivityKnown) Prefetch(&item.node->flag);
    }
    if (slot + kSecondDistance < count) {
        if (!isSeen(slot + kSecondDistance)) return;
        const CullingItem& item = state.cullingRenderers[slot + kSecondDistance];
        const RGUIRenderer* renderer = item.renderer;
        const RBatchMaterial& material = renderer->batchData.batchMaterial;
        const auto* hotEnd =
            reinterpret_cast<const char*>(&material.passNameIndexs[ToUnderlying(PassNameId::RBatch_Forward)] + 1);
        PrefetchBytes(renderer, hotEnd - reinterpret_cast<const char*>(renderer));
        // Nothing of a transform while the slot holds a copy of its matrix; of one that has not moved since the last
        // walk read its matrix, only the matrix.
        if (!item.HasPose(item.transform, host::Transform::GetMoveCount())) {
            isStill ? host::Transform::PrefetchStillMatrix(item.transform)
                    : host::Transform::PrefetchPose(item.transform);
        }
        // The bone texture, what the culling asks of the skin rows and the stored bounds share a line further on, read
        // only of the renderers that have them.
        const RBatchRendererData& data = renderer->batchData;
        if (data.IsGPUSkinRenderer() || data.IsUseOverrideLocalBounds()) Prefetch(&data.GetOverrideLocalBounds());
    }
}

Inputs TakeInputs() {
    return {.activityChanges = RGUINode::GetActivityChanges(),
            .enabledChanges = RGUICom::GetEnabledChanges(),
            .materialChanges = host::Material::GetWatchedChanges(),
            .textureShapeChanges = host::Texture::GetShapeChanges(),
            .rendererChanges = RCullingInputs::GetChanges(),
            .skinRefusals = RBatchRendererData::GetSkinRefusals(),
            .moveCount = host::Transform::GetMoveCount(),
            .setChanges = state.setChanges,
            .bufferType = RBatchCore::batchBufferType};
}

/// A camera after the first marks what it sees and leaves the rest to the first.
void MarkSeenByLaterCamera(RBatchRendererData& data, int32_t slot, CullingPass pass) {
    if (data.IsVisibleInMonitor()) return;
    data.MarkVisibleInMonitor(true, pass);
    state.laterMarks.push_back(slot);
}

void AddToDrawList(RBatchRendererData& data, RBatchMirrors& mirrors) {
    data.CalcBatchSortingOrder();
    if (!data.isUIBatchRenderer) data.CalcMaterialCullModeInOddNegative(mirrors);
    state.sortKeys.push_back(
        {data.batchSortingOrder1, data.batchSortingOrder2, data.batchSortingOrder3, data.cullingSlotIndex});
}

/// The first slot from `slot` on whose renderer is in a layer of `cullingMask`, or the count. A camera after the first
/// mostly sees few of the set's layers, so the layer bits are read eight slots at a time, which takes a few
/// instructions for the eight.
int FindSlotInLayers(int slot, int32_t cullingMask) {
    constexpr int kStep = 8;
    const int count = std::ssize(state.layerBits);
    const int32_t* bits = state.layerBits.data();
    for (; slot + kStep <= count; slot += kStep) {
        int32_t layers = 0;
        for (int i = 0; i < kStep; ++i) layers |= bits[slot + i];
        if ((layers & cullingMask) != 0) break;
    }
    while (slot < count && (bits[slot] & cullingMask) == 0) ++slot;
    return slot;
}

/// The compiler drops a call whose only effect is a prefetch, as it does the transform's, so everything that this
/// walk calls is taken into it.
[[gnu::flatten, gnu::noinline]] void TestAll(const View& view, bool isFirstCamera, CullingPass pass) {
    state.sortKeys.clear();
    state.waitingSlots.clear();
    // The first camera marks every renderer anew.
    if (isFirstCamera) state.laterMarks.clear();
    // Sized for the slots that the walk starts with: it only takes renderers away.
    state.poses.resize(state.cullingRenderers.size());
    RBatchMirrors mirrors;
    const uint64_t activityChanges = RGUINode::GetActivityChanges();
    const uint64_t enabledChanges = RGUICom::GetEnabledChanges();
    const bool isNodeActivityKnown = activityChanges == state.checkedActivityChanges;
    // While no node and no component has changed, every renderer of the set is still as active and enabled as the last
    // walk found it, and the walk would only reject one of another layer, so a camera after the first need not visit
    // those. The first visits them all, as it marks those that no camera sees.
    const bool isPassingOverLayers =
        isNodeActivityKnown && enabledChanges == state.checkedEnabledChanges && !isFirstCamera;
    const bool isStill = host::Transform::GetMoveCount() == state.posesMoveCount;
    for (int slot = 0; slot < RBatchDrawCulling::GetCullingCount();) {
        if (isPassingOverLayers && (view.cullingMask & state.layerBits[slot]) == 0) {
            slot = FindSlotInLayers(slot + 1, view.cullingMask);
            continue;
        }
        PrefetchAhead(slot, view.cullingMask, isNodeActivityKnown, isPassingOverLayers, isStill);
        RGUIRenderer& renderer = *state.cullingRenderers[slot].renderer;
        if (!IsActiveAndEnabled(renderer, isNodeActivityKnown)) {
            RBatchDrawCulling::TryRemoveCullingRenderer(renderer);
            continue;
        }
        const InvisibleReason reason =
            Test(renderer, state.layerBits[slot], view, state.cullingRenderers[slot], state.poses[slot]);
        RBatchRendererData& data = renderer.batchData;
        if (reason == InvisibleReason::None) AddToDrawList(data, mirrors);
        if (reason == InvisibleReason::AssetsException) state.waitingSlots.push_back(slot);
        // Loads that wait for a renderer to be seen must go on while it has nothing to show.
        const bool isSeen = reason == InvisibleReason::None || reason == InvisibleReason::AssetsException;
        if (isFirstCamera) {
            data.MarkVisibleInMonitor(isSeen, pass);
        } else if (isSeen) {
            MarkSeenByLaterCamera(data, slot, pass);
        }
        ++slot;
    }
    state.checkedActivityChanges = activityChanges;
    state.checkedEnabledChanges = enabledChanges;
}

void MakeDrawList(std::span<const SortKey> keys) {
    ++drawListVersion;
    state.drawRenderers.clear();
    state.drawPoses.clear();
    for (const SortKey& key : keys) {
        state.drawRenderers.push_back(&state.cullingRenderers[key.slot].renderer->batchData);
        state.drawPoses.push_back(&state.poses[key.slot]);
    }
}

void SortDrawList() {
    if (!std::ranges::is_sorted(state.sortKeys)) std::ranges::sort(state.sortKeys);
    MakeDrawList(state.sortKeys);
}

/// Takes the camera's last list again, and leaves the marks as its walk would: a first camera's walk left every mark
/// as it would again but for those that later cameras have set since, and a later camera marks what it sees. The
/// renderers' sort keys and poses stand as that walk, or a later one with the same inputs, wrote them.
void TakeKeptList(const KeptList& kept, bool isFirstCamera, CullingPass pass) {
    if (isFirstCamera) {
        const int count = RBatchDrawCulling::GetCullingCount();
        for (const int32_t slot : state.laterMarks) {
            if (slot < count) state.cullingRenderers[slot].renderer->batchData.MarkVisibleInMonitor(false, pass);
        }
        state.laterMarks.clear();
    } else {
        for (const int32_t slot : kept.waitingSlots)
            MarkSeenByLaterCamera(state.cullingRenderers[slot].renderer->batchData, slot, pass);
        for (const SortKey& key : kept.keys)
            MarkSeenByLaterCamera(state.cullingRenderers[key.slot].renderer->batchData, key.slot, pass);
    }
    MakeDrawList(kept.keys);
}

/// Keeps the walk's list for the camera, unless the walk changed what it read.
void KeepList(KeptList& kept, const View& view, const Inputs& before) {
    kept.isValid = TakeInputs() == before;
    kept.frustum = view.frustum;
    kept.cullingMask = view.cullingMask;
    kept.renderingLayers = view.renderingLayers;
    kept.isUIcamera = view.isUIcamera;
    kept.inputs = before;
    // The walk starts its own afresh, so the two can trade places.
    std::swap(kept.keys, state.sortKeys);
    std::swap(kept.waitingSlots, state.waitingSlots);
}

}  // namespace

void RBatchDrawCulling::OnGameStop() {
    for (const CullingItem& item : state.cullingRenderers) item.renderer->batchData.cullingSlotIndex = -1;
    state = {};
}

void RBatchDrawCulling::TryAddCullingRenderer(RGUIRenderer& renderer) {
    if (!renderer.IsActiveAndEnabled() || renderer.batchData.cullingSlotIndex >= 0 ||
        GetCullingCount() == kMaxRenderers)
        return;
    renderer.batchData.cullingSlotIndex = GetCullingCount();
    ++state.setChanges;
    state.cullingRenderers.push_back({&renderer, renderer.node, renderer.batchData.transform});
    state.layerBits.push_back(ShiftLeft(1, renderer.batchData.GetLayer()));
}

void RBatchDrawCulling::TryRemoveCullingRenderer(RGUIRenderer& renderer) {
    const int slot = renderer.batchData.cullingSlotIndex;
    if (slot < 0) return;
    ++state.setChanges;
    state.cullingRenderers[slot] = state.cullingRenderers.back();
    state.cullingRenderers[slot].renderer->batchData.cullingSlotIndex = slot;
    // The slot's pose copy is of the renderer that leaves.
    state.cullingRenderers[slot].poseOf = nullptr;
    state.cullingRenderers.pop_back();
    state.layerBits[slot] = state.layerBits.back();
    state.layerBits.pop_back();
    renderer.batchData.cullingSlotIndex = -1;
    renderer.batchData.MarkVisibleInMonitor(false, {});
}

int RBatchDrawCulling::GetCullingCount() {
    return static_cast<int>(state.cullingRenderers.size());
}

void RBatchDrawCulling::OnLayerChanged(const RBatchRendererData& data) {
    if (data.cullingSlotIndex >= 0) state.layerBits[data.cullingSlotIndex] = ShiftLeft(1, data.GetLayer());
}

void RBatchDrawCulling::UpdateCulling(BasePipelineContext& context) {
    const FrustumPlanes& frustum = Cameras::GetFrustumPlanes(context);
    const View view{frustum, CPUCullingUtility::Planes(frustum), context.camera->GetCullingMask(),
                    GetRenderingLayers(context), context.isUIcamera};
    const int cameraIndex = context.cameraRenderIndex;
    const bool isFirstCamera = cameraIndex == 0;
    KeptList* kept = cameraIndex >= 0 && cameraIndex < kKeptCameras ? &state.keptLists[cameraIndex] : nullptr;
    const Inputs inputs = TakeInputs();
    if (kept && kept->Holds(view, inputs)) {
        TakeKeptList(*kept, isFirstCamera, {});
    } else {
        TestAll(view, isFirstCamera, {});
        SortDrawList();
        if (kept) KeepList(*kept, view, inputs);
    }
    state.posesMoveCount = host::Transform::GetMoveCount();
    // A camera of the interface tests no frustum, so it reads no matrices; a version that lists never have stands for
    // none.
    state.posesListVersion = view.isUIcamera ? drawListVersion - 1 : drawListVersion;
}

std::vector<RBatchRendererData*>& RBatchDrawCulling::GetDrawRenderers() {
    return state.drawRenderers;
}

uint32_t RBatchDrawCulling::GetDrawListVersion() {
    return drawListVersion;
}

std::span<const Matrix4x4* const> RBatchDrawCulling::GetCulledPoses() {
    // The draw pass drops from the list, in place, the renderers that the game's code has taken away since.
    const bool isCurrent = state.posesListVersion == drawListVersion &&
                           state.posesMoveCount == host::Transform::GetMoveCount() &&
                           state.drawPoses.size() == state.drawRenderers.size();
    return isCurrent ? std::span<const Matrix4x4* const>(state.drawPoses) : std::span<const Matrix4x4* const>();
}

}  // namespace skiff
