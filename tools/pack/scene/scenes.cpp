// A scene source names its objects' poses, assets and links in JSON; the packer pools the vectors, turns asset
// references into guids and material ids and link names into 16-bit ids, and measures each renderer's culling point
// from its mesh.
//
//     { "id": 1001, "environment": {...}, "lightmaps": [{"color": "b/lm0.png", "reduced": "b/lm0_lod.png"}],
//       "renderers": [{"mesh": "scenes/mesh/harbour/high/quay.mesh", "material": "harbour/stone.mat",
//                      "position": [0, 0, 0], "rotation": [0, 90, 0], "link": "quay", "priority": "High"}],
//       "rotate": [{"link": "lamp", "speed": [0, 45, 0]}], "walkGrid": "scenes/harbour_walk.png" }

#include "pack/scene/scenes.h"

#include <cmath>
#include <map>

#include "host/base/format.h"
#include "host/gfx/image.h"
#include "host/math/geometry.h"
#include "host/math/quaternion.h"
#include "pack/assets/picture.h"
#include "pack/render/batch.h"
#include "pack/render/materials.h"
#include "pack/render/mesh_source.h"
#include "pack/render/meshes.h"
#include "pack/scene/scene_file.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kSceneFolder = "scenes";
constexpr std::string_view kSceneSuffix = ".scene.json";
constexpr std::string_view kMainSuffix = "_main";
/// Where the client fetches a scene's file.
constexpr std::string_view kScenePath = "scenes/map/";

/// Bits of a renderer's rendering layer mask that the scene engine reads: drawable by the batch draw, projected
/// shadows fall on it, and loaded before or after the others.
constexpr uint32_t kBatchDrawBit = 1u << 0;
constexpr uint32_t kReceiveShadowBit = 1u << 8;
constexpr uint32_t kHighPriorityBit = 1u << 15;
constexpr uint32_t kLowPriorityBit = 1u << 16;
constexpr int kNoLightmap = -1;
constexpr std::string_view kMaterialFolder = "materials/";
constexpr std::string_view kTemplateSuffix = ".prefab";
/// The texture arrays of a scene's lightmaps, named after the scene.
constexpr std::string_view kLightmapGroupSuffix = "_lightmaps";
constexpr std::string_view kReducedLightmapGroupSuffix = "_lightmaps_lod";

/// A walk grid cell whose pixel is at least this bright is walkable.
constexpr int kWalkableBrightness = 128;
/// A scene info record of section 15: id, four unused bytes, width, height, valued cells, mask pool.
constexpr int kSceneInfoBytes = 18;
constexpr int kLogicHeadCount = 2;

// A name's position is the number stored for it, so the order is part of the file's format:
// "Cull30" is 0 and "Cull120" is 4.
constexpr std::string_view kCullNames[] = {"Cull30",  "Cull50",  "Cull70",  "Cull90",  "Cull120", "Cull150",
                                           "Cull180", "Cull220", "Cull260", "Cull300", "CullNone"};
// Must stay the position of "CullNone" above, as it is stored directly when a source names no
// distance.
constexpr int kCullNone = 10;

/// Vectors pooled by value, in order of first use.
template <class V>
class VectorPool {
public:
    // The key is the vector's components read as consecutive floats from x on, so V must consist
    // of floats alone, laid out in order. Adding a, b and a again returns 0, 1 and 0 and leaves
    // two values in the pool. Indices are stored in 16 bits, so 32767 is the last one allowed;
    // origin is the source that the failure is reported against. 0 and -0 compare equal and share
    // an entry.
    int16_t Add(const V& value, const Source& origin) {
        const auto key = std::vector<float>(&value.x, &value.x + sizeof(V) / sizeof(float));
        const auto [it, isNew] = index.try_emplace(key, static_cast<int>(values.size()));
        if (isNew) values.push_back(value);
        if (it->second > INT16_MAX) origin.Fail("more distinct vectors than a scene can hold");
        return static_cast<int16_t>(it->second);
    }
    std::vector<V> values;

private:
    std::map<std::vector<float>, int> index;
};

// The cells hold the rows one after another from y = 0, each cell 1 if walkable and 0 if not, so
// there are width * height of them.
struct WalkGrid {
    int sceneId = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> cells;
};

/// Turns one scene source into the client's record form.
class SceneBuilder {
public:
    SceneBuilder(Package& package, const Source& source) : package(package), source(source) {}

