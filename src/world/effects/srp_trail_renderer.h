#pragma once

#include <vector>

#include "host/math/curve.h"
#include "host/math/gradient.h"
#include "object/data/data_pool.h"
#include "world/effects/trail_render_mesh.h"

namespace skiff {

class RGUIMeshFilter;
class RGUIMeshRenderer;
class RGUISRPTrailRenderer;

class RGUISRPTrailRendererDataPool;

struct SRPTrailRendererItem {
    using Section = RGUISRPTrailRendererDataPool;
    static constexpr SerializeID kSection = SerializeID::SRPTrailRendererPool;
    static constexpr std::string_view kPoolName = "RGUISRPTrailRendererComDataPool";
    /// The trail readers step to each record's end before they check the section's, so the last record may hold
    /// bytes past its fields.
    static constexpr bool kIsEndAtNextRecord = true;
    template <class Fields>
    void Describe(Fields& f) {
        f.Int("dataId", dataId);
    }

    /// The entry of the file's trail data (section `SRPTrailRendererPool`) that holds the settings.
    int dataId = 0;
};
using RGUISRPTrailRendererComDataPool = ComDataPool<SRPTrailRendererItem>;

class RGUISRPTrailRendererCore {
public:
    SKIFF_MEMBER_ENUM(StructType, uint8_t, MainModule, Max);
    SKIFF_MEMBER_ENUM(MainModuleKeyID, uint8_t, maxPoints, minDistance, lifeTime, widthCurve, baseWidth, colorGradient,
                      colorSpeed, uvScrollX, uvScrollY, uvScale, lockRotation, rotationDamping, sortingOrder,
                      textureMode, Max);
};

/// The trail settings of one UI data file, section `SRPTrailRendererPool`: structs of keyed values, and for each
/// trail the structs that make its settings. Every index was checked against the file's pools when it was read.
class RGUISRPTrailRendererDataPool final : public IRGUISectionData {
public:
    using StructType = RGUISRPTrailRendererCore::StructType;
    using MainModuleKeyID = RGUISRPTrailRendererCore::MainModuleKeyID;

    static constexpr std::string_view kTag = "RGUISRPTrailRendererDataPool";
    using KeyValueItem = SectionKey;
    using StructItem = SectionStruct<StructType>;
    using RendererItem = SectionEntry;

    RGUISRPTrailRendererDataPool() = default;
    explicit RGUISRPTrailRendererDataPool(const RGUIData& file) : rguiData(&file) {}

    template <class Fields>
    void Describe(Fields& f) {
        f.List("structs", structPool, fields::Width::Int);
        f.List("trails", renderersPool, fields::Width::Int);
    }
    /// Throws ReadError for a bad pool index, struct type or struct index.
    void Check(const RGUIData& file) const;

    int GetRecordCount() const { return static_cast<int>(renderersPool.size()); }
    /// Applies the structs of entry `data` in order, later keys over earlier ones. An entry out of range does nothing.
    void SetRendererData(RGUISRPTrailRenderer& renderer, int data) const;

    std::vector<StructItem> structPool;
    std::vector<RendererItem> renderersPool;

private:
    void CheckKey(const RGUIData& file, const KeyValueItem& key) const;
    void SetMeshRenderers(RGUISRPTrailRenderer& renderer, const StructItem& item) const;

    const RGUIData* rguiData = nullptr;
};

/// The directions of one trail point, with the exact inputs that gave them.
struct TrailDirectionCache {
    Vector3 worldPos;
    Vector3 olderWorldPos;
    /// The unit direction from the older neighbour to the point.
    Vector3 moveDir;
    Vector3 cameraWorldPos;
    /// The unit direction across the segment, seen from the camera.
    Vector3 viewRightDir;
    bool hasMoveDir = false;
    bool hasViewRightDir = false;
};

/// What a strip takes from its place along the trail alone: for each place from the head, half its width and its colour
/// before the point's fade. They depend on the place, the count of places drawn and the width and colour settings, and
/// not on the points, so they stand from frame to frame while those do; each table keeps a copy of what made it.
struct TrailPlaceShades {
    std::vector<float> halfWidths;
    int widthCount = 0;
    AnimationCurve widthCurve;
    float baseWidth = 0;
    std::vector<Color> colours;
    int colourCount = 0;
    Gradient colorGradient;
    float colorOffset = 0;
};

/// The engine's own trail. Each late update it samples its node's world position into a ring of points, ages them
/// and rebuilds a strip of two vertices a point in the node's space, turned to the camera or, with `lockRotation`,
/// held in the node's own plane. The node's mesh renderer draws the strip through the node's mesh filter.
///
/// The point ring and the strip mesh survive disable and enable, and every enable starts the trail empty. The CPU
/// particle renderers keep sets of these and hand them to particles, calling `Clear` as they do.
class RGUISRPTrailRenderer final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::SRPTrailRenderer;
    SKIFF_MEMBER_ENUM(TextureMode, uint8_t, Stretch, Tile);

