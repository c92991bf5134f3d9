#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/base/handle.h"
#include "host/base/ref.h"
#include "host/math/geometry.h"
#include "host/math/matrix.h"
#include "host/math/quaternion.h"
#include "host/math/vector.h"
#include "object/com.h"
#include "world/effects/particles/emission.h"
#include "world/effects/particles/particle_setting.h"
#include "world/effects/particles/particle_simulation.h"
#include "world/effects/particles/sub_emitters.h"

namespace skiff {

class RGUIMeshRenderer;
class RGUISRPTrailRenderer;
class RMesh;

/// What the two CPU particle components share: a whole system of the engine's own particle library, stepped once a
/// frame in the late phase. The component waits for its particle mesh, which the node's mesh attach hands over
/// (`OnMeshLoad`); then it builds its data once and plays whenever it is enabled. Each frame it moves the system
/// clock, emits by rate, distance, rate curve and bursts, steps its live particles, drives its birth sub-emitters
/// and its trails, and stops a non-looping system once it and the systems it drives have run out.
///
/// Its particle records, module objects and sub-emitter objects come from `MulParticleMeshDataPool` and go back
/// there; dead records wait on `stopPool` with their slot, so a playing system touches the pools only when it grows
/// or is recycled. Trails and linked systems are components of other nodes of the same instance, held by `Handle`
/// and by links that go dead with them. The variants differ in how a particle is drawn: `RGUIMulParticleRendererCPU`
/// bakes every particle into one mesh, `RGUIMulMeshRendererCPU` gives each its own mesh object. Neither is visible
/// to scripts. Main thread only.
class RGUIMulParticleSystemCPU : public RGUICom, public IParticleRenderer {
public:
    /// The middle of the three late sets: after the effect controls, before the trails.
    static constexpr int kLateUpdatePriority = 1;

    void Release() override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnLateUpdate() override;

    // What sub-emitter links of other systems ask.
    SubParticleData* PopSubParticle(SubParticleData& inheritData) override { return Pop(&inheritData); }
    void PopSubParticleDeath(SubParticleData& inheritData) override;
    MulParticleSetting& GetSetting() override { return setting; }
    bool EnableBursts() const override { return enableFuncs[ParticleModule::kBursts]; }
    int32_t PlayingParticleCount() const override { return static_cast<int32_t>(playingList.size()); }
    void StopParticle() override;
    bool IsPlaying() const override { return playState == ParticlePlayState::Playing; }
    Pooled& GetPooledOwner() override { return *this; }

    /// Plays from clock 0, with every particle of an earlier play given back.
    virtual void PlayParticle() = 0;
    /// The particle mesh, once it has loaded; only the first call of a use counts.
    void OnMeshLoad(RMesh* mesh, std::string_view abName, std::string_view assetName);

    // Read-only views for the inspector.
    ParticlePlayState GetPlayState() const { return playState; }
    bool GetIsInitData() const { return isInitData; }
    bool GetIsMeshLoad() const { return isMeshLoad; }
    Bounds GetRunTimeBound() const { return setting.runTimeBounds; }
    float GetRateOverTime() const { return setting.rateOverTime; }
    int GetPlayParticleCount() const { return PlayingParticleCount(); }

    // The state of the system, for tests and tools.
    float GetPassTime() const { return passTime; }
    float GetLastEmitTime() const { return lastEmitTime; }
    float GetDelayTime() const { return delayTime; }
    float GetMoveDistance() const { return moveDistance; }
    int32_t GetMaxParticleCount() const { return maxParticleCount; }
    int32_t GetPopCount() const { return popCount; }
    const ParticleModuleSwitches& GetEnableFuncs() const { return enableFuncs; }
    const std::vector<SubParticleData*>& GetPlayingList() const { return playingList; }
    int GetStopPoolCount() const { return static_cast<int>(stopPool.size()); }
    const MainParticleSubEmitters* GetMainParticleSubEmittersBirth() const { return mainParticleSubEmittersBirth; }
    RGUISRPTrailRenderer* GetTrailRenderer(int index) const;
    RGUIMeshRenderer* GetMeshRenderer() const;

protected:
    /// A node without the renderer parts the variant needs is left idle, and said once per template.
    void LogMissingParts(std::string_view what) const;