    // Runs once for a builder, as it moves the pools and the finished record out at the end. ids
    // receives the values that WriteSceneFile takes beside the record.
    RSceneData Build(SceneFileIds& ids) {
        // All links are numbered before any object is read, because ReadTransform and ReadRotate
        // look up ids of links that may stand further down in the source.
        CollectLinks();
        // The empty string takes index 0 of the pool, which ReadRenderers gives to the extra parts
        // of a mesh in place of a name.
        data.stringPool.Add({});
        ReadEnvironment(source["environment"]);
        ReadCommon();
        for (const Source& item : source["renderers"].Items()) ReadRenderers(item);
        for (const Source& item : source["effects"].Items()) data.effects.push_back(ReadEffect(item));
        for (const Source& item : source["cameras"].Items()) data.cameras.push_back(ReadCamera(item));
        for (const Source& item : source["lights"].Items()) data.lights.push_back(ReadLight(item));
        for (const Source& item : source["reflectionProbes"].Items()) data.reflectionProbes.push_back(ReadProbe(item));
        for (const Source& item : source["emptys"].Items()) data.emptys.push_back(ReadTransform(item));
        for (const Source& item : source["rotate"].Items()) data.rotateThiss.push_back(ReadRotate(item));
        ReadHeightFog(source["heightFog"]);
        ReadCharacterLight(source["characterLight"]);
        ReadPlants(source["plants"], ids);
        for (const auto& [name, id] : linkIds) data.links.push_back({package.StringId(name), id});
        std::ranges::sort(data.links, {}, &SceneLinkItem::linkId);
        // The pools are moved only after the last reader, since each one may still add vectors to
        // them.
        data.float3Pool = std::move(float3s.values);
        data.float4Pool = std::move(float4s.values);
        ids.sceneNameStrId = package.StringId(data.sceneName);
        return std::move(data);
    }

    RSceneData data;

private:
    // These are the objects that can carry a link of their own; "rotate" entries only point at
    // one. The order of the kinds, and of the items in each, decides the ids.
    static constexpr std::string_view kObjectKinds[] = {"renderers", "effects",          "cameras",
                                                        "lights",    "reflectionProbes", "emptys"};

    /// Every object's "link" gets an id in the order met, so that parents may be named before or after.
    void CollectLinks() {
        for (const std::string_view kind : kObjectKinds) {
            for (const Source& item : source[kind].Items()) {
                if (!item["link"]) continue;
                const std::string name = item["link"].String();
                if (linkIds.contains(name)) item["link"].Fail("names a link that another object has");
                // At most 32767 links fit, with ids 0 to 32766, and -1 is left to mean no link.
                if (std::ssize(linkIds) >= INT16_MAX) item["link"].Fail("one link too many");
                linkIds.emplace(name, static_cast<int16_t>(linkIds.size()));
            }
        }
    }

    // An absent name gives -1, for "link" and "parent" alike. A name that CollectLinks did not
    // meet is an error and not -1, so a misspelt parent does not pass as none.
    int16_t LinkId(const Source& name) {
        if (!name) return -1;
        const auto found = linkIds.find(name.String());
        if (found == linkIds.end()) name.Fail("names no object's link");
        return found->second;
    }

    int16_t Float3(const Source& value, std::array<float, 3> fallback) {
        const auto v = value.Floats<3>(fallback);
        return float3s.Add(Vector3(v[0], v[1], v[2]), value);
    }
    int16_t Float4(Vector4 value, const Source& origin) { return float4s.Add(value, origin); }
    int16_t ColorId(const Source& value, std::array<float, 4> fallback) {
        const auto c = value.Rgba(fallback);
        return Float4(Vector4(c[0], c[1], c[2], c[3]), value);
    }

    static Quaternion Rotation(const Source& item) {
        const auto euler = item["rotation"].Floats<3>({0, 0, 0});
        return Quaternion::Euler(euler[0], euler[1], euler[2]);
    }

    SceneTransformItem ReadTransform(const Source& item) {
        SceneTransformItem transform;
        if (item["name"]) {
            // The count before the add is the index that the new name gets. Names lie in the
            // scene's own pool, while the tag goes to the package's string table.
            transform.nameStrId = static_cast<int16_t>(data.stringPool.GetCount());
            data.stringPool.Add(item["name"].String());
        }
        transform.tagStrId = package.StringId(item["tag"].String("Untagged"));
        transform.layer = static_cast<uint8_t>(item["layer"].IntIn(0, 31, 0));
        transform.positionId = Float3(item["position"], {0, 0, 0});
        const Quaternion rotation = Rotation(item);
        transform.rotationId = Float4(Vector4(rotation.x, rotation.y, rotation.z, rotation.w), item["rotation"]);
        transform.scaleId = Float3(item["scale"], {1, 1, 1});
        transform.linkId = LinkId(item["link"]);
        transform.parentLinkId = LinkId(item["parent"]);
        return transform;
    }

    /// The middle of the mesh's box, where it stands in the scene.
    Vector3 MeshWorldCenter(const Source& item) {
        // Looks for the mesh's source as an .obj file of that name or as a JSON file beside it.
        // With neither, or with a mesh without positions, the centre keeps its default value. The
        // box covers the item's own mesh even when a renderer for a further part is read, so all
        // parts share one culling point.
        const std::string reference = item["mesh"].String();
        const std::string path = "assets/" + reference;
        std::optional<MeshSource> mesh;
        if (reference.ends_with(".obj") && package.content.Exists(path)) {
            mesh = ReadObjMesh(package.content.ReadText(path), path);
        } else if (package.content.Exists(path + ".json")) {
            mesh = ReadJsonMesh(package.content.ReadJson(path + ".json"));
        }
        Vector3 center;
        if (mesh && !mesh->GetPositions().empty()) {
            const Vector4 first = mesh->GetPositions()[0];
            // The box starts as the first position alone; starting from the origin would stretch
            // it to a point that the mesh may not contain.
            Bounds bounds{Vector3(first.x, first.y, first.z), {}};
            for (const Vector4& p : mesh->GetPositions()) bounds.Encapsulate(Vector3(p.x, p.y, p.z));
            center = bounds.center;
        }
        const auto p = item["position"].Floats<3>({0, 0, 0});
        const auto s = item["scale"].Floats<3>({1, 1, 1});
        // Scale comes first, then rotation, then position: a centre of (0, 1, 0) at scale 2,
        // unturned, at (5, 0, 0) lands on (5, 2, 0).
        return Vector3(p[0], p[1], p[2]) + Rotation(item) * (center * Vector3(s[0], s[1], s[2]));
    }

