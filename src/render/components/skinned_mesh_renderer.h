#pragma once

#include "host/render/skinned_mesh_renderer.h"
#include "object/data/data_pool.h"
#include "render/components/renderer.h"

namespace skiff {

struct SkinnedMeshRendererItem {
    static constexpr std::string_view kPoolName = "RGUISkinnedMeshRendererComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Enum("reflectionProbeUsage", reflectionProbeUsage, host::ReflectionProbeUsage::Simple);
        f.Int("renderingLayerMask", renderingLayerMask, 1);
        f.Link("rootBone", rootBoneLinkID);
        f.Enum("quality", quality, host::SkinQuality::Auto);
        f.Floats("center", center);
        f.Floats("extent", extent);
        f.Links("bones", bonesID);
    }

    host::ReflectionProbeUsage reflectionProbeUsage = host::ReflectionProbeUsage::Simple;
    uint32_t renderingLayerMask = 1;
    int16_t rootBoneLinkID = -1;
    host::SkinQuality quality = host::SkinQuality::Auto;
    Vector3 center;
    Vector3 extent;
    /// In the mesh's bone order.
    std::vector<int16_t> bonesID;
};
using RGUISkinnedMeshRendererComDataPool = ComDataPool<SkinnedMeshRendererItem>;

/// A character mesh bent by the bones of its template. The bones are found by link id when the template is linked and
/// handed to the host renderer, which keeps its own copy. It always has its host renderer, even while batch frames
/// strip the others: the batch renderer cannot draw it.
class RGUISkinnedMeshRenderer final : public RGUIRenderer {
public:
    static constexpr ComType kComType = ComType::SkinnedMeshRenderer;

    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void Release() override;

    host::SkinnedMeshRenderer* GetSkinnedMeshRenderer() const { return skinnedMeshRenderer.Get(); }
    void SetQuality(host::SkinQuality value);
    host::SkinQuality GetQuality() const;
    RMesh* GetSharedMesh() const;
    /// Null, or a destroyed mesh, draws nothing.
    void SetSharedMesh(RMesh* value);
    std::vector<host::Transform*> GetBones() const;
    void SetBones(std::span<host::Transform* const> value);
    std::span<const int16_t> GetBonesID() const { return bonesID; }

private:
    void BindHost(bool isHostEnabled);

    Ref<host::SkinnedMeshRenderer> skinnedMeshRenderer;
    int16_t rootBoneLinkID = -1;
    std::vector<int16_t> bonesID;
};

}  // namespace skiff
