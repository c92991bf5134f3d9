#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/base/bytes.h"
#include "host/base/enum_names.h"
#include "host/base/ref.h"
#include "host/math/vector.h"
#include "scene/data/plants_data.h"

namespace skiff {

class MemStream;

/// The pools that a record's 16-bit pool index may point into.
enum class ScenePool : uint8_t { Float3, Float4 };

/// Marks a field that the file stores as one byte but that is held as an int (a lightmap index, where 255 is none).
struct ByteIndex {
    int32_t& value;
};

// Each record lists its stored fields once, in file order, as `Fields(visitor)`: the client's reader and the packer's
// writer both walk that list, so neither can skip or swap a field. A visitor is called as `visitor(field)` for a plain
// number, `visitor(field, pool)` for an index into one of the scene's vector pools, and `visitor(ByteIndex{field})`.

/// Where an object of the scene stands, and how the logical tree finds it.
struct SceneTransformItem {
    /// An index into the scene's own string pool; nothing at run time reads it.
    int16_t nameStrId = 0;
    int32_t tagStrId = 0;
    uint8_t layer = 0;
    int16_t positionId = 0;
    /// A quaternion x, y, z, w.
    int16_t rotationId = 0;
    int16_t scaleId = 0;
    int16_t linkId = -1;
    int16_t parentLinkId = -1;

    template <class V>
    constexpr void Fields(V& v) {
        v(nameStrId), v(tagStrId), v(layer), v(positionId, ScenePool::Float3), v(rotationId, ScenePool::Float4),
            v(scaleId, ScenePool::Float3), v(linkId), v(parentLinkId);
    }
};

struct SceneRendererItem {
    SceneTransformItem transform;
    /// The point from which the culling distance is measured.
    int16_t cullingPosId = 0;
    /// A distance class, Cull30 0 up to Cull300 9, CullNone 10.
    uint8_t cullingDisType = 0;
    int32_t meshGuidStrId = 0;
    int32_t materialId = 0;
    /// Below the common data's lightmap count, or -1 for none.
    int32_t lightmapIndex = -1;
    int16_t lightmapScaleOffsetId = 0;
    uint8_t reflectionProbeUsage = 0;
    uint32_t renderingLayerMask = 0;
    /// 1: the renderer also gets a mesh collider of the raycast scene.
    uint8_t useCollider = 0;

    template <class V>
    constexpr void Fields(V& v) {
        transform.Fields(v);
        v(cullingPosId, ScenePool::Float3), v(cullingDisType), v(meshGuidStrId), v(materialId),
            v(ByteIndex{lightmapIndex}), v(lightmapScaleOffsetId, ScenePool::Float4), v(reflectionProbeUsage),
            v(renderingLayerMask), v(useCollider);
    }
};

struct SceneEffectItem {
    SceneTransformItem transform;
    uint8_t cullingDisType = 0;
    int32_t abNameStrId = 0;
    int32_t assetNameStrId = 0;

    template <class V>
    constexpr void Fields(V& v) {
        transform.Fields(v);
        v(cullingDisType), v(abNameStrId), v(assetNameStrId);
    }
};

struct SceneCameraItem {
    SceneTransformItem transform;
    uint8_t enabled = 0;
    uint8_t orthographic = 0;
    float orthographicSize = 5;
    uint8_t clearFlags = 0;
    int16_t colorId = 0;
    int32_t cullingMask = -1;
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;
    uint8_t isMinimapCamera = 0;
    int32_t minimapTextureWidth = 0;
    int32_t minimapTextureHeight = 0;
    /// Degrees; 0 follows the camera's own yaw.
    float minimapSnapEulerAnglesY = 0;

    template <class V>
    constexpr void Fields(V& v) {
        transform.Fields(v);
        v(enabled), v(orthographic), v(orthographicSize), v(clearFlags), v(colorId, ScenePool::Float4), v(cullingMask),
            v(fieldOfView), v(nearClipPlane), v(farClipPlane), v(depth), v(isMinimapCamera), v(minimapTextureWidth),
            v(minimapTextureHeight), v(minimapSnapEulerAnglesY);
    }
};

struct SceneLightItem {
    SceneTransformItem transform;
    /// The host's light type: Spot 0, Directional 1, Point 2.
    uint8_t type = 1;
    int16_t colorId = 0;
    float intensity = 1;
    int32_t cullingMask = -1;
    int32_t renderingLayerMask = 1;

    template <class V>
    constexpr void Fields(V& v) {
        transform.Fields(v);
        v(type), v(colorId, ScenePool::Float4), v(intensity), v(cullingMask), v(renderingLayerMask);
    }
};

struct SceneReflectionProbeItem {
    SceneTransformItem transform;
    int32_t guidStrId = 0;
    int32_t importance = 1;
    float intensity = 1;
    float blendDistance = 1;
    int16_t sizeId = 0;
    int16_t centerId = 0;