    /// The material of each part of an item's mesh, with the part's mesh as "<bundle>/<asset>" ("" for the item's own
    /// mesh): for a mesh of several materials, the item lists one for each part in order as "materials".
    std::vector<std::pair<Source, std::string>> PartMaterials(const Source& item, std::string_view holder) {
        // A null list means that the mesh is not split, and the item's single "material" applies.
        // For a split mesh, giving "material" as well or a list of another length is refused,
        // since material i is paired with part i.
        const std::vector<MeshPart>* parts = FindMeshParts(package, item["mesh"].String());
        if (!parts) return {{item["material"], ""}};
        const std::vector<Source> materials = item["materials"].Items();
        if (item["material"] || materials.size() != parts->size()) {
            item["materials"].Fail(
                Format("the mesh has {0} materials, so the {1} takes a list of {0}, one for each in "
                       "order, in place of \"material\"",
                       parts->size(), holder));
        }
        std::vector<std::pair<Source, std::string>> out;
        // Part 0 gets the empty name, which PartMeshGuid and ReadRenderers take as the item's own
        // mesh.
        for (std::size_t i = 0; i < parts->size(); ++i) out.emplace_back(materials[i], i == 0 ? "" : (*parts)[i].mesh);
        return out;
    }

    int PartMeshGuid(const Source& item, const std::string& part) {
        if (part.empty()) return package.Guid(item["mesh"]);
        // The last slash splits the name, so the bundle's part may hold slashes itself: "a/b/c"
        // gives bundle "a/b" and asset "c".
        const std::size_t slash = part.rfind('/');
        return package.Guid(part.substr(0, slash), part.substr(slash + 1));
    }

    /// A mesh of several materials is drawn by a renderer for each, which stand where the item says. The first is the
    /// item's; the others take its place and settings, without its name and link.
    void ReadRenderers(const Source& item) {
        for (const auto& [material, part] : PartMaterials(item, "renderer")) {
            SceneRendererItem renderer = ReadRenderer(item, item["mesh"], material);
            // ReadRenderer has already stored the guid of the item's mesh, so a further part
            // replaces it and adds its own to the scene's list. Name index 0 is the empty string,
            // and the link is dropped because a link id belongs to one object.
            if (!part.empty()) {
                renderer.meshGuidStrId = PartMeshGuid(item, part);
                AddUnique(data.meshGuidStrIds, renderer.meshGuidStrId);
                renderer.transform.nameStrId = 0;
                renderer.transform.linkId = -1;
            }
            data.renderers.push_back(renderer);
        }
    }

    // Reads one renderer with its settings from item, while the material comes separately so that
    // each part can have its own. It also enters the mesh and the material in the scene's lists,
    // which are written as the sections of meshes and materials.
    SceneRendererItem ReadRenderer(const Source& item, const Source& mesh, const Source& material) {
        SceneRendererItem renderer;
        renderer.transform = ReadTransform(item);
        const Vector3 center = MeshWorldCenter(item);
        renderer.cullingPosId = float3s.Add(center, item);
        renderer.cullingDisType = CullingClass(item["cullingDistance"]);
        renderer.meshGuidStrId = package.Guid(mesh);
        renderer.materialId = MaterialId(package, material);
        CheckReducedTextures(material);
        const int lightmapCount = std::ssize(source["lightmaps"].Items());
        // With two lightmaps the index may be -1, 0 or 1. With none, the inner max keeps the upper
        // bound at -1, so -1 is the one value accepted.
        renderer.lightmapIndex =
            item["lightmapIndex"].IntIn(kNoLightmap, std::max(lightmapCount - 1, kNoLightmap), kNoLightmap);
        const auto offset = item["lightmapScaleOffset"].Floats<4>({1, 1, 0, 0});
        renderer.lightmapScaleOffsetId = Float4(Vector4(offset[0], offset[1], offset[2], offset[3]), item);
        renderer.reflectionProbeUsage = static_cast<uint8_t>(item["reflectionProbeUsage"].IntIn(0, 3, 1));
        const int priority = item["priority"].Choice({"Normal", "High", "Low"}, 0);
        // The priority is 0, 1 or 2 for Normal, High or Low, and Normal sets neither priority bit.
        // High with shadows received gives 1 + 256 + 32768 = 33025, and Low without them gives 1 +
        // 65536 = 65537. The batch bit is set for each renderer.
        renderer.renderingLayerMask = kBatchDrawBit | (item["receiveShadows"].Bool(false) ? kReceiveShadowBit : 0) |
                                      (priority == 1 ? kHighPriorityBit : 0) | (priority == 2 ? kLowPriorityBit : 0);
        renderer.useCollider = item["collider"].Bool(false);
        AddUnique(data.meshGuidStrIds, renderer.meshGuidStrId);
        AddUnique(data.materialIds, renderer.materialId);
        return renderer;
    }

