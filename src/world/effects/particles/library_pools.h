#pragma once

#include "core/containers/object_pool.h"
#include "world/effects/particles/emission.h"
#include "world/effects/particles/modules.h"
#include "world/effects/particles/particle_setting.h"
#include "world/effects/particles/shape.h"
#include "world/effects/particles/sub_emitters.h"

namespace skiff {

/// The pools of the particle library. Everything a system takes and gives back while it loads, plays and stops
/// comes from one of them, so a warm game allocates nothing when effects play. Each pool is made on first use,
/// lives for the process and is never trimmed; a game stop leaves them as they are. A release runs the object's
/// `Clear`, which puts it back to its creation values; a second release of one object is logged and ignored.
/// Main thread only.
class MulParticleMeshDataPool {
public:
    static void Initialize() { isInitialized = true; }
    static void OnGameStop() { isInitialized = false; }

    /// Never null.
    template <class T>
    static T* Get() {
        return GetPool<T>().Get();
    }
    /// `item` must have come from `Get` of its type. Null is ignored.
    template <class T>
    static void Release(T* item) {
        GetPool<T>().Release(item);
    }

    static SubParticleData* GetSubParticleData() { return Get<SubParticleData>(); }
    static void ReleaseSubParticleData(SubParticleData* data) { Release(data); }
    static MulParticleShape* GetMulParticleShape() { return Get<MulParticleShape>(); }
    static MulUVAnimation* GetMulUVAnimation() { return Get<MulUVAnimation>(); }
    static MulUV0ZWAnimation* GetMulUV0ZWAnimation() { return Get<MulUV0ZWAnimation>(); }
    static MulBursts* GetMulBursts() { return Get<MulBursts>(); }
    static StartSize* GetStartSize() { return Get<StartSize>(); }
    static StartRotation* GetStartRotation() { return Get<StartRotation>(); }
    static StartSpeed* GetStartSpeed() { return Get<StartSpeed>(); }
    static StartLife* GetStartLife() { return Get<StartLife>(); }
    static VelocityOverLifeTime* GetVelocityOverLifeTime() { return Get<VelocityOverLifeTime>(); }
    static SizeOverLifeTime* GetSizeOverLifeTime() { return Get<SizeOverLifeTime>(); }
    static RotationOverLifeTime* GetRotationOverLifeTime() { return Get<RotationOverLifeTime>(); }
    static ColorOverLifeTime* GetColorOverLifeTime() { return Get<ColorOverLifeTime>(); }
    static LimitVelocityOverLifetime* GetLimitVelocityOverLifetime() { return Get<LimitVelocityOverLifetime>(); }
    static MainParticleSubEmitter* GetMainParticleSubEmitter() { return Get<MainParticleSubEmitter>(); }
    static MainParticleSubEmitters* GetMainParticleSubEmitters() { return Get<MainParticleSubEmitters>(); }
    static SubEmitters* GetSubEmitters() { return Get<SubEmitters>(); }
    static SubEmittersData* GetSubEmittersData() { return Get<SubEmittersData>(); }
    static RateOverTime* GetRateOverTime() { return Get<RateOverTime>(); }

    /// Objects of one type handed out and not yet released, for leak checks.
    template <class T>
    static int GetInUseCount() {
        return GetPool<T>().GetNewCount();
    }
    template <class T>
    static int GetPooledCount() {
        return GetPool<T>().GetPooledCount();
    }

    static bool IsInitialized() { return isInitialized; }

private:
    template <class T>
    static ObjectPool<T>& GetPool() {
        // Never destroyed: settings held by other statics give their modules back while the process exits.
        static auto* const pool = new ObjectPool<T>([](T& item) { item.Clear(); });
        return *pool;
    }

    static inline bool isInitialized = false;
};

}  // namespace skiff
