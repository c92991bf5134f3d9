#include <algorithm>

#include "host/render/camera.h"
#include "host/render/light.h"
#include "host/render/renderer.h"
#include "pack/render/materials.h"
#include "pack/render/meshes.h"
#include "pack/ui/kinds.h"
#include "pack/ui/value_pools.h"
#include "render/components/line_mesh.h"
#include "render/components/mesh_attach.h"

namespace skiff::pack {
namespace {

constexpr int kEveryLayer = -1;

void WriteMeshRenderer(UiRecord& record) {
    record.Enum("reflectionProbeUsage", host::ReflectionProbeUsage::BlendProbes);
    record.Int("renderingLayerMask", 1);
    record.Short("sortingOrder");
}

void WriteCamera(UiRecord& record) {
    const host::Camera::Settings defaults;
    record.StringId("tag", "Untagged");
    record.Enum("clearFlags", defaults.clearFlags);
    record.ColorId("backgroundColor", kBlack);
    record.Int("cullingMask", kEveryLayer);
    record.Float("fieldOfView", defaults.fieldOfView);
    record.Float("nearClipPlane", defaults.nearClipPlane);
    record.Float("farClipPlane", defaults.farClipPlane);
    record.Float("depth");
}

void WriteLight(UiRecord& record) {
    const host::LightSettings defaults;
    record.Enum("type", defaults.type);
    record.ColorId("color", kWhite);
    const host::LightShadows shadows = record.Enum("shadows", defaults.shadows);
    record.Enum("renderMode", defaults.renderMode);
    record.Int("cullingMask", kEveryLayer);
    if (shadows != host::LightShadows::None) {
        record.Float("shadowStrength", defaults.shadowStrength);
        record.out.Byte(static_cast<uint8_t>(record.source["shadowResolution"].Enum(defaults.shadowResolution)));
        record.Float("shadowBias", defaults.shadowBias);
        record.Float("shadowNormalBias", defaults.shadowNormalBias);
        record.Float("shadowNearPlane", defaults.shadowNearPlane);
    }
    record.Float("intensity", defaults.intensity);
}

void WriteLineRenderer(UiRecord& record) {
    constexpr int kMaxRoundingVertices = 90;
    constexpr int kNoMaterial = 0;
    const Source& line = record.source;
    record.Bool("loop", false);
    record.out.UShort(record.pools.CurveId(line["widthCurve"])).UShort(record.pools.GradientId(line["colorGradient"]));
    record.out.UShort(line["numCornerVertices"].IntIn(0, kMaxRoundingVertices, 0));
    record.out.UShort(line["numCapVertices"].IntIn(0, kMaxRoundingVertices, 0));
    record.Enum("alignment", LineAlignment::View);
    const std::vector<Source> positions = line["positions"].Items();
    record.out.Byte(std::ssize(positions));
    for (const Source& position : positions) record.out.UShort(record.pools.Float3Id(position.Floats<3>()));
    record.Enum("textureMode", LineTextureMode::Stretch);
    record.Bool("useWorldSpace", true);
    record.Int("sortingLayerID");
    record.Short("sortingOrder");
    record.out.UShort(kNoMaterial);
    record.Float("widthMultiplier", 1);
}

/// An entry that names no renderer is for the attachment's own node.
int GetRendererLink(const UiRecord& record, const Source& entry) {
    static const Source ownNode = Source::Parse({}, R"(".")");
    return record.LinkId(entry["renderer"] ? entry["renderer"] : ownNode);
}

void WriteMeshAttach(UiRecord& record) {
    record.Enum("lodEnableMethod", RGUILodEnableMethod::AutoEnableLevel0);
    const std::vector<Source> meshes = record.source["meshes"].Items();
    record.out.Short(MeshAttachItem::kValuesPerMesh * std::ssize(meshes));
    for (const Source& mesh : meshes) {
        record.out.Short(GetRendererLink(record, mesh));
        for (const int guid : MeshLevelGuids(record.package, mesh["mesh"])) record.out.Int(guid);
    }
}

void WriteMaterialAttach(UiRecord& record) {
    // A renderer's material loads its textures by itself unless it is listed as waiting for a trigger.
    std::map<int, bool> isAutoEnableById;
    const std::vector<Source> renderers = record.source["materials"].Items();
    record.out.Byte(std::ssize(renderers));
    for (const Source& entry : renderers) {
        const int id = MaterialId(record.package, entry["material"]);
        record.out.UShort(GetRendererLink(record, entry)).UShort(id);
        isAutoEnableById[id] = true;
    }
    for (const Source& material : record.source["triggered"].Items())
        isAutoEnableById[MaterialId(record.package, material)] = false;

    record.out.Byte(std::ssize(isAutoEnableById));
    for (const auto& [id, isAutoEnable] : isAutoEnableById) record.out.UShort(id).Bool(isAutoEnable);
}

constexpr UiKind kKinds[] = {
    {ComType::MeshFilter},
    {ComType::MeshRenderer, WriteMeshRenderer},
    {ComType::Camera, WriteCamera},
    {ComType::Light, WriteLight},
    {ComType::LineRenderer, WriteLineRenderer},
    {ComType::MeshAttach, WriteMeshAttach},
    {ComType::MaterialAttach, WriteMaterialAttach},
};

}  // namespace

std::span<const UiKind> RenderKinds() {
    return kKinds;
}

}  // namespace skiff::pack