    /// A scene shows its reduced textures until the full ones have come, so every texture of its materials needs one.
    void CheckReducedTextures(const Source& reference) {
        // Passes over an absent reference, and below that a material that has no JSON source under
        // the materials folder.
        if (!reference) return;
        const std::string path = std::string(kMaterialFolder) + reference.String() + ".json";
        if (!package.content.Exists(path)) return;
        for (const Source& property : package.content.ReadJson(path)["properties"].Members()) {
            // A property is a texture if it is a string that names an existing asset or an object
            // with a "texture" field. The string form has no place for "reduced", so a texture of
            // a scene's material must be given as an object.
            const bool isTexture = (property.IsString() && package.content.Exists("assets/" + property.String())) ||
                                   (property.IsObject() && property["texture"]);
            if (isTexture && !(property.IsObject() && property["reduced"])) {
                reference.Fail(Format("its texture {0} has no reduced copy", property.Key()));
            }
        }
    }

    static uint8_t CullingClass(const Source& name) {
        return static_cast<uint8_t>(name ? name.Choice(kCullNames) : kCullNone);
    }

    static void AddUnique(std::vector<int32_t>& ids, int32_t id) {
        if (std::ranges::find(ids, id) == ids.end()) ids.push_back(id);
    }

    SceneEffectItem ReadEffect(const Source& item) {
        SceneEffectItem effect;
        effect.transform = ReadTransform(item);
        effect.cullingDisType = CullingClass(item["cullingDistance"]);
        const auto [bundle, asset] = SplitAssetName(item["prefab"]);
        if (!asset.ends_with(kTemplateSuffix) ||
            !package.content.Exists(Format("assets/{0}/{1}.json", bundle, asset))) {
            item["prefab"].Fail("names no template");
        }
        effect.abNameStrId = package.StringId(bundle);
        effect.assetNameStrId = package.StringId(asset);
        return effect;
    }

    SceneCameraItem ReadCamera(const Source& item) {
        SceneCameraItem camera;
        camera.transform = ReadTransform(item);
        camera.enabled = item["enabled"].Bool(true);
        camera.orthographic = item["orthographic"].Bool(false);
        camera.orthographicSize = item["orthographicSize"].Float(5);
        camera.clearFlags = static_cast<uint8_t>(item["clearFlags"].IntIn(1, 4, 2));
        camera.colorId = ColorId(item["backgroundColor"], {0, 0, 0, 1});
        camera.cullingMask = item["cullingMask"].Int(-1);
        camera.fieldOfView = item["fieldOfView"].Float(60);
        camera.nearClipPlane = item["near"].Float(0.3f);
        camera.farClipPlane = item["far"].Float(1000);
        camera.depth = item["depth"].Float(0);
        if (const Source minimap = item["minimap"]) {
            camera.isMinimapCamera = 1;
            camera.minimapTextureWidth = minimap["width"].IntIn(1, 8192);
            camera.minimapTextureHeight = minimap["height"].IntIn(1, 8192);
            camera.minimapSnapEulerAnglesY = minimap["snapYaw"].Float(0);
        }
        return camera;
    }

    SceneLightItem ReadLight(const Source& item) {
        SceneLightItem light;
        light.transform = ReadTransform(item);
        // The position in the list is the stored type: Spot 0, Directional 1, which is also the
        // default, and Point 2.
        light.type = static_cast<uint8_t>(item["type"].Choice({"Spot", "Directional", "Point"}, 1));
        light.colorId = ColorId(item["color"], {1, 1, 1, 1});
        light.intensity = item["intensity"].Float(1);
        light.cullingMask = item["cullingMask"].Int(-1);
        light.renderingLayerMask = item["renderingLayerMask"].Int(1);
        return light;
    }

    SceneReflectionProbeItem ReadProbe(const Source& item) {
        SceneReflectionProbeItem probe;
        probe.transform = ReadTransform(item);
        probe.guidStrId = package.Guid(item["cubemap"]);
        const std::string settings = "assets/" + item["cubemap"].String() + ".json";
        if (!package.content.Exists(settings) || !package.content.ReadJson(settings)["cubemap"].Bool(false)) {
            item["cubemap"].Fail("is not a cube texture: its settings must say \"cubemap\": true");
        }
        probe.importance = item["importance"].Int(1);
        probe.intensity = item["intensity"].Float(1);
        probe.blendDistance = item["blendDistance"].Float(1);
        probe.sizeId = Float3(item["size"], {10, 10, 10});
        probe.centerId = Float3(item["center"], {0, 0, 0});
        return probe;
    }

