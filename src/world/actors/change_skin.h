#pragma once

#include <array>
#include <vector>

#include "host/base/handle.h"
#include "host/base/ref.h"
#include "object/data/data_pool.h"

namespace skiff {

namespace host {
class Transform;
}

class RGUIActorRender;
class RGUIMeshFilter;
class RGUIMeshRenderer;
class RGUIRenderer;
class RGUISkinnedMeshRenderer;

struct ChangeSkinItem {
    static constexpr std::string_view kPoolName = "RGUIChangeSkinComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Array("exposedTransformStrIds", exposedTransformStrIds, fields::Width::Byte);
        f.Links("bones", bonesID, fields::Width::Short);
    }

    /// Kept for the inspector, which shows them as numbers.
    std::vector<int32_t> exposedTransformStrIds;
    /// The actor's bone nodes: a position here is an actor bone index.
    std::vector<int16_t> bonesID;
};
using RGUIChangeSkinComDataPool = ComDataPool<ChangeSkinItem>;

/// Puts exchangeable parts (body, face, hair) on an actor. A part is an instance whose root carries an actor render;
/// its materials and meshes are taken over by the actor's own attachments for the actor's renderer of that part (the
/// node whose name ends in "Body", "Face" or "Hair"), its bone indices are mapped onto the actor's bone table, and the
/// renderer stays hidden until its new mesh has loaded. Actors drawn with GPU skinning have mesh renderers instead,
/// which get the same exchange without bones. An actor that carries both bodies has the part put on the one that its
/// frames draw (the GPU-skinned one while the batch renderer draws), from the part's renderer of the same kind.
///
/// The bone table holds the actor's bone transforms by reference. Tables and lists of up to 100 bones come from a
/// shared pool of 100-entry arrays, so repeated changes allocate nothing for bones.
class RGUIChangeSkin final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ChangeSkin;

    SKIFF_MEMBER_ENUM(SkinType, int, Body, Face, Hair);
    static constexpr int kSkinTypeCount = 3;
    // Material qualities, kept for scripts; the exchange consults none of them.
    static constexpr int MATERIAL_QUALITY_PBR = 0;
    static constexpr int MATERIAL_QUALITY_UI = 1;
    static constexpr int MATERIAL_QUALITY_HIGH = 2;
    static constexpr int MATERIAL_QUALITY_LOW = 3;
    /// The length of a pooled bone array.
    static constexpr int kPooledBones = 100;

    void Release() override;
    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnDestroyInNodeTree() override;

    void ChangeBody(RGUIActorRender* newPartAR, int resId) { ChangePart(SkinType::Body, newPartAR, resId); }
    void ChangeFace(RGUIActorRender* newPartAR, int resId) { ChangePart(SkinType::Face, newPartAR, resId); }
    void ChangeHair(RGUIActorRender* newPartAR, int resId) { ChangePart(SkinType::Hair, newPartAR, resId); }
    /// The last step of a change alone: bones, the `Mesh` reason and the part's materials.
    void Change(RGUISkinnedMeshRenderer* oldRenderer, RGUIActorRender* newPartAR, SkinType skinType);
    void Change(RGUIMeshRenderer* oldRenderer, RGUIMeshFilter* oldMeshFilter, RGUIActorRender* newPartAR,
                SkinType skinType);
    /// No bone optimiser is ever attached, so 0.
    int GetSkinBoneResId(SkinType) const { return 0; }
    bool IsBoneBeOptimized() const { return false; }
    void TryUseBoneOptimize() {}
    static void ClearBoneArray() { useBonesPool.clear(); }

    /// The part of a node's name, or -1.
    static int SkinTypeOfName(std::string_view name);
    using BoneArray = std::vector<Ref<host::Transform>>;
    /// Bone tables and bone lists of up to `kPooledBones` bones share pooled arrays of that length.
    static BoneArray GetUseBonesArray(int len);
    static void ReleaseUseBonesArray(BoneArray array);
    static int GetPooledArrayCount() { return static_cast<int>(useBonesPool.size()); }

    std::span<const Ref<host::Transform>> GetAllBones() const { return allBones; }
    std::span<const int32_t> GetExposedTransformStrIds() const { return exposedTransformStrIds; }

    struct InspectorInfo {
        std::span<const int32_t> exposedTransformStrIds;
        std::span<const Ref<host::Transform>> allBones;
    };
    void GetInspectorInfo(InspectorInfo& info) const {
        info.exposedTransformStrIds = exposedTransformStrIds;
        info.allBones = allBones;
    }

private:
    void ChangePart(SkinType part, RGUIActorRender* newPartAR, int resId);
    void BuildPartMaps();
    void SwapMaterials(SkinType part, RGUIActorRender& newPartAR);
    template <class Renderer>
    void SwapMesh(RGUIActorRender& newPartAR, const RGUIRenderer& oldRenderer);
    void ChangeMaterial(RGUIRenderer& oldRenderer, RGUIActorRender& newPartAR);

    std::vector<int32_t> exposedTransformStrIds;
    std::vector<int16_t> bonesID;
    bool hasRecord = false;
    bool isPartMapBuilt = false;
    std::array<Handle<RGUISkinnedMeshRenderer>, kSkinTypeCount> skinDic;
    std::array<Handle<RGUIMeshRenderer>, kSkinTypeCount> gpuSkinRenderDic;
    std::array<Handle<RGUIMeshFilter>, kSkinTypeCount> gpuSkinMeshFilterDic;
    BoneArray allBones;

    static inline std::vector<BoneArray> useBonesPool;
};

}  // namespace skiff