    template <class V>
    constexpr void Fields(V& v) {
        transform.Fields(v);
        v(guidStrId), v(importance), v(intensity), v(blendDistance), v(sizeId, ScenePool::Float3),
            v(centerId, ScenePool::Float3);
    }
};

/// A name that scripts ask for, and the object it names.
struct SceneLinkItem {
    int32_t nameStrId = 0;
    int16_t linkId = -1;

    template <class V>
    constexpr void Fields(V& v) {
        v(nameStrId), v(linkId);
    }
};

/// An object that turns on its own, by Euler degrees a second.
struct SceneRotateThisItem {
    int16_t linkId = -1;
    int16_t rotationSpeedId = 0;
    float rotationSpeedRadio = 1;

    template <class V>
    constexpr void Fields(V& v) {
        v(linkId), v(rotationSpeedId, ScenePool::Float3), v(rotationSpeedRadio);
    }
};

/// The ambient, fog and reflection settings that the host's render settings take while the scene is active.
struct SceneEnvironment {
    int16_t subtractiveShadowColorId = 0;
    int16_t ambientLightId = 0;
    int16_t ambientGroundColorId = 0;
    int16_t ambientEquatorColorId = 0;
    int16_t ambientSkyColorId = 0;
    /// Skybox 0, Trilight 1, Flat 3, Custom 4.
    uint8_t ambientMode = 0;
    float fogDensity = 0;
    int16_t fogColorId = 0;
    /// Linear 1, Exponential 2, ExponentialSquared 3.
    uint8_t fogMode = 1;
    float fogEndDistance = 0;
    float fogStartDistance = 0;
    uint8_t isEnableFog = 0;
    float ambientIntensity = 1;
    uint8_t defaultReflectionMode = 0;
    int16_t defaultReflectionResolution = 128;
    float reflectionIntensity = 1;
    int16_t reflectionBounces = 1;

    template <class V>
    constexpr void Fields(V& v) {
        v(subtractiveShadowColorId, ScenePool::Float4), v(ambientLightId, ScenePool::Float4),
            v(ambientGroundColorId, ScenePool::Float4), v(ambientEquatorColorId, ScenePool::Float4),
            v(ambientSkyColorId, ScenePool::Float4), v(ambientMode), v(fogDensity), v(fogColorId, ScenePool::Float4),
            v(fogMode), v(fogEndDistance), v(fogStartDistance), v(isEnableFog), v(ambientIntensity),
            v(defaultReflectionMode), v(defaultReflectionResolution), v(reflectionIntensity), v(reflectionBounces);
    }
};

/// Its colour index is checked where the fog is drawn, not as it is read.
struct SceneHeightFog {
    uint8_t isEnable = 0;
    int16_t heightColorId = 0;
    float fogDensity = 0;
    float fogRate = 0;
    float heightStart = 0;
    float heightEnd = 0;
    float heightRate = 0;
    float depthStart = 0;
    float depthEnd = 0;
    float depthRate = 0;

    template <class V>
    constexpr void Fields(V& v) {
        v(isEnable), v(heightColorId), v(fogDensity), v(fogRate), v(heightStart), v(heightEnd), v(heightRate),
            v(depthStart), v(depthEnd), v(depthRate);
    }
};

/// The light that characters get in this scene. Its colour indices are checked where it is drawn.
struct SceneCharacterLightData {
    uint8_t isEnable = 0;
    float intensity = 0;
    int16_t amibentColorID = 0;
    int16_t reflectColorID = 0;
    int16_t passEvent = 0;
    int16_t cameraTag = 0;
    /// 0 or less: none.
    int32_t probeTexGuidStrID = 0;

    template <class V>
    constexpr void Fields(V& v) {
        v(isEnable), v(intensity), v(amibentColorID), v(reflectColorID), v(passEvent), v(cameraTag),
            v(probeTexGuidStrID);
    }
};

namespace detail {
/// Adds up the bytes of the fields that a record lists.
struct FieldByteCounter {
    int bytes = 0;
    template <class T>
    constexpr void operator()(T&, ScenePool = {}) {
        bytes += sizeof(T);
    }
    constexpr void operator()(ByteIndex) { bytes += 1; }
};
}  // namespace detail

/// The number of bytes that a record's fields take in the file.
template <class Record>
constexpr int RecordByteSize() {
    Record record{};
    detail::FieldByteCounter counter;
    record.Fields(counter);
    return counter.bytes;
}

/// The scene's own strings, end to end in one text, so that reading the names of thousands of objects allocates
/// twice rather than once a name.
struct SceneStringPool {
    std::string text;
    /// Where each string ends in `text`. Counts and lengths are int16 in the file, so even with every byte replaced by
    /// three the ends stay below 2^32.
    std::vector<uint32_t> ends;