    SceneRotateThisItem ReadRotate(const Source& item) {
        return {LinkId(item["link"]), Float3(item["speed"], {0, 0, 0}), item["factor"].Float(1)};
    }

    // A scene without an "environment" is read the same way: each field takes the fallback given
    // here, so the section is written in full.
    void ReadEnvironment(const Source& env) {
        SceneEnvironment& e = data.environment;
        e.subtractiveShadowColorId = ColorId(env["subtractiveShadowColor"], {0.42f, 0.478f, 0.627f, 1});
        e.ambientLightId = ColorId(env["ambientLight"], {0.2f, 0.2f, 0.2f, 1});
        e.ambientGroundColorId = ColorId(env["ambientGroundColor"], {0.05f, 0.05f, 0.05f, 1});
        e.ambientEquatorColorId = ColorId(env["ambientEquatorColor"], {0.1f, 0.1f, 0.1f, 1});
        e.ambientSkyColorId = ColorId(env["ambientSkyColor"], {0.2f, 0.2f, 0.2f, 1});
        // The stored mode is the position in this list, so "Unused" holds the place of 2 and keeps
        // Flat at 3 and Custom at 4. Choosing it is refused in the next step.
        const int mode = env["ambientMode"].Choice({"Skybox", "Trilight", "Unused", "Flat", "Custom"}, 0);
        if (mode == 2) env["ambientMode"].Fail("must be Skybox, Trilight, Flat or Custom");
        e.ambientMode = static_cast<uint8_t>(mode);
        e.ambientIntensity = env["ambientIntensity"].Float(1);
        const Source fog = env["fog"];
        // Being present is what turns the fog on; the values below are filled in either way, with
        // Linear as the default mode.
        e.isEnableFog = fog.Exists();
        e.fogMode = static_cast<uint8_t>(fog["mode"].Choice({"Off", "Linear", "Exponential", "ExponentialSquared"}, 1));
        e.fogColorId = ColorId(fog["color"], {0.5f, 0.5f, 0.5f, 1});
        e.fogDensity = fog["density"].Float(0.01f);
        e.fogStartDistance = fog["start"].Float(0);
        e.fogEndDistance = fog["end"].Float(300);
        const Source reflection = env["reflection"];
        e.defaultReflectionMode = static_cast<uint8_t>(reflection["mode"].Choice({"Skybox", "Custom"}, 0));
        e.defaultReflectionResolution = static_cast<int16_t>(reflection["resolution"].IntIn(16, 2048, 128));
        e.reflectionIntensity = reflection["intensity"].Float(1);
        e.reflectionBounces = static_cast<int16_t>(reflection["bounces"].IntIn(1, 5, 1));
    }

    // 0 stands for no asset, and GroupLightmaps counts such zeros as gaps in a set.
    int GuidOrNone(const Source& reference) { return reference ? package.Guid(reference) : 0; }

    void ReadCommon() {
        data.sceneName = sceneName;
        data.shadowLightRotationId = Float3(source["shadowLightRotation"], {50, -30, 0});
        const Source sky = source["skybox"];
        data.skyboxMeshGuidStrId = GuidOrNone(sky["mesh"]);
        data.skyboxTextureGuidStrId = GuidOrNone(sky["texture"]);
        data.skyboxTextureGuidStrIdLod = GuidOrNone(sky["reducedTexture"]);
        if (sky) data.skyboxMainTextureSTId = ColorId(sky["textureST"], {1, 1, 0, 0});
        if (const Source toon = sky["toon"]) {
            data.skyboxEnableToonSky = 1;
            data.skyboxColorTopId = ColorId(toon["top"], {0, 0, 0, 1});
            data.skyboxColorMidId = ColorId(toon["middle"], {0, 0, 0, 1});
            data.skyboxColorBotId = ColorId(toon["bottom"], {0, 0, 0, 1});
            data.skyboxSkyPos = toon["skyPos"].Float(0);
        }
        if (const Source fog = sky["heightFog"]) {
            data.skyboxEnableHightFog = 1;
            data.skyboxHeightFogTop = fog["top"].Float(0);
            data.skyboxHeightFogBottom = fog["bottom"].Float(0);
        }
        const std::vector<Source> lightmaps = source["lightmaps"].Items();
        // At most 254 lightmaps pass; WriteLightmapPairs writes the count as one byte.
        if (lightmaps.size() > UINT8_MAX - 1) source["lightmaps"].Fail("more lightmaps than a scene can hold");
        // One shadow mask in the scene is enough to make each lightmap add an entry to both mask
        // lists. That keeps mask i with lightmap i, and the full and reduced lists at the same
        // length, which WriteLightmapPairs demands.
        const bool hasMasks = std::ranges::any_of(lightmaps, [](const Source& l) { return l["shadowMask"].Exists(); });
        for (const Source& lightmap : lightmaps) {
            data.lightmapGuidStrIds.push_back(package.Guid(lightmap["color"]));
            data.lightmapGuidStrIdsLod.push_back(GuidOrNone(lightmap["reduced"]));
            if (!hasMasks) continue;
            data.shadowMaskGuidStrIds.push_back(package.Guid(lightmap["shadowMask"]));
            data.shadowMaskGuidStrIdsLod.push_back(GuidOrNone(lightmap["reducedShadowMask"]));
        }
        GroupLightmaps(source["lightmaps"]);
    }

