/*
 * Turns culled renderers into a sorted list of draws and issues them at once. Each renderer that
 * passes the filters gives one item for every material and matching pass tag, and each item
 * carries a key that fixes its place. After the sort, the loop in DrawRendererList sets the
 * globals an item asks for, corrects the face winding and draws. The item list and the shader
 * globals are shared state, so whatever one item sets stays in force until another overwrites it.
 */
#include "host/render/renderer_list.h"

#include <algorithm>

#include "host/gfx/graphics.h"
#include "host/render/camera.h"
#include "host/render/reflection_probe.h"
#include "host/scene/game_object.h"
#include "host/scene/layers.h"

namespace skiff::host {
namespace {

constexpr int kMaxLightsPerObject = 8;

struct Ids {
    PropertyId lightmap = PropertyToId("_Lightmap");
    PropertyId lightmapScaleOffset = PropertyToId("_Lightmap_ST");
    PropertyId shadowMask = PropertyToId("_ShadowMask");
    KeywordId lightmapOn = PropertyToId("LIGHTMAP_ON");
    PropertyId lightProbe = PropertyToId("_LightProbe");
    PropertyId reflectionProbe = PropertyToId("_ReflectionProbe");
    PropertyId reflectionIntensity = PropertyToId("_ReflectionProbeIntensity");
    PropertyId lightData = PropertyToId("_LightData");
    PropertyId lightIndices = PropertyToId("_LightIndices");
};
const Ids ids;

/// Keys that the criteria leave out stay zero.
struct SortKey {
    // The defaulted comparison goes through the members in the order they are declared, so moving
    // a field changes the draw order. Distance outranks tagIndex: with distance keys, a nearer or
    // farther object is settled before the order of the tags matters.
    int sortingLayer = 0, sortingOrder = 0, queue = 0;
    float distance = 0;
    int tagIndex = 0, shader = 0, material = 0, mesh = 0;
    int renderer = 0, materialIndex = 0;

