#pragma once

#include <cstdint>
#include <vector>

#include "host/base/handle.h"
#include "host/math/vector.h"
#include "world/effects/particles/emission.h"
#include "world/effects/particles/particle_types.h"

namespace skiff {

struct MulParticleSetting;
struct SubParticleData;

/// What a particle system offers the systems that drive it as sub-emitters. Both particle renderer components
/// implement it; the library reaches them only through it.
class IParticleRenderer {
public:
    /// Starts one particle of this system from `inheritData` and its `inherit` bits; null at capacity.
    virtual SubParticleData* PopSubParticle(SubParticleData& inheritData) = 0;
    /// When this system's bursts are on and its data is ready, starts as many particles as its first burst gives,
    /// stopping early at capacity.
    virtual void PopSubParticleDeath(SubParticleData& inheritData) = 0;
    virtual MulParticleSetting& GetSetting() = 0;
    virtual bool EnableBursts() const = 0;
    virtual int32_t PlayingParticleCount() const = 0;
    /// Stops the system and gives up its particles.
    virtual void StopParticle() = 0;
    virtual bool IsPlaying() const = 0;
    /// The pooled object behind the system, whose release ends every link to it.
    virtual Pooled& GetPooledOwner() = 0;

protected:
    ~IParticleRenderer() = default;
};

/// A link to another system that goes dead when that system's component is released, so a pooled successor is
/// never reached through it.
class ParticleRendererLink {
public:
    ParticleRendererLink() = default;
    ParticleRendererLink(IParticleRenderer* renderer)
        : owner(renderer ? &renderer->GetPooledOwner() : nullptr), renderer(renderer) {}

    /// Null once the system was released.
    IParticleRenderer* Get() const { return owner ? renderer : nullptr; }
    IParticleRenderer* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    Handle<Pooled> owner;
    IParticleRenderer* renderer = nullptr;
};

/// The bits of `SubEmittersData::inherit`: what a new particle takes over from the one that made it.
namespace SubEmitterInherit {
inline constexpr int32_t kColor = 1;
/// Its start size is the parent's size, and the start-size module is skipped.
inline constexpr int32_t kSize = 2;
/// Its angles are the parent's, rotation over lifetime included, and the start-rotation module is skipped.
inline constexpr int32_t kRotation = 4;
inline constexpr int32_t kLifetime = 8;
}  // namespace SubEmitterInherit

/// One link of a system to a system it drives: at every particle's birth (for its whole life) or at its death.
struct SubEmittersData {
    void Clear();

    SubEmitterEvent subEmitterType = SubEmitterEvent::Birth;
    int32_t inherit = 0;
    /// The chance that a rate or distance step of a Birth link emits. Bursts and Death links ignore it.
    float emitProbability = 1;
    /// None until the renderer resolves `objLinkID`.
    ParticleRendererLink particleRenderer;
    /// The link id of the node that carries the linked system.
    int32_t objLinkID = 0;
};

/// The sub-emitter module of a setting. It owns its links, which go back to their pool with it.
struct SubEmitters {
    /// Gives the links back. The switch is left to whoever fills the module next.
    void Clear();

    bool enable = false;
    std::vector<SubEmittersData*> datas;
};

/// One main particle driving one linked system through a Birth link, for as long as the particle lives. The main
/// particle's record must outlive it: its system drops it (`MainParticleSubEmitters::ReleaseSubEmitter`) before it
/// recycles the record.
class MainParticleSubEmitter {
public:
    void Init(MulParticleSetting& setting, SubParticleData& subParticleData, IParticleRenderer& mainParticleRenderer,
              SubEmittersData& subEmittersData);
    /// Emits what the linked system's rate, distance or bursts give this frame, while that system plays.
    void Update(float deltaTime);
    void Clear();

    SubParticleData* GetSubParticleData() const { return subParticleData; }
    float GetPassTime() const { return passTime; }
    float GetLastEmitTime() const { return lastEmitTime; }
    float GetMoveDistance() const { return moveDistance; }

private:
    void UpdateTime(float deltaTime);
    void Emit(int32_t count);

    MulParticleSetting* setting = nullptr;
    MulParticleSetting* subSetting = nullptr;
    SubParticleData* subParticleData = nullptr;
    SubEmittersData* subEmittersData = nullptr;
    ParticleRendererLink mainParticleRenderer;
    ParticleRendererLink subEmitterRenderer;
    /// The particle's own states of the linked system's bursts, which start without their delay.
    std::vector<BurstEmitData> subEmitterBurstEmitDatas;
    bool enableBursts = false;
    /// Since the particle's birth, counted only while the linked system plays, and wrapped by its duration when
    /// it loops.
    float passTime = 0;
    float moveDistance = 0;
    float lastEmitTime = 0;
    Vector3 lastEmitPos;
};

/// The Birth sub-emitters of one main system's particles. It owns them; they go back to their pool as their
/// particles die or the system recycles its particles.
class MainParticleSubEmitters {
public:
    void Add(MainParticleSubEmitter* mainParticleSubEmitter) {
        mainParticleSubEmitters.push_back(mainParticleSubEmitter);
    }
    /// Steps every entry, also one added by the stepping, except on the first call after creation or `Clear`: a
    /// system's first frame of a play steps no sub-emitter.
    void Update(float deltaTime);
    /// Drops every entry that follows `subParticleData`. The order of the rest changes.
    void ReleaseSubEmitter(const SubParticleData& subParticleData);
    void Clear();

    int32_t Count() const { return static_cast<int32_t>(mainParticleSubEmitters.size()); }

private:
    bool firstFrameUpdate = false;
    std::vector<MainParticleSubEmitter*> mainParticleSubEmitters;
};

}  // namespace skiff
