/*
 * Runs one CPU particle system from mesh hand-over to recycling, leaving drawing and the per-frame
 * entry step to the virtual methods of its variants. `OnMeshLoad` builds the data once through
 * `InitData`; after that `OnLateUpdate` settles the play state and frame time and hands over to
 * the variant's `UpdateParticle`. `UpdateMesh` steps the particles already alive, emits new ones,
 * updates the birth sub-emitters and then decides whether the system has run out. Records travel
 * from `Pop` to `playingList`, on death to `stopPool`, and back to the shared pool in
 * `RecycleSubData`. The switches in `enableFuncs` guard the optional modules, so they must be set
 * before anything plays and must outlive the recycling.
 */
#include "world/effects/mul_particle_system.h"

#include <limits>
#include <set>
#include <string>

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
#include "render/components/mesh_renderer.h"
#include "render/objects/mesh.h"
#include "render/pipeline/particle_calc.h"
#include "world/effects/particles/library_pools.h"
#include "world/effects/particles/particle_simulation.h"
#include "world/effects/particles/random_source.h"
#include "world/effects/srp_trail_renderer.h"

namespace skiff {

namespace {

/// The rate clock of a Curve play, and of a Stand play at rate 0, lies so far back that the first frame may emit.
constexpr float kCurveStartEmitTime = -1000;
constexpr float kNoRateStartEmitTime = -1000000;
/// 2^31, the least float that no int32 holds.
constexpr float kInt32Bound = 2147483648.0f;

}  // namespace

// The set of logged keys is static, so it is shared by both variants and lasts for the whole run.
// Without an entity there is no template to name, and the key falls back to `what`, which gives
// one line per kind of missing part.
void RGUIMulParticleSystemCPU::LogMissingParts(std::string_view what) const {
    // One line for each template, however many of its instances there are.
    static std::set<std::string> logged;
    const RGUIEntity* entity = node ? node->GetEntity() : nullptr;
    const std::string key = entity ? Format("{0}/{1}/{2}", entity->GetAbName(), entity->GetAssetName(), node->GetName())
                                   : std::string(what);
    if (!logged.insert(key).second) return;
    Log::Error("多粒子[{0}] 节点缺少{1}，粒子系统不会播放 : {2}", EnumName(comType), what, key);
}

// Puts the component back to its unused state for its next use. It does not empty `playingList` or
// `stopPool`, so `RecycleSubData` must have run first; that call also still needs the trail array
// and the switches cleared here.
void RGUIMulParticleSystemCPU::ResetFields() {
    playState = ParticlePlayState::Stop;
    isMeshLoad = isInitData = isLinkSubEmitter = false;
    passTime = lastEmitTime = delayTime = moveDistance = deltaTime = 0;
    lastEmitPos = gravitySpeed = cameraWorldPos = cameraLocalPos = worldPos = worldScale = eulerAngles = {};
    maxParticleCount = popCount = updateFrame = 0;
    hasStopTrailPool = false;
    stopTrailPool.clear();
    rguiTrailRendererArray.clear();
    hasTrailRendererArray = false;
    burstEmitDatas.clear();
    meshRenderer = nullptr;
    rmesh = nullptr;
    worldToLocalMatrix = localToWorldMatrix = Matrix4x4::Identity();
    rotation = rotationInv = cameraRotationLocal = Quaternion{0, 0, 0, 0};
    enableFuncs.fill(false);
}

// The order matters. Recycling comes first because it reads the switches, the trail handles and
// the birth sub-emitter set. `std::exchange` leaves null behind, so a set already given back by
// `OnDestroyInNodeTree` is not given back twice.
void RGUIMulParticleSystemCPU::Release() {
    RecycleSubData();
    MulParticleMeshDataPool::Release(std::exchange(mainParticleSubEmittersBirth, nullptr));
    ReleaseRenderer();
    // Before the setting, whose bursts the burst states read.
    burstEmitDatas.clear();
    setting.Clear();
    ResetFields();
}

// Trails are linked anew on each call. Sub-emitters are linked again only in a variant whose
// `LinksSubEmittersOnce` is false; in the other, `isLinkSubEmitter` holds until `ResetFields`
// clears it.
void RGUIMulParticleSystemCPU::OnLinkInNodeTree() {
    LinkTrails();
    if (!LinksSubEmittersOnce() || !isLinkSubEmitter) LinkSubEmitters();
    isLinkSubEmitter = true;
}

void RGUIMulParticleSystemCPU::LinkTrails() {
    if (!setting.enableTrailRenderer) return;
    hasTrailRendererArray = true;
    // One entry per link ID, left null where the node or its trail component is not found.
    // Positions must not shift, because a particle's `trailID` is an index into this array.
    rguiTrailRendererArray.assign(setting.trailRendererLinkIDArray.size(), nullptr);
    for (size_t i = 0; i < rguiTrailRendererArray.size(); ++i) {
        if (const RGUINode* linked = node->GetLinkEntityNode(setting.trailRendererLinkIDArray[i]))
            rguiTrailRendererArray[i] = linked->GetCom<RGUISRPTrailRenderer>();
    }
}

void RGUIMulParticleSystemCPU::LinkSubEmitters() {
    SubEmitters* subEmitters = setting.subEmitters;
    if (!subEmitters || !subEmitters->enable || subEmitters->datas.empty()) return;
    // The set is taken once and kept across later links. While it is null, `Pop` attaches no birth
    // sub-emitters, and the update and clear steps skip it.
    if (LinksSubEmittersOnce() && !mainParticleSubEmittersBirth)
        mainParticleSubEmittersBirth = MulParticleMeshDataPool::GetMainParticleSubEmitters();
    for (SubEmittersData* entry : subEmitters->datas) {
        const RGUINode* linked = node->GetLinkEntityNode(entry->objLinkID);
        if (!linked) continue;
        RGUICom* renderer = linked->GetCom(ComType::MulMeshRendererCPU);
        if (!renderer) renderer = linked->GetCom(ComType::MulParticleRendererCPU);
        // The cast holds because the component was looked up by one of the two types that derive
        // from this class. An entry whose node or component is missing keeps the link it had.
        if (renderer) entry->particleRenderer = static_cast<RGUIMulParticleSystemCPU*>(renderer);
    }
}

void RGUIMulParticleSystemCPU::OnAwakeInNodeTree() {
    worldToLocalMatrix = localToWorldMatrix = Matrix4x4::Identity();
    meshRenderer = GetCom<RGUIMeshRenderer>();
    if (RGUIMeshRenderer* renderer = meshRenderer.Get()) {
        renderer->SetShadowCastingMode(host::ShadowCastingMode::Off);
        renderer->SetReceiveShadows(false);
        renderer->SetLightProbeUsage(host::LightProbeUsage::Off);
        renderer->SetReflectionProbeUsage(host::ReflectionProbeUsage::Off);
    }
    OnAwakeRenderer();
}

// On a first enable the mesh may not be there yet; then nothing plays here and `OnMeshLoad` starts
// the system instead. On a later enable the data still exist, so the system plays again from the
// start.
void RGUIMulParticleSystemCPU::OnEnableInNodeTree() {
    playState = ParticlePlayState::Stop;
    OnEnableRenderer();
    if (isInitData) PlayParticle();
    RGUIRunners::AddLateUpdate(this, kLateUpdatePriority);
}

// The state is set to Stop before the records go back, and the late update is removed, so no step
// runs on an emptied system.
void RGUIMulParticleSystemCPU::OnDisableInNodeTree() {
    playState = ParticlePlayState::Stop;
    OnDisableRenderer();
    RGUIRunners::RemoveLateUpdate(this);
    RecycleSubData();
}

void RGUIMulParticleSystemCPU::OnDestroyInNodeTree() {
    RecycleSubData();
    OnDestroyRenderer();
    // From here `Pop` and `PopSubParticleDeath` give nothing to systems that still link to this
    // one. `isMeshLoad` stays set, so a late mesh cannot build the data again before the component
    // is released.
    isInitData = false;
    MulParticleMeshDataPool::Release(std::exchange(mainParticleSubEmittersBirth, nullptr));
}

void RGUIMulParticleSystemCPU::OnMeshLoad(RMesh* mesh, std::string_view abName, std::string_view assetName) {
    // The flag is set even when the variant then refuses the mesh, so a refused mesh leaves the
    // system idle for the rest of this use.
    if (std::exchange(isMeshLoad, true)) return;
    if (!AcceptMesh(mesh, abName, assetName)) return;
    rmesh = mesh;
    setting.abName = abName;
    setting.assetName = assetName;
    isInitData = true;
    InitData();
    // An inactive component only keeps its data; `OnEnableInNodeTree` sees `isInitData` and plays
    // it later.
    if (IsActiveAndEnabled()) PlayParticle();
    AfterMeshLoad();
}

// A set switch also proves that the module's pointer is not null, which is why the rest of the
// code follows these pointers after testing the switch alone. A module added here must keep that
// rule.
void RGUIMulParticleSystemCPU::UpdateEnableFuncs() {
    const MulParticleSetting& s = setting;
    enableFuncs[ParticleModule::kColorOverLifetime] = s.colorOverLifeTime && s.colorOverLifeTime->enable;
    enableFuncs[ParticleModule::kTextureSheet] = s.uvAnimation && s.uvAnimation->enable;
    enableFuncs[ParticleModule::kUV0ZW] = s.uv0ZWAnimation && s.uv0ZWAnimation->enable;
    enableFuncs[ParticleModule::kShape] = s.mulParticleShape && s.mulParticleShape->enable;
    enableFuncs[ParticleModule::kVelocityOverLifetime] = s.velocityOverLifeTime && s.velocityOverLifeTime->enable;
    enableFuncs[ParticleModule::kSizeOverLifetime] = s.sizeOverLifeTime && s.sizeOverLifeTime->enable;
    enableFuncs[ParticleModule::kRotationOverLifetime] = s.rotationOverLifeTime && s.rotationOverLifeTime->enable;
    enableFuncs[ParticleModule::kStartSize] = s.startSize && s.startSize->enable;
    enableFuncs[ParticleModule::kStartRotation] = s.startRotation && s.startRotation->enable;
    enableFuncs[ParticleModule::kStartSpeed] = s.startSpeed && s.startSpeed->enable;
    enableFuncs[ParticleModule::kBursts] = s.mulBursts && s.mulBursts->enable;
    // This reads what `LinkTrails` left behind, so the node must be linked before the data are
    // built, or the system plays without trails.
    enableFuncs[ParticleModule::kTrails] = s.enableTrailRenderer && hasTrailRendererArray;
    enableFuncs[ParticleModule::kLimitVelocity] = s.limitVelocityOverLifetime && s.limitVelocityOverLifetime->enable;
    enableFuncs[ParticleModule::kSubEmitters] = s.subEmitters && s.subEmitters->enable && !s.subEmitters->datas.empty();
}

void RGUIMulParticleSystemCPU::InitData() {
    UpdateEnableFuncs();
    // A seek from a record may lie anywhere; each cursor starts at its place within the tables.
    if (enableFuncs[ParticleModule::kShape]) {
        MulParticleShape& shape = *setting.mulParticleShape;
        shape.Init();
        if (shape.enableFixdEmitter)
            setting.fixedPosEmitterRandomIndex = GPUParticleCore::ToCursor(shape.fixdEmitterRandomSeek);
    }
    if (enableFuncs[ParticleModule::kStartSize] && setting.startSize->enableFixedRandom)
        setting.fixedSizeEmitterRandomIndex = GPUParticleCore::ToCursor(setting.startSize->fixedEmitterRandomSeek);
    if (enableFuncs[ParticleModule::kStartRotation] && setting.startRotation->enableFixedRandom)
        setting.fixedRotEmitterRandomIndex = GPUParticleCore::ToCursor(setting.startRotation->fixedEmitterRandomSeek);
    if (enableFuncs[ParticleModule::kStartSpeed] && setting.startSpeed->enableFixedRandom)
        setting.fixedSpeedEmitterRandomIndex = GPUParticleCore::ToCursor(setting.startSpeed->fixedEmitterRandomSeek);

    const float maxLife = setting.startLife ? setting.startLife->maxLife : 0;
    maxParticleCount = setting.MaxParticleCount(maxLife);
    burstEmitDatas.clear();
    if (enableFuncs[ParticleModule::kBursts]) {
        for (const BurstData& burst : setting.mulBursts->burstDatas) burstEmitDatas.emplace_back(burst);
        // The rate's share and the bursts' share are added as doubles, so two large int32 counts
        // cannot overflow before the clamp. The result caps `popCount`, and so the number of slots
        // in use.
        maxParticleCount =
            ClampParticleCount(static_cast<double>(maxParticleCount) + setting.mulBursts->GetMaxCount(maxLife));
    }
    InitRenderData();

    if (enableFuncs[ParticleModule::kTrails]) {
        hasStopTrailPool = true;
        stopTrailPool.clear();
        // Pushed in ascending order, so the first particle takes the last trail.
        for (size_t i = 0; i < rguiTrailRendererArray.size(); ++i) {
            RGUISRPTrailRenderer* trail = rguiTrailRendererArray[i].Get();
            // Only indices with a living trail enter the pool, so a missing one never uses up a
            // particle's turn. Each trail starts switched off, until `PopTrailID` hands it out.
            if (!trail) continue;
            stopTrailPool.push_back(static_cast<int32_t>(i));
            trail->SetIsEnabled(false, true);
        }
    }
}

void RGUIMulParticleSystemCPU::ResetPlay() {
    if (enableFuncs[ParticleModule::kShape]) setting.mulParticleShape->Reset();
    switch (setting.emitType) {
        case ParticleEmitType::Curve: lastEmitTime = kCurveStartEmitTime; break;
        case ParticleEmitType::Stand:
            // One interval back makes the first particle due at clock 0. At rate 4 the clock
            // starts at -0.25, and 0 - (-0.25) reaches the interval of 0.25 in the first frame.
            // Rate 0 is kept apart because it cannot be divided by.
            lastEmitTime = setting.rateOverTime == 0 ? kNoRateStartEmitTime : -1 / setting.rateOverTime;
            break;
        case ParticleEmitType::Distance: break;
    }
    // A system always starts at clock 0: there is no warm-up, and the setting's start time plays no part.
    passTime = 0;
    delayTime = setting.startDelay;
    // Distance emission measures from here, so a move made before the play emits nothing.
    lastEmitPos = GetTransform()->GetPosition();
    moveDistance = 0;
    RecycleSubData();
    for (BurstEmitData& burst : burstEmitDatas) burst.Clear();
}

void RGUIMulParticleSystemCPU::StartRateCurve() {
    if (setting.emitType == ParticleEmitType::Curve && setting.rateOverTimeCurve)
        setting.rateOverTimeCurve->SetStartData();
}

void RGUIMulParticleSystemCPU::OnLateUpdate() {
    if (!isInitData) return;
    const int frameCount = host::Time::GetFrameCount();
    // A frame already marked in `updateFrame` gets a step of 0, so that its time is not counted
    // twice.
    const float dt = updateFrame == frameCount ? 0
                     : setting.enableUnscaled  ? host::Time::GetUnscaledDeltaTime()
                                               : host::Time::GetDeltaTime();
    deltaTime = dt;
    switch (playState) {
        case ParticlePlayState::Waiting:
            delayTime -= dt;
            // A delay of 0 ends on the first update. The frame that ends the delay goes on to
            // `UpdateParticle` with its whole `dt`: with 0.01 left and a step of 0.016, the system
            // still plays 0.016.
            if (delayTime > 0) {
                updateFrame = frameCount;
                return;
            }
            playState = ParticlePlayState::Playing;
            OnDelayEnded();
            break;
        case ParticlePlayState::Playing: break;
        // Marking the frame while paused means that a resume within the same frame steps by 0.
        case ParticlePlayState::Pause: updateFrame = frameCount; return;
        case ParticlePlayState::Stop: return;
    }
    UpdateParticle(frameCount, dt);
}

// Both clocks move back by a cycle so that their gap survives the wrap. With a duration of 5, a
// clock of 5.1 and a last emission at 4.9 become 0.1 and -0.1, still 0.2 apart. A system that does
// not loop runs on past its duration, which is how `UpdateMesh` knows that it has ended.
void RGUIMulParticleSystemCPU::UpdateTime(float dt) {
    passTime += dt;
    if (passTime >= setting.duration && setting.isLoop) {
        passTime = TruncatedRemainder(passTime, setting.duration);
        lastEmitTime -= setting.duration;
    }
}

int32_t RGUIMulParticleSystemCPU::GetLayer() const {
    return GetGameObject()->GetLayer();
}

// Decides between the UI camera and the scene camera in `UpdateCalcData`.
bool RGUIMulParticleSystemCPU::IsUILayer(int32_t layer) const {
    const ParticleCalc& calc = ParticleCalc::Instance();
    return layer == calc.uiEffect1Layer || layer == calc.UI3DLayer;
}

// Takes the frame's transform and camera once, for all particles. The steps build on each other:
// the scale must be free of zeros before the matrices are built, and `rotationInv` must be ready
// before the camera rotation and gravity are turned into local space.
void RGUIMulParticleSystemCPU::UpdateCalcData(int32_t layer, bool isMeshVariant) {
    const host::Transform& transform = *GetTransform();
    worldScale = transform.GetLossyScale();
    for (int axis = 0; axis < 3; ++axis) {
        // A flattened axis would otherwise have no inverse, and `UpdateMesh` would divide by zero
        // when it scales the camera position.
        if (worldScale[axis] == 0) worldScale[axis] = 0.001f;
    }
    worldPos = transform.GetPosition();
    eulerAngles = transform.GetEulerAngles();
    rotation = isMeshVariant ? ParticleCalcUtil::EulerToQuaternion(eulerAngles) : transform.GetRotation();
    rotationInv = rotation.Inverse();

    const ParticleCalc& calc = ParticleCalc::Instance();
    const ParticleCalc::View& camera = IsUILayer(layer) ? calc.ui : calc.scene;
    cameraWorldPos = camera.cameraPos;
    // Local particles are laid out in the emitter's axes, so the camera's rotation is brought into
    // those axes; world particles take it as it is.
    cameraRotationLocal = setting.simulationSpace == SimulationSpace::World ? camera.cameraRotQuaternion
                                                                            : rotationInv * camera.cameraRotQuaternion;
    // Every frame, so that a sub-emitter's local births always use this frame's emitter.
    worldToLocalMatrix = ParticleCalcUtil::Inverse(worldPos, eulerAngles, worldScale);
    // The world's vertical as seen from the emitter, so that gravity keeps its world direction
    // however the node is turned.
    if (setting.gravity > 0 && setting.simulationSpace == SimulationSpace::Local)
        gravitySpeed = rotationInv * Vector3{0, 1, 0};
    localToWorldMatrix = ParticleCalcUtil::TRS(worldPos, eulerAngles, worldScale);
}

// Live particles are stepped before any are emitted. A newborn is then stepped only by the age its
// emitter gives it, and not a second time by the walk over the list.
void RGUIMulParticleSystemCPU::UpdateMesh(float dt) {
    const bool inCycle = setting.isLoop || passTime < setting.duration;
    BeginMeshFrame();
    if (setting.renderMode == MulParticleRenderMode::StretchBillboard &&
        setting.simulationSpace == SimulationSpace::Local) {
        // Move, turn and scale together undo the emitter's transform and give the camera's place
        // in local space. `cameraWorldPos` is overwritten on the way and holds an offset from the
        // emitter until `UpdateCalcData` sets it again.
        cameraWorldPos = cameraWorldPos - worldPos;
        const Vector3 offset = rotationInv * cameraWorldPos;
        cameraLocalPos = {offset.x / worldScale.x, offset.y / worldScale.y, offset.z / worldScale.z};
    }
    const int live = static_cast<int>(playingList.size());
    if (!StepLiveParticles(dt)) {
        // Backwards, so that a dead particle's swap with the last one stays behind the walk. The records lie apart on
        // the heap, where the systems took them in turn, so each is fetched a few steps ahead of its turn.
        for (int index = live - 1; index >= std::max(live - kParticlePrefetchAhead, 0); --index)
            PrefetchParticle(playingList[index]);
        for (int index = live - 1; index >= 0; --index) {
            if (index >= kParticlePrefetchAhead) PrefetchParticle(playingList[index - kParticlePrefetchAhead]);
            UpdateParticleData(playingList[index], dt, index);
        }
    }

    const uint32_t handedOutBefore = handedOutCount;
    if (!setting.disableAutoEmit) {
        switch (setting.emitType) {
            case ParticleEmitType::Stand: {
                const float rate = setting.rateOverTime;
                if (inCycle && rate > 0 && passTime - lastEmitTime >= 1 / rate) {
                    // At most one particle a frame comes from the rate. The clock moves on by one
                    // interval and not to the present, so the remainder counts towards the next.
                    // At rate 10, with the clock at 0.25 and the last emission at 0.12, it moves
                    // to 0.22 and the newborn is already 0.03 old.
                    lastEmitTime += 1 / rate;
                    EmitOne(passTime - lastEmitTime);
                }
                if (inCycle) EmitBursts(dt);
                break;
            }
            case ParticleEmitType::Distance: {
                if (setting.isLoop || passTime <= setting.duration) {
                    const Vector3 position = GetTransform()->GetPosition();
                    // The way travelled is summed over frames, and `rateOverDistance` is the
                    // distance per particle. With 1.2 travelled and 0.5 per particle, the quotient
                    // 2.4 gives 2 particles and leaves 0.2 for later frames.
                    moveDistance += Distance(lastEmitPos, position);
                    lastEmitPos = position;
                    // A quotient past int32 would convert to the least int32 and emit nothing at all; a move
                    // that long asks for as many as there can be.
                    const float wanted = moveDistance / setting.rateOverDistance;
                    const int32_t count = setting.rateOverDistance > 0 && wanted >= kInt32Bound
                                              ? std::numeric_limits<int32_t>::max()
                                              : ToInt32(wanted);
                    // All the particles asked for are paid for, even if the loop below stops
                    // early; those that found no room are dropped and not owed to a later frame.
                    moveDistance -= setting.rateOverDistance * static_cast<float>(count);
                    for (int32_t i = 0; i < count; ++i) {
                        // A full system gives none; asking on would only spin.
                        SubParticleData* particle = Pop(nullptr);
                        if (!particle) break;
                        UpdateParticleData(particle, dt, static_cast<int>(playingList.size()) - 1);
                    }
                }
                if (inCycle) EmitBursts(dt);
                break;
            }
            case ParticleEmitType::Curve: {
                if (!inCycle) break;
                const float rate =
                    setting.rateOverTimeCurve ? setting.rateOverTimeCurve->GetRate(passTime / setting.duration) : 0;
                if (rate > 0 && passTime - lastEmitTime >= 1 / rate) {
                    // Unlike the Stand clock, this one jumps to the present. The overshoot is
                    // dropped, and the particle is born at age 0. Without a curve the rate is 0
                    // and only bursts emit.
                    lastEmitTime = passTime;
                    EmitOne(0);
                }
                EmitBursts(dt);
                break;
            }
            default:
                if (inCycle) EmitBursts(dt);
                break;
        }
    }
    const bool isEmitted = handedOutCount != handedOutBefore;

    // After the emission, so that sub-emitters attached to this frame's births already run in this
    // step, and before the test below, which counts the particles of linked systems.
    if (mainParticleSubEmittersBirth) mainParticleSubEmittersBirth->Update(dt);
    // The clock alone does not end a play: the last particles and those of directly linked systems
    // must be gone too. `StopParticle` ends the frame through `OnStopped`, so `EndMeshFrame` is
    // skipped.
    if (!setting.isLoop && passTime > setting.duration && playingList.empty() && IsSubEmitterStop()) {
        StopParticle();
        return;
    }
    // `live` was counted before the step, so a frame in which the last particles died still
    // reports a change and their picture can be replaced.
    EndMeshFrame(live > 0 || isEmitted);
}

// `Pop` appends to `playingList`, so the newborn's index is the last one. `UpdateParticleData`
// needs the right index, as it removes the particle at once if `dt` already exceeds its life.
void RGUIMulParticleSystemCPU::EmitOne(float dt) {
    if (SubParticleData* particle = Pop(nullptr))
        UpdateParticleData(particle, dt, static_cast<int>(playingList.size()) - 1);
}

bool RGUIMulParticleSystemCPU::EmitBursts(float dt) {
    if (!enableFuncs[ParticleModule::kBursts]) return true;
    for (BurstEmitData& burst : burstEmitDatas) {
        const int32_t count = burst.EmitCount(dt);
        for (int32_t i = 0; i < count; ++i) {
            SubParticleData* particle = Pop(nullptr);
            // The burst has counted as done all the same; later ones wait for a frame with room.
            if (!particle) return false;
            // A burst may fall due between two frames, so its particles are stepped by the burst's
            // own passed time and not by the frame's.
            UpdateParticleData(particle, burst.PassTime(), static_cast<int>(playingList.size()) - 1);
        }
    }
    return true;
}

Vector3 RGUIMulParticleSystemCPU::TrailPosition(const SubParticleData& particle) const {
    // A world particle keeps its birth place apart from the way it has come since.
    return setting.simulationSpace == SimulationSpace::World ? particle.startPosition + particle.pos
                                                             : localToWorldMatrix.MultiplyPoint3x4(particle.pos);
}

void RGUIMulParticleSystemCPU::UpdateParticleData(SubParticleData* particle, float dt, int index) {
    if (!ParticleCalcUtil::Age(*particle, dt)) {
        // The last particle fills the gap, so removal costs the same at any length. If index 1 of
        // A, B, C, D dies, the list becomes A, D, C; the backward walk has already stepped D and
        // goes on with index 0.
        playingList[index] = playingList.back();
        playingList.pop_back();
        if (enableFuncs[ParticleModule::kSubEmitters]) {
            SubEmitterParticleDeath(*particle);
            if (mainParticleSubEmittersBirth) mainParticleSubEmittersBirth->ReleaseSubEmitter(*particle);
        }
        // Only now may the record be used again. The death sub-emitters above read it as inherited
        // data, and a system linked to itself could otherwise take this very record from
        // `stopPool` while it is still being read.
        PushSubParticle(particle);
        // The trail stays on until it is handed out again.
        if (enableFuncs[ParticleModule::kTrails] && particle->trailID >= 0) stopTrailPool.push_back(particle->trailID);
        return;
    }
    ParticleCalcUtil::UpdateFrameValues(setting, *particle, dt);
    SimulateParticle(*particle, dt);
    if (enableFuncs[ParticleModule::kTrails] && particle->trailID >= 0) {
        if (RGUISRPTrailRenderer* trail = GetTrailRenderer(particle->trailID))
            trail->GetTransform()->SetPosition(TrailPosition(*particle));
    }
}

// Hands out a dead record first and grows only when there is none. New records are numbered from 0
// through `popCount`, so each `particleID` stays below `maxParticleCount` and is unique among the
// records the system holds. Callers must expect null.
SubParticleData* RGUIMulParticleSystemCPU::Pop(const SubParticleData* inheritData) {
    // A destroyed system has given its mesh data back, though links may ask it until it is released.
    if (!isInitData) return nullptr;
    SubParticleData* particle = nullptr;
    if (!stopPool.empty()) {
        // It keeps its id and first vertex, so the slot is used again.
        particle = stopPool.back();
        stopPool.pop_back();
    } else {
        if (popCount >= maxParticleCount) return nullptr;
        particle = MulParticleMeshDataPool::GetSubParticleData();
        particle->particleID = popCount++;
    }
    ++handedOutCount;
    PrepareParticle(*particle);
    ParticleCalcUtil::SetStartData(passTime / setting.duration, setting, localToWorldMatrix, worldToLocalMatrix,
                                   *particle, enableFuncs, inheritData);
    // The trail needs the birth position, so it is chosen after the start data are set. An ID of
    // -1 means no trail, either because the module is off or because all trails are handed out.
    particle->trailID = enableFuncs[ParticleModule::kTrails] ? PopTrailID(TrailPosition(*particle)) : -1;
    playingList.push_back(particle);
    if (enableFuncs[ParticleModule::kSubEmitters] && mainParticleSubEmittersBirth) {
        for (SubEmittersData* entry : setting.subEmitters->datas) {
            if (entry->subEmitterType != SubEmitterEvent::Birth || !entry->particleRenderer) continue;
            // Each birth entry gets an object of its own for this particle; `UpdateParticleData`
            // releases them when the particle dies.
            MainParticleSubEmitter* subEmitter = MulParticleMeshDataPool::GetMainParticleSubEmitter();
            subEmitter->Init(setting, *particle, *this, *entry);
            mainParticleSubEmittersBirth->Add(subEmitter);
        }
    }
    return particle;
}

int32_t RGUIMulParticleSystemCPU::PopTrailID(Vector3 position) {
    if (!hasStopTrailPool || stopTrailPool.empty()) return -1;
    const int32_t index = stopTrailPool.back();
    stopTrailPool.pop_back();
    if (RGUISRPTrailRenderer* trail = GetTrailRenderer(index)) {
        trail->GetTransform()->SetPosition(position);
        trail->SetIsEnabled(true, true);
        // The trail was left on by its last particle. It is cleared after the move, so that no
        // line joins the old end to the new birth place.
        trail->Clear();
    }
    return index;
}

RGUIMeshRenderer* RGUIMulParticleSystemCPU::GetMeshRenderer() const {
    return meshRenderer.Get();
}

RGUISRPTrailRenderer* RGUIMulParticleSystemCPU::GetTrailRenderer(int index) const {
    // An index of -1, or one past the array, gives null just as a trail that has gone does.
    return index >= 0 && index < std::ssize(rguiTrailRendererArray) ? rguiTrailRendererArray[index].Get() : nullptr;
}

// Called by a system whose particle has died. Only the first burst sets the count, and the
// newborns take `inheritData`; they are not stepped here but wait for this system's next walk over
// its list.
void RGUIMulParticleSystemCPU::PopSubParticleDeath(SubParticleData& inheritData) {
    if (!enableFuncs[ParticleModule::kBursts] || burstEmitDatas.empty() || !isInitData) return;
    const int32_t count = burstEmitDatas.front().BurstDataEmitCount();
    for (int32_t i = 0; i < count; ++i) {
        if (!Pop(&inheritData)) break;
    }
}

void RGUIMulParticleSystemCPU::SubEmitterParticleDeath(SubParticleData& particle) {
    for (SubEmittersData* entry : setting.subEmitters->datas) {
        if (entry->subEmitterType != SubEmitterEvent::Death) continue;
        IParticleRenderer* linked = entry->particleRenderer.Get();
        if (!linked) continue;
        // The entry's inherit setting travels on the particle itself and is overwritten for each
        // link, so it holds only during the call that follows.
        particle.inherit = entry->inherit;
        linked->PopSubParticleDeath(particle);
    }
}

void RGUIMulParticleSystemCPU::StopParticle() {
    if (!isInitData || playState == ParticlePlayState::Stop) return;
    // Stopped first, so that systems that drive each other, or one that drives itself, stop once.
    playState = ParticlePlayState::Stop;
    if (enableFuncs[ParticleModule::kSubEmitters]) {
        for (SubEmittersData* entry : setting.subEmitters->datas) {
            if (IParticleRenderer* linked = entry->particleRenderer.Get()) {
                linked->StopParticle();
            } else {
                OnMissingSubEmitter();
            }
        }
    }
    // Particles still alive are taken away at once and do not live out their time.
    RecycleSubData();
    OnStopped();
}

// A stopped or unbuilt system reports true, so it never holds back a parent. Only directly linked
// systems are asked, and by their particle count, not by their play state.
bool RGUIMulParticleSystemCPU::IsSubEmitterStop() const {
    if (!isInitData || playState == ParticlePlayState::Stop || !enableFuncs[ParticleModule::kSubEmitters]) return true;
    for (const SubEmittersData* entry : setting.subEmitters->datas) {
        if (const IParticleRenderer* linked = entry->particleRenderer.Get();
            linked && linked->PlayingParticleCount() > 0)
            return false;
    }
    return true;
}

// Gives back live and dead records alike and restarts the slot numbers at 0. It may run on an
// already empty system, where it changes nothing, and it must run while `enableFuncs` still tells
// whether trails were in use.
void RGUIMulParticleSystemCPU::RecycleSubData() {
    for (SubParticleData* particle : playingList) {
        if (enableFuncs[ParticleModule::kTrails] && particle->trailID >= 0) {
            stopTrailPool.push_back(particle->trailID);
            if (RGUISRPTrailRenderer* trail = GetTrailRenderer(particle->trailID)) trail->SetIsEnabled(false, true);
        }
        DropParticleObjects(*particle);
        MulParticleMeshDataPool::ReleaseSubParticleData(particle);
    }
    // Dead records returned their trail when they died; pushing it again here would put one trail
    // in the pool twice and give it to two particles.
    for (SubParticleData* particle : stopPool) {
        DropParticleObjects(*particle);
        MulParticleMeshDataPool::ReleaseSubParticleData(particle);
    }
    popCount = 0;
    playingList.clear();
    stopPool.clear();
    if (mainParticleSubEmittersBirth) mainParticleSubEmittersBirth->Clear();
}

}  // namespace skiff