    /// One point of the ring.
    struct TrailPointData {
        Vector3 worldPos;
        Vector3 rightDir;
        float startTime = 0;
        /// 1 when new, 0 at the end of its life.
        float lifeTimeProgress = 0;
        /// The length of the segment to the point before.
        float distance = 0;
        /// Seen along its length under a locked rotation, where it would be a sliver: drawn transparent.
        bool isTransformZAlpha = false;
        /// Only the newest point moves, so the rest keep the directions that their positions, the older neighbour's
        /// and the camera's gave them, and recompute only when one of those changes.
        TrailDirectionCache directions;
    };

    /// The most points that one strip mesh can draw.
    static constexpr int kMaxPoints = RGUITrailRenderMesh::MAX_QUAL_COUNT + 1;
    static constexpr float kMinLifeTime = 0.05f;
    static constexpr int kMinPoints = 2;
    /// A segment this much along the node's forward axis is seen edge-on under a locked rotation.
    static constexpr float TRANSFORM_Z_ANGLE = 0.5f;
    static constexpr Vector3 UP{0, 1, 0};

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnLateUpdate() override;

    /// Starts empty, with a mesh and a point ring of `maxPoints`.
    void Play();
    /// Forgets the points; the renderer shows again once there are two.
    void Clear();

    int GetPointUsedCount() const { return pointUsedCount; }
    std::span<const TrailPointData> GetPoints() const { return pointNativeData.AsSpan(); }
    RGUITrailRenderMesh* GetRenderMesh() const { return renderMesh; }
    bool IsInitialized() const { return isInitialized; }

    // The settings, from the file's trail data or a script.
    int maxPoints = 0;
    float minDistance = 0;
    float lifeTime = 0;
    AnimationCurve widthCurve;
    float baseWidth = 0;
    Gradient colorGradient;
    float colorSpeed = 0;
    TextureMode textureMode = TextureMode::Stretch;
    float uvScrollX = 0;
    float uvScrollY = 0;
    /// x: u per unit of length; y: v of the right edge.
    Vector2 uvScale;
    bool lockRotation = false;
    /// Read from the data, and drives nothing.
    float rotationDamping = 0;
    int sortingOrder = 0;

private:
    void InitRenderer();
    void UpdateCameraData();
    void AddWorldPoint(Vector3 newWorldPoint);
    void UpdateLeftAndRightDir();
    void UpdateUVOffsets();
    void UpdateTrailMesh();
    Vector3 CalculateViewRightDirection(Vector3 worldPoint, Vector3 moveDir) const;
    /// The point's move direction from its older neighbour, from its cache while both stand still.
    static Vector3 GetMoveDirection(TrailPointData& point, Vector3 olderWorldPos);
    /// The point's right direction seen from the camera, from its cache while the camera and both points stand still.
    Vector3 GetViewRightDirection(TrailPointData& point, Vector3 moveDir) const;
    /// Both of a point's directions: its right one, which is returned, and its move direction in `moveDir`.
    Vector3 GetDirections(TrailPointData& point, Vector3 olderWorldPos, Vector3& moveDir) const;
    /// Makes the tables of `placeShades` again, for the first `places` places, where those, the count that the shading
    /// divides by or the settings have changed since.
    void UpdatePlaceShades(int places, int count, float colorOffset);
    int GetNewIndex();
    int Wrap(int index) const { return index < 0 ? index + maxPoints : index >= maxPoints ? index - maxPoints : index; }
    void WriteNewPoint(Vector3 worldPoint, float now, float distance);
    void SetMeshRendererOff(bool isOff);

    float uvOffsetX = 0;
    float uvOffsetY = 0;
    bool isInitialized = false;
    Vector3 cameraWorldPos;
    int pointUsedCount = 0;
    int pointHeadIndex = 0;
    bool isAddDynamicPoint = false;
    Vector3 upDir;
    Vector3 forwardDir;
    NativeArray<TrailPointData> pointNativeData;
    TrailPlaceShades placeShades;
    /// From the pool of trail meshes, and back to it at release.
    RGUITrailRenderMesh* renderMesh = nullptr;
    Handle<RGUIMeshFilter> meshFilter;
    Handle<RGUIMeshRenderer> meshRenderer;
};

}  // namespace skiff
