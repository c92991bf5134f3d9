#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "host/render/renderer.h"
#include "render/batch/batch_materials.h"

namespace skiff {

class RBatchDrawCulling;
class RMesh;
class RTexture;

/// Where a renderer's rows lie among the buffers of one family.
struct RBatchRows {
    bool Exists() const { return index >= 0; }
    bool operator==(const RBatchRows&) const = default;

    /// Of the buffer.
    int index = -1;
    int offset = 0;
    int stride = 0;
};

/// Tells which transforms are mirrored, remembering the answer for the parent of the last one asked about and for
/// that parent's parent, since neighbours in a walk mostly share one or the other (a figure's body under the figure,
/// the figures under one group). For the length of one walk, in which no transform changes.
class RBatchMirrors {
public:
    bool IsMirrored(const host::Transform& transform);

private:
    const host::Transform* parent = nullptr;
    const host::Transform* grandparent = nullptr;
    /// That parent or one above it has a negative scale.
    bool hasNegativeAbove = false;
    /// The grandparent or one above it has.
    bool hasNegativeAboveParent = false;
};

/// A renderer as the batch renderer sees it. The renderer and its mesh filter write what it is; with host renderers
/// stripped, this is the only copy. The culling and the draw buffers write where it is in the current camera's work.
/// What the culling's tests and sort keys read is written through setters, which count each change in
/// `RCullingInputs`, so that a camera whose inputs have not changed takes its last list again: the fields that the draw
/// pass and the draw buffers also read are left public for them to read, and are written only through those setters.
struct RBatchRendererData {
    struct DynamicProperty {
        int id;
        Vector4 value;
    };

    /// A new renderer's skin rows count as written.
    RBatchRendererData() { ++skinRowChanges; }

    /// Lets only the culling write the visibility marks that it keeps in step with its lists.
    class CullingPass {
        friend class RBatchDrawCulling;
        CullingPass() = default;
    };

    /// For the renderer's next user. The culling slot stays.
    void Clear();

    // This, the sort keys, the cull mode and `RBatchMirrors` are defined beside the culling's walk, which asks them of
    // every renderer and so takes them in.
    bool IsCanDrawInAssets() const;
    bool IsCanDynamicBatch() const;
    /// Whether `target` may be in the draw that this one begins. A mask below 1 lets every layer through.
    bool IsCanBatch(const RBatchRendererData& target, bool isBatchKeyword, int layerMask) const;
    // Whether this one would write the same rows as `target` has.
    bool IsUseSharedDynamicPropertyBuffer(const RBatchRendererData* target) const;
    /// Inline, as the layout asks it of each renderer that follows a clone of its material.
    bool IsUseSharedTextureIndexBuffer(const RBatchRendererData* target) const;

    bool IsInLayers(int layerMask) const { return layerMask < 1 || (renderingLayerMask & layerMask) != 0; }
    /// The keys wrap at 32 bits.
    void CalcBatchSortingOrder();
    /// A mirrored renderer shows its other faces, so it gets a clone of its material that culls the other way.
    void CalcMaterialCullModeInOddNegative(RBatchMirrors& mirrors);

    int GetLayer() const { return layer; }
    /// The culling keeps each slot's layer beside the slot, so that a camera passes over the layers it does not see
    /// without reading their renderers: every write goes through here.
    void SetLayer(int value);

    /// Moves `RCullingInputs` for a renderer of the culling's set, for a change of what the culling reads of it.
    void CountCullingChange() const;
    void SetTransform(host::Transform* value);
    void SetMesh(RMesh* value);
    void SetRenderingLayerMask(uint32_t value);
    int GetSortingOrder() const { return sortingOrder; }
    void SetSortingOrder(int value);
    int GetGPUSkinAnimMode() const { return gpuSkinAnimMode; }
    void SetGPUSkinAnimMode(int value);
    void SetUIBatchRenderer(bool value);
    bool IsGPUSkinRenderer() const { return isGPUSkinRenderer; }
    void SetGPUSkinRenderer(bool value);
    void SetUsePostEffect(bool value);
    /// A camera of the last frame drew it, or would have if its assets had been there.
    bool IsVisibleInMonitor() const { return isVisibleInMonitor; }
    /// For a mark set from outside the culling, which then walks again.
    void SetVisibleInMonitor(bool value);
    /// The culling's own marks, which its lists account for.
    void MarkVisibleInMonitor(bool value, CullingPass) { isVisibleInMonitor = value; }
    bool IsUseOverrideLocalBounds() const { return isUseOverrideLocalBounds; }
    /// Culling uses these in place of the mesh's.
    const Bounds& GetOverrideLocalBounds() const { return overrideLocalBounds; }
    void SetOverrideLocalBounds(const Bounds& value);
    /// Where the flags end that the culling reads of every renderer, for it to ask for their lines ahead.
    const void* GetCullingFlagsEnd() const { return &isUseOverrideLocalBounds + 1; }
    /// How many times the walk found a skinned renderer not ready and logged why: a walk that logs is made again.
    static uint64_t GetSkinRefusals() { return skinRefusals; }

