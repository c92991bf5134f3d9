#pragma once

#include <vector>

#include "host/render/renderer.h"
#include "host/render/skinning.h"
#include "host/scene/transform.h"

namespace skiff::host {

/// Draws a mesh bent by bones. The vertices are skinned on the CPU into a mesh of the renderer's own, in the renderer's
/// local space, at most once a frame and only when a bone, the renderer, the mesh or the quality changed; every pass
/// (colour, depth, shadows, outlines) draws that one mesh, so they all see the same shape.
///
/// Skin matrix i is bone i's local-to-world times the mesh's bind pose i. A bone that is none, destroyed or past the
/// list, and an index of the mesh past its bind poses, skin with the renderer's own transform: those vertices keep
/// their bind shape. A mesh without weights, or one that keeps no CPU copy of its vertices, is drawn as it is.
///
/// Culling uses the local bounds in the root bone's space, or the renderer's own without a root bone.
class SkinnedMeshRenderer final : public Renderer {
public:
    /// The skinned mesh, brought up to date for this frame.
    Mesh* GetMesh() override;

    Mesh* GetSharedMesh() const { return sharedMesh.Get(); }
    void SetSharedMesh(Mesh* value);
    Transform* GetRootBone() const { return rootBone.Get(); }
    void SetRootBone(Transform* value) { rootBone = value; }
    /// Destroyed bones come back as none.
    std::vector<Transform*> GetBones() const;
    /// Keeps a copy of the list: the caller may reuse its array.
    void SetBones(std::span<Transform* const> value);
    SkinQuality GetQuality() const { return quality; }
    void SetQuality(SkinQuality value);
    const Bounds& GetLocalBounds() const { return localBounds; }
    void SetLocalBounds(const Bounds& value) { localBounds = value; }

    /// How many times the vertices were skinned, for tests of the once-a-frame rule.
    int GetSkinCount() const { return skinCount; }

protected:
    Bounds GetAutomaticBounds() override;

private:
    void CopyOnto(GameObject& copy) const override;
    void OnDestroy() override;

    /// Rebuilds the output mesh and the decoded bind shape; false when the mesh cannot be skinned here.
    bool Prepare();
    void BuildPalette();
    void Skin();

    Ref<Mesh> sharedMesh;
    Ref<Transform> rootBone;
    std::vector<Ref<Transform>> bones;
    SkinQuality quality = SkinQuality::Auto;
    Bounds localBounds{};

    Ref<Mesh> skinnedMesh;
    SkinBindShape bindShape;
    SkinInfluences influences;
    SkinnedLayout layout;
    std::vector<float> skinnedVertices;
    /// One entry per bind pose, then the identity.
    std::vector<SkinMatrix> palette;
    std::vector<SkinMatrix> skinnedPalette;
    int lastSkinFrame = -1;
    int skinCount = 0;
    bool isPrepared = false;
    bool canSkin = false;
    bool isSkinStale = true;
};

}  // namespace skiff::host
