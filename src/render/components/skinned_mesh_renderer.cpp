/*
 * Ties a pooled component to a host skinned renderer. Reading from the pool binds the host
 * component first, then writes the settings to it, while the bone link ids are only stored.
 * Linking the template later turns those ids into transforms, and Release clears the binding and
 * the ids for the next use.
 */
#include "render/components/skinned_mesh_renderer.h"

#include <map>

#include "host/scene/game_object.h"
#include "object/node.h"
#include "render/objects/converter.h"
#include "render/objects/mesh.h"

namespace skiff {
namespace {

/// One bone array per bone count, filled anew for each renderer that is linked: the host renderer copies what it is
/// given, so the arrays can serve every template for the whole run.
std::vector<host::Transform*>& GetUseBonesArray(std::size_t count) {
    // The map keeps this reference valid when other counts are added. Renderers with equal counts
    // share one array, so the caller must fill every slot: one left out would still hold a bone of
    // the renderer linked before.
    static std::map<std::size_t, std::vector<host::Transform*>> useBonesPool;
    std::vector<host::Transform*>& bones = useBonesPool[count];
    bones.resize(count);
    return bones;
}

// Null when the link id leads to no node, so a missing bone leaves an empty slot and does not
// shift the others.
host::Transform* FindLinkedTransform(const RGUINode& node, int linkId) {
    const RGUINode* linked = node.GetLinkEntityNode(linkId);
    return linked ? linked->transform : nullptr;
}

}  // namespace

void RGUISkinnedMeshRenderer::NoneReadInPool() {
    RGUIRenderer::NoneReadInPool();
    BindHost(true);
    skinnedMeshRenderer->reflectionProbeUsage = host::ReflectionProbeUsage::Simple;
    skinnedMeshRenderer->lightProbeUsage = host::LightProbeUsage::Off;
    skinnedMeshRenderer->renderingLayerMask = 1;
    skinnedMeshRenderer->SetQuality(host::SkinQuality::Auto);
    skinnedMeshRenderer->SetLocalBounds({});
}

void RGUISkinnedMeshRenderer::ReadInPool(int index) {
    RGUIRenderer::ReadInPool(index);
    const SkinnedMeshRendererItem& item = RGUISkinnedMeshRendererComDataPool::GetItem(*this, index);
    BindHost(isEnabled);
    // These go to the host alone: the batch data keeps its defaults, as the batch renderer never draws this kind.
    skinnedMeshRenderer->reflectionProbeUsage = item.reflectionProbeUsage;
    skinnedMeshRenderer->lightProbeUsage = host::LightProbeUsage::Off;
    skinnedMeshRenderer->renderingLayerMask = item.renderingLayerMask;
    skinnedMeshRenderer->SetQuality(item.quality);
    skinnedMeshRenderer->SetLocalBounds({item.center, item.extent});
    bonesID = item.bonesID;
    rootBoneLinkID = item.rootBoneLinkID;
}

// Must run before anything is written through `skinnedMeshRenderer`. It also sets the base's
// `renderer`, which `GetComponent` returns.
void RGUISkinnedMeshRenderer::BindHost(bool isHostEnabled) {
    skinnedMeshRenderer = GetGameObject()->GetOrAddComponent<host::SkinnedMeshRenderer>();
    renderer = skinnedMeshRenderer.Get();
    skinnedMeshRenderer->SetEnabled(isHostEnabled);
}

void RGUISkinnedMeshRenderer::OnLinkInNodeTree() {
    RGUIRenderer::OnLinkInNodeTree();
    if (!skinnedMeshRenderer) return;
    skinnedMeshRenderer->SetRootBone(FindLinkedTransform(*node, rootBoneLinkID));
    std::vector<host::Transform*>& bones = GetUseBonesArray(bonesID.size());
    // Slot i belongs to the mesh's bone i: with ids {4, 9}, slot 0 gets the transform of link 4
    // and slot 1 that of link 9.
    for (std::size_t i = 0; i < bonesID.size(); ++i) bones[i] = FindLinkedTransform(*node, bonesID[i]);
    skinnedMeshRenderer->SetBones(bones);
}

void RGUISkinnedMeshRenderer::Release() {
    RGUIRenderer::Release();
    // The component stays on the game object, where `BindHost` can find it again, so the mesh is
    // taken off while the reference still stands.
    if (skinnedMeshRenderer) skinnedMeshRenderer->SetSharedMesh(nullptr);
    skinnedMeshRenderer = nullptr;
    bonesID.clear();
    rootBoneLinkID = -1;
}

void RGUISkinnedMeshRenderer::SetQuality(host::SkinQuality value) {
    if (skinnedMeshRenderer) skinnedMeshRenderer->SetQuality(value);
}

host::SkinQuality RGUISkinnedMeshRenderer::GetQuality() const {
    return skinnedMeshRenderer ? skinnedMeshRenderer->GetQuality() : host::SkinQuality::Auto;
}

RMesh* RGUISkinnedMeshRenderer::GetSharedMesh() const {
    // Read from the batch data, so it answers without a host renderer too.
    return batchData.mesh.Get();
}

void RGUISkinnedMeshRenderer::SetSharedMesh(RMesh* value) {
    batchData.SetMesh(value);
    if (skinnedMeshRenderer) skinnedMeshRenderer->SetSharedMesh(RObjectConverter::ConverToHost(value));
}

std::vector<host::Transform*> RGUISkinnedMeshRenderer::GetBones() const {
    return skinnedMeshRenderer ? skinnedMeshRenderer->GetBones() : std::vector<host::Transform*>{};
}

void RGUISkinnedMeshRenderer::SetBones(std::span<host::Transform* const> value) {
    if (skinnedMeshRenderer) skinnedMeshRenderer->SetBones(value);
}

}  // namespace skiff