    // What every camera reads comes first.
    host::Transform* transform = nullptr;
    Ref<RMesh> mesh;

private:
    int layer = 0;

public:
    uint32_t renderingLayerMask = 1;

private:
    int sortingOrder = 0;

public:
    /// Its material's, as of the last culling.
    int renderQueue = 0;
    /// Its place among the renderers that are culled, or -1.
    int cullingSlotIndex = -1;

private:
    /// 0 for none.
    int gpuSkinAnimMode = 0;

public:
    /// It draws a batch of a canvas.
    bool isUIBatchRenderer = false;

private:
    bool isGPUSkinRenderer = false;
    bool isVisibleInMonitor = true;

public:
    /// It is small enough on screen for the keyword-combined pass, and its material allows that.
    bool isKeywordCombined = false;
    bool isUsePostEffect = false;

private:
    bool isUseOverrideLocalBounds = false;
    /// `updateMeshAction` is set, so that the layout walk need not read its line.
    bool hasUpdateMeshAction = false;

public:
    /// By sorting order and queue; the other two bring together what can share a draw.
    int32_t batchSortingOrder1 = 0;
    int32_t batchSortingOrder2 = 0;
    int32_t batchSortingOrder3 = 0;
    /// Of its fields, the culling reads those up to its forward pass, which ends the first two cache lines of the
    /// renderer: with the transform's pose and the node's activity, all that the culling reads of it.
    RBatchMaterial batchMaterial;

    RBatchRows batchBuffer;
    /// Among the UI buffers for a UI batch, and otherwise among those of the shared materials.
    RBatchRows materialBuffer;
    RBatchRows materialDynamicBuffer;
    RBatchRows materialTextureIndexBuffer;

    // These fill the sixth line of the renderer and the skin rows the seventh, so that the culling reads a single
    // line past the leading three of a skinned renderer, the layout walk one of a renderer without skin, and a change
    // of skin writes the two lines that it always did.
    /// The values that it has in place of its material's. There are seldom more than a few.
    std::vector<DynamicProperty> dynamicPropertyDic;

private:
    Ref<RTexture> boneTexture;
    Bounds overrideLocalBounds;

    // What the culling asks of the skin rows, kept by `SetSkinRows`, so that it reads no row: whether the frame length
    // is other than 0, and the bone texture's width that the rows were made for.
    bool hasSkinFrames = false;
    float skinTextureWidth = 0;

public:
    /// What a skinned renderer's shader samples its bones from.
    const Ref<RTexture>& GetBoneTexture() const { return boneTexture; }
    /// The last rows of its record. For skinning, the second has the frame length in y, and the third the bone
    /// texture's width in z.
    const std::array<Vector4, 4>& GetSkinRows() const { return skinRows; }
    void SetSkinRows(RTexture* texture, const std::array<Vector4, 4>& rows);
    /// Moved by every write of any renderer's skin rows, those of a new or cleared renderer included, so that rows
    /// written from them are known to be what they would be again while it stands.
    static uint32_t GetSkinRowChanges() { return skinRowChanges; }

private:
    std::array<Vector4, 4> skinRows{};
    static inline uint32_t skinRowChanges = 0;

public:
    RGUIRenderer* renderer = nullptr;
    /// The combined mesh of the last run that it began.
    Ref<RMesh> dynamicBatchMesh;
    /// What is called just before its own mesh is drawn, which may change the mesh; none for most.
    void SetUpdateMeshAction(std::function<void()> action);
    bool HasUpdateMeshAction() const { return hasUpdateMeshAction; }
    void UpdateMesh() const {
        if (hasUpdateMeshAction) updateMeshAction();
    }

private:
    std::function<void()> updateMeshAction;

public:
    int sortingLayerID = 0;
    host::ReflectionProbeUsage reflectionProbeUsage = host::ReflectionProbeUsage::Off;
    host::LightProbeUsage lightProbeUsage = host::LightProbeUsage::Off;
    host::ShadowCastingMode shadowCastingMode = host::ShadowCastingMode::Off;
    bool receiveShadows = false;

private:
    bool IsSkinReady() const;
    /// Logs why the skin is not ready, and gives false.
    [[gnu::cold]] bool RefuseSkin() const;