    // The variant's share of the steps.
    virtual void OnAwakeRenderer() = 0;
    /// Whether the particle mesh can be used; the variant keeps what it needs of it.
    virtual bool AcceptMesh(RMesh* mesh, std::string_view abName, std::string_view assetName) = 0;
    /// After the shared data are built: the variant's render data.
    virtual void InitRenderData() = 0;
    virtual void AfterMeshLoad() {}
    /// The frame's step after the clock has moved.
    virtual void UpdateParticle(int frameCount, float deltaTime) = 0;
    virtual void BeginMeshFrame() {}
    virtual void EndMeshFrame(bool isChanged) { (void)isChanged; }
    /// A new or reused record before its birth state is set.
    virtual void PrepareParticle(SubParticleData& particle) = 0;
    /// Moves a live particle and draws it.
    virtual void SimulateParticle(SubParticleData& particle, float deltaTime) = 0;
    /// Steps every live particle in one walk, as `UpdateParticleData` would one by one, where the variant can; false
    /// where it leaves them to that.
    virtual bool StepLiveParticles(float deltaTime) {
        (void)deltaTime;
        return false;
    }
    /// A dead particle's record on its way to `stopPool`.
    virtual void PushSubParticle(SubParticleData* particle) { stopPool.push_back(particle); }
    /// Gives back what a record holds beyond itself, before it goes back to its pool.
    virtual void DropParticleObjects(SubParticleData& particle) { (void)particle; }
    virtual void OnStopped() {}
    /// The start delay has run out, and the system plays from this frame.
    virtual void OnDelayEnded() {}
    /// A linked system of the stopped one that has gone.
    virtual void OnMissingSubEmitter() const {}
    virtual void OnEnableRenderer() {}
    virtual void OnDisableRenderer() {}
    virtual void OnDestroyRenderer() {}
    virtual void ReleaseRenderer() {}
    virtual bool LinksSubEmittersOnce() const = 0;

    /// Steps 6.3 and 6.5 to 6.8 of a play: shape, rate clock, system clock, recycling and bursts.
    void ResetPlay();
    /// The rate curve's weight for the play.
    void StartRateCurve();
    void UpdateTime(float deltaTime);
    void UpdateCalcData(int32_t layer, bool isMeshVariant);
    void UpdateMesh(float deltaTime);
    void RecycleSubData();
    bool IsSubEmitterStop() const;
    int32_t GetLayer() const;
    bool IsUILayer(int32_t layer) const;

    MulParticleSetting setting;
    /// The particle mesh, once it was accepted.
    Ref<RMesh> rmesh;
    ParticlePlayState playState = ParticlePlayState::Stop;
    bool isMeshLoad = false;
    bool isInitData = false;
    bool isLinkSubEmitter = false;
    float passTime = 0;
    float lastEmitTime = 0;
    float delayTime = 0;
    Vector3 lastEmitPos;
    float moveDistance = 0;
    int32_t maxParticleCount = 0;
    int32_t popCount = 0;
    MainParticleSubEmitters* mainParticleSubEmittersBirth = nullptr;
    std::vector<SubParticleData*> playingList;
    std::vector<SubParticleData*> stopPool;
    /// Whether the trails are handed out: `stopTrailPool` exists.
    bool hasStopTrailPool = false;
    std::vector<int32_t> stopTrailPool;
    std::vector<Handle<RGUISRPTrailRenderer>> rguiTrailRendererArray;
    /// Whether the trails were linked: `rguiTrailRendererArray` exists, even with no entry.
    bool hasTrailRendererArray = false;
    std::vector<BurstEmitData> burstEmitDatas;
    Handle<RGUIMeshRenderer> meshRenderer;
    Matrix4x4 worldToLocalMatrix = Matrix4x4::Identity();
    Matrix4x4 localToWorldMatrix = Matrix4x4::Identity();
    Vector3 gravitySpeed;
    Vector3 cameraWorldPos;
    Vector3 cameraLocalPos;
    Vector3 worldPos;
    Vector3 worldScale;
    Vector3 eulerAngles;
    Quaternion rotation{0, 0, 0, 0};
    Quaternion rotationInv{0, 0, 0, 0};
    Quaternion cameraRotationLocal{0, 0, 0, 0};
    ParticleModuleSwitches enableFuncs{};
    int32_t updateFrame = 0;
    float deltaTime = 0;

private:
    /// The particles handed out so far, so that a step can tell whether it emitted any, also one that died at once.
    uint32_t handedOutCount = 0;

    void InitData();
    void UpdateEnableFuncs();
    void LinkTrails();
    void LinkSubEmitters();
    /// One particle, or null when the system is full.
    SubParticleData* Pop(const SubParticleData* inheritData);
    int32_t PopTrailID(Vector3 position);
    /// Where a particle's trail goes: its world position.
    Vector3 TrailPosition(const SubParticleData& particle) const;
    void UpdateParticleData(SubParticleData* particle, float deltaTime, int index);
    void SubEmitterParticleDeath(SubParticleData& particle);
    /// Steps a particle that was just born, by `deltaTime`.
    void EmitOne(float deltaTime);
    /// The frame's bursts; false when the system filled up.
    bool EmitBursts(float deltaTime);
    void ResetFields();
};

}  // namespace skiff
