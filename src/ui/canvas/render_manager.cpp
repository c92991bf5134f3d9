#include "ui/canvas/render_manager.h"

#include <deque>
#include <unordered_map>

#include "host/gfx/material.h"
#include "host/render/camera.h"
#include "object/com_core.h"
#include "render/objects/material_object.h"
#include "ui/canvas/batching/batch_renderer.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_scaler.h"
#include "ui/canvas/property_id.h"

namespace skiff {
namespace {

/// First back, first out.
using Materials = std::deque<Ref<RMaterial>>;

/// The shader of the default material's copies that are worth keeping for reuse.
constexpr std::string_view kDefaultShaderName = "ZQ/RGUIDefault";

struct State {
    /// Null for a material without the keyword.
    std::unordered_map<Ref<RMaterial>, Ref<RMaterial>> cloneMaterialDict;
    Materials rguiMaterialQueue;
    std::unordered_map<Ref<RShader>, Materials> rbatchMaterialPoolDic;
};

State state;

void DestroyAll(Materials& materials) {
    for (const Ref<RMaterial>& material : std::exchange(materials, {})) RObject::Destroy(material);
}

/// The first material that is alive and has this shader. Any others that it passes are of no more use.
Ref<RMaterial> Take(Materials& materials, const RShader* shader) {
    while (!materials.empty()) {
        Ref<RMaterial> material = std::move(materials.front());
        materials.pop_front();
        if (material && material->GetShader() == shader) return material;
        RObject::Destroy(material);
    }
    return nullptr;
}

/// Stencil variants come and go all through a run.
void ForgetDestroyedOriginals() {
    std::erase_if(state.cloneMaterialDict, [](const auto& entry) {
        if (!entry.first) RObject::Destroy(entry.second);
        return !entry.first;
    });
}

Ref<RMaterial> TryCreateClippingCopy(const RMaterial& original) {
    Ref<RMaterial> copy = MakeRef<RMaterial>(&original);
    copy->EnableKeyword(kUIClipRectKeyword);
    if (copy->IsKeywordEnabled(kUIClipRectKeyword)) return copy;
    copy->Destroy();
    return nullptr;
}

}  // namespace

void RGUIRenderManager::Initialize() {
    RGUIBatchRendererPool::Initialize();
}

void RGUIRenderManager::OnGameStop() {
    RGUIBatchRendererPool::OnGameStop();
    DestroyAllRbatchMaterialCache();
    DestroyAll(state.rguiMaterialQueue);
    for (const auto& [original, copy] : std::exchange(state.cloneMaterialDict, {})) RObject::Destroy(copy);
}

void RGUIRenderManager::CalculateRootCanvasScale() {
    const Vector2 screen = RGUICanvas::GetRenderingDisplaySize();
    if (!RGUICanvas::baseViewCamera || screen.x <= 0 || screen.y <= 0) return;
    // Worked out afresh at every call, not only when the screen changes: the UI camera may be zoomed or replaced.
    // A screen wider than the reference scales by its height, any other by its width, blended as a scaler blends.
    const bool isWider = screen.x / screen.y > referenceResolution.x / referenceResolution.y;
    scaleFactor = RGUICanvasScaler::CalculateScale(screen, referenceResolution, isWider ? 1 : 0);
    canvasScale = GetFrustumPlaneSizeAt(*RGUICanvas::baseViewCamera, kPlaneDistance).y / screen.y * scaleFactor;
}

float RGUIRenderManager::GetCanvasScale() {
    CalculateRootCanvasScale();
    return canvasScale;
}

Vector2 RGUIRenderManager::GetFrustumPlaneSizeAt(const host::Camera& uiCamera, float distance) {
    const float halfHeight = uiCamera.GetOrthographic() ? uiCamera.GetOrthographicSize()
                                                        : distance * std::tan(uiCamera.GetFieldOfView() * kDeg2Rad / 2);
    return Vector2(uiCamera.GetAspect(), 1) * (2 * halfHeight);
}

RMaterial* RGUIRenderManager::GetRenderMaterial(RMaterial& originMaterial) {
    auto entry = state.cloneMaterialDict.find(&originMaterial);
    if (entry == state.cloneMaterialDict.end()) {
        ForgetDestroyedOriginals();
        entry = state.cloneMaterialDict.emplace(&originMaterial, TryCreateClippingCopy(originMaterial)).first;
    }
    RMaterial* copy = entry->second.Get();
    if (!copy) return &originMaterial;
    copy->GetHostMaterial()->CopyPropertiesFrom(*originMaterial.GetHostMaterial());
    copy->EnableKeyword(kUIClipRectKeyword);
    return copy;
}

Ref<RMaterial> RGUIRenderManager::GetRguiCloneMaterial() {
    const RMaterial* original = RGUICore::defaultRGUIMaterial.Get();
    const Ref<RMaterial> queued = Take(state.rguiMaterialQueue, original ? original->GetShader() : nullptr);
    return queued ? queued : MakeRef<RMaterial>(original);
}

void RGUIRenderManager::ReleaseRguiCloneMaterial(const Ref<RMaterial>& cloneMaterial) {
    if (!cloneMaterial) return;
    // Only copies that still draw with the default shader are kept for reuse.
    const RShader* shader = cloneMaterial->GetShader();
    if (!shader || shader->GetName() != kDefaultShaderName) return cloneMaterial->Destroy();
    state.rguiMaterialQueue.push_back(cloneMaterial);
}

Ref<RMaterial> RGUIRenderManager::GetRBatchRenderMaterial(const RMaterial& originMaterial) {
    RShader* shader = originMaterial.GetShader();
    Ref<RMaterial> material = Take(state.rbatchMaterialPoolDic[shader], shader);
    if (!material) material = MakeRef<RMaterial>(shader);
    material->materialId = originMaterial.materialId;
    return material;
}

void RGUIRenderManager::ReleaseRBatchRenderMaterial(const Ref<RMaterial>& material) {
    if (material) state.rbatchMaterialPoolDic[material->GetShader()].push_back(material);
}

void RGUIRenderManager::DestroyAllRbatchMaterialCache() {
    for (auto& [shader, materials] : std::exchange(state.rbatchMaterialPoolDic, {})) DestroyAll(materials);
}

}  // namespace skiff
