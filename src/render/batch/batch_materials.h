#pragma once

#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/base/ref.h"
#include "host/gfx/material.h"
#include "host/gfx/render_state.h"
#include "render/batch/batch_types.h"

namespace skiff {

class RGUIRenderer;
class RMaterial;
class RShader;
class RTexture;
class RTexture2D;
struct MaterialBatchTextures;

/// The pass names and skinning keywords, and which passes each shader has.
class RBatchMaterials {
public:
    using PassNameId = skiff::PassNameId;
    /// A shader's pass for each `PassNameId`, or -1.
    using PassIndexes = std::array<int, ToUnderlying(PassNameId::Max)>;

    enum KeywordID { ENABLE_SKIN_GPU_SIMPLE, ENABLE_SKIN_GPU_ONE_RUNTIME, ENABLE_SKIN_GPU_SIMPLE_LERP };

    static constexpr PassIndexes kNoPasses{-1, -1, -1, -1, -1, -1, -1};

    static void OnGameStop();
    static const PassIndexes& GetPassNameIndexs(const RMaterial& material);
    static int GetPassNameIndex(const RMaterial& material, PassNameId passNameId);
    /// Empty for an id that names none.
    static std::string_view GetKeywordName(int keywordID);
    /// The names of the skinning keywords whose bits are set in the flag, in the order of their bits.
    static std::span<const std::string_view> GetKeywordFlagNames(int keywordFlag);
};

/// What the batch renderer needs to know of the material that one renderer draws with.
class RBatchMaterial {
public:
    /// What a draw takes from the material of its first renderer, and the queue that orders it. Every frame asks this
    /// of each renderer in view, and most renderers draw with clones of their own, so it is kept here, beside what
    /// the walks read anyway, for as long as no material's render state has changed.
    struct RenderState {
        int renderQueue = 0;
        host::CullMode cullMode = host::CullMode::Back;
        float srcBlend = 0, dstBlend = 0, zWrite = 0, zTest = 0;

        /// Whether a draw of one may take renderers of the other; the queue does not matter to that.
        bool DrawsAlike(const RenderState& other) const {
            return cullMode == other.cullMode && srcBlend == other.srcBlend && dstBlend == other.dstBlend &&
                   zWrite == other.zWrite && zTest == other.zTest;
        }
    };

    struct OverrideRTextureItem {
        int nameId = 0;
        Ref<RTexture2D> texture;
        int slotIndex = 0;
    };

    void Clear();
    /// `renderer` may be null. Batch textures are prepared only while the batch pipeline draws, unless forced.
    void SetMaterial(RMaterial* value, const RGUIRenderer* renderer, bool isForceUseBatchTexture);

    int GetPassIndex(PassNameId passNameId) const { return passNameIndexs[ToUnderlying(passNameId)]; }
    int GetBatchForwardIndex() const { return GetPassIndex(PassNameId::RBatch_Forward); }

    void EnableKeyword(int keywordID) { SetKeyword(keywordID, true); }
    void DisableKeyword(int keywordID) { SetKeyword(keywordID, false); }

    /// On a shared material this changes the material. On any other it overrides a batch texture for this renderer
    /// alone, until it is set to null.
    void SetTexture(int nameId, RTexture2D* texture);
    RTexture2D* GetOverrideRTexture(int nameId) const;
    /// The override for a slot of the batch textures, or else the shared material's texture.
    RTexture2D* GetDrawnTexture(int slotIndex) const;

    /// `material`'s, which must be there.
    const RenderState& GetRenderState() const {
        if (renderStateChanges != host::Material::GetWatchedChanges()) TakeRenderState();
        return renderState;
    }
    int GetRenderQueue() const { return GetRenderState().renderQueue; }
    /// Whether `material` is there and not destroyed. While the count of material changes stands where it stood when
    /// the render state was taken, which is taken only of a live material, the answer is yes without reading the
    /// material: every destroy of one moves the count, and every change of `material` forgets the render state.
    bool HasMaterial() const { return renderStateChanges == host::Material::GetWatchedChanges() || material; }
    /// Whether `material`, which must be there, has a texture change to tell, which it then forgets. Clones are read
    /// for this one by one, so while no material has come to have a change since this one was last found without,
    /// the answer is no without reading it.
    bool TakeTextureChange();
    /// Whether `TakeTextureChange` would say no without reading the material, while the count of texture changes
    /// (`RMaterial::GetTextureChanges`) stands at `changes`.
    bool HasSeenTextureChanges(uint32_t changes) const { return textureChangesSeen == changes; }

    // What the culling reads of every renderer comes first, up to the forward pass, the first of the pass indexes.
    /// The shared material itself, or a clone.
    Ref<RMaterial> material;

private:
    /// As `material` had it when the count of material changes stood at `renderStateChanges`, at which it was alive; 0
    /// for never.
    mutable RenderState renderState;
    mutable uint64_t renderStateChanges = 0;

public:
    int sharedMaterialId = 0;
    int keywordIndex = 0;
    /// The clone's cull mode was turned round because its renderer is mirrored.
    bool isCullModeSwapped = false;
    bool isUseBatchMaterial = false;
    bool isCanKeywordCombined = false;
    RBatchMaterials::PassIndexes passNameIndexs = RBatchMaterials::kNoPasses;
    /// Bit i is the skinning keyword i.
    int dynamicKeywordFlag = 0;

private:
    /// The count of texture changes when `material` was last found without one; 0 for never, as after every change of
    /// `material`.
    uint32_t textureChangesSeen = 0;

public:
    /// Null for a material that is not from the material database.
    Ref<RMaterial> sharedMaterial;
    Ref<RShader> shader;
    std::shared_ptr<MaterialBatchTextures> materialBatchTextures;
    std::vector<OverrideRTextureItem> overrideBatchTextures;

private:
    friend class RBatchBindContext;

    /// The array of each texture that one pass's program samples, by the property that it is bound under.
    struct SampledArray {
        int batchNameId = 0;
        /// Null for a destroyed array, which is bound as none.
        RTexture* array = nullptr;
    };
    /// What the bind context binds for a pass under a set of dynamic keywords, as it stood at `arraysVersion`
    /// (`RBatchTextures::GetArraysVersion`; 0 for never). Scene items sorted by mesh switch material at almost every
    /// draw, so this spares each switch the program lookup and the walk from material to texture, group and array.
    struct SampledArrays {
        int passIndex = 0;
        int dynamicKeywordFlag = 0;
        uint64_t arraysVersion = 0;
        std::vector<SampledArray> arrays;
    };

    void TakeRenderState() const;
    void SetKeyword(int keywordID, bool isEnabled);
    void Report(std::string_view text, const RGUIRenderer* renderer) const;

    /// One for each pass and dynamic keyword set that the material was bound with.
    mutable std::vector<SampledArrays> sampledArrays;
};

}  // namespace skiff
