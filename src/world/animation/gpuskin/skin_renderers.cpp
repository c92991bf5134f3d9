#include "world/animation/gpuskin/skin_renderers.h"

#include <bit>
#include <cstdint>

#include "host/base/log.h"
#include "host/gfx/property_id.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node.h"
#include "render/batch/batch_engine.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/property_blocks.h"
#include "world/animation/gpuskin/gpu_skin_pool.h"

namespace skiff {
namespace {

using namespace gpuskin_sections;
using Tag = RGUIGPUSkinRenderersDataPool;

/// Where a bone waits until the first sample moves it.
constexpr Vector3 kParkedBone{-9999, 0, 0};

struct GPUSkinShaderID {
    static inline const int boneTexID = host::PropertyToId("_BoneTex");
    static inline const std::array<int, 4> skinInfoIDs = {
        host::PropertyToId("_SkinInfo1"), host::PropertyToId("_SkinInfo2"), host::PropertyToId("_SkinInfo3"),
        host::PropertyToId("_SkinInfo4")};
};

struct ModeKeywords {
    std::string_view keyword;
    GPUSkinAnimMode mode;
};
constexpr ModeKeywords kModeKeywords[] = {{"ENABLE_SKIN_GPU_ONE_RUNTIME", GPUSkinAnimMode::OneBone},
                                          {"ENABLE_SKIN_GPU_SIMPLE", GPUSkinAnimMode::Simple},
                                          {"ENABLE_SKIN_GPU_SIMPLE_LERP", GPUSkinAnimMode::SimpleLerp}};

/// Of the key ids of a bone-node struct.
constexpr uint8_t kBoneIDKey = 1;
constexpr uint8_t kTransformKey = 2;
/// The key of the items after the count, in renderer and bounds structs.
constexpr uint8_t kEntryKey = 1;

std::string_view TemplateName(const RGUINode& node, bool isBundle) {
    if (!node.GetEntity()) return {};
    return isBundle ? node.GetEntity()->GetAbName() : node.GetEntity()->GetAssetName();
}

/// The four vectors of `GetSkinInfo`, each value handed to `put` with the place it has in them, so that a caller can
/// store them where they are kept.
template <class Put>
[[gnu::always_inline]] inline void PutSkinInfo(const GPUSkinMaterialData& m, Put&& put) {
    const bool isFading = m.isBlend >= 1;
    const auto f = [](auto value) { return static_cast<float>(value); };
    put(0, 0, m.setStateTime);
    put(0, 1, m.blendSetStateTime1);
    put(0, 2, f(m.animPosIndex));
    put(0, 3, isFading ? f(m.blendAnimPosIndex1) : 0);
    put(1, 0, f(m.boneCount));
    put(1, 1, f(m.frameLength));
    put(1, 2, isFading ? m.blendProgress : 0);
    put(1, 3, isFading ? f(m.blendFrameLength1) : 1);
    put(2, 0, m.isLooping ? 1 : 0);
    put(2, 1, isFading && m.blendIsLooping1 ? 1 : 0);
    put(2, 2, f(m.boneTexSize[0]));
    put(2, 3, 0);
    put(3, 0, m.timeScale0);
    put(3, 1, m.timeScale1);
    put(3, 2, 0);
    put(3, 3, 0);
}

/// Writes the vectors over those kept, telling whether any changed. To the bit: the vectors' own comparison allows a
/// little, which a fade's progress moves by. Value by value into their places: a copy made first and compared as wider
/// words would wait for its own writes to reach the cache, which costs more than the comparison.
bool StoreSkinInfo(const GPUSkinMaterialData& m, std::array<Vector4, 4>& kept) {
    uint32_t changed = 0;
    PutSkinInfo(m, [&](int row, int axis, float value) {
        float& slot = kept[row][axis];
        changed |= std::bit_cast<uint32_t>(slot) ^ std::bit_cast<uint32_t>(value);
        slot = value;
    });
    return changed != 0;
}

}  // namespace

std::array<Vector4, 4> GetSkinInfo(const GPUSkinMaterialData& materialData) {
    std::array<Vector4, 4> info;
    PutSkinInfo(materialData, [&](int row, int axis, float value) { info[row][axis] = value; });
    return info;
}

void RGUIGPUSkinRenderersDataPool::SetGPUSkinRenderersData(RGUIGPUSkinRenderers& renderers, int dataId) const {
    const RGUIData& file = *renderers.rguiData;
    for (const StructItem* item : StructsOf(renderersPool, structPool, dataId, kTag)) {
        switch (static_cast<RendererStructType>(item->structType)) {
            case RendererStructType::meshRenderers: SetMeshRenderers(renderers, *item, file); break;
            case RendererStructType::localBounds: SetLocalBounds(renderers, *item); break;
            case RendererStructType::BoneNode: SetBoneNode(renderers, *item); break;
            default: break;
        }
    }
}

void RGUIGPUSkinRenderersDataPool::SetMeshRenderers(RGUIGPUSkinRenderers& renderers, const StructItem& item,
                                                    const RGUIData& file) const {
    if (item.keyValues.empty()) return;
    const int count = std::clamp(IntAt(file, item.keyValues[0].index, kTag).value_or(0), 0,
                                 static_cast<int>(item.keyValues.size()) - 1);
    renderers.renderersLinkIDs.assign(count, -1);
    for (int p = 1; p < std::ssize(item.keyValues) && p - 1 < count; ++p) {
        const KeyValueItem& entry = item.keyValues[p];
        if (entry.keyId == kEntryKey) renderers.renderersLinkIDs[p - 1] = IntAt(file, entry.index, kTag).value_or(-1);
    }
}

void RGUIGPUSkinRenderersDataPool::SetLocalBounds(RGUIGPUSkinRenderers& renderers, const StructItem& item) const {
    if (item.keyValues.empty()) return;
    const int count = std::clamp(item.keyValues[0].index, 0, static_cast<int>(item.keyValues.size()) - 1);
    renderers.hasLocalBounds = true;
    renderers.localBounds.assign(count, Bounds{});
    for (int p = 1; p < std::ssize(item.keyValues) && p - 1 < count; ++p) {
        const KeyValueItem& entry = item.keyValues[p];
        if (entry.keyId != kEntryKey) continue;
        renderers.localBounds[p - 1] = At<Bounds>(boundsPool, entry.index, kTag, "boundsPool").value_or(Bounds{});
    }
}

void RGUIGPUSkinRenderersDataPool::SetBoneNode(RGUIGPUSkinRenderers& renderers, const StructItem& item) {
    if (item.keyValues.empty()) return;
    const int count = std::clamp(item.keyValues[0].index, 0, static_cast<int>(item.keyValues.size()));
    renderers.boneIDs.assign(count, 0);
    renderers.boneNodeTranLinkIDs.assign(count, -1);
    int bone = 0;
    for (const KeyValueItem& entry : std::span(item.keyValues).subspan(1)) {
        if (bone >= count) break;
        if (entry.keyId == kBoneIDKey) renderers.boneIDs[bone] = entry.index;
        if (entry.keyId == kTransformKey) renderers.boneNodeTranLinkIDs[bone++] = entry.index;
    }
}

void RGUIGPUSkinRenderers::Release() {
    animMode = GPUSkinAnimMode::None;
    renderersLinkIDs.clear();
    meshRenderers.clear();
    localBounds.clear();
    boneIDs.clear();
    boneNodeTranLinkIDs.clear();
    boneNodes.clear();
    skinInfo = {};
    isRenderingOff = hasLocalBounds = hasMeshRenderers = false;
    DropHeld();
}

void RGUIGPUSkinRenderers::ReadInPool(int index) {
    const int dataId = RGUIGPUSkinRenderersComDataPool::GetItem(*this, index).dataId;
    // Without batch drawing the section is not read, and there is nothing to apply.
    if (const auto* pool = rguiData->GetSectionData<RGUIGPUSkinRenderersDataPool>(SerializeID::GPUSkinRenderersPool))
        pool->SetGPUSkinRenderersData(*this, dataId);
}

void RGUIGPUSkinRenderers::OnLinkInNodeTree() {
    hasMeshRenderers = true;
    if (renderersLinkIDs.empty()) {
        Log::Error("[GPUSkin] MeshRenderer 为空   abName : {0}  assetName : {1}", TemplateName(*node, true),
                   TemplateName(*node, false));
        return;
    }
    meshRenderers.clear();
    DropHeld();
    for (int i = 0; i < std::ssize(renderersLinkIDs); ++i) {
        RGUIMeshRenderer* renderer = node->GetLinkCom<RGUIMeshRenderer>(renderersLinkIDs[i]);
        meshRenderers.emplace_back(renderer);
        if (!renderer) continue;
        renderer->batchData.SetGPUSkinRenderer(true);
        if (i < std::ssize(localBounds)) renderer->SetLocalBounds(localBounds[i]);
    }
    for (int i = 0; i < std::ssize(boneIDs); ++i) {
        if (BoneNode* bone = LinkBoneNode(*node, boneIDs[i], boneNodeTranLinkIDs[i])) boneNodes.push_back(bone);
    }
}

BoneNode* LinkBoneNode(const RGUINode& owner, int boneID, int linkID) {
    RGUINode* linked = owner.GetLinkEntityNode(linkID);
    if (!linked || !linked->transform) {
        Log::Error("[GPUSkin] MeshRenderer Link对象 为空   abName : {0}  assetName : {1}", TemplateName(owner, true),
                   TemplateName(owner, false));
        return nullptr;
    }
    host::Transform& transform = *linked->transform;
    auto* bone = GPUSkinPool::Get<BoneNode>();
    bone->boneID = boneID;
    bone->transform = &transform;
    bone->defalut = {.pos = transform.GetLocalPosition(),
                     .scale = transform.GetLocalScale(),
                     .quaternion = transform.GetLocalRotation()};
    transform.SetPosition(kParkedBone);
    return bone;
}

void RGUIGPUSkinRenderers::OnEnableInNodeTree() {
    DropHeld();
    isRenderingOff = false;
    SetRenderingOff(true);
}

int RGUIGPUSkinRenderers::GetRendererCount() const {
    return static_cast<int>(std::ranges::count_if(meshRenderers, [](const auto& each) { return bool(each); }));
}

RGUIMeshRenderer* RGUIGPUSkinRenderers::GetRenderer(int index) const {
    return index >= 0 && index < std::ssize(meshRenderers) ? meshRenderers[index].Get() : nullptr;
}

void RGUIGPUSkinRenderers::PlayState(const GPUSkinMaterialData& materialData, uint64_t ticket) {
    if (!hasMeshRenderers || !hasLocalBounds || !materialData.boneTex) return;
    SetRenderingOff(false);
    // The clock is the shader's, so a state that is not fading gives the same vectors frame after frame.
    const bool isBatch = RBatchEngine::IsUseRBatchDraw();
    const bool isInfoChanged = StoreSkinInfo(materialData, skinInfo);
    // A renderer that was given another material since draws it without the keywords: each takes them again.
    const bool isMaterialKept = seenMaterialChanges == RGUIRenderer::GetSkinMaterialChanges();
    // The renderers' materials carry this mode's keywords, as written with this texture: a fade, whose vectors change
    // every frame, rewrites the vectors only.
    const bool isModeSet =
        isBatch && isMaterialKept && writtenBoneTex == materialData.boneTex.Get() && animMode == materialData.animMode;
    const bool isWritten = isModeSet && !isInfoChanged;
    animMode = materialData.animMode;
    heldTicket = ticket;
    ++holdingChanges;
    if (isWritten) return;
    bool isEveryMaterialSet = true;
    for (const Handle<RGUIMeshRenderer>& each : meshRenderers) {
        RGUIMeshRenderer* renderer = each.Get();
        if (!renderer) continue;
        if (!isModeSet) isEveryMaterialSet = UpdateAnimMode(*renderer, isMaterialKept) && isEveryMaterialSet;
        if (isBatch) {
            renderer->batchData.SetSkinRows(materialData.boneTex.Get(), skinInfo);
            continue;
        }
        RGUIMaterialPropertyBlocks::SetPropertyBlockTexture(renderer, GPUSkinShaderID::boneTexID,
                                                            materialData.boneTex.Get());
        for (int i = 0; i < 4; ++i) {
            RGUIMaterialPropertyBlocks::SetPropertyBlockVector(renderer, GPUSkinShaderID::skinInfoIDs[i], skinInfo[i]);
        }
    }
    // Forward frames keep no record of it, and a renderer still without a material takes its keywords later.
    writtenBoneTex = isBatch && isEveryMaterialSet ? materialData.boneTex.Get() : nullptr;
    // Counted after the renderers' own clones were put in use.
    seenMaterialChanges = isEveryMaterialSet ? RGUIRenderer::GetSkinMaterialChanges() : kNoMaterialSeen;
}

bool RGUIGPUSkinRenderers::UpdateAnimMode(RGUIMeshRenderer& renderer, bool isMaterialKept) const {
    const int mode = ToUnderlying(animMode);
    // The keywords change with the mode and the material only, so a frame of the same mode on the same materials
    // touches none. A renderer's data holds None before its first state too, when its material is still the shared
    // one.
    if (isMaterialKept && animMode != GPUSkinAnimMode::None && renderer.batchData.GetGPUSkinAnimMode() == mode &&
        renderer.GetMaterial())
        return true;
    renderer.batchData.SetGPUSkinAnimMode(mode);
    renderer.EnsureUseClonedMaterial();
    RMaterial* material = renderer.GetMaterial();
    if (!material) return false;
    for (const ModeKeywords& each : kModeKeywords)
        animMode == each.mode ? material->EnableKeyword(each.keyword) : material->DisableKeyword(each.keyword);
    return true;
}

void RGUIGPUSkinRenderers::SetRenderingOff(bool off) {
    if (meshRenderers.empty() || off == isRenderingOff) return;
    for (const Handle<RGUIMeshRenderer>& each : meshRenderers) {
        if (RGUIMeshRenderer* renderer = each.Get())
            renderer->SetForceRenderingOff(off, RendererVisibles::RenderingReason::GPUSkinAnim);
    }
    isRenderingOff = off;
    heldTicket = 0;
    ++holdingChanges;
}

void RGUIGPUSkinRenderers::ResetLocalBounds() {
    for (int i = 0; i < std::ssize(meshRenderers) && i < std::ssize(localBounds); ++i) {
        if (RGUIMeshRenderer* renderer = meshRenderers[i].Get()) renderer->SetLocalBounds(localBounds[i]);
    }
}

void RGUIGPUSkinRenderers::SetLocalBounds(const Bounds& bounds) {
    for (const Handle<RGUIMeshRenderer>& each : meshRenderers) {
        if (RGUIMeshRenderer* renderer = each.Get()) renderer->SetLocalBounds(bounds);
    }
}

bool RGUIGPUSkinRenderers::IsAllRendererNotVisible() const {
    return std::ranges::none_of(meshRenderers,
                                [](const Handle<RGUIMeshRenderer>& each) { return each && each->IsVisible(); });
}

}  // namespace skiff
