#pragma once

#include <cstdint>

#include "host/base/handle.h"
#include "host/math/color.h"
#include "host/math/quaternion.h"
#include "host/math/vector.h"

namespace skiff {

namespace host {
class Transform;
}  // namespace host

class RGUIMeshFilter;
class RGUIMeshRenderer;
class RGUINode;
class RMesh;

/// One particle of a mesh-variant system, drawn as a mesh renderer of its own so that the batch renderer sorts,
/// batches and culls it like any other mesh. Its node lives under one shared root and is kept between uses: binding
/// only changes the mesh, the material and the renderer's switches, which it copies from the system's own renderer.
/// Every transform call and shader-property write is skipped when its value has not changed, and the properties wait
/// while the renderer is unseen, except right after a binding. Pooled by `MulParticleMeshDataPool`; the particle
/// record that holds it owns it until it dies. Main thread only.
class RGUIMulMeshParticle {
public:
    /// Where a freshly bound object waits for its first position.
    static constexpr Vector3 MAX_POS{-10000, -10000, -10000};
    static constexpr Vector3 SCALE_ONE{1, 1, 1};

    /// Makes the node at once (and the shared root, the first time).
    RGUIMulMeshParticle();
    RGUIMulMeshParticle(const RGUIMulMeshParticle&) = delete;
    RGUIMulMeshParticle& operator=(const RGUIMulMeshParticle&) = delete;

    /// The root of every mesh particle, made on first use at the world origin; it survives scene loads.
    static host::Transform* MulMeshRoot();
    /// Destroys the root and every mesh-particle node under it; the next use makes a new root.
    static void DestoryMulMeshRoot();

    /// Binds the object to a system: its renderer's material, the layer and mask, the force-off bits without the
    /// particle system's own, the particle mesh and the sorting order. A node lost to a game stop is made again.
    void Init(RGUIMeshRenderer* srcMeshRenderer, int32_t layer, uint32_t renderingLayerMask,
              int32_t forceRendererOffFlag, RMesh* mesh, int32_t sortingOrder);
    /// The particle's world transform and its shader values of this frame.
    void SetParticleData(Vector3 posWS, Quaternion quaternionWS, Vector3 scaleWS, Color vertColor, Vector4 sheetData,
                         Vector4 uv0_ZW);

    void SetMeshRendererEnable(bool value);
    void SetLayer(int32_t layer);
    void SetRenderingLayerMask(uint32_t renderingLayerMask);
    void SetForceRenderingOffFlag(int32_t forceRendererOffFlag);
    void SetSortingOrder(int32_t sortingOrder);
    void SetIsKeywordCombined(bool isKeywordCombined);
    void SetPostEffectType(int32_t postType);
    void SetClipRect(Vector4 clipRect);
    /// The pool's release action: unbound, hidden and out of the batch renderer, parked where it was. The post
    /// effect and clip rectangle of a clipped UI effect go with the rest of its block, so the next effect that takes
    /// the object is not clipped by them.
    void Clear();

    RGUINode* GetNode() const;
    RGUIMeshRenderer* GetMeshRenderer() const;

private:
    friend class MulParticleMeshDataPool;

    void CreateGameObject();
    /// Forgets what was sent, so that every shader value goes out again.
    void ResetBlockCache();

    Handle<RGUINode> go;
    Handle<RGUIMeshFilter> meshFilter;
    Handle<RGUIMeshRenderer> meshRenderer;
    host::Transform* transform = nullptr;
    Vector4 blockSheetData;
    Vector4 blockUV0_ZW;
    Color blockVertColor;
    bool forceUpdateBlock = false;
    /// Whether the block holds values that a plain rebinding would not overwrite.
    bool hasUIBlock = false;
    /// Set while the object waits in its pool, so that any second release is seen, not only an immediate one.
    bool isPooled = false;
    Vector3 scale = SCALE_ONE;
    Vector3 worldPos = MAX_POS;
    Quaternion quaternion = Quaternion::Identity();
};

}  // namespace skiff