    /// The batch draw samples a lightmap from an array at the slice of its index, so each set of a scene is an array
    /// of its own: the lightmaps in index order, then their shadow masks. Scenes that list the same set share its
    /// array. A set with a gap is left to the forward path.
    void GroupLightmaps(const Source& field) {
        const auto group = [&](std::string_view suffix, std::span<const int32_t> lightmaps,
                               std::span<const int32_t> masks) {
            // An empty set makes no array, and neither does one with a guid of 0, as leaving out
            // the gap would shift the slices of the lightmaps after it.
            if (lightmaps.empty() || std::ranges::count(lightmaps, 0) > 0) return;
            std::vector<int> guids(lightmaps.begin(), lightmaps.end());
            // The masks join only if none is missing. Lightmaps a and b with masks m and n give a,
            // b, m, n, so the mask of lightmap i lies at slice i plus the number of lightmaps,
            // here 1 + 2 = 3 for n.
            if (!masks.empty() && std::ranges::count(masks, 0) == 0)
                guids.insert(guids.end(), masks.begin(), masks.end());
            if (const auto other = AddTextureGroup(package, Format("{0}{1}", sceneName, suffix), std::move(guids))) {
                field.Fail(
                    Format("some of these textures already lie in the texture array \"{0}\", and a texture "
                           "lies in one array only: list the same lightmaps and shadow masks in the same "
                           "order as there, or give this scene textures of its own",
                           *other));
            }
        };
        group(kLightmapGroupSuffix, data.lightmapGuidStrIds, data.shadowMaskGuidStrIds);
        group(kReducedLightmapGroupSuffix, data.lightmapGuidStrIdsLod, data.shadowMaskGuidStrIdsLod);
    }

    void ReadHeightFog(const Source& fog) {
        if (!fog) return;
        SceneHeightFog& f = data.heightFog;
        f.isEnable = 1;
        f.heightColorId = ColorId(fog["color"], {0.5f, 0.5f, 0.5f, 1});
        f.fogDensity = fog["density"].Float(0.01f);
        f.fogRate = fog["rate"].Float(1);
        f.heightStart = fog["heightStart"].Float(0);
        f.heightEnd = fog["heightEnd"].Float(10);
        f.heightRate = fog["heightRate"].Float(1);
        f.depthStart = fog["depthStart"].Float(0);
        f.depthEnd = fog["depthEnd"].Float(100);
        f.depthRate = fog["depthRate"].Float(1);
    }

    void ReadCharacterLight(const Source& light) {
        if (!light) return;
        SceneCharacterLightData& c = data.characterLight;
        c.isEnable = 1;
        c.intensity = light["intensity"].Float(1);
        c.amibentColorID = ColorId(light["ambientColor"], {0.3f, 0.3f, 0.3f, 1});
        c.reflectColorID = ColorId(light["reflectColor"], {1, 1, 1, 1});
        c.passEvent = static_cast<int16_t>(light["passEvent"].Int(2));
        c.cameraTag = static_cast<int16_t>(light["cameraTag"].Int(8));
        c.probeTexGuidStrID = GuidOrNone(light["probeTexture"]);
    }

