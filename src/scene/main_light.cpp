/*
 * Switches the scene's main light on and off with the scene and, while it is active, writes the
 * light's direction and colour to the batch renderer's buffer and to the shader globals. The light
 * is read afresh on each update, so a change to its pose, colour or intensity shows only after the
 * next one.
 */
#include "scene/main_light.h"

#include "host/gfx/graphics.h"
#include "host/gfx/property_block.h"
#include "host/render/light.h"
#include "host/scene/transform.h"
#include "render/batch/global_buffers.h"
#include "scene/nodes/scene_node_tree.h"
#include "scene/scene_engine.h"

namespace skiff {
namespace {

/// Lengths at or below this give no direction.
constexpr float kMinDirectionLength = 1e-5f;
/// The built-in light data: one main light and no other.
const Vector4 kLightData(0, 0, 1, 0);

struct Ids {
    host::PropertyId lightData = host::PropertyToId("_LightData");
    host::PropertyId mainLightDirection = host::PropertyToId("_MainLightDirection");
    host::PropertyId mainLightColor = host::PropertyToId("_MainLightColor");
};

const Ids& GetIds() {
    // Looked up on the first call and kept, not during static initialisation.
    static const Ids ids;
    return ids;
}

}  // namespace

Vector4 MainLightDirection(const Matrix4x4& lightToWorld) {
    const Vector3 forward = lightToWorld.GetColumn(2).XYZ();
    const float length = Magnitude(forward);
    // Written as a negation so that a NaN length is rejected as well.
    if (!(length > kMinDirectionLength)) return {};
    // A forward axis of (0, -2, 0) has length 2 and gives (0, 1, 0).
    const Vector3 direction = -forward / length;
    return {direction.x, direction.y, direction.z, 0};
}

void RSceneLight::Initialize(const RSceneDataRef& data, const RSceneNodeTree& nodeTree) {
    sceneData = data;
    isActive = RSceneEngine::CheckSceneIsActive(*data);
    heroLight = nodeTree.GetHeroLight();
    UpdateLight();
}

void RSceneLight::SetActive(bool value) {
    isActive = value;
    UpdateLight();
}

void RSceneLight::Release() {
    sceneData = nullptr;
    isActive = true;
}

void RSceneLight::UpdateLight() {
    if (!heroLight || heroLight->IsDestroyed()) return;
    heroLight->SetEnabled(isActive);
    // An inactive scene publishes nothing, which leaves the values of the active one in place.
    if (!isActive) return;
    const Vector4 direction = MainLightDirection(heroLight->GetTransform()->GetLocalToWorldMatrix());
    Color color = heroLight->color;
    // Converted before the intensity is multiplied in: the conversion is not linear, so the other
    // order would give another brightness.
    if (host::Graphics::GetActiveColorSpace() == host::ColorSpace::Linear) color = color.Linear();
    const Vector4 lightColor = color.ToVector4() * heroLight->intensity;
    RBatchGlobalBuffers::SetLightData(kLightData);
    RBatchGlobalBuffers::SetMainLightDirection(direction);
    RBatchGlobalBuffers::SetMainLightColor(lightColor);
    host::ShaderGlobals& globals = host::ShaderGlobals::Get();
    globals.SetVector(GetIds().lightData, kLightData);
    globals.SetVector(GetIds().mainLightDirection, direction);
    globals.SetVector(GetIds().mainLightColor, lightColor);
}

}  // namespace skiff