    /// Writes `value` into a field that the culling reads, counting the change.
    template <class T>
    void SetCullingInput(T& field, const T& value);

    static inline uint64_t skinRefusals = 0;
};

inline bool RBatchRendererData::IsUseSharedTextureIndexBuffer(const RBatchRendererData* target) const {
    return target && target->materialTextureIndexBuffer.Exists() && batchMaterial.materialBatchTextures &&
           batchMaterial.materialBatchTextures == target->batchMaterial.materialBatchTextures &&
           batchMaterial.overrideBatchTextures.empty() && target->batchMaterial.overrideBatchTextures.empty();
}

/// Asks whether renderers may join the draw that one renderer begins, as `IsCanBatch` does. What depends on the first
/// alone is worked out once, so that a long run costs a few comparisons for each renderer.
class RBatchRunMatcher {
public:
    RBatchRunMatcher(const RBatchRendererData& first, bool isBatchKeyword, int layerMask);
    /// Inline, as a walk asks it of one renderer after another.
    bool Matches(const RBatchRendererData& target) const;

private:
    /// The tests that neighbours of one material seldom reach.
    bool HaveSameArrays(const RBatchMaterial& other) const;
    bool HaveSameRenderState(const RBatchMaterial& other) const;
    /// A ranged buffer shows a draw nothing but the rows of its first renderer.
    bool AreBoundTogether(const RBatchRows& a, const RBatchRows& b) const {
        return isRanged ? a == b : a.index == b.index;
    }

    const RBatchRendererData& first;
    const RBatchMaterial& own;
    bool isBatchKeyword;
    int layerMask;
    bool isRanged;
    bool mayBeginDraw;
};

inline bool RBatchRunMatcher::Matches(const RBatchRendererData& target) const {
    const RBatchMaterial& other = target.batchMaterial;
    if (!mayBeginDraw || !target.IsInLayers(layerMask) || other.sharedMaterialId < 1 || own.shader != other.shader)
        return false;
    if ((own.keywordIndex != other.keywordIndex && !isBatchKeyword) ||
        own.dynamicKeywordFlag != other.dynamicKeywordFlag)
        return false;
    if (first.isUsePostEffect != target.isUsePostEffect || first.GetGPUSkinAnimMode() != target.GetGPUSkinAnimMode() ||
        first.GetBoneTexture() != target.GetBoneTexture() || target.isUIBatchRenderer) {
        return false;
    }
    if (first.batchBuffer.index != target.batchBuffer.index ||
        !AreBoundTogether(first.materialBuffer, target.materialBuffer) ||
        !AreBoundTogether(first.materialDynamicBuffer, target.materialDynamicBuffer) ||
        !AreBoundTogether(first.materialTextureIndexBuffer, target.materialTextureIndexBuffer)) {
        return false;
    }
    const bool mayMixMaterials = own.isUseBatchMaterial && other.isUseBatchMaterial;
    if (!mayMixMaterials && first.materialBuffer.offset != target.materialBuffer.offset) return false;
    const bool haveSameTextures = own.materialBatchTextures &&
                                  own.materialBatchTextures == other.materialBatchTextures &&
                                  own.overrideBatchTextures.empty() && other.overrideBatchTextures.empty();
    return (haveSameTextures || HaveSameArrays(other)) &&
           (own.material == other.material || HaveSameRenderState(other));
}

/// Blending, depth and culling come from the material of a draw's first renderer, not from the rows. Inline, as a run
/// of renderers that draw with clones of one material asks it of every one.
inline bool RBatchRunMatcher::HaveSameRenderState(const RBatchMaterial& other) const {
    return own.GetRenderState().DrawsAlike(other.GetRenderState());
}

/// Neighbours in a camera's draw order. The first is the one to be drawn next.
using RBatchRun = std::span<RBatchRendererData* const>;

class RBatchGpuInstance {
public:
    /// While the batch renderer of this run is started.
    static inline bool isInitialize = false;
    /// How many renderers one instanced draw can take; 0 rather than 1.
    static int TryGpuInstance(RBatchRun run, bool isBatchKeyword, int renderingLayerMask);
};

class RBatchKeywordBatch {
public:
    /// Whether enough small renderers of one shader follow each other to be worth the keyword-combined pass. It merges
    /// none of them, so both counts come back 0.
    static bool TryUseKeywordBatch(RBatchRun run, int renderingLayerMask, int& gpuInstanceCount,
                                   int& dynamicBatchCount);
};

}  // namespace skiff