    void ReadPlants(const Source& plants, SceneFileIds& ids) {
        if (!plants) return;
        auto out = std::make_unique<RScenePlantsData>();
        // A kind of a mesh of several materials is a kind for each part, planted wherever the kind is.
        std::vector<std::vector<int>> partKinds;
        // partKinds[k] lists the entries of resList that source kind k became. A kind of one part
        // followed by one of three gives {0} and {1, 2, 3}, which the details below use to turn a
        // kind into entries.
        const std::vector<Source> kinds = plants["kinds"].Items();
        for (const Source& kind : kinds) {
            std::vector<int>& indices = partKinds.emplace_back();
            for (const auto& [material, part] : PartMaterials(kind, "kind")) {
                indices.push_back(static_cast<int>(out->resList.size()));
                const RScenePlantsRes& res =
                    out->resList.emplace_back(MaterialId(package, material), PartMeshGuid(kind, part));
                // The scene loads the plants' meshes and materials as it loads its renderers'.
                AddUnique(data.meshGuidStrIds, res.meshGUIDStrId);
                AddUnique(data.materialIds, res.materialId);
            }
        }
        const int lastKind = std::max<int>(std::ssize(kinds) - 1, 0);
        for (const Source& area : plants["areas"].Items()) {
            RScenePlantsAreaData& areaData = out->plantsAreaDatas.emplace_back();
            const auto corner = area["position"].Floats<3>({0, 0, 0});
            // The client finds an area only at its corner on the grid of areas; anywhere else it is never drawn.
            const auto isOnGrid = [](float at) {
                const float cells = at / RScenePlantsAreaData::kAreaSize;
                // The isfinite test is needed because floor leaves infinity as it is, which would
                // then count as a whole number of areas.
                return std::isfinite(cells) && cells == std::floor(cells);
            };
            if (!isOnGrid(corner[0]) || corner[1] != 0 || !isOnGrid(corner[2])) {
                area["position"].Fail(Format("is not a corner of the {0}-unit grid of areas at height 0",
                                             RScenePlantsAreaData::kAreaSize));
            }
            // One index is added for each area, in area order, as WritePlants pairs the two lists
            // by position.
            ids.plantAreaPoolIndices.push_back(Float3(area["position"], {0, 0, 0}));
            // The range starts inside out, so the first plant sets both ends. If it is still so
            // after the details, the area has no plants and gets 0 to 0.
            Vector2 heights(1e30f, -1e30f);
            for (const Source& detail : area["details"].Items()) {
                RScenePlantsTRSData& d = areaData.detailDatas.emplace_back();
                const int kind = detail["kind"].IntIn(0, lastKind);
                d.index = kind < std::ssize(partKinds) ? partKinds[kind][0] : kind;
                for (const Source& instance : detail["instances"].Items()) {
                    const auto p = instance.Floats<3>();
                    // Plants placed one by one stand unturned, at scale 1 and untinted. Their
                    // position is taken as given, without adding the area's corner.
                    AppendPlant(d, {p[0], p[1], p[2]}, 0, 1, {1, 1, 1});
                    heights = Vector2(std::min(heights.x, p[1]), std::max(heights.y, p[1]));
                }
                if (const Source scatter = detail["scatter"]) Scatter(scatter, {corner[0], corner[2]}, d, heights);
                if (kind >= std::ssize(partKinds)) continue;
                // A copy is taken because push_back may move the list's storage and leave d
                // dangling. The copies keep the same instances and differ in index alone, so all
                // parts of a plant stand together.
                RScenePlantsTRSData part = d;
                for (std::size_t i = 1; i < partKinds[kind].size(); ++i) {
                    part.index = partKinds[kind][i];
                    areaData.detailDatas.push_back(part);
                }
            }
            if (heights.x > heights.y) heights = Vector2(0, 0);
            const auto range = area["heightRange"].Floats<2>({heights.x, heights.y});
            areaData.heightRange = Vector2(range[0], range[1]);
        }
        data.rscenePlantsData = std::move(out);
    }

    /// One record: position and turn about y, then scale and colour, then the whole texture.
    static void AppendPlant(RScenePlantsTRSData& detail, Vector3 position, float turn, float scale, Vector3 color) {
        const float record[RScenePlantsTRSData::kInstanceFloatCount] = {
            position.x, position.y, position.z, turn, scale, color.x, color.y, color.z, 1, 1, 0, 0};
        detail.instanceFloats.insert(detail.instanceFloats.end(), std::begin(record), std::end(record));
    }

    /// Plants strewn over the area's square from a seed: the same source gives the same records on every pack.
    static void Scatter(const Source& scatter, Vector2 corner, RScenePlantsTRSData& detail, Vector2& heights) {
        constexpr int kMaxScatter = 100'000;
        const int count = scatter["count"].IntIn(0, kMaxScatter);
        auto state = static_cast<uint32_t>(scatter["seed"].Int(1));
        const auto next = [&state] {
            // A linear congruential step, where unsigned arithmetic wraps at 2^32. The top 24 bits
            // become the result, which a float holds exactly, so it is at least 0 and stays below
            // 1: a state of 2^31 gives 2^23 / 2^24 = 0.5.
            state = 1664525u * state + 1013904223u;
            return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
        };
        const auto range = scatter["heightRange"].Floats<2>({0, 0});
        const auto scales = scatter["scaleRange"].Floats<2>({0.8f, 1.2f});
        const auto tint = scatter["color"].Rgba({1, 1, 1, 1});
        constexpr float kSize = RScenePlantsAreaData::kAreaSize;
        constexpr float kFullTurn = 6.2831853f;
        // Within the part of the area that "rect" (x, z, x, z in the world) leaves of it, or the whole area.
        const auto rect = scatter["rect"].Floats<4>({corner.x, corner.y, corner.x + kSize, corner.y + kSize});
        // Here corner.y is the area's z in the world. low is clamped into the area first, and high
        // then between low and the far edge, so the rectangle cannot turn inside out and the
        // bounds of each clamp stay in order. A rect that lies wholly outside along an axis
        // shrinks to zero width at the nearer edge.
        const Vector2 low(std::clamp(rect[0], corner.x, corner.x + kSize),
                          std::clamp(rect[1], corner.y, corner.y + kSize));
        const Vector2 high(std::clamp(rect[2], low.x, corner.x + kSize), std::clamp(rect[3], low.y, corner.y + kSize));
        // Each plant takes six draws: three for the position and one each for turn, scale and
        // shade. One draw more or less would change the plants after it for a given seed.
        for (int i = 0; i < count; ++i) {
            const Vector3 position(low.x + next() * (high.x - low.x), range[0] + next() * (range[1] - range[0]),
                                   low.y + next() * (high.y - low.y));
            const float turn = next() * kFullTurn;
            const float scale = scales[0] + next() * (scales[1] - scales[0]);
            // A little lighter or darker each, so that a field does not look printed.
            const float shade = 0.85f + 0.3f * next();
            AppendPlant(detail, position, turn, scale, Vector3(tint[0], tint[1], tint[2]) * shade);
            heights = Vector2(std::min(heights.x, position.y), std::max(heights.y, position.y));
        }
    }

public:
    // Set by the caller before Build, which stores it in the record and uses it to name the
    // lightmap arrays.
    std::string sceneName;

private:
    Package& package;
    Source source;
    std::map<std::string, int16_t> linkIds;
    VectorPool<Vector3> float3s;
    VectorPool<Vector4> float4s;
};

