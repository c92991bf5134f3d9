/*
 * Plays a mesh as a single particle by posing its transform and writing shader properties over
 * time. The data pool checks the pool index behind each known key, then turns a record's keyed
 * structs into the renderer's fields and optional modules. Enabling the component restarts
 * playback through PlayParticle; later updates go through UpdateParticle, which gathers time into
 * steps, lets UpdateTime change the play state, and calls UpdateProperty while playing. Modules
 * hold pointers into the file's curve and gradient pools, so those pools must stay in place while
 * the modules exist.
 */
#include "world/effects/mesh_particle_renderer.h"

#include <cmath>

#include "core/logs.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/batch/dynamic_batch.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/materials/property_blocks.h"
#include "render/pipeline/particle_calc.h"
#include "world/effects/particles/shader_ids.h"

namespace skiff {
namespace {

using Core = RGUIMeshParticleRendererCore;
using StructType = Core::StructType;
using Kind = Core::ValueKind;

// clang-format off
constexpr Core::Key kMainKeys[] = {
    {"color", Kind::Color}, {"startLocalPos", Kind::Float3}, {"startLocalEuler", Kind::Float3},
    {"startLocalScale", Kind::Float3}, {"isLocal", Kind::Bool}, {"isLoop", Kind::Bool},
    {"enableFollowScale", Kind::Bool}, {"duration", Kind::Float}, {"startTime", Kind::Float},
    {"startDelay", Kind::Float}, {"enableBillBoard", Kind::Bool}, {"simulationSpeed", Kind::Float},
    {"forceInvisiblesUpdate", Kind::Bool}, {"rotAxis", Kind::Byte}, {"enableLockAxisRot", Kind::Bool},
    {"enableUnscaledTime", Kind::Bool},
};
// An entry's position in its table is the key id in the data, here and in the tables below.
// Reordering entries would make CheckKey test the wrong pool and would no longer match the case
// numbers in the setters.
constexpr Core::Key kColorGradientKeys[] = {{"type", Kind::Byte}, {"gradient", Kind::Gradient}};
constexpr Core::Key kMoveKeys[] = {
    {"type", Kind::Byte}, {"moveDistance", Kind::Float3}, {"moveAxesPow", Kind::Float3},
    {"moveSquareDistance", Kind::Float2}, {"squareMoveDir", Kind::Byte}, {"curveX", Kind::Curve},
    {"curveY", Kind::Curve}, {"curveZ", Kind::Curve}, {"curveDisScale", Kind::Float3},
};
constexpr Core::Key kRotationKeys[] = {
    {"type", Kind::Byte}, {"axesVelocity", Kind::Float3}, {"axesVelocityPow", Kind::Float3}, {"curveX", Kind::Curve},
    {"curveY", Kind::Curve}, {"curveZ", Kind::Curve}, {"curveScale", Kind::Float3},
};
// The power key is a Float4 here but a Float3 in the move and rotation tables, so its index refers
// to a different pool.
constexpr Core::Key kScaleKeys[] = {
    {"type", Kind::Byte}, {"scaleTarget", Kind::Float3}, {"scaleAxesPow", Kind::Float4},
    {"scaleAxesOffset", Kind::Float3}, {"enableFollowCurveX", Kind::Bool}, {"curveX", Kind::Curve},
    {"curveY", Kind::Curve}, {"curveZ", Kind::Curve}, {"curveScale", Kind::Float3},
};
// The tiles are stored as a pair of floats and become integers only in SetUVAnimationModule.
constexpr Core::Key kUVAnimationKeys[] = {
    {"tiles", Kind::Float2}, {"lifeCurve", Kind::Curve}, {"count", Kind::Int}, {"cycles", Kind::Float},
};
constexpr Core::Key kUV0ZWKeys[] = {{"uvZCurve", Kind::Curve}, {"uvWCurve", Kind::Curve}};
// clang-format on

constexpr std::string_view kModuleNames[] = {"main",  "colorGradient", "move",          "rotation",
                                             "scale", "uvAnimation",   "uv0ZWAnimation"};

/// "Equal" for the values last written to the property block.
constexpr float kSameSqrDistance = 9.99999944e-11f;
// Steps per second at simulation speed 1; UpdateParticle multiplies it by the speed to get the
// least time between steps.
constexpr float kStepsPerSecond = 60;
// Shorter vectors have no usable direction and are treated as zero.
constexpr float kLeastAxisLength = 1e-5f;

// The limit is on the squared distance, about 1e-10, so two values count as equal when they lie
// less than about 0.00001 apart.
template <class V>
bool IsSame(V a, V b) {
    return SqrMagnitude(a - b) < kSameSqrDistance;
}

// Gives the zero vector for a tiny input instead of dividing by a length near zero.
Vector3 NormalizedOrZero(Vector3 value) {
    const float length = Magnitude(value);
    return length > kLeastAxisLength ? value / length : Vector3{};
}

}  // namespace

// The index into the returned span is the key id. A type without a table gives an empty span,
// which makes CheckKey pass over all of its keys.
std::span<const Core::Key> Core::GetKeys(StructType type) {
    switch (type) {
        case StructType::MainModule: return kMainKeys;
        case StructType::ColorGradientModule: return kColorGradientKeys;
        case StructType::MoveModule: return kMoveKeys;
        case StructType::RotationModule: return kRotationKeys;
        case StructType::ScaleModule: return kScaleKeys;
        case StructType::UVAnimationModule: return kUVAnimationKeys;
        case StructType::UV0ZWAnimationModule: return kUV0ZWKeys;
        default: return {};
    }
}

// Relies on kModuleNames following the numeric order of StructType. A value outside the table
// gives an empty name.
std::string_view Core::GetModuleName(StructType type) {
    const int t = ToUnderlying(type);
    return t >= 0 && t < std::ssize(kModuleNames) ? kModuleNames[t] : std::string_view{};
}

// The setters index the pools and structPool directly, so the indexes they use have to be tested
// here, before a record is applied.
void RGUIMeshParticleRendererDataPool::Check(const RGUIData&) const {
    for (const StructItem& item : structPool) {
        for (const KeyValueItem& key : item.keyValues) CheckKey(item.structType, key);
    }
    for (const MeshParticleItem& item : meshParticlePool) {
        for (const int32_t index : item.moduleIndexs)
            MemStream::CheckIndex(index, structPool.size(), "MeshParticleStructPool");
    }
}

void RGUIMeshParticleRendererDataPool::CheckKey(StructType type, const KeyValueItem& key) const {
    const std::span<const Core::Key> keys = Core::GetKeys(type);
    // An unknown key id has no kind to test against. It can be passed over because the setters
    // ignore ids they do not know.
    if (key.keyId >= keys.size()) return;
    const RGUIData& file = *rguiData;
    const int32_t value = key.index;
    switch (keys[key.keyId].kind) {
        case Kind::Float: MemStream::CheckIndex(value, file.floatPool.size(), "floatPool"); break;
        // Bools share the byte pool, so both kinds have the same bound.
        case Kind::Byte:
        case Kind::Bool: MemStream::CheckIndex(value, file.bytePool.size(), "bytePool"); break;
        case Kind::Int: MemStream::CheckIndex(value, file.intPool.size(), "intPool"); break;
        case Kind::Float2: MemStream::CheckIndex(value, file.float2Pool.size(), "float2Pool"); break;
        case Kind::Float3: MemStream::CheckIndex(value, file.float3Pool.size(), "float3Pool"); break;
        case Kind::Float4: MemStream::CheckIndex(value, file.float4Pool.size(), "float4Pool"); break;
        case Kind::Color: MemStream::CheckIndex(value, file.colorPool.size(), "colorPool"); break;
        case Kind::Curve: MemStream::CheckIndex(value, file.animationCurvePool.size(), "animationCurvePool"); break;
        case Kind::Gradient: MemStream::CheckIndex(value, file.gradientPool.size(), "gradientPool"); break;
        case Kind::None: break;
    }
}

// Applies the record's modules in list order. A record number out of range leaves the renderer as
// it was.
void RGUIMeshParticleRendererDataPool::SetMeshParticleRendererData(RGUIMeshParticleRenderer& renderer, int data) const {
    if (data < 0 || data >= GetRecordCount()) return;
    const MeshParticleItem& record = meshParticlePool[data];
    for (const int32_t index : record.moduleIndexs) {
        const StructItem& item = structPool[index];
        switch (item.structType) {
            case StructType::MainModule: SetMainModule(renderer, item.keyValues); break;
            case StructType::ColorGradientModule: SetColorGradientModule(renderer, item.keyValues); break;
            case StructType::MoveModule: SetMoveModuleModule(renderer, item.keyValues); break;
            case StructType::RotationModule: SetRotationModule(renderer, item.keyValues); break;
            case StructType::ScaleModule: SetScaleModule(renderer, item.keyValues); break;
            case StructType::UVAnimationModule: SetUVAnimationModule(renderer, item.keyValues); break;
            case StructType::UV0ZWAnimationModule: SetUV0ZWAnimationModule(renderer, item.keyValues); break;
            // An unhandled type is only logged; the loop goes on with the record's remaining
            // modules.
            default:
                Log::Error("[RGUIParticleSystemDataPool] SetParticleSystemData失败：未实现相关模块，{0}",
                           ToUnderlying(item.structType));
                break;
        }
    }
    // Must come after the loop, because it sets the flag only on modules that the loop has
    // created.
    UpdateModuleEnableState(renderer, record.moduleEnableFlag);
}

// Case numbers are positions in kMainKeys, and each case must read the pool that CheckKey tested
// for that kind. A key that the record leaves out keeps the member's present value, which after
// Release is the default.
void RGUIMeshParticleRendererDataPool::SetMainModule(RGUIMeshParticleRenderer& renderer,
                                                     std::span<const KeyValueItem> keys) const {
    const RGUIData& file = *rguiData;
    for (const auto& [keyId, index] : keys) {
        switch (keyId) {
            case 0: renderer.color = file.colorPool[index]; break;
            case 1: renderer.startLocalPos = file.float3Pool[index]; break;
            case 2: renderer.startLocalEuler = file.float3Pool[index]; break;
            case 3: renderer.startLocalScale = file.float3Pool[index]; break;
            // Only the byte 1 means true; a stored 2 reads as false. The other switches here
            // follow the same rule.
            case 4: renderer.isLocal = file.bytePool[index] == 1; break;
            case 5: renderer.isLoop = file.bytePool[index] == 1; break;
            case 6: renderer.enableFollowScale = file.bytePool[index] == 1; break;
            case 7: renderer.duration = file.floatPool[index]; break;
            case 8: renderer.startTime = file.floatPool[index]; break;
            case 9: renderer.startDelay = file.floatPool[index]; break;
            case 10: renderer.enableBillBoard = file.bytePool[index] == 1; break;
            case 11: renderer.simulationSpeed = file.floatPool[index]; break;
            case 12: renderer.forceInvisiblesUpdate = file.bytePool[index] == 1; break;
            // Stored as it is: an axis beyond Z turns nothing.
            case 13: renderer.rotAxis = static_cast<RGUIMeshParticleRenderer::RotAxis>(file.bytePool[index]); break;
            case 14: renderer.enableLockAxisRot = file.bytePool[index] == 1; break;
            case 15: renderer.enableUnscaled = file.bytePool[index] == 1; break;
            default: break;
        }
    }
}

void RGUIMeshParticleRendererDataPool::SetColorGradientModule(RGUIMeshParticleRenderer& renderer,
                                                              std::span<const KeyValueItem> keys) const {
    // Building the module anew drops what an earlier struct of the same type had set, so keys
    // missing from this struct take the module's defaults. The other module setters do the same.
    ColorGradient& module = renderer.vertColor.emplace();
    for (const auto& [keyId, index] : keys) {
        if (keyId == 0) module.type = static_cast<ColorGradientType>(rguiData->bytePool[index]);
        // Points into the file's pool instead of copying the gradient, so the pool must not move
        // or go away while the module is in use.
        if (keyId == 1) module.gradient = &rguiData->gradientPool[index];
    }
}

// Case numbers follow kMoveKeys. The three curves are kept as pointers into the file's curve pool,
// while distances, powers and scales are copied.
void RGUIMeshParticleRendererDataPool::SetMoveModuleModule(RGUIMeshParticleRenderer& renderer,
                                                           std::span<const KeyValueItem> keys) const {
    const RGUIData& file = *rguiData;
    Move& module = renderer.moveParticles.emplace();
    for (const auto& [keyId, index] : keys) {
        switch (keyId) {
            case 0: module.type = static_cast<MoveType>(file.bytePool[index]); break;
            case 1: module.moveDistance = file.float3Pool[index]; break;
            case 2: module.moveAxesPow = file.float3Pool[index]; break;
            case 3: module.moveSquareDistance = file.float2Pool[index]; break;
            case 4: module.squareMoveDir = static_cast<SquareMoveDir>(file.bytePool[index]); break;
            case 5: module.curveX = &file.animationCurvePool[index]; break;
            case 6: module.curveY = &file.animationCurvePool[index]; break;
            case 7: module.curveZ = &file.animationCurvePool[index]; break;
            case 8: module.curveDisScale = file.float3Pool[index]; break;
            default: break;
        }
    }
}

// Case numbers follow kRotationKeys. This table has no square-movement keys, so the curves start
// at id 3 here and not at 5 as in the move module.
void RGUIMeshParticleRendererDataPool::SetRotationModule(RGUIMeshParticleRenderer& renderer,
                                                         std::span<const KeyValueItem> keys) const {
    const RGUIData& file = *rguiData;
    Rotation& module = renderer.rotationParticles.emplace();
    for (const auto& [keyId, index] : keys) {
        switch (keyId) {
            case 0: module.type = static_cast<ParticleRotationType>(file.bytePool[index]); break;
            case 1: module.axesVelocity = file.float3Pool[index]; break;
            case 2: module.axesVelocityPow = file.float3Pool[index]; break;
            case 3: module.curveX = &file.animationCurvePool[index]; break;
            case 4: module.curveY = &file.animationCurvePool[index]; break;
            case 5: module.curveZ = &file.animationCurvePool[index]; break;
            case 6: module.curveScale = file.float3Pool[index]; break;
            default: break;
        }
    }
}

// Case numbers follow kScaleKeys. Ids 5 to 8 carry the same kinds as in the move module, but ids 2
// to 4 differ, so the two switches cannot be shared.
void RGUIMeshParticleRendererDataPool::SetScaleModule(RGUIMeshParticleRenderer& renderer,
                                                      std::span<const KeyValueItem> keys) const {
    const RGUIData& file = *rguiData;
    Scale& module = renderer.scaleParticles.emplace();
    for (const auto& [keyId, index] : keys) {
        switch (keyId) {
            case 0: module.type = static_cast<ParticleScaleType>(file.bytePool[index]); break;
            case 1: module.scaleTarget = file.float3Pool[index]; break;
            case 2: module.scaleAxesPow = file.float4Pool[index]; break;
            case 3: module.scaleAxesOffset = file.float3Pool[index]; break;
            case 4: module.enableFollowCurveX = file.bytePool[index] == 1; break;
            case 5: module.curveX = &file.animationCurvePool[index]; break;
            case 6: module.curveY = &file.animationCurvePool[index]; break;
            case 7: module.curveZ = &file.animationCurvePool[index]; break;
            case 8: module.curveScale = file.float3Pool[index]; break;
            default: break;
        }
    }
}

// Case numbers follow kUVAnimationKeys. This is the one module that reads the int pool, for its
// count.
void RGUIMeshParticleRendererDataPool::SetUVAnimationModule(RGUIMeshParticleRenderer& renderer,
                                                            std::span<const KeyValueItem> keys) const {
    const RGUIData& file = *rguiData;
    UVAnimation& module = renderer.uvAnimation.emplace();
    for (const auto& [keyId, index] : keys) {
        switch (keyId) {
            case 0: module.tiles = {ToInt32(file.float2Pool[index].x), ToInt32(file.float2Pool[index].y)}; break;
            case 1: module.lifeCurve = &file.animationCurvePool[index]; break;
            case 2: module.count = file.intPool[index]; break;
            case 3: module.cycles = file.floatPool[index]; break;
            default: break;
        }
    }
}

// Either curve may be absent from the struct; its pointer then stays as the fresh module has it.
void RGUIMeshParticleRendererDataPool::SetUV0ZWAnimationModule(RGUIMeshParticleRenderer& renderer,
                                                               std::span<const KeyValueItem> keys) const {
    UV0ZWAnimation& module = renderer.uv0ZWAnimation.emplace();
    for (const auto& [keyId, index] : keys) {
        if (keyId == 0) module.uvZCurve = &rguiData->animationCurvePool[index];
        if (keyId == 1) module.uvWCurve = &rguiData->animationCurvePool[index];
    }
}

void RGUIMeshParticleRendererDataPool::UpdateModuleEnableState(RGUIMeshParticleRenderer& renderer, int enableFlag) {
    // The shift binds tighter than the mask, so the bit's position is the type's numeric value:
    // for a type numbered 2, a flag of 4 gives 4 >> 2 & 1 = 1, and a flag of 3 gives 0.
    const auto bit = [&](StructType type) { return (enableFlag >> ToUnderlying(type) & 1) != 0; };
    // A flag bit for a module that the record did not create has no effect.
    if (renderer.vertColor) renderer.vertColor->enable = bit(StructType::ColorGradientModule);
    if (renderer.moveParticles) renderer.moveParticles->enable = bit(StructType::MoveModule);
    if (renderer.rotationParticles) renderer.rotationParticles->enable = bit(StructType::RotationModule);
    if (renderer.scaleParticles) renderer.scaleParticles->enable = bit(StructType::ScaleModule);
    if (renderer.uvAnimation) renderer.uvAnimation->enable = bit(StructType::UVAnimationModule);
    if (renderer.uv0ZWAnimation) renderer.uv0ZWAnimation->enable = bit(StructType::UV0ZWAnimationModule);
}

// Puts back the defaults, so that the next record read into this object starts clean: records list
// only some keys, and whatever they omit keeps the value set here.
void RGUIMeshParticleRenderer::Release() {
    RGUICom::Release();
    color = Color::White();
    startLocalPos = startLocalEuler = {};
    startLocalScale = Vector3::One();
    isLocal = isLoop = enableFollowScale = enableBillBoard = forceInvisiblesUpdate = false;
    enableLockAxisRot = enableUnscaled = false;
    duration = 20;
    startTime = startDelay = 0;
    simulationSpeed = 1;
    rotAxis = RotAxis::X;
    // Dropping the modules also drops their pointers into the file's pools.
    vertColor.reset();
    moveParticles.reset();
    rotationParticles.reset();
    scaleParticles.reset();
    uvAnimation.reset();
    uv0ZWAnimation.reset();
    meshRenderer = nullptr;
    transform = nullptr;
    simulationFrameRateTime = delayPassTime = passTime = 0;
    playState = ParticlePlayState::Stop;
    // These cached values are chosen to differ from what a renderer without modules writes, so
    // that its first comparison fails and the write happens. The sheet is then {0, 0, 1, 1}
    // against zeros, and ZW is zero against -1, a squared distance of 1.
    blockLocalScale = blockLocalRot = {};
    blockSheetData = {};
    blockUV0_ZW = {-1, 0, 0, 0};
    blockVertColor = Color::Clear();
    sharedBlock = false;
    stepCount = 0;
}

void RGUIMeshParticleRenderer::ReadInPool(int index) {
    RGUICom::ReadInPool(index);
    const MeshParticleRendererItem& item = RGUIMeshParticleRendererComDataPool::GetItem(*this, index);
    // Without this section in the file, the renderer keeps the values it already has.
    if (const auto* records =
            rguiData->GetSectionData<RGUIMeshParticleRendererDataPool>(SerializeID::MeshParticleRendererPool))
        records->SetMeshParticleRendererData(*this, item.dataId);
}

// Looks up what playback writes to. Without a mesh renderer on the entity, the transform is still
// animated and only the property block writes and the hiding fall away.
void RGUIMeshParticleRenderer::OnAwakeInNodeTree() {
    transform = GetTransform();
    RGUIRenderer* renderer = node && node->GetEntity() ? node->GetEntity()->TryGetRendererCom() : nullptr;
    // The type test guards the static_cast, since the entity's renderer may be of another kind.
    meshRenderer =
        renderer && renderer->comType == ComType::MeshRenderer ? static_cast<RGUIMeshRenderer*>(renderer) : nullptr;
    if (!meshRenderer) return;
    meshRenderer->SetShadowCastingMode(host::ShadowCastingMode::Off);
    meshRenderer->SetReceiveShadows(false);
    meshRenderer->SetLightProbeUsage(host::LightProbeUsage::Off);
    meshRenderer->SetReflectionProbeUsage(host::ReflectionProbeUsage::Off);
}

// The order matters: sharedBlock must be set before PlayParticle, which already writes properties
// with it. The mesh is hidden first and PlayParticle shows it again at once when there is no start
// delay.
void RGUIMeshParticleRenderer::OnEnableInNodeTree() {
    RGUICom::OnEnableInNodeTree();
    playState = ParticlePlayState::Stop;
    // Billboards do not use the shared block; theirs holds the instance id of their own transform.
    sharedBlock = !enableBillBoard;
    SetHidden(true);
    PlayParticle();
    RGUIRunners::AddUpdate(this);
}

// Play state and times stay as they are, but they do not resume: the next enable starts over
// through PlayParticle.
void RGUIMeshParticleRenderer::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

// Removes the values that playback wrote, so they do not stay behind on the mesh renderer.
void RGUIMeshParticleRenderer::OnDestroyInNodeTree() {
    RGUICom::OnDestroyInNodeTree();
    if (meshRenderer) RGUIMaterialPropertyBlocks::ClearPropertyBlock(meshRenderer);
}

void RGUIMeshParticleRenderer::OnUpdate() {
    UpdateParticle(enableUnscaled ? host::Time::GetUnscaledDeltaTime() : host::Time::GetDeltaTime());
}

void RGUIMeshParticleRenderer::OnMeshLoad(RMesh* mesh, std::string_view /*abName*/, std::string_view /*assetName*/) {
    RBatchDynamicBatch::AddMesh(mesh);
}

// Does nothing without a mesh renderer, so the play state can change in the same way whether or
// not there is something to draw.
void RGUIMeshParticleRenderer::SetHidden(bool isHidden) {
    if (meshRenderer) meshRenderer->SetForceRenderingOff(isHidden, RGUIRenderer::RenderingReason::MeshParticle);
}

void RGUIMeshParticleRenderer::PlayParticle() {
    simulationFrameRateTime = 0;
    delayPassTime = 0;
    // The start time wraps into one cycle: with a duration of 20, a start time of 25 begins at 5.
    // The test keeps a zero duration out of the remainder.
    passTime = duration > 0 ? TruncatedRemainder(startTime, duration) : 0;
    simulationSpeed = 1;
    stepCount = 0;
    // A system that is not local takes its start pose from the transform's world pose at the
    // moment of play, replacing the record's.
    if (!isLocal && transform) {
        startLocalPos = transform->GetPosition();
        startLocalEuler = transform->GetEulerAngles();
        startLocalScale = transform->GetLossyScale();
    }
    if (startDelay > 0) {
        SetHidden(true);
        playState = ParticlePlayState::Waiting;
    } else {
        playState = ParticlePlayState::Playing;
        SetHidden(false);
    }
    // Runs while waiting too, so the pose and shader values are in place before the delay ends.
    UpdateProperty();
}

// Gathers frame time until a step is due, then advances the clock and, if the particle is playing
// and may be seen, its properties. A stopped particle returns at once and gathers nothing.
void RGUIMeshParticleRenderer::UpdateParticle(float deltaTime) {
    if (playState != ParticlePlayState::Waiting && playState != ParticlePlayState::Playing) return;
    // Written as a negated test so that a NaN speed is also replaced by the minimum.
    if (!(simulationSpeed > minSimulationSpeed)) simulationSpeed = minSimulationSpeed;
    simulationFrameRateTime += deltaTime;
    // At speed 1 a step needs 1/60 s, about 0.0167. With frames of 0.01 s the first one returns
    // here, and the second brings the sum to 0.02 and runs a step with all of it.
    if (simulationFrameRateTime < 1 / (simulationSpeed * kStepsPerSecond)) return;
    ++stepCount;
    UpdateTime(simulationFrameRateTime);
    simulationFrameRateTime = 0;
    // UpdateTime may just have ended the playback, or the delay may still be running; neither
    // needs new properties. If the delay has just ended, the update goes on in this same call.
    if (playState != ParticlePlayState::Playing) return;
    // Time has already advanced by now, so a particle that was out of view continues at the right
    // moment when it is seen again. forceInvisiblesUpdate overrides the visibility test, but not
    // rendering that is forced off.
    if (meshRenderer && (meshRenderer->GetForceRenderingOff() || !(meshRenderer->IsVisible() || forceInvisiblesUpdate)))
        return;
    UpdateProperty();
}

// Advances either the cycle or the start delay, never both in one call. Time left over from the
// delay is not added to passTime.
void RGUIMeshParticleRenderer::UpdateTime(float dt) {
    if (playState == ParticlePlayState::Playing) {
        passTime += dt;
        if (passTime >= duration) {
            // A loop carries the excess into the next cycle: at a duration of 20, a passTime of
            // 20.5 becomes 0.5. With a duration of zero there is no cycle to wrap into, so even a
            // looping particle stops.
            if (isLoop && duration > 0) {
                passTime = TruncatedRemainder(passTime, duration);
            } else {
                // Holds the time at the end, so progress cannot run past the duration once the
                // particle has stopped.
                passTime = duration;
                playState = ParticlePlayState::Stop;
                SetHidden(true);
            }
        }
    } else if (playState == ParticlePlayState::Waiting) {
        delayPassTime += dt;
        if (startDelay <= delayPassTime) {
            playState = ParticlePlayState::Playing;
            SetHidden(false);
        }
    }
}

// UpdateTrs and UpdateLockAxisRot test enableLockAxisRot in opposite ways, so only one of them
// touches the transform in a pass.
void RGUIMeshParticleRenderer::UpdateProperty() {
    UpdateTrs();
    UpdateVertColor();
    UpdateUV();
    UpdateLockAxisRot();
}

void RGUIMeshParticleRenderer::UpdateTrs() {
    // Locking an axis turns off the whole pose update, with its movement, scale and billboard
    // values, and leaves only the turn towards the camera.
    if (enableLockAxisRot || !transform) return;
    const float progress = GetProgress();
    // A missing module contributes the neutral value: zero for the turn and the move, which are
    // added to the start pose, and one for the size, which multiplies it. A turn of 30 on a start
    // angle of 15 gives 45.
    const Vector3 turn = rotationParticles ? rotationParticles->GetTrsRotation(progress) : Vector3{};
    const Vector3 move = moveParticles ? moveParticles->GetTrsMove(progress) : Vector3{};
    const Vector3 size = scaleParticles ? scaleParticles->GetTrsScale(progress) : Vector3::One();
    transform->SetLocalPosition(move + startLocalPos);
    const Vector3 euler = turn + startLocalEuler;
    transform->SetLocalEulerAngles(euler);
    const Vector3 scale = size * startLocalScale;
    // With enableFollowScale the transform keeps its own scale, and the computed one reaches only
    // the billboard property below.
    if (!enableFollowScale) transform->SetLocalScale(scale);

    if (!enableBillBoard || !meshRenderer) return;
    // A following billboard cannot skip the write, because a parent may change the lossy scale
    // while the local values stay the same.
    if (IsSame(scale, blockLocalScale) && IsSame(euler, blockLocalRot) && !enableFollowScale) return;
    const Vector3 billboardScale = enableFollowScale ? scale * transform->GetLossyScale() : scale;
    // Brings each angle within one turn for the shader: 370 becomes 10.
    const Vector3 angles{TruncatedRemainder(euler.x, 360.0f), TruncatedRemainder(euler.y, 360.0f),
                         TruncatedRemainder(euler.z, 360.0f)};
    const GPUParticleShaderID& ids = GPUParticleShaderID::Get();
    // The fourth component carries the transform's instance id as a float, next to the scale.
    RGUIMaterialPropertyBlocks::SetPropertyBlockVector(
        meshRenderer, ids.billboardScaleID,
        {billboardScale.x, billboardScale.y, billboardScale.z, static_cast<float>(transform->GetInstanceId())},
        sharedBlock);
    RGUIMaterialPropertyBlocks::SetPropertyBlockVector(meshRenderer, ids.billboardRotID,
                                                       {angles.x, angles.y, angles.z, 0}, sharedBlock);
    blockLocalScale = scale;
    blockLocalRot = angles;
}

// The gradient tints the base colour only when its module exists, is enabled and has a gradient;
// otherwise the base colour is used alone.
void RGUIMeshParticleRenderer::UpdateVertColor() {
    Color tint = color;
    if (vertColor && vertColor->enable && vertColor->gradient)
        tint = tint * vertColor->gradient->Evaluate(GetProgress());
    if (IsSame(tint.ToVector4(), blockVertColor.ToVector4())) return;
    if (meshRenderer)
        RGUIMaterialPropertyBlocks::SetPropertyBlockColor(meshRenderer, GPUParticleShaderID::Get().vertColorID, tint,
                                                          sharedBlock);
    // Remembered even without a mesh renderer, so the comparison above also returns early in that
    // case.
    blockVertColor = tint;
}

// The sheet and the ZW values are compared and written separately, so a change in one does not
// rewrite the other. Without their modules they fall back to {0, 0, 1, 1} and zero.
void RGUIMeshParticleRenderer::UpdateUV() {
    const float progress = GetProgress();
    const GPUParticleShaderID& ids = GPUParticleShaderID::Get();
    const Vector4 sheet = uvAnimation ? uvAnimation->GetSheet(progress) : Vector4{0, 0, 1, 1};
    if (!IsSame(sheet, blockSheetData)) {
        if (meshRenderer)
            RGUIMaterialPropertyBlocks::SetPropertyBlockVector(meshRenderer, ids.uvAnimationSheetID, sheet,
                                                               sharedBlock);
        blockSheetData = sheet;
    }
    const Vector4 zw = uv0ZWAnimation ? uv0ZWAnimation->GetUV(progress) : Vector4{};
    if (!IsSame(zw, blockUV0_ZW)) {
        if (meshRenderer)
            RGUIMaterialPropertyBlocks::SetPropertyBlockVector(meshRenderer, ids.uv0_ZWID, zw, sharedBlock);
        blockUV0_ZW = zw;
    }
}

// Turns one of the transform's directions towards the camera within a plane, leaving out the
// component along the locked axis.
void RGUIMeshParticleRenderer::UpdateLockAxisRot() {
    if (!enableLockAxisRot || !transform) return;
    const ParticleCalc& calc = ParticleCalc::Instance();
    const int layer = GetGameObject()->GetLayer();
    // Objects on the two UI layers face the UI camera, and those on other layers face the scene
    // camera.
    const bool isUi = layer == calc.uiEffect1Layer || layer == calc.UI3DLayer;
    const Vector3 d = (isUi ? calc.ui.cameraPos : calc.scene.cameraPos) - transform->GetPosition();
    switch (rotAxis) {
        // For a camera offset of {3, 4, 5} the Z part is dropped, and {3, 4, 0} with length 5
        // becomes {0.6, 0.8, 0}. A camera straight along the axis leaves no direction, so the zero
        // vector is passed.
        case RotAxis::Z: transform->SetRight(NormalizedOrZero({d.x, d.y, 0})); break;
        case RotAxis::Y: transform->SetForward(NormalizedOrZero({d.x, 0, d.z})); break;
        case RotAxis::X: transform->SetUp(NormalizedOrZero({0, d.y, d.z})); break;
    }
}

}  // namespace skiff
