/*
 * Draws a ribbon behind a moving node: samples of its world position go into a ring, newest at the
 * head, and become a strip of vertex pairs in the node's space. The settings come from pooled
 * keyed values, whose indices `Check` validates and the apply step then uses without testing them.
 * Awake finds the mesh components, enable calls `Play` to size the ring and the mesh, and the late
 * update reads what both left. `pointHeadIndex` and `pointUsedCount` alone say which slots are
 * live, as stale slots are not wiped. Directions are cached per point, widths and colours per
 * place along the trail.
 */
#include "world/effects/srp_trail_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/logs.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/math/lanes.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/runners.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/pipeline/particle_calc.h"
#include "world/effects/particles/library_pools.h"
#include "world/effects/particles/particle_simulation.h"

namespace skiff {
namespace {

/// After the node's other late work, so that the trail starts from where the node ends the frame.
constexpr int kLateUpdatePriority = 2;

/// The particle clock, so that a trail ages on the same time as the particles that carry it.
float GetParticleTime() {
    return ParticleCalcUtil::GetTime();
}

// Rounds down rather than towards zero, so a negative value wraps upwards: -0.25 gives 0.75, where
// `TruncatedRemainder` keeps the sign.
float Fraction(float value) {
    return value - std::floor(value);
}

/// Bit for bit, so that a cached direction is used only where computing it again would give the very same bits.
inline bool IsSame(Vector3 a, Vector3 b) {
    const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
    return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.z) == bits(b.z);
}

// Differs from `==` in two cases: 0 and -0 do not match, and a NaN matches a NaN with the same
// bits, so a cached NaN does not force new work each frame.
inline bool IsSame(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

/// Bit for bit, as the place tables must give what evaluating the settings again would.
bool IsSame(const AnimationCurve& a, const AnimationCurve& b) {
    const auto isSameKey = [](const Keyframe& x, const Keyframe& y) {
        return IsSame(x.time, y.time) && IsSame(x.value, y.value) && IsSame(x.inTangent, y.inTangent) &&
               IsSame(x.outTangent, y.outTangent) && IsSame(x.inWeight, y.inWeight) &&
               IsSame(x.outWeight, y.outWeight) && x.weightedMode == y.weightedMode;
    };
    // The wrap modes count too, as they decide what the curve gives outside its keys. Curves with
    // different numbers of keys never match.
    return a.preWrapMode == b.preWrapMode && a.postWrapMode == b.postWrapMode &&
           std::ranges::equal(a.keys, b.keys, isSameKey);
}

bool IsSame(const Gradient& a, const Gradient& b) {
    const auto isSameColour = [](const Gradient::ColorKey& x, const Gradient::ColorKey& y) {
        return IsSame(x.time, y.time) && IsSame(x.color.r, y.color.r) && IsSame(x.color.g, y.color.g) &&
               IsSame(x.color.b, y.color.b) && IsSame(x.color.a, y.color.a);
    };
    const auto isSameAlpha = [](const Gradient::AlphaKey& x, const Gradient::AlphaKey& y) {
        return IsSame(x.time, y.time) && IsSame(x.alpha, y.alpha);
    };
    return a.mode == b.mode && std::ranges::equal(a.colorKeys, b.colorKeys, isSameColour) &&
           std::ranges::equal(a.alphaKeys, b.alphaKeys, isSameAlpha);
}

/// `Matrix4x4::MultiplyPoint3x4` of lanes 0 to 2 by the columns of a matrix, each lane summing in its order.
inline Lanes MultiplyPoint3x4(const FourLanes& columns, Lanes point) {
    // The translation column is added whatever lane 3 of the point holds, so that lane is free to
    // be 0.
    return columns[0] * point[0] + columns[1] * point[1] + columns[2] * point[2] + columns[3];
}

/// Stored field by field from the registers, without the strip's vertex being put together on the stack first.
inline void WriteVertex(RGUITrailRenderMesh::Vertex_POS_COLOR_UV0& vertex, Lanes position, Color colour, Vector2 uv) {
    // Copies just the leading bytes that `pos` has room for, so x, y and z must be in the first
    // lanes and what the last lane holds does not matter.
    std::memcpy(static_cast<void*>(&vertex.pos), &position, sizeof(vertex.pos));
    vertex.color = colour;
    vertex.uv0 = uv;
}

/// `TruncatedRemainder(value, 1)`, which leaves a value within (-1, 1) as it is: the colour positions along a trail
/// almost always are.
float UnitRemainder(float value) {
    return std::abs(value) < 1 ? value : TruncatedRemainder(value, 1.0f);
}

}  // namespace

void RGUISRPTrailRendererDataPool::Check(const RGUIData& file) const {
    // Only main modules are applied, so a struct of another type is passed over unchecked.
    for (const StructItem& item : structPool) {
        if (item.structType != StructType::MainModule) continue;
        for (const KeyValueItem& key : item.keyValues) CheckKey(file, key);
    }
    for (const RendererItem& item : renderersPool) {
        for (const int32_t index : item.moduleIndexs) MemStream::CheckIndex(index, structPool.size(), "structPool");
    }
}

// Must agree with `SetMeshRenderers` on which pool a key reads: a key that indexes a pool there
// without a case here would be read unchecked.
void RGUISRPTrailRendererDataPool::CheckKey(const RGUIData& file, const KeyValueItem& key) const {
    switch (static_cast<MainModuleKeyID>(key.keyId)) {
        case MainModuleKeyID::minDistance:
        case MainModuleKeyID::lifeTime:
        case MainModuleKeyID::baseWidth:
        case MainModuleKeyID::colorSpeed:
        case MainModuleKeyID::uvScrollX:
        case MainModuleKeyID::uvScrollY:
        case MainModuleKeyID::rotationDamping:
            MemStream::CheckIndex(key.index, file.floatPool.size(), "floatPool");
            break;
        case MainModuleKeyID::widthCurve:
            MemStream::CheckIndex(key.index, file.animationCurvePool.size(), "animationCurvePool");
            break;
        case MainModuleKeyID::colorGradient:
            MemStream::CheckIndex(key.index, file.gradientPool.size(), "gradientPool");
            break;
        case MainModuleKeyID::uvScale: MemStream::CheckIndex(key.index, file.float2Pool.size(), "float2Pool"); break;
        // The whole-number and flag keys, such as `maxPoints` and `lockRotation`, carry their
        // value in `index` itself, so there is no pool to check. Unknown keys also end here and
        // are skipped when applied.
        default: break;
    }
}

void RGUISRPTrailRendererDataPool::SetRendererData(RGUISRPTrailRenderer& renderer, int data) const {
    if (data < 0 || data >= GetRecordCount()) return;
    for (const int32_t index : renderersPool[data].moduleIndexs) {
        // Not tested here, because `Check` has already held every module index to the size of
        // `structPool`.
        const StructItem& item = structPool[index];
        if (item.structType == StructType::MainModule) SetMeshRenderers(renderer, item);
    }
}

// Needs a pool that was made with its file, as most keys hold only a place in that file's pools. A
// `lifeTime` key with index 3 takes `floatPool[3]`, while a `maxPoints` key with index 20 means 20
// points.
void RGUISRPTrailRendererDataPool::SetMeshRenderers(RGUISRPTrailRenderer& renderer, const StructItem& item) const {
    const RGUIData& file = *rguiData;
    for (const auto& [keyId, index] : item.keyValues) {
        switch (static_cast<MainModuleKeyID>(keyId)) {
            case MainModuleKeyID::maxPoints: renderer.maxPoints = index; break;
            case MainModuleKeyID::minDistance: renderer.minDistance = file.floatPool[index]; break;
            case MainModuleKeyID::lifeTime: renderer.lifeTime = file.floatPool[index]; break;
            case MainModuleKeyID::widthCurve: renderer.widthCurve = file.animationCurvePool[index]; break;
            case MainModuleKeyID::baseWidth: renderer.baseWidth = file.floatPool[index]; break;
            case MainModuleKeyID::colorGradient: renderer.colorGradient = file.gradientPool[index]; break;
            case MainModuleKeyID::colorSpeed: renderer.colorSpeed = file.floatPool[index]; break;
            case MainModuleKeyID::uvScrollX: renderer.uvScrollX = file.floatPool[index]; break;
            case MainModuleKeyID::uvScrollY: renderer.uvScrollY = file.floatPool[index]; break;
            case MainModuleKeyID::uvScale: renderer.uvScale = file.float2Pool[index]; break;
            // Exactly 1 turns the lock on; any other number leaves the rotation free.
            case MainModuleKeyID::lockRotation: renderer.lockRotation = index == 1; break;
            case MainModuleKeyID::rotationDamping: renderer.rotationDamping = file.floatPool[index]; break;
            case MainModuleKeyID::sortingOrder: renderer.sortingOrder = index; break;
            case MainModuleKeyID::textureMode:
                renderer.textureMode =
                    index == 1 ? RGUISRPTrailRenderer::TextureMode::Tile : RGUISRPTrailRenderer::TextureMode::Stretch;
                break;
            default: break;
        }
    }
}

void RGUISRPTrailRenderer::ReadInPool(int index) {
    const SRPTrailRendererItem& item = RGUISRPTrailRendererComDataPool::GetItem(*this, index);
    // A file without the trail section leaves the settings as they stand.
    if (const auto* trails = rguiData->GetSectionData<RGUISRPTrailRendererDataPool>(SerializeID::SRPTrailRendererPool))
        trails->SetRendererData(*this, item.dataId);
}

void RGUISRPTrailRenderer::Release() {
    maxPoints = 0;
    minDistance = lifeTime = baseWidth = colorSpeed = uvScrollX = uvScrollY = rotationDamping = 0;
    widthCurve = {};
    colorGradient = {};
    textureMode = TextureMode::Stretch;
    uvScale = {};
    lockRotation = false;
    sortingOrder = 0;
    uvOffsetX = uvOffsetY = 0;
    placeShades = {};
    isInitialized = false;
    cameraWorldPos = upDir = forwardDir = {};
    pointUsedCount = pointHeadIndex = 0;
    isAddDynamicPoint = false;
    NativeMems::DisposeNativeArray(pointNativeData);
    // The action holds a plain pointer to the strip mesh, so it is taken off the renderer before
    // the mesh goes back to the pool, where another trail may get it.
    if (RGUIMeshRenderer* renderer = meshRenderer.Get()) renderer->batchData.SetUpdateMeshAction(nullptr);
    MulParticleMeshDataPool::Release(std::exchange(renderMesh, nullptr));
    meshFilter = nullptr;
    meshRenderer = nullptr;
}

// Has to run before enable, since `InitRenderer` reaches the filter and the renderer through the
// handles found here. The sorting order is handed over once, so the setting must be in place by
// now.
void RGUISRPTrailRenderer::OnAwakeInNodeTree() {
    meshRenderer = GetCom<RGUIMeshRenderer>();
    if (RGUIMeshRenderer* renderer = meshRenderer.Get()) {
        renderer->SetSortingOrder(sortingOrder);
        renderer->SetShadowCastingMode(host::ShadowCastingMode::Off);
        renderer->SetReceiveShadows(false);
        renderer->SetLightProbeUsage(host::LightProbeUsage::Off);
        renderer->SetReflectionProbeUsage(host::ReflectionProbeUsage::Off);
    }
    meshFilter = GetCom<RGUIMeshFilter>();
}

void RGUISRPTrailRenderer::OnEnableInNodeTree() {
    Play();
    RGUIRunners::AddLateUpdate(this, kLateUpdatePriority);
}

// The ring and the mesh are kept for the next enable, which can use them again if `maxPoints` is
// unchanged.
void RGUISRPTrailRenderer::OnDisableInNodeTree() {
    SetMeshRendererOff(true);
    RGUIRunners::RemoveLateUpdate(this);
}

void RGUISRPTrailRenderer::OnDestroyInNodeTree() {
    NativeMems::DisposeNativeArray(pointNativeData);
    if (RGUIMeshFilter* filter = meshFilter.Get()) filter->SetSharedMesh(nullptr);
    // With the ring gone, this makes `OnLateUpdate` return before it touches a point. The strip
    // mesh itself stays held until `Release`.
    isInitialized = false;
}

void RGUISRPTrailRenderer::OnLateUpdate() {
    if (!isInitialized) return;
    // The order matters: the point is added before ageing so that the count is current, and the
    // camera, locked axes and UV offsets must be fresh when the mesh is built from them.
    UpdateCameraData();
    AddWorldPoint(GetTransform()->GetPosition());
    UpdateLeftAndRightDir();
    UpdateUVOffsets();
    UpdateTrailMesh();
}

// Shows the renderer at once, but the next late update hides it again until the ring holds two
// points.
void RGUISRPTrailRenderer::Play() {
    isInitialized = false;
    InitRenderer();
    SetMeshRendererOff(false);
}

// The head index and the add flag need no reset: with a count of 0, `AddWorldPoint` starts again
// at the slot after the head and sets the flag itself.
void RGUISRPTrailRenderer::Clear() {
    pointUsedCount = 0;
    SetMeshRendererOff(true);
}

void RGUISRPTrailRenderer::SetMeshRendererOff(bool isOff) {
    if (RGUIMeshRenderer* renderer = meshRenderer.Get())
        renderer->SetForceRenderingOff(isOff, RGUIRenderer::RenderingReason::MeshParticle);
}

void RGUISRPTrailRenderer::InitRenderer() {
    pointUsedCount = 0;
    pointHeadIndex = 0;
    // Ages are divided by `lifeTime`, so a floor above zero keeps a missing setting from dividing
    // by zero.
    lifeTime = std::max(lifeTime, kMinLifeTime);
    // The ring, the mesh and `Wrap` all take their size from `maxPoints`, so it is settled before
    // they are used. Anything under 3 becomes 2, the fewest points that make a segment.
    if (maxPoints < kMinPoints + 1) maxPoints = kMinPoints;
    // The strip cannot draw more points than its mesh has vertex pairs, so the ring is held to the same size.
    if (maxPoints > kMaxPoints) {
        Log::Error("拖尾设置Qual数量超过上限 MAX : {0} Limit : {1} 请修改!", RGUITrailRenderMesh::MAX_QUAL_COUNT,
                   maxPoints - 1);
        maxPoints = kMaxPoints;
    }
    // A ring of the right size is reused with its old points still in it; the count of 0 set above
    // keeps them from being read as live.
    if (pointNativeData.size() != static_cast<std::size_t>(maxPoints)) {
        NativeMems::DisposeNativeArray(pointNativeData);
        pointNativeData = NativeMems::CreateNativeArray<TrailPointData>(
            maxPoints, Allocator::Persistent, NativeArrayOptions::ClearMemory, NativeMems::MemTag::Unknown);
    }
    // A strip of n points has n - 1 quads, so 20 points need a mesh of 19. A mesh of another size
    // goes back to the pool rather than being resized.
    if (renderMesh && renderMesh->GetMaxQualCount() != maxPoints - 1)
        MulParticleMeshDataPool::Release(std::exchange(renderMesh, nullptr));
    if (!renderMesh) {
        renderMesh = MulParticleMeshDataPool::GetTrailRenderMesh();
        renderMesh->SetMeshData(maxPoints - 1);
    }
    if (RGUIMeshFilter* filter = meshFilter.Get()) filter->SetSharedMesh(renderMesh->GetBakeMesh());
    // A trail that fills makes its place tables again at each count, which then needs no memory of its own.
    placeShades.halfWidths.reserve(maxPoints);
    placeShades.colours.reserve(maxPoints);
    isInitialized = true;
    if (RGUIMeshRenderer* renderer = meshRenderer.Get()) {
        // Captures this mesh and not the trail, so the action has to be set again whenever
        // `renderMesh` is replaced, as happens on each pass through here.
        renderer->batchData.SetUpdateMeshAction([mesh = renderMesh] { mesh->UpdateMeshDataInRBatch(); });
    }
}

void RGUISRPTrailRenderer::UpdateCameraData() {
    const ParticleCalc& calc = ParticleCalc::Instance();
    const int layer = GetGameObject()->GetLayer();
    // Effects on the two UI layers are seen by the UI camera, and the strip must turn to the
    // camera that draws it.
    const bool isUI = layer == calc.uiEffect1Layer || layer == calc.UI3DLayer;
    cameraWorldPos = isUI ? calc.ui.cameraPos : calc.scene.cameraPos;
}

// Does not limit the count, so the caller must make room first when the ring is full.
int RGUISRPTrailRenderer::GetNewIndex() {
    pointHeadIndex = Wrap(pointHeadIndex + 1);
    ++pointUsedCount;
    return pointHeadIndex;
}

void RGUISRPTrailRenderer::WriteNewPoint(Vector3 worldPoint, float now, float distance) {
    // The unnamed fields take their defaults, which also empties the direction cache that the
    // slot's last point left behind.
    pointNativeData[GetNewIndex()] = {.worldPos = worldPoint, .startTime = now, .distance = distance};
}

// The newest point follows the node until its segment is longer than `minDistance`, then stays
// put, and the next update adds a new one. With a distance of 1, a head 0.8 from its neighbour
// goes on moving; at 1.2 it is left there.
void RGUISRPTrailRenderer::AddWorldPoint(Vector3 newWorldPoint) {
    const float now = GetParticleTime();
    std::span<TrailPointData> points = pointNativeData.AsSpan();
    if (pointUsedCount <= 0) {
        pointUsedCount = 0;
        WriteNewPoint(newWorldPoint, now, 0);
        isAddDynamicPoint = true;
    } else if (std::exchange(isAddDynamicPoint, false)) {
        // Gives up the oldest point, whose slot the new one overwrites. With 4 slots, all used,
        // and the head at 3, the count goes to 3, the new point lands in slot 0 and the count is 4
        // again.
        if (pointUsedCount >= maxPoints) --pointUsedCount;
        // The distance is worked out before the call, while `pointHeadIndex` still names the
        // previous head.
        WriteNewPoint(newWorldPoint, now, Distance(newWorldPoint, points[pointHeadIndex].worldPos));
    } else {
        TrailPointData& newest = points[pointHeadIndex];
        newest.worldPos = newWorldPoint;
        // The start time is left alone, so the head ages from when it was written, even while it
        // moves.
        newest.distance = Distance(newWorldPoint, points[Wrap(pointHeadIndex - 1)].worldPos);
        if (newest.distance > minDistance) isAddDynamicPoint = true;
    }
}

void RGUISRPTrailRenderer::UpdateLeftAndRightDir() {
    const float now = GetParticleTime();
    std::span<TrailPointData> points = pointNativeData.AsSpan();
    // The loop runs over the count as it was at the start, since the count itself falls inside.
    const int liveCount = pointUsedCount;
    for (int i = 0; i < liveCount; ++i) {
        TrailPointData& point = points[Wrap(pointHeadIndex - i)];
        const float age = now - point.startTime;
        if (age > lifeTime) {
            // Lowering the count drops points from the old end. That fits because points are
            // walked from newest to oldest, so expired ones come last: with a life of 2 and ages
            // 0.5, 1.5 and 2.5, the count goes from 3 to 2.
            --pointUsedCount;
        } else {
            point.lifeTimeProgress = 1 - age / lifeTime;
        }
    }
    // Read once per frame here, as all points share the node's present axes under a locked
    // rotation, older ones included.
    if (lockRotation) {
        const Quaternion rotation = GetTransform()->GetRotation();
        forwardDir = Normalized(rotation * Vector3{0, 0, 1});
        upDir = Normalized(rotation * UP);
    }
}

void RGUISRPTrailRenderer::UpdateUVOffsets() {
    const float now = GetParticleTime();
    // Whole turns are dropped so that the offset stays small and keeps its precision as the clock
    // grows: 0.5 a second at 3 seconds is 1.5, stored as 0.5.
    uvOffsetX = Fraction(uvScrollX * now);
    uvOffsetY = Fraction(uvScrollY * now);
}

Vector3 RGUISRPTrailRenderer::CalculateViewRightDirection(Vector3 worldPoint, Vector3 moveDir) const {
    if (lockRotation) return upDir;
    // At right angles to both the movement and the line of sight, so the strip shows its full
    // width to the camera.
    const Vector3 right = Normalized(Cross(moveDir, Normalized(worldPoint - cameraWorldPos)));
    // A NaN would spread into the vertices, so the world x axis stands in for a direction that
    // cannot be worked out.
    return std::isnan(right.x) || std::isnan(right.y) || std::isnan(right.z) ? Vector3{1, 0, 0} : right;
}

Vector3 RGUISRPTrailRenderer::GetMoveDirection(TrailPointData& point, Vector3 olderWorldPos) {
    TrailDirectionCache& cache = point.directions;
    if (!cache.hasMoveDir || !IsSame(cache.worldPos, point.worldPos) || !IsSame(cache.olderWorldPos, olderWorldPos)) {
        // Replacing the whole cache also clears `hasViewRightDir`, so a right direction made from
        // the old movement cannot outlive it.
        cache = {.worldPos = point.worldPos,
                 .olderWorldPos = olderWorldPos,
                 .moveDir = Normalized(point.worldPos - olderWorldPos),
                 .hasMoveDir = true};
    }
    return cache.moveDir;
}

Vector3 RGUISRPTrailRenderer::GetViewRightDirection(TrailPointData& point, Vector3 moveDir) const {
    if (lockRotation) return upDir;
    TrailDirectionCache& cache = point.directions;
    // Tests the camera alone, which is enough only because `GetMoveDirection` has run first for
    // this point and emptied the cache if either position changed.
    if (!cache.hasViewRightDir || !IsSame(cache.cameraWorldPos, cameraWorldPos)) {
        cache.cameraWorldPos = cameraWorldPos;
        cache.viewRightDir = CalculateViewRightDirection(point.worldPos, moveDir);
        cache.hasViewRightDir = true;
    }
    return cache.viewRightDir;
}

inline Vector3 RGUISRPTrailRenderer::GetDirections(TrailPointData& point, Vector3 olderWorldPos,
                                                   Vector3& moveDir) const {
    // A right direction is cached only beside the move direction that it was made from, and only while the rotation is
    // free: while the point, its older neighbour and the camera all stand where they stood, both are the cached ones.
    const TrailDirectionCache& cache = point.directions;
    if (!lockRotation && cache.hasViewRightDir && IsSame(cache.worldPos, point.worldPos) &&
        IsSame(cache.olderWorldPos, olderWorldPos) && IsSame(cache.cameraWorldPos, cameraWorldPos)) {
        moveDir = cache.moveDir;
        return cache.viewRightDir;
    }
    moveDir = GetMoveDirection(point, olderWorldPos);
    return GetViewRightDirection(point, moveDir);
}

// `places` is how many entries are filled and `count` is what the positions are divided by.
// `count` must be at least 2, which `UpdateTrailMesh` ensures by returning early, or the width
// step would divide by zero.
void RGUISRPTrailRenderer::UpdatePlaceShades(int places, int count, float colorOffset) {
    TrailPlaceShades& shades = placeShades;
    const auto size = static_cast<std::size_t>(places);
    // Widths and colours are tested apart, so a gradient that moves with time remakes the colours
    // each frame but leaves the widths. Empty tables always fail the size test, so the first call
    // fills both.
    if (size != shades.halfWidths.size() || count != shades.widthCount || !IsSame(baseWidth, shades.baseWidth) ||
        !IsSame(widthCurve, shades.widthCurve)) {
        shades.halfWidths.resize(size);
        for (int i = 0; i < places; ++i) {
            // The curve runs from tail to head: with 5 points, the head reads it at 1, the next at
            // 0.75 and the oldest at 0.
            const float width =
                widthCurve.Evaluate(1 - static_cast<float>(i) / static_cast<float>(count - 1)) * baseWidth;
            shades.halfWidths[i] = width * 0.5f;
        }
        shades.widthCount = count;
        shades.baseWidth = baseWidth;
        shades.widthCurve = widthCurve;
    }
    if (size != shades.colours.size() || count != shades.colourCount || !IsSame(colorOffset, shades.colorOffset) ||
        !IsSame(colorGradient, shades.colorGradient)) {
        shades.colours.resize(size);
        // Divides by `count`, not `count - 1`, so with no offset the oldest of 4 points reads the
        // gradient at 0.75. With an offset of 0.9, place 1 of 4 gives 1.15, which wraps to 0.15.
        for (int i = 0; i < places; ++i)
            shades.colours[i] = colorGradient.Evaluate(UnitRemainder(colorOffset + static_cast<float>(i) / count));
        shades.colourCount = count;
        shades.colorOffset = colorOffset;
        shades.colorGradient = colorGradient;
    }
}

void RGUISRPTrailRenderer::UpdateTrailMesh() {
    using Vertex = RGUITrailRenderMesh::Vertex_POS_COLOR_UV0;
    const bool isDrawn = pointUsedCount >= kMinPoints;
    SetMeshRendererOff(!isDrawn);
    if (!isDrawn) return;

    // Points are kept in world space so that they stay behind when the node moves. The strip is in
    // the node's space, so all of it is transformed again each frame, even where no point has
    // changed.
    const Matrix4x4 worldToLocal = GetTransform()->GetWorldToLocalMatrix();
    const float now = GetParticleTime();
    const int liveCount = pointUsedCount;
    const int count = std::min(liveCount, std::max(maxPoints, kMinPoints));
    const float colorOffset = TruncatedRemainder(now * colorSpeed, 1.0f);
    std::span<TrailPointData> points = pointNativeData.AsSpan();
    std::span<Vertex> vertices = renderMesh->GetVertices();
    UpdatePlaceShades(liveCount, count, colorOffset);
    const std::span<const float> halfWidths = placeShades.halfWidths;
    const std::span<const Color> colours = placeShades.colours;

    float total = 0;
    // Stretch needs the full length before the first vertex is written; Tile uses the running
    // length as it is.
    if (textureMode == TextureMode::Stretch) {
        for (int i = 0; i < liveCount; ++i) total += points[Wrap(pointHeadIndex - i)].distance;
    }
    float length = 0;
    // A filler repeats the last pair written, clear; before any, it lies at the origin.
    int lastPair = -1;
    // The mesh has a fixed number of pairs, so unused ones are folded onto the last real pair,
    // giving quads with no area. `lastPair` is not moved by a filler, so they all share one place.
    const auto writeFiller = [&](int pair) {
        const Vertex left = lastPair < 0 ? Vertex{} : vertices[2 * lastPair];
        const Vertex right = lastPair < 0 ? Vertex{} : vertices[2 * lastPair + 1];
        vertices[2 * pair] = {left.pos, Color::Clear(), left.uv0};
        vertices[2 * pair + 1] = {right.pos, Color::Clear(), right.uv0};
    };
    const FourLanes toLocal{LoadLanes(worldToLocal.columns[0]), LoadLanes(worldToLocal.columns[1]),
                            LoadLanes(worldToLocal.columns[2]), LoadLanes(worldToLocal.columns[3])};

    for (int i = 0; i < maxPoints; ++i) {
        if (i >= liveCount) {
            writeFiller(i);
            continue;
        }
        const int k = Wrap(pointHeadIndex - i);
        TrailPointData& point = points[k];
        // Checked again because this method takes its own time. An expired point still has to fill
        // its pair, or the vertices of an earlier frame would show.
        if (now - point.startTime > lifeTime) {
            --pointUsedCount;
            writeFiller(i);
            continue;
        }
        const float progress = 1 - (now - point.startTime) / lifeTime;
        bool isZAlpha = false;
        // The oldest point has no live older neighbour to take a direction from, so it borrows
        // that of the newer one, which this loop has already set.
        if (i + 1 == pointUsedCount) {
            point.rightDir = points[Wrap(k + 1)].rightDir;
        } else {
            Vector3 moveDir;
            point.rightDir = GetDirections(point, points[Wrap(k - 1)].worldPos, moveDir);
            // The limit of 0.5 is the cosine of 60 degrees, so a segment within 60 degrees of the
            // node's forward axis, either way, is hidden.
            isZAlpha = lockRotation && std::abs(Dot(moveDir, forwardDir)) > TRANSFORM_Z_ANGLE;
        }
        point.isTransformZAlpha = isZAlpha;
        point.lifeTimeProgress = progress;

        const Vector3 half = point.rightDir * halfWidths[i];
        // Uses the length before this point's own segment is added, so the head is at 0. For
        // distances 2, 1 and 0 from the head and a `uvScale.x` of 3, Tile gives 0, 6 and 9, and
        // Stretch gives 0, 2 and 3. A trail of no length gives 0.
        const float u = textureMode == TextureMode::Tile ? length : (total > 0 ? length / total : 0);
        length += point.distance * uvScale.x;
        const Color colour = colours[i];
        // Fades the gradient's own alpha with age: a point with 0.75 of its life left and a colour
        // alpha of 0.8 is drawn at 0.6.
        const float alpha = progress * (isZAlpha ? 0.0f : 1.0f) * colour.a;
        const Color shade{colour.r, colour.g, colour.b, alpha};
        const Lanes at{point.worldPos.x, point.worldPos.y, point.worldPos.z, 0};
        const Lanes across{half.x, half.y, half.z, 0};
        WriteVertex(vertices[2 * i], MultiplyPoint3x4(toLocal, at - across), shade, {u + uvOffsetX, uvOffsetY});
        WriteVertex(vertices[2 * i + 1], MultiplyPoint3x4(toLocal, at + across), shade,
                    {u + uvOffsetX, uvOffsetY + uvScale.y});
        lastPair = i;
    }

    // Needs a pass of its own, since a point's older neighbour is not yet judged when its vertices
    // are written above.
    if (lockRotation) {
        const int used = pointUsedCount;
        for (int i = 0; i < used; ++i) {
            const int k = Wrap(pointHeadIndex - i);
            // At either end the missing neighbour is replaced by the point itself, which keeps
            // stale slots out of the test.
            const int older = i + 1 == used ? k : Wrap(k - 1);
            const int newer = i == 0 ? k : Wrap(k + 1);
            // Alpha blends along a segment, so clearing the hidden point alone would leave its
            // neighbours fading towards it. Clearing them as well makes both of its segments fully
            // transparent.
            if (points[k].isTransformZAlpha || points[older].isTransformZAlpha || points[newer].isTransformZAlpha) {
                vertices[2 * i].color.a = vertices[2 * i + 1].color.a = 0;
            }
        }
    }
    // Comes last, after the pass above has changed alphas in the same vertex array.
    renderMesh->UpdateMeshData();
}

}  // namespace skiff
