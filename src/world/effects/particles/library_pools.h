#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <type_traits>

#include "core/containers/object_pool.h"
#include "host/base/ref.h"
#include "world/effects/particles/emission.h"
#include "world/effects/particles/mesh_particle.h"
#include "world/effects/particles/particle_modules.h"
#include "world/effects/particles/particle_setting.h"
#include "world/effects/particles/render_mesh.h"
#include "world/effects/particles/shape.h"
#include "world/effects/particles/sub_emitters.h"
#include "world/effects/trail_render_mesh.h"

namespace skiff {

/// The pools of the particle library. Everything a system takes and gives back while it loads, plays and stops
/// comes from one of them, so a warm game allocates nothing when effects play. Each pool is made on first use,
/// lives for the process and is never trimmed; a game stop leaves them as they are. A release runs the object's
/// `Clear`, which puts it back to its creation values; a second release of one object is logged and ignored.
/// Main thread only.
class MulParticleMeshDataPool {
public:
    static void Initialize() { isInitialized = true; }
    /// Drops the shared mesh data without giving back their mesh references, which the mesh pools' own stop ends.
    static void OnGameStop();

    /// The shared data of a particle mesh, one more reference; null for a mesh that is none or destroyed. In
    /// asset-bundle mode the mesh comes from the mesh pools under its names, which take one reference that the last
    /// `Release` gives back; a lookup that finds nothing goes on with `shareMesh` and takes none.
    static MulParticleMeshData* GetMeshData(const Ref<RMesh>& shareMesh, std::string_view abName,
                                            std::string_view assetName);
    /// One reference less; the last one frees the mesh data. A release without a matching get is logged and
    /// changes nothing, so that a mesh data is never pooled twice.
    static void Release(MulParticleMeshData* meshData);
    static int GetMeshDataCount() { return static_cast<int>(GetMeshDatas().size()); }

    /// Never null.
    template <class T>
    static T* Get() {
        return GetPool<T>().Get();
    }
    /// `item` must have come from `Get` of its type. Null is ignored.
    template <class T>
    requires(!std::is_same_v<T, MulParticleMeshData>) static void Release(T* item) { GetPool<T>().Release(item); }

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
    static MulParticleRenderMesh* GetMulParticleRenderMesh() { return Get<MulParticleRenderMesh>(); }
    /// The strip meshes of the trails.
    static RGUITrailRenderMesh* GetTrailRenderMesh() { return Get<RGUITrailRenderMesh>(); }
    /// A mesh particle with its node, made when none is pooled. The game stop frees the pooled ones with the root
    /// that holds their nodes; one still held then makes itself a new node when it is bound again.
    static RGUIMulMeshParticle* GetRGUIMulMeshParticle();
    /// Null is ignored.
    static void Release(RGUIMulMeshParticle* meshParticle);
    static int GetMulMeshParticleInUseCount() { return meshParticlesInUse; }
    static int GetMulMeshParticlePooledCount();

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

    static std::map<const RMesh*, MulParticleMeshData*>& GetMeshDatas();

    static std::vector<std::unique_ptr<RGUIMulMeshParticle>>& GetPooledMeshParticles();

    static inline bool isInitialized = false;
    static inline int meshParticlesInUse = 0;
};

}  // namespace skiff
