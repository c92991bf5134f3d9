/*
 * Puts a new body, face or hair on an actor by rewriting the actor's existing renderer for that
 * part. A change picks the skinned or the GPU-skinned renderer, moves the new part's materials and
 * mesh into the actor's attachments, then rebinds the bones (skinned only), hides the renderer and
 * sets its material. The bone table must be filled at link time before a skinned change, because a
 * part's bone numbers are positions in it. The maps from part to renderer are built on first use
 * and kept until Release, and bone arrays come from a pool shared by all instances.
 */
#include "world/actors/change_skin.h"

#include <algorithm>

#include "core/logs.h"
#include "host/base/format.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node.h"
#include "render/batch/batch_engine.h"
#include "render/components/material_attach.h"
#include "render/components/mesh_attach.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/components/skinned_mesh_renderer.h"
#include "world/actors/actor_render.h"

namespace skiff {
namespace {

// The positions must follow SkinType, since an index found here selects the slot in the part maps
// that ChangePart reads with the enum's value. The match is case-sensitive: "hero_Hair" gives 2,
// "hero_hair" gives -1.
constexpr std::string_view kPartSuffixes[] = {"Body", "Face", "Hair"};

std::string_view EntityName(const RGUICom& com) {
    const host::GameObject* object = com.GetGameObject();
    return object ? std::string_view(object->GetName()) : std::string_view();
}

/// The last of the part's renderers of that kind, whose mesh the change takes.
const RGUIActorRender::RenderItem* LastItemOfKind(RGUIActorRender& part, ComType kind) {
    const RGUIActorRender::RenderItem* found = nullptr;
    for (const RGUIActorRender::RenderItem& item : part.GetRenderList()) {
        const RGUIRenderer* renderer = item.renderer.Get();
        // A later match replaces an earlier one, so with two skinned renderers the second supplies
        // the mesh. A handle whose renderer is gone is skipped.
        if (renderer && renderer->comType == kind) found = &item;
    }
    return found;
}

/// The first of the part's renderers of that kind, whose material the change takes.
const RGUIActorRender::RenderItem* FirstItemOfKind(RGUIActorRender& part, ComType kind) {
    for (const RGUIActorRender::RenderItem& item : part.GetRenderList()) {
        const RGUIRenderer* renderer = item.renderer.Get();
        if (renderer && renderer->comType == kind) return &item;
    }
    return nullptr;
}

}  // namespace

int RGUIChangeSkin::SkinTypeOfName(std::string_view name) {
    // Hair is tested first, then Face, then Body, as the names were always read.
    for (int part = kSkinTypeCount - 1; part >= 0; --part) {
        if (name.ends_with(kPartSuffixes[part])) return part;
    }
    return -1;
}

RGUIChangeSkin::BoneArray RGUIChangeSkin::GetUseBonesArray(int len) {
    // The returned length may exceed the request: 30 gives 100 entries with the tail null, while
    // 130 gives exactly 130. Callers must take the bone count from their own list.
    if (len > kPooledBones) return BoneArray(len);
    if (useBonesPool.empty()) return BoneArray(kPooledBones);
    BoneArray array = std::move(useBonesPool.back());
    useBonesPool.pop_back();
    return array;
}

void RGUIChangeSkin::ReleaseUseBonesArray(BoneArray array) {
    // Keeps out the empty arrays left by the exchanges and the oversized ones, so GetUseBonesArray
    // can hand out a pooled array without checking its length.
    if (std::ssize(array) != kPooledBones) return;
    // Drops the references to the transforms and gives the next user an array of nulls, on which
    // Change relies for bones it cannot find.
    std::ranges::fill(array, nullptr);
    useBonesPool.push_back(std::move(array));
}

void RGUIChangeSkin::NoneReadInPool() {
    hasRecord = false;
}

void RGUIChangeSkin::ReadInPool(int index) {
    const ChangeSkinItem& item = RGUIChangeSkinComDataPool::GetItem(*this, index);
    exposedTransformStrIds = item.exposedTransformStrIds;
    bonesID = item.bonesID;
    hasRecord = true;
}

void RGUIChangeSkin::OnLinkInNodeTree() {
    // Linking again replaces the table, so the old array goes back first; the exchange leaves
    // allBones empty, and the same array cannot be returned twice.
    ReleaseUseBonesArray(std::exchange(allBones, {}));
    // Without a record there is no table: every bone of a part is then reported missing.
    if (!hasRecord) return;
    const int count = static_cast<int>(bonesID.size());
    allBones = GetUseBonesArray(count);
    for (int i = 0; i < count; ++i) {
        const RGUINode* linked = node->GetLinkEntityNode(bonesID[i]);
        // Position i stays bone i even when its node is not found: the entry is null instead of
        // being left out, which would shift the later bones.
        allBones[i] = linked ? linked->GetGameObject()->GetTransform() : nullptr;
    }
}

void RGUIChangeSkin::OnDestroyInNodeTree() {
    ReleaseUseBonesArray(std::exchange(allBones, {}));
}

void RGUIChangeSkin::Release() {
    exposedTransformStrIds.clear();
    bonesID.clear();
    hasRecord = false;
    isPartMapBuilt = false;
    skinDic = {};
    gpuSkinRenderDic = {};
    gpuSkinMeshFilterDic = {};
    allBones = {};
}

void RGUIChangeSkin::BuildPartMaps() {
    if (isPartMapBuilt) return;
    isPartMapBuilt = true;
    const auto byName = [](auto& dic, const auto& found, auto nameOf) {
        for (auto* com : found) {
            const int part = SkinTypeOfName(nameOf(*com));
            // The first node found for a part keeps the slot; names without a known suffix give -1
            // and are passed over.
            if (part >= 0 && !dic[part]) dic[part] = com;
        }
    };
    std::vector<RGUISkinnedMeshRenderer*> skinned;
    node->GetSkinnedMeshRendererInChildrenNodes(skinned, true, true);
    byName(skinDic, skinned, [](const RGUICom& com) { return EntityName(com); });
    std::vector<RGUIMeshRenderer*> renderers;
    node->GetMeshRendererInChildrenNodes(renderers, true, true);
    byName(gpuSkinRenderDic, renderers, [](const RGUICom& com) { return EntityName(com); });
    std::vector<RGUIMeshFilter*> filters;
    node->GetMeshFilterInChildrenNodes(filters, true, false);
    byName(gpuSkinMeshFilterDic, filters, [](const RGUICom& com) {
        const RGUIEntity* entity = com.GetNode() ? com.GetNode()->GetEntity() : nullptr;
        return entity ? std::string_view(entity->goName) : std::string_view();
    });
}

void RGUIChangeSkin::ChangePart(SkinType part, RGUIActorRender* newPartAR, int resId) {
    // GetSkinBoneResId returns 0, so a resId of 0 leaves the actor as it is.
    if (resId == GetSkinBoneResId(part) || !newPartAR) return;
    BuildPartMaps();
    const int index = ToUnderlying(part);
    RGUISkinnedMeshRenderer* skinned = skinDic[index].Get();
    // The GPU-skinned body counts only when both a filter and a renderer were found for the same
    // part.
    RGUIMeshRenderer* gpuSkinned = gpuSkinMeshFilterDic[index] ? gpuSkinRenderDic[index].Get() : nullptr;
    // An actor may carry both bodies: the skinned one that forward frames draw, and the GPU-skinned one that batch
    // frames draw in its place. The part goes on the one that is drawn.
    if (skinned && gpuSkinned) {
        if (RBatchEngine::isUseRBatchDraw) {
            skinned = nullptr;
        } else {
            gpuSkinned = nullptr;
        }
    }
    if (skinned) {
        SwapMaterials(part, *newPartAR);
        SwapMesh<RGUISkinnedMeshRenderer>(*newPartAR, *skinned);
        Change(skinned, newPartAR, part);
    } else if (gpuSkinned) {
        SwapMaterials(part, *newPartAR);
        SwapMesh<RGUIMeshRenderer>(*newPartAR, *gpuSkinned);
        Change(gpuSkinned, gpuSkinMeshFilterDic[index].Get(), newPartAR, part);
    }
}

void RGUIChangeSkin::SwapMaterials(SkinType part, RGUIActorRender& newPartAR) {
    const RGUIActorRender* actor = GetCom<RGUIActorRender>();
    RGUIMaterialAttach* own = actor ? actor->GetMaterialAttach() : nullptr;
    if (!own) return;
    // The old part's materials go even if the new part brings no attachment. The key is the part's
    // number, so changing hair leaves the items of body and face in place.
    own->RemoveAttachItem(ToUnderlying(part));
    if (RGUIMaterialAttach* theirs = newPartAR.GetMaterialAttach())
        own->AddAttachItem(ToUnderlying(part), theirs->GetClonedMaterials());
}

template <class Renderer>
void RGUIChangeSkin::SwapMesh(RGUIActorRender& newPartAR, const RGUIRenderer& oldRenderer) {
    const RGUIActorRender* actor = GetCom<RGUIActorRender>();
    RGUIMeshAttach* own = actor ? actor->GetMeshAttach() : nullptr;
    const RGUIMeshAttach* theirs = newPartAR.GetMeshAttach();
    if (!own || !theirs) return;
    const RGUIActorRender::RenderItem* source = LastItemOfKind(newPartAR, Renderer::kComType);
    const RGUIMeshAttach::RGUIMeshItem* mesh = source ? theirs->GetMeshItem(source->renderer.Get()) : nullptr;
    // The data goes in under the actor's own renderer. Without an item of the same kind the mesh
    // data stays as it is, whereas ChangeMaterial falls back to the part's first item.
    if (mesh) own->ChangeRendererUseMeshData(&oldRenderer, *mesh);
}

void RGUIChangeSkin::ChangeMaterial(RGUIRenderer& oldRenderer, RGUIActorRender& newPartAR) {
    RGUIActorRender* actor = GetCom<RGUIActorRender>();
    if (!actor) return;
    const std::span<RGUIActorRender::RenderItem> items = newPartAR.GetRenderList();
    if (items.empty()) {
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format("时装部位的renderList为空，请检查资源{0}的Actor Render组件", EntityName(newPartAR)));
        return;
    }
    // The part's first render item gives the material. A part made for both bodies gives each the material of its
    // own kind of renderer.
    const RGUIActorRender::RenderItem* source = FirstItemOfKind(newPartAR, oldRenderer.comType);
    if (!source) source = &items.front();
    // The actor render shows the renderer again once its mesh attachment can draw it.
    actor->ChangeRenderMaterial(&oldRenderer, source->pbrMaterialId, source->uiMaterialId);
}

