/*
 * Keeps a shadow projector placed relative to a moving target and hands it, with its materials, to
 * the active renderer. Awake takes the shared materials, enabling sets up either the batch pass or
 * the forward feature, and each late update moves the node. The light direction is cached by
 * UpdateForward, so a light that turns later has no effect until that is called again. Destroying
 * detaches the projector from the batch pass and gives the materials back.
 */
#include "world/effects/shadow_projector.h"

#include "host/render/light.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/com_core.h"
#include "object/runners.h"
#include "render/batch/passes/shadow_project.h"
#include "render/objects/converter.h"
#include "render/objects/materials/material_datas.h"
#include "render/pipeline/features.h"
#include "render/pipeline/features/shadow_project_feature.h"
#include "scene/scene_engine.h"
#include "world/effects/projector.h"

namespace skiff {

RGUIShadowProjector::RGUIShadowProjector() = default;
RGUIShadowProjector::~RGUIShadowProjector() = default;

void RGUIShadowProjector::Release() {
    ReleaseMaterials();
    settings = {};
    target = {};
    lightForward = {};
    projection.reset();
}

// The ids in settings name what is given back, so Release calls this before it clears them.
// Nulling both references makes a second call do nothing, as when Release follows
// OnDestroyInNodeTree.
void RGUIShadowProjector::ReleaseMaterials() {
    if (shadowCaster) MaterialDatas::ReleaseSharedMaterial(settings.shadowCasterMaterialId);
    if (shadowReceive) MaterialDatas::ReleaseSharedMaterial(settings.shadowReceiveMaterialId);
    shadowCaster = shadowReceive = nullptr;
}

void RGUIShadowProjector::OnAwakeInNodeTree() {
    shadowCaster = MaterialDatas::GetSharedMaterial(settings.shadowCasterMaterialId);
    shadowReceive = MaterialDatas::GetSharedMaterial(settings.shadowReceiveMaterialId);
}

void RGUIShadowProjector::OnEnableInNodeTree() {
    RGUIRunners::AddLateUpdate(this, 0);
    if (RGUICore::IsBatchDrawing()) {
        RBatchShadowProjectPass::SetIsEnabled(true, settings.isUIProjector);
    } else if (auto* projector = GetCom<RGUIProjector>(); projector && projector->GetHostProjector()) {
        // Made once and kept through a disable, so the next enable registers the same object
        // again.
        if (!projection) projection = std::make_unique<ZQShadowProject>();
        projection->SetIsDraw(!settings.isUIProjector);
        projection->SetIsInTransparent(settings.isUIProjector);
        projector->GetHostProjector()->material = RObjectConverter::ConverToHost(shadowReceive.Get());
        projection->SetIsInUI(settings.isUIProjector);
        // The same projection is registered for two events of one camera: BeforeEarlyDrawPass, and
        // then before the transparents for the UI camera or after the opaques for the main camera.
        const CameraTagFlag cameras = settings.isUIProjector ? CameraTagFlag::UICamera : CameraTagFlag::MainCamera;
        const PassEvent second =
            settings.isUIProjector ? PassEvent::BeforeRenderingTransparents : PassEvent::AfterRenderingOpaques;
        Features& features = Features::Instance();
        features.AddFeature(projection.get(), cameras, PassEvent::BeforeEarlyDrawPass, true, nullptr, true);
        features.AddFeature(projection.get(), cameras, second, true, nullptr, true);
    }
    // Comes after the projection is made, because the forward branch there does nothing without
    // one.
    UpdateCullingMask();
    if (!settings.isUIProjector) UpdateForward();
}

void RGUIShadowProjector::OnDisableInNodeTree() {
    RGUIRunners::RemoveLateUpdate(this);
    if (RGUICore::IsBatchDrawing()) RBatchShadowProjectPass::SetIsEnabled(false, settings.isUIProjector);
    if (projection) Features::Instance().RemoveFeature(projection.get());
}

void RGUIShadowProjector::OnDestroyInNodeTree() {
    if (projection) projection->Dispose();
    projection.reset();
    // The batch pass must not keep a projector that goes back to its pool.
    if (RGUICore::IsBatchDrawing() && GetCom<RGUIProjector>())
        RBatchShadowProjectPass::SetProjector(nullptr, nullptr, settings.rtDimensionSize, settings.isUIProjector);
    ReleaseMaterials();
}

// Passes on the projector, material and texture size; no mask is set here. The caster material
// goes only to the forward projection, while the batch pass is given just the receiver.
void RGUIShadowProjector::UpdateCullingMask() {
    auto* projector = GetCom<RGUIProjector>();
    if (!projector) return;
    if (RGUICore::IsBatchDrawing()) {
        RBatchShadowProjectPass::SetProjector(projector, shadowReceive.Get(), settings.rtDimensionSize,
                                              settings.isUIProjector);
    } else if (projection) {
        host::Projector* hostProjector = projector->GetHostProjector();
        if (hostProjector) hostProjector->material = RObjectConverter::ConverToHost(shadowReceive.Get());
        projection->SetProjector(hostProjector, RObjectConverter::ConverToHost(shadowCaster.Get()),
                                 settings.rtDimensionSize);
    }
}

RGUIShadowProjector::InspectorInfo RGUIShadowProjector::GetInspectorInfo() const {
    return {shadowCaster.Get(), shadowReceive.Get(), settings.isUIProjector, settings.rtDimensionSize, settings.offset};
}

void RGUIShadowProjector::UpdateForward() {
    lightForward = GetSceneLightForward();
}

// Gives a zero vector without a hero light. A turn that is not near zero is applied to the light's
// own transform, in its local axes, just long enough to read the direction. The saved rotation
// must go back, or the turn would add up with each call.
Vector3 RGUIShadowProjector::GetSceneLightForward() const {
    host::Light* light = RSceneEngine::GetHeroLight();
    if (!light) return {};
    host::Transform& lightTransform = *light->GetTransform();
    const Vector3 turn = RSceneEngine::GetShadowLightRotation();
    if (SqrMagnitude(turn) < kVectorEqualSqrDistance) return lightTransform.GetForward();
    const Quaternion saved = lightTransform.GetRotation();
    lightTransform.SetRotation(saved * Quaternion::Euler(turn));
    const Vector3 forward = lightTransform.GetForward();
    lightTransform.SetRotation(saved);
    return forward;
}

void RGUIShadowProjector::OnLateUpdate() {
    host::Transform* followed = target.Get();
    if (!followed) return;
    const Vector3 targetPosition = followed->GetPosition();
    host::Transform& transform = *GetTransform();
    // The offset is signed along the light. With the target at the origin and the light pointing
    // to (0, -1, 0), -5 puts the projector at (0, 5, 0) and 5 puts it at (0, -5, 0).
    transform.SetPosition(targetPosition + lightForward * settings.offset);
    transform.LookAt(targetPosition, followed->GetUp());
}

}  // namespace skiff