std::optional<WalkGrid> ReadWalkGrid(Package& package, const Source& source, int sceneId) {
    const Source reference = source["walkGrid"];
    // A scene without a walk grid has no record in the logic section.
    if (!reference) return std::nullopt;
    const host::Image image = ReadPicture(package, reference.String());
    if (image.width > INT16_MAX || image.height > INT16_MAX) reference.Fail("is larger than a walk grid can be");
    WalkGrid grid{sceneId, image.width, image.height, {}};
    grid.cells.reserve(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Red alone decides: 128 gives 1 and 127 gives 0.
            grid.cells.push_back(image.GetPixel(x, y).r >= kWalkableBrightness ? 1 : 0);
        }
    }
    return grid;
}

/// Section 15: the table of its two parts, the scene infos and the mask pools, equal masks sharing one pool.
Bytes WriteLogicSection(const std::vector<WalkGrid>& grids) {
    std::vector<std::vector<uint8_t>> masks;
    ByteWriter infos;
    infos.Short(std::ssize(grids)).UShort(kSceneInfoBytes);
    for (const WalkGrid& grid : grids) {
        // Masks are compared by their cells alone, in row order, so grids of different shape may
        // share a pool too; width and height are kept for each scene.
        auto found = std::ranges::find(masks, grid.cells);
        if (found == masks.end()) found = masks.insert(masks.end(), grid.cells);
        const auto valued = std::ranges::count_if(grid.cells, [](uint8_t cell) { return cell != 0; });
        // These fields take 4 + 4 + 2 + 2 + 4 bytes, and the mask index 2 more, which must add up
        // to kSceneInfoBytes, 18.
        infos.Int(grid.sceneId).Int(0).Short(grid.width).Short(grid.height).Int(valued);
        infos.Short(found - masks.begin());
    }
    ByteWriter pools;
    pools.Int(std::ssize(masks));
    for (const std::vector<uint8_t>& mask : masks) {
        const auto runs = EncodeRuns(mask);
        pools.Int(std::ssize(runs));
        for (const auto& [length, value] : runs) pools.Int(length).Byte(value);
    }
    ByteWriter out;
    // The table holds an offset and a size for each part, with offsets counted from its end. For
    // one grid the infos take 4 + 18 = 22 bytes, so the table reads 2, 0, 22, 22 and the size of
    // the pools.
    out.Int(kLogicHeadCount).Int(0).Int(infos.Size()).Int(infos.Size()).Int(pools.Size());
    out.Raw(infos.View()).Raw(pools.View());
    return out.Take();
}

}  // namespace

void PackScenes(Package& package) {
    ByteWriter index;
    std::vector<WalkGrid> grids;
    std::map<int, std::string> sceneIds;
    const std::vector<std::string> files = package.content.List(kSceneFolder, kSceneSuffix);
    // The count can go first because each file either adds its entry below or ends the pack with
    // an error.
    index.Int(std::ssize(files));
    for (const std::string& path : files) {
        const Source source = package.content.ReadJson(path);
        // Leaves off the folder here and the suffix in the next step:
        // "scenes/harbour_main.scene.json" becomes "harbour_main".
        std::string name = path.substr(path.rfind('/') + 1);
        name.resize(name.size() - kSceneSuffix.size());
        if (!name.ends_with(kMainSuffix)) throw PackError(path, "a scene's name must end in \"_main\"");

        SceneBuilder builder(package, source);
        builder.sceneName = name;
        // recordPadding stays 0 here, so the records are written at the size of their fields.
        SceneFileIds ids;
        const RSceneData data = builder.Build(ids);
        const int sceneId = source["id"].IntIn(1, INT32_MAX);
        if (!sceneIds.emplace(sceneId, name).second) source["id"].Fail("is the id of another scene");
        if (std::optional<WalkGrid> grid = ReadWalkGrid(package, source, sceneId)) grids.push_back(std::move(*grid));
        // Has to come after Build and ReadWalkGrid, because a field counts as unread until they
        // have asked for it.
        source.RejectUnreadFields();

        const std::string published = std::string(kScenePath) + name;
        // The file is published before its entry is written, as the entry needs the digest and
        // size that come back.
        const PublishedFile file = package.Publish(published, WriteSceneFile(data, ids));
        index.Int(package.StringId(name)).Int(package.StringId(file.md5)).Int(file.size);
    }
    package.SetSection(Section::RSceneDatas, index.Take());
    package.SetSection(Section::RSceneLogicDatas, WriteLogicSection(grids));
}

}  // namespace skiff::pack
