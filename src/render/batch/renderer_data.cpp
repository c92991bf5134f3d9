/*
 * Keeps what the batch renderer knows of each renderer and decides which neighbours in the draw
 * order may share a draw. The setters compare before they write and report real changes to the
 * culling, whose lists stay usable while nothing is reported. `RBatchRunMatcher` works out once
 * what depends on a draw's first renderer, then tests each follower against it. The instancing
 * walk adds the demand for one mesh, while the keyword walk merely counts suitable neighbours.
 * Both expect a run that is not empty.
 */
#include "render/batch/renderer_data.h"

#include <algorithm>
#include <cstring>

#include "core/logs.h"
#include "core/system_infos.h"
#include "host/base/prefetch.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_textures.h"
#include "render/batch/draw_culling.h"
#include "render/components/renderer.h"
#include "render/objects/converter.h"
#include "render/objects/culling_inputs.h"

namespace skiff {
namespace {

// How far ahead of the renderer under test the instancing walk asks for memory.
constexpr int kPrefetchDistance = 4;

constexpr int kLeastKeywordRun = 4;

// A missing texture goes with anything. The group must exist on one side, or two different
// textures without a group would pass as equal nulls.
bool AreBoundTogether(const RTexture2D* a, const RTexture2D* b) {
    return !a || !b || a == b || (a->textureGroup && a->textureGroup == b->textureGroup);
}

bool HaveSameArrays(const RBatchMaterial& a, const RBatchMaterial& b) {
    // Without batch textures on both sides there are no slots to compare, so only one shared
    // material will do.
    if (!a.materialBatchTextures || !b.materialBatchTextures) return a.sharedMaterialId == b.sharedMaterialId;
    // From here on, if `a` has no overrides then `b` has none either; the two early answers below
    // rely on that.
    if (a.overrideBatchTextures.size() != b.overrideBatchTextures.size()) return false;
    if (a.materialBatchTextures == b.materialBatchTextures && a.overrideBatchTextures.empty()) return true;
    const int count = a.materialBatchTextures->GetPropertyCount();
    // Slots are compared by index, which makes sense only for equal counts.
    if (count != b.materialBatchTextures->GetPropertyCount()) return false;
    const auto& own = a.materialBatchTextures->properties;
    const auto& other = b.materialBatchTextures->properties;
    for (int slot = 0; slot < count; ++slot) {
        if (!AreBoundTogether(own[slot].texture.Get(), other[slot].texture.Get())) return false;
    }
    if (a.overrideBatchTextures.empty()) return true;
    // What is drawn is compared by property: the overrides of two renderers may be of different properties.
    for (int slot = 0; slot < count; ++slot) {
        if (!AreBoundTogether(a.GetDrawnTexture(slot), b.GetDrawnTexture(slot))) return false;
    }
    return true;
}

}  // namespace

void RBatchRendererData::Clear() {
    ++skinRowChanges;
    // Counted while the slot index still stands, since a renderer without a slot reports nothing.
    CountCullingChange();
    batchMaterial.Clear();
    // The vector is carried over the reset for its capacity and emptied, so that the next user
    // inherits no values.
    std::vector<DynamicProperty> properties = std::move(dynamicPropertyDic);
    properties.clear();
    const int slot = cullingSlotIndex;
    *this = {};
    cullingSlotIndex = slot;
    dynamicPropertyDic = std::move(properties);
    // The reset put the layer back to 0, so the culling's copy must follow, once the slot index is
    // restored.
    RBatchDrawCulling::OnLayerChanged(*this);
}

void RBatchRendererData::SetLayer(int value) {
    if (layer != value) CountCullingChange();
    layer = value;
    RBatchDrawCulling::OnLayerChanged(*this);
}

void RBatchRendererData::CountCullingChange() const {
    // Only the renderers of the set make the lists; one that joins later is counted as it joins.
    if (cullingSlotIndex >= 0) RCullingInputs::CountChange();
}

template <class T>
void RBatchRendererData::SetCullingInput(T& field, const T& value) {
    // Writing the value that is already there reports nothing, so setting a field every frame does
    // not cost the cameras their lists.
    if (field != value) CountCullingChange();
    field = value;
}

void RBatchRendererData::SetTransform(host::Transform* value) {
    SetCullingInput(transform, value);
}

void RBatchRendererData::SetMesh(RMesh* value) {
    // A destroyed mesh compares as none, but the culling must still hear that another takes its place.
    if (mesh.GetEvenIfDestroyed() != value) CountCullingChange();
    if (value) value->MarkReadByCulling();
    mesh = value;
}

void RBatchRendererData::SetRenderingLayerMask(uint32_t value) {
    SetCullingInput(renderingLayerMask, value);
}

void RBatchRendererData::SetSortingOrder(int value) {
    SetCullingInput(sortingOrder, value);
}

void RBatchRendererData::SetGPUSkinAnimMode(int value) {
    SetCullingInput(gpuSkinAnimMode, value);
}

void RBatchRendererData::SetUIBatchRenderer(bool value) {
    SetCullingInput(isUIBatchRenderer, value);
}

void RBatchRendererData::SetGPUSkinRenderer(bool value) {
    SetCullingInput(isGPUSkinRenderer, value);
}

void RBatchRendererData::SetUsePostEffect(bool value) {
    SetCullingInput(isUsePostEffect, value);
}

void RBatchRendererData::SetVisibleInMonitor(bool value) {
    SetCullingInput(isVisibleInMonitor, value);
}

void RBatchRendererData::SetOverrideLocalBounds(const Bounds& value) {
    // Bounds compare within a tolerance; the culling must hear of every change of the box that it tests.
    if (!isUseOverrideLocalBounds || std::memcmp(&overrideLocalBounds, &value, sizeof(Bounds)) != 0)
        CountCullingChange();
    // `Clear` turns this off again.
    isUseOverrideLocalBounds = true;
    overrideLocalBounds = value;
}

// Gives false on every path, so a caller can return it directly. The causes are tried in turn and
// the last is reached by elimination, so it should be called only when the skin is known not to be
// ready.
bool RBatchRendererData::RefuseSkin() const {
    const auto refuse = [&](std::string_view text, const auto&... details) {
        if (SystemInfos::s_isInsideNetWork) {
            WebGLLogs::LogError(WebGLLogType::Error_One, Format(text, renderer->node->GetDebugName(), details...));
            // Counted only together with a log; a refusal that stays quiet does not make the
            // culling walk again.
            ++skinRefusals;
        }
        return false;
    };
    if (!boneTexture) return refuse("[RBatchRendererData] BigBug!!! BoneTexture贴图未准备好, {0}");
    if (!hasSkinFrames) {
        return refuse("[RBatchRendererData] BigBug!!! GpuSkinInfo数据异常, frameLength为0:  {0}, {1}",
                      renderer->GetForceRenderingOff());
    }
    return refuse("[RBatchRendererData] BigBug!!! 纹理大小不一致:   {0}, {1}, {2}", boneTexture->GetWidth(),
                  skinTextureWidth);
}

void RBatchRendererData::SetUpdateMeshAction(std::function<void()> action) {
    updateMeshAction = std::move(action);
    // Read from the member, as the parameter has been moved from. An empty action switches the
    // call off.
    hasUpdateMeshAction = bool(updateMeshAction);
}

void RBatchRendererData::SetSkinRows(RTexture* texture, const std::array<Vector4, 4>& rows) {
    // Moves on every write, even of equal rows.
    ++skinRowChanges;
    // Only whether the skin is ready is the culling's concern, not the rows that change from frame to frame.
    const bool hasFrames = rows[1].y != 0;
    // A frame length going from 20 to 30 is no change for the culling, but one from 0 to 20 is.
    // The width is compared by its bits, so a NaN written twice does not count as a change each
    // time.
    if (boneTexture.GetEvenIfDestroyed() != texture || hasSkinFrames != hasFrames ||
        std::memcmp(&skinTextureWidth, &rows[2].z, sizeof(float)) != 0) {
        CountCullingChange();
    }
    if (texture) texture->MarkReadByCulling();
    boneTexture = texture;
    skinRows = rows;
    hasSkinFrames = hasFrames;
    skinTextureWidth = rows[2].z;
}

bool RBatchRendererData::IsCanDynamicBatch() const {
    return batchMaterial.shader && batchMaterial.shader->IsCanDynamicBatch();
}

// Holds references to the first renderer and its material, so it must not outlive them. If
// `mayBeginDraw` comes out false, every later `Matches` fails at once.
RBatchRunMatcher::RBatchRunMatcher(const RBatchRendererData& first, bool isBatchKeyword, int layerMask)
    : first(first),
      own(first.batchMaterial),
      isBatchKeyword(isBatchKeyword),
      layerMask(layerMask),
      isRanged(RBatchCore::batchBufferType == BatchBufferType::RangeCBuffer),
      mayBeginDraw(own.shader && !own.shader->IsErrorShader() && !first.isUIBatchRenderer) {}

bool RBatchRunMatcher::HaveSameArrays(const RBatchMaterial& other) const {
    // Qualified because the member of the same name hides the free function.
    return skiff::HaveSameArrays(own, other);
}

bool RBatchRendererData::IsCanBatch(const RBatchRendererData& target, bool isBatchKeyword, int layerMask) const {
    // Builds a matcher for a single question; a walk over many renderers should keep one instead.
    return RBatchRunMatcher(*this, isBatchKeyword, layerMask).Matches(target);
}

bool RBatchRendererData::IsUseSharedDynamicPropertyBuffer(const RBatchRendererData* target) const {
    // The properties that neither sets have their material's values.
    if (!target || !target->materialDynamicBuffer.Exists() ||
        target->batchMaterial.sharedMaterialId != batchMaterial.sharedMaterialId) {
        return false;
    }
    // The order in which properties were set does not matter: 1 then 2 equals 2 then 1 if the
    // values agree. Lists of different length never match.
    return std::ranges::is_permutation(
        dynamicPropertyDic, target->dynamicPropertyDic,
        [](const DynamicProperty& a, const DynamicProperty& b) { return a.id == b.id && a.value == b.value; });
}

int RBatchGpuInstance::TryGpuInstance(RBatchRun run, bool isBatchKeyword, int renderingLayerMask) {
    if (!RBatchCore::isUseGpuInstance) return 0;
    const RBatchRendererData& first = *run.front();
    const RBatchRunMatcher matcher(first, isBatchKeyword, renderingLayerMask);
    int count = 1;
    // The first renderer that does not fit ends the draw, even if it merely lies outside the
    // layers, as only an unbroken stretch can be taken.
    while (count < std::ssize(run) && run[count]->mesh == first.mesh && matcher.Matches(*run[count])) {
        // When the count reaches 2, the next test is of renderer 2 and renderer 6 is fetched, if
        // the run is that long.
        if (++count + kPrefetchDistance < std::ssize(run)) Prefetch(run[count + kPrefetchDistance]);
    }
    return count > 1 ? count : 0;
}

bool RBatchKeywordBatch::TryUseKeywordBatch(RBatchRun run, int renderingLayerMask, int& gpuInstanceCount,
                                            int& dynamicBatchCount) {
    gpuInstanceCount = dynamicBatchCount = 0;
    const RBatchRendererData& first = *run.front();
    if (!RBatchCore::isUseKeywordBatch || !first.isKeywordCombined) return false;
    int count = 1;
    for (const RBatchRendererData* next : run.subspan(1)) {
        // Renderers outside the layers are passed over here and do not break the run.
        if (!next->IsInLayers(renderingLayerMask)) continue;
        if (next->batchMaterial.shader != first.batchMaterial.shader || !next->isKeywordCombined) break;
        // The first renderer counts as one, so three more decide it, and the rest of a long run is
        // not read.
        if (++count == kLeastKeywordRun) return true;
    }
    return false;
}

}  // namespace skiff