    auto operator<=>(const SortKey&) const = default;
};

struct Item {
    SortKey key;
    // Points into the span given to DrawRendererList, so an item is valid only while that span is.
    const CulledRenderer* culled;
    Mesh* mesh;
    Material* material;
    int pass;
};
// Reused by every call to save allocations, so a list must not be drawn from within the building
// or drawing of another.
std::vector<Item> items;

float GetDistanceKey(const Bounds& bounds, const DrawingSettings& drawing) {
    const Vector3 offset = bounds.center - drawing.sortingOrigin;
    // Along an axis the distance is signed, and negative for what lies behind the origin.
    const float distance = drawing.sortingAxis.Equals({}) ? Magnitude(offset) : Dot(offset, drawing.sortingAxis);
    // A NaN in the key would break the strict ordering that the sort requires.
    if (!std::isfinite(distance)) return 0;
    // Smaller keys are drawn first, so distances 10 and 3 become -10 and -3 and the farther one
    // leads. This wins if both distance criteria are set.
    if (HasAny(drawing.criteria, SortingCriteria::BackToFront)) return -distance;
    // Bands that double in depth keep a rough order, and leave room to group by material.
    return HasAny(drawing.criteria, SortingCriteria::QuantizedFrontToBack) ? std::logb(std::max(distance, 1.0f)) : 0;
}

// Leaves tagIndex and materialIndex to AddPasses and AddRenderer.
SortKey MakeKey(const CulledRenderer& culled, const Material& material, const Mesh& mesh,
                const DrawingSettings& drawing) {
    SortKey key;
    if (HasAny(drawing.criteria, SortingCriteria::SortingLayer)) {
        key.sortingLayer = culled.renderer->sortingLayerID;
        key.sortingOrder = culled.renderer->sortingOrder;
    }
    if (HasAny(drawing.criteria, SortingCriteria::RenderQueue)) key.queue = material.GetRenderQueue();
    key.distance = GetDistanceKey(culled.bounds, drawing);
    if (HasAny(drawing.criteria, SortingCriteria::OptimizeStateChanges)) {
        key.shader = material.GetShader() ? material.GetShader()->GetInstanceId() : 0;
        key.material = material.GetInstanceId();
        key.mesh = mesh.GetInstanceId();
    }
    // Set whatever the criteria are, so that an unstable sort still gives the same order each
    // frame.
    key.renderer = culled.renderer->GetInstanceId();
    return key;
}

// Takes the item by value, because it is changed for each tag before a copy goes into the list. A
// shader with none of the tags adds nothing.
void AddPasses(Item item, const DrawingSettings& drawing) {
    const Shader* shader = item.material->GetShader();
    // Without a shader there are no tags to go by, and the error shader should be seen.
    if (!shader) return items.push_back(item);
    const std::vector<ShaderPass>& passes = shader->GetSource().passes;
    for (int tagIndex = 0; tagIndex < drawing.passTagCount; ++tagIndex) {
        // Finds the first pass with the tag; further passes with the same tag are not drawn.
        const auto pass = std::ranges::find(passes, drawing.passTags[tagIndex], &ShaderPass::tag);
        if (pass == passes.end()) continue;
        item.key.tagIndex = tagIndex;
        // Returns at the first matching tag, so the override is drawn once even if the shader has
        // several of the tags. The key keeps the identifiers of the material that was replaced.
        if (drawing.overrideMaterial) {
            item.material = drawing.overrideMaterial.Get();
            item.pass = drawing.overrideMaterialPassIndex;
            return items.push_back(item);
        }
        item.pass = static_cast<int>(pass - passes.begin());
        items.push_back(item);
    }
}

void AddRenderer(const CulledRenderer& culled, const DrawingSettings& drawing, const FilteringSettings& filtering) {
    Renderer* renderer = culled.renderer.Get();
    // For a skinned renderer this call can also do the skinning, so the mesh is ready before
    // anything is drawn.
    Mesh* mesh = renderer ? renderer->GetMesh() : nullptr;
    if (!mesh || (renderer->renderingLayerMask & filtering.renderingLayerMask) == 0) return;
    if (!Layers::IsInMask(renderer->GetGameObject()->GetLayer(), filtering.layerMask)) return;

    const std::span<const Ref<Material>> materials = renderer->GetSharedMaterials();
    for (int i = 0; i < std::ssize(materials); ++i) {
        if (!materials[i]) continue;
        // Clamped so that a queue beyond kLast still falls into the ranges that end there. The
        // sort key uses the unclamped value.
        const int queue = std::min(materials[i]->GetRenderQueue(), RenderQueue::kLast);
        if (queue < filtering.renderQueueRange.lowerBound || queue > filtering.renderQueueRange.upperBound) continue;
        SortKey key = MakeKey(culled, *materials[i], *mesh, drawing);
        key.materialIndex = i;
        AddPasses({key, &culled, mesh, materials[i].Get(), 0}, drawing);
    }
}

void SetLightmap(const Renderer& renderer) {
    const std::vector<Lightmap>& lightmaps = SceneLighting::Get().lightmaps;
    const bool hasLightmap = renderer.lightmapIndex >= 0 && renderer.lightmapIndex < std::ssize(lightmaps);
    ShaderGlobals& globals = ShaderGlobals::Get();
    globals.SetKeyword(ids.lightmapOn, hasLightmap);
    // The textures of an earlier renderer stay bound, and only the keyword tells the shader to
    // leave them alone.
    if (!hasLightmap) return;
    globals.SetTexture(ids.lightmap, lightmaps[renderer.lightmapIndex].color.Get());
    globals.SetTexture(ids.shadowMask, lightmaps[renderer.lightmapIndex].shadowMask.Get());
    globals.SetVector(ids.lightmapScaleOffset, renderer.lightmapScaleOffset);
}

/// Gives their number.
int SetLightIndices(const CulledRenderer& culled, const CullingResults& culling) {
    // Two vectors of four hold the eight indices. Unused slots stay zero, which is also a valid
    // index, so a shader has to go by the count.
    std::array<Vector4, kMaxLightsPerObject / 4> indices{};
    const int layer = culled.renderer->GetGameObject()->GetLayer();
    int count = 0;
    for (std::size_t i = 0;
         i < std::min(culling.visibleLights.size(), culling.lightIndexMap.size()) && count < kMaxLightsPerObject; ++i) {
        const VisibleLight& light = culling.visibleLights[i];
        if (culling.lightIndexMap[i] < 0 || !light.light || !Layers::IsInMask(layer, light.light->cullingMask))
            continue;
        // Other light types are tested by range alone, against the nearest point of the bounds, so
        // a spot light counts even if its cone misses the object.
        if (light.lightType != LightType::Directional &&
            culled.bounds.SqrDistance(light.localToWorldMatrix.GetPosition()) > light.range * light.range)
            continue;
        // The sixth light, with count 5, goes to indices[1][1]. What is stored is the remapped
        // index and not the position in visibleLights.
        indices[count / 4][count % 4] = static_cast<float>(culling.lightIndexMap[i]);
        ++count;
    }
    ShaderGlobals::Get().SetVectorArray(ids.lightIndices, indices);
    return count;
}

void SetPerObjectData(const CulledRenderer& culled, const CullingResults& culling, PerObjectData wanted) {
    const Renderer& renderer = *culled.renderer;
    const SceneLighting& lighting = SceneLighting::Get();
    ShaderGlobals& globals = ShaderGlobals::Get();
    if (HasAny(wanted, PerObjectData::Lightmaps)) SetLightmap(renderer);
    if (HasAny(wanted, PerObjectData::LightProbe)) {
        // Zeros are written for a renderer without probes, or it would inherit the values of the
        // one drawn before it.
        globals.SetVectorArray(ids.lightProbe,
                               renderer.lightProbeUsage != LightProbeUsage::Off ? lighting.ambientProbe : LightProbe{});
    }
    if (HasAny(wanted, PerObjectData::ReflectionProbes)) {
        // If usage is Off or no probe is found, the scene's reflection and its intensity are used.
        const ReflectionProbe* probe = renderer.reflectionProbeUsage != ReflectionProbeUsage::Off
                                           ? ReflectionProbe::FindFor(culled.bounds)
                                           : nullptr;
        globals.SetTexture(ids.reflectionProbe, (probe ? probe->customBakedTexture : lighting.reflection).Get());
        globals.SetFloat(ids.reflectionIntensity, probe ? probe->intensity : lighting.reflectionIntensity);
    }
    // Stays 0 in _LightData unless LightIndices is requested as well.
    const int lightCount = HasAny(wanted, PerObjectData::LightIndices) ? SetLightIndices(culled, culling) : 0;
    if (HasAny(wanted, PerObjectData::LightData))
        globals.SetVector(ids.lightData, {static_cast<float>(lightCount), renderer.receiveShadows ? 1.0f : 0.0f, 0, 0});
}

// The triple product is the determinant of the upper 3x3 part. A scale of (-1, 1, 1) gives -1 and
// mirrors; two negative axes cancel out.
bool Mirrors(const Matrix4x4& matrix) {
    return Dot(Cross(matrix.columns[0].XYZ(), matrix.columns[1].XYZ()), matrix.columns[2].XYZ()) < 0;
}

}  // namespace

DrawingSettings::DrawingSettings(const Camera& camera, SortingCriteria criteria) : criteria(criteria) {
    const Matrix4x4 toWorld = camera.GetCameraToWorldMatrix();
    sortingOrigin = toWorld.GetPosition();
    // A camera looks down its -z, hence the minus sign. A perspective camera leaves the axis zero
    // and so sorts by straight-line distance.
    if (camera.GetOrthographic()) sortingAxis = -toWorld.GetColumn(2).XYZ();
}

void DrawRendererList(std::span<const CulledRenderer> renderers, const CullingResults& culling,
                      const DrawingSettings& drawing, const FilteringSettings& filtering) {
    items.clear();
    for (const CulledRenderer& culled : renderers) AddRenderer(culled, drawing, filtering);
    std::ranges::sort(items, [](const Item& a, const Item& b) { return a.key < b.key; });

    const bool wasInverted = Graphics::GetInvertCulling();
    for (const Item& item : items) {
        const Renderer& renderer = *item.culled->renderer;
        const Matrix4x4 matrix = renderer.GetRenderMatrix();
        if (drawing.perObjectData != PerObjectData::None)
            SetPerObjectData(*item.culled, culling, drawing.perObjectData);
        // Flips relative to the caller's setting: if culling was already inverted, a mirrored
        // matrix turns it back to normal.
        Graphics::SetInvertCulling(wasInverted != Mirrors(matrix));
        // With three sub-meshes, material 4 draws sub-mesh 2.
        const int subMesh = std::min(item.key.materialIndex, item.mesh->GetSubMeshCount() - 1);
        Graphics::DrawMesh(*item.mesh, matrix, *item.material, subMesh, item.pass, &renderer.GetPropertyBlock());
    }
    Graphics::SetInvertCulling(wasInverted);
    // Turned off so that later draws outside this list do not sample the last renderer's lightmap.
    ShaderGlobals::Get().SetKeyword(ids.lightmapOn, false);
}

}  // namespace skiff::host