    int GetCount() const { return static_cast<int>(ends.size()); }
    /// Empty outside the pool.
    std::string_view Get(int index) const;
    void Add(std::string_view string);

    bool operator==(const SceneStringPool&) const = default;
};

/// One scene's data file, read into pools and records that every part of the scene engine reads and none changes.
/// The scene index owns it (`RSharedSceneData`); the plant records
/// are the one part that comes and goes (`Release`).
///
/// Invalid: nothing, once read. `ReadDataInBuffer` checks every offset, count and record pool index before it uses
/// one; the sky, fog and light indices, which only drawing uses, are looked up through `GetFloat3` and `GetFloat4`,
/// which give zero outside the pools.
class RSceneData {
public:
    SKIFF_MEMBER_ENUM(SerializeID, int, StringPool, VectorPool, Meshs, Materials, EnvironmentData, CommonData,
                      Renderers, Effects, Cameras, Lights, ReflectionProbes, HeightFog, Emptys, Links, CharacterLight,
                      RotateThis, PlantsInstance, Max);

    static constexpr int kHeadCount = static_cast<int>(SerializeID::Max);
    /// A section table entry: type, offset and size, as int32 each.
    static constexpr int kHeadEntryBytes = 12;

    /// Reads a whole file. False when a check fails: the message names the scene and the section, and the caller
    /// keeps nothing of what was read. A section that ends short of its size is only logged.
    bool ReadDataInBuffer(MemStream& stream, std::string_view fileName);
    /// Lets go of the plant records' GPU buffers; the records stay for the next entry.
    void Release();

    /// Zero for an index outside the pool.
    // Inline, as a switch asks for several a record.
    Vector3 GetFloat3(int index) const {
        return index >= 0 && index < std::ssize(float3Pool) ? float3Pool[static_cast<size_t>(index)] : Vector3{};
    }
    Vector4 GetFloat4(int index) const {
        return index >= 0 && index < std::ssize(float4Pool) ? float4Pool[static_cast<size_t>(index)] : Vector4{};
    }
    /// An entry of the scene's own string pool; empty outside it.
    std::string_view GetSceneString(int index) const;

    SceneStringPool stringPool;
    std::vector<Vector3> float3Pool;
    std::vector<Vector4> float4Pool;
    std::string sceneName;
    int16_t shadowLightRotationId = 0;
    int32_t skyboxMeshGuidStrId = 0;
    int32_t skyboxTextureGuidStrId = 0;
    int32_t skyboxTextureGuidStrIdLod = 0;
    int32_t skyboxMainTextureSTId = 0;
    uint8_t skyboxEnableToonSky = 0;
    int32_t skyboxColorTopId = 0;
    int32_t skyboxColorMidId = 0;
    int32_t skyboxColorBotId = 0;
    float skyboxSkyPos = 0;
    uint8_t skyboxEnableHightFog = 0;
    float skyboxHeightFogTop = 0;
    float skyboxHeightFogBottom = 0;
    std::vector<int32_t> lightmapGuidStrIds;
    std::vector<int32_t> lightmapGuidStrIdsLod;
    std::vector<int32_t> shadowMaskGuidStrIds;
    std::vector<int32_t> shadowMaskGuidStrIdsLod;
    std::vector<int32_t> meshGuidStrIds;
    std::vector<int32_t> materialIds;
    SceneEnvironment environment;
    std::vector<SceneRendererItem> renderers;
    std::vector<SceneEffectItem> effects;
    std::vector<SceneCameraItem> cameras;
    std::vector<SceneLightItem> lights;
    std::vector<SceneReflectionProbeItem> reflectionProbes;
    SceneHeightFog heightFog;
    SceneCharacterLightData characterLight;
    std::vector<SceneTransformItem> emptys;
    std::vector<SceneLinkItem> links;
    std::vector<SceneRotateThisItem> rotateThiss;
    /// None when the file has no plants.
    std::unique_ptr<RScenePlantsData> rscenePlantsData;
    /// The link ids of the objects that links and rotating objects name: these get a host object.
    std::unordered_set<int> needReserveHostGoLinkidSet;
    /// Set by the scene object that shows the data behind the UI.
    bool isUIScene = false;
};

/// A scene's data as the scene index shares it, with the downloader and the scene objects that show it.
class RSharedSceneData final : public RefCounted, public RSceneData {};
using RSceneDataRef = Ref<RSharedSceneData>;

}  // namespace skiff
