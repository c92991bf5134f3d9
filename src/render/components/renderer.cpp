/*
 * Keeps render settings in two places: `batchData` for the batch renderer, and a host renderer
 * where one is in use. Most setters write the first and then the second through `GetMirror`, so
 * callers need not know which of them draws. Events of the node tree are handed on to
 * `RBatchRenderers`. Materials add a state of their own, a clone made on demand, which is given
 * back when a shared material is set.
 */
#include "render/components/renderer.h"

#include <algorithm>

#include "host/scene/game_object.h"
#include "object/com_core.h"
#include "object/com_kinds.h"
#include "render/batch/renderers.h"
#include "render/components/mesh_filter.h"
#include "render/objects/converter.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/materials/property_blocks.h"
#include "world/effects/mul_mesh_renderer.h"

namespace skiff {
namespace {

/// Smaller renderers than this may share the keyword-combined pass.
constexpr float kKeywordCombinedScreenSize = 0.2f;

}  // namespace

bool RGUIRenderer::IsStripped() {
    // Asks about `MeshRenderer` whatever the kind of this renderer, so all kinds are stripped
    // together.
    return RGUICore::IsExcludeComponent(ComType::MeshRenderer);
}

host::Renderer* RGUIRenderer::GetMirror() const {
    // Null before a host renderer is bound, after `Release` and while stripped, so callers have to
    // test it.
    return renderer && !IsStripped() ? renderer.Get() : nullptr;
}

void RGUIRenderer::BindBatchData() {
    batchData.renderer = this;
    batchData.SetTransform(GetTransform());
    batchData.SetLayer(GetGameObject()->GetLayer());
}

void RGUIRenderer::OnAwakeInNodeTree() {
    RBatchRenderers::OnAwakeInNodeTree(*this);
    // Looked up once, here. `SetPostType` and `SetMulMeshPropertyClipRect` do nothing before this
    // or on a node without that component.
    mulMeshRenderer = GetCom<RGUIMulMeshRendererCPU>();
}

void RGUIRenderer::OnEnableInNodeTree() {
    RBatchRenderers::OnEnableInNodeTree(*this);
}

void RGUIRenderer::OnDisableInNodeTree() {
    RBatchRenderers::OnDisableInNodeTree(*this);
}

void RGUIRenderer::OnDestroyInNodeTree() {
    RBatchRenderers::OnDestroyInNodeTree(*this);
}

void RGUIRenderer::Release() {
    RBatchRenderers::OnDestroyInNodeTree(*this);
    // The resets go through the setters so that the host renderer loses the values too. They must
    // stay ahead of `renderer = nullptr`, after which `GetMirror` yields null. This first one also
    // gives back a clone.
    SetSharedMaterial(nullptr);
    RGUIMaterialPropertyBlocks::ClearPropertyBlock(this);
    SetPropertyBlock(nullptr);
    SetSortingOrder(0);
    SetRenderingLayerMask(1);
    SetForceRenderingOffFlag(0);
    if (renderer) renderer->ResetBounds();

    renderer = nullptr;
    meshFilter = nullptr;
    mulMeshRenderer = nullptr;
    // Comes after the setters, since they still write to the batch data.
    batchData.Clear();
    boundsCullingSlotIndex = -1;
    rendererScreenSize = 0;
}

int RGUIRenderer::GetInstanceID() const {
    return GetTransform()->GetInstanceId();
}

bool RGUIRenderer::CheckRendererIsNull() const {
    // While stripped there is no host renderer to test, so the state of the node decides.
    return IsStripped() ? !node || node->IsInValid() : !renderer;
}

RGUIMeshFilter* RGUIRenderer::GetMeshFilter() {
    // Only a hit is remembered; after a miss the next call looks again and finds a filter added
    // since.
    if (!meshFilter) meshFilter = GetCom<RGUIMeshFilter>();
    return meshFilter;
}

bool RGUIRenderer::IsEffectRenderer() const {
    return std::ranges::any_of(ComKinds::EffectKinds(), [this](ComType kind) { return GetCom(kind) != nullptr; });
}

void RGUIRenderer::SetPostType(int postType) {
    if (mulMeshRenderer) mulMeshRenderer->SetPostEffectType(postType);
}

void RGUIRenderer::SetMulMeshPropertyClipRect(float x, float y, float z, float w) {
    if (mulMeshRenderer) mulMeshRenderer->SetClipRect({x, y, z, w});
}

void RGUIRenderer::SetSortingOrder(int value) {
    batchData.SetSortingOrder(value);
    if (host::Renderer* mirror = GetMirror()) mirror->sortingOrder = value;
}

void RGUIRenderer::SetSortingLayerID(int value) {
    batchData.sortingLayerID = value;
    if (host::Renderer* mirror = GetMirror()) mirror->sortingLayerID = value;
}

std::string RGUIRenderer::GetSortingLayerName() const {
    return renderer ? renderer->GetSortingLayerName() : "Unknown";
}

void RGUIRenderer::SetRenderingLayerMask(uint32_t value) {
    batchData.SetRenderingLayerMask(value);
    if (host::Renderer* mirror = GetMirror()) mirror->renderingLayerMask = value;
}

void RGUIRenderer::SetShadowCastingMode(host::ShadowCastingMode value) {
    batchData.shadowCastingMode = value;
    if (host::Renderer* mirror = GetMirror()) mirror->shadowCastingMode = value;
}

void RGUIRenderer::SetReceiveShadows(bool value) {
    batchData.receiveShadows = value;
    if (host::Renderer* mirror = GetMirror()) mirror->receiveShadows = value;
}

void RGUIRenderer::SetLightProbeUsage(host::LightProbeUsage value) {
    batchData.lightProbeUsage = value;
    if (host::Renderer* mirror = GetMirror()) mirror->lightProbeUsage = value;
}

void RGUIRenderer::SetReflectionProbeUsage(host::ReflectionProbeUsage value) {
    batchData.reflectionProbeUsage = value;
    if (host::Renderer* mirror = GetMirror()) mirror->reflectionProbeUsage = value;
}

void RGUIRenderer::SetPropertyBlock(const host::PropertyBlock* block) {
    if (host::Renderer* mirror = GetMirror()) mirror->SetPropertyBlock(block);
}

Bounds RGUIRenderer::GetBounds() const {
    if (host::Renderer* mirror = GetMirror()) return mirror->GetBounds();
    // Without a host renderer the bounds come from the mesh, moved into world space. No mesh gives
    // empty bounds.
    if (!batchData.mesh) return {};
    return batchData.mesh->GetBounds().Transformed(GetTransform()->GetLocalToWorldMatrix());
}

void RGUIRenderer::SetBounds(const Bounds& value) {
    // Without a host renderer the value is dropped, and `GetBounds` goes on using the mesh.
    if (host::Renderer* mirror = GetMirror()) mirror->SetBounds(value);
}

bool RGUIRenderer::IsVisible() const {
    if (RGUICore::IsBatchDrawing()) return batchData.IsVisibleInMonitor();
    const host::Renderer* mirror = GetMirror();
    return mirror && mirror->IsVisible();
}

bool RGUIRenderer::GetForceRenderingOff() const {
    if (RGUICore::IsBatchDrawing()) return forceRendererOffFlag != 0;
    const host::Renderer* mirror = GetMirror();
    // No host renderer counts as off, since nothing would be drawn.
    return !mirror || mirror->forceRenderingOff;
}

void RGUIRenderer::SetForceRenderingOff(bool isForceRendererOff, RenderingReason reason) {
    // Each reason has its own bit, so reasons do not undo one another. With reasons 0 and 2 both
    // set the flag is 1 | 4 = 5; clearing reason 0 leaves 4, and rendering stays off.
    const int bit = ShiftLeft(1, ToUnderlying(reason));
    SetForceRenderingOffFlag(isForceRendererOff ? forceRendererOffFlag | bit : forceRendererOffFlag & ~bit);
}

// Going from 1 to 5 is no change for the culling, while going from 4 to 0 is one.
void RGUIRenderer::SetForceRenderingOffFlag(int flag) {
    // The culling asks only whether some reason stands.
    if ((forceRendererOffFlag != 0) != (flag != 0)) batchData.CountCullingChange();
    forceRendererOffFlag = flag;
    if (host::Renderer* mirror = GetMirror()) mirror->forceRenderingOff = flag != 0;
}

RMaterial* RGUIRenderer::GetSharedMaterial() const {
    // The material in use, which may be a clone; `EnsureUseClonedMaterial` tells by its
    // `isCloned`.
    return batchData.batchMaterial.material.Get();
}

RMaterial* RGUIRenderer::GetOrignalSharedMaterial() const {
    return batchData.batchMaterial.sharedMaterial.Get();
}

void RGUIRenderer::UseMaterial(RMaterial* value) {
    if (batchData.IsGPUSkinRenderer()) ++skinMaterialChanges;
    batchData.batchMaterial.SetMaterial(value, this, false);
}

void RGUIRenderer::SetSharedMaterial(RMaterial* value) {
    // A clone does not outlast the setting of a shared material, so whoever kept a pointer from
    // `GetMaterial` must fetch it again.
    TryReleaseClonedMaterial();
    UseMaterial(value);
    if (host::Renderer* mirror = GetMirror()) mirror->SetSharedMaterial(RObjectConverter::ConverToHost(value));
}

RMaterial* RGUIRenderer::GetMaterial() {
    // Only makes the clone. It comes into use through `SetMaterial` or `EnsureUseClonedMaterial`.
    TryCloneMaterial();
    return clonedMaterial.Get();
}

void RGUIRenderer::SetMaterial(RMaterial* value) {
    // `autoClonedMaterial` is left as it is, so that a clone made by `TryCloneMaterial` can still
    // be given back after another material has taken its place.
    clonedMaterial = value;
    UseMaterial(value);
    if (host::Renderer* mirror = GetMirror()) mirror->SetMaterial(RObjectConverter::ConverToHost(value));
}

void RGUIRenderer::EnsureUseClonedMaterial() {
    if (GetSharedMaterial() && GetSharedMaterial()->isCloned) return;
    // After `SetMaterial(nullptr)` an earlier automatic clone may still be held. No second one is
    // made then, and the line below falls back to the one held.
    TryCloneMaterial();
    // A material that cannot be cloned stays in use.
    if (RMaterial* clone = clonedMaterial ? clonedMaterial.Get() : autoClonedMaterial.Get()) SetMaterial(clone);
}

void RGUIRenderer::ResumeUseSharedMaterial() {
    // Going through `SetSharedMaterial` also gives back the automatic clone.
    if (GetSharedMaterial() && GetSharedMaterial()->isCloned) SetSharedMaterial(GetOrignalSharedMaterial());
}

void RGUIRenderer::TryCloneMaterial() {
    if (clonedMaterial || autoClonedMaterial) return;
    // Clones the original shared material rather than the one in use. The early return above keeps
    // it to one automatic clone at a time.
    clonedMaterial = autoClonedMaterial = MaterialDatas::GetClonedMaterial(GetOrignalSharedMaterial());
}

void RGUIRenderer::TryReleaseClonedMaterial() {
    // Only the automatic clone goes back to `MaterialDatas`; a material that came in through
    // `SetMaterial` is merely let go.
    if (autoClonedMaterial) MaterialDatas::ReleaseClonedMaterial(autoClonedMaterial.Get());
    clonedMaterial = autoClonedMaterial = nullptr;
}

void RGUIRenderer::SetMaterialCanKeywordCombined(bool isAllowed) {
    batchData.batchMaterial.isCanKeywordCombined = isAllowed;
    UpdateKeywordCombined();
}

void RGUIRenderer::SetRendererScreenSize(float size) {
    rendererScreenSize = size;
    UpdateKeywordCombined();
}

void RGUIRenderer::UpdateKeywordCombined() {
    // A permitted renderer of size 0.1 is combined, one of exactly 0.2 is not. Size 0, which
    // `Release` leaves, rules it out until a size has been set.
    batchData.isKeywordCombined = batchData.batchMaterial.isCanKeywordCombined && rendererScreenSize > 0 &&
                                  rendererScreenSize < kKeywordCombinedScreenSize;
}

}  // namespace skiff