void RGUIChangeSkin::Change(RGUISkinnedMeshRenderer* oldRenderer, RGUIActorRender* newPartAR, SkinType) {
    if (!oldRenderer || !newPartAR) return;
    oldRenderer->ResumeUseSharedMaterial();
    const std::span<const uint16_t> partBones = newPartAR->GetBonesID();
    BoneArray bones = GetUseBonesArray(static_cast<int>(partBones.size()));
    for (std::size_t i = 0; i < partBones.size(); ++i) {
        const uint16_t b = partBones[i];
        // Part bone i takes the actor bone numbered partBones[i]: a list of 4, 9, 4 yields the
        // actor's bones 4, 9 and 4. A number beyond the table is logged, its entry stays null and
        // the loop goes on.
        if (b < allBones.size()) {
            bones[i] = allBones[b];
        } else {
            WebGLLogs::LogError(WebGLLogType::Error,
                                Format("[RGUIChangeSkin] BigBug 获取不存在的骨骼点 {0} newPartAR:{1} boneID:{2} ",
                                       EntityName(*this), EntityName(*newPartAR), b));
        }
    }
    // The host renderer keeps a copy of its own.
    static std::vector<host::Transform*> hostBones;
    // Sized first because the transform below writes through begin() and cannot grow the vector.
    // Being static, it keeps its capacity between changes.
    hostBones.assign(bones.size(), nullptr);
    std::ranges::transform(bones, hostBones.begin(), [](const Ref<host::Transform>& bone) { return bone.Get(); });
    oldRenderer->SetBones(hostBones);
    oldRenderer->SetForceRenderingOff(true, RGUIRenderer::RenderingReason::Mesh);
    ReleaseUseBonesArray(std::move(bones));
    ChangeMaterial(*oldRenderer, *newPartAR);
}

void RGUIChangeSkin::Change(RGUIMeshRenderer* oldRenderer, RGUIMeshFilter*, RGUIActorRender* newPartAR, SkinType) {
    if (!oldRenderer || !newPartAR) return;
    oldRenderer->ResumeUseSharedMaterial();
    oldRenderer->SetForceRenderingOff(true, RGUIRenderer::RenderingReason::Mesh);
    ChangeMaterial(*oldRenderer, *newPartAR);
}

}  // namespace skiff
