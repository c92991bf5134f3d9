#pragma once

#include <algorithm>

#include "loading/load_types.h"
#include "object/data/data_pool.h"
#include "render/objects/memory_tracker.h"

namespace skiff {

class RGUIRenderer;
class RMesh;

/// Which level of detail is loaded. `DynamicEnable` loads nothing until it is told a level.
SKIFF_ENUM(RGUILodEnableMethod, uint8_t, AutoEnableLevel0, AutoEnableLevel1, DynamicEnable, AutoEnableLevel2);

/// A mesh's guids, as ids of the string pool; below 1 for a level that it lacks.
struct MeshGuids {
    int guidStrId = 0;
    int guidStrIdLod1 = 0;
    int guidStrIdLod2 = 0;

    bool operator==(const MeshGuids&) const = default;
};

struct MeshAttachItem {
    struct Mesh {
        int16_t rendererLinkID;
        MeshGuids guids;
        template <class Fields>
        void Describe(Fields& f) {
            // An entry that names no renderer is for the attachment's own node.
            f.Link("renderer", rendererLinkID, fields::Width::Short, ".");
            f.MeshLevels("mesh", guids);
        }
    };

    /// The record counts values, and a mesh has a link id and three guids.
    static constexpr int kValuesPerMesh = 4;
    static constexpr std::string_view kPoolName = "RGUIMeshAttachComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Enum("lodEnableMethod", lodEnableMethod, RGUILodEnableMethod::AutoEnableLevel0);
        f.List("meshes", meshs, fields::Width::Short, kValuesPerMesh);
    }
    /// A value count below one mesh's worth, a negative one too, is a record of no meshes.
    void Describe(RecordFieldReader& f) {
        f.Enum("lodEnableMethod", lodEnableMethod, RGUILodEnableMethod::AutoEnableLevel0);
        const int values = f.in.ReadShort();
        meshs.resize(f.in.CheckCount(std::max(values / kValuesPerMesh, 0), 1));
        for (Mesh& mesh : meshs) mesh.Describe(f);
    }

    RGUILodEnableMethod lodEnableMethod = RGUILodEnableMethod::AutoEnableLevel0;
    std::vector<Mesh> meshs;
};
using RGUIMeshAttachComDataPool = ComDataPool<MeshAttachItem>;

/// What the owner of a model asks of the component that loads its meshes.
class IMeshAttach {
public:
    virtual int GetUseLodLevel() const = 0;
    virtual void TryDynamicEnable(int lodLevel) = 0;

protected:
    ~IMeshAttach() = default;
};

/// Sits on the root of a model, loads the meshes of the renderers below it through the mesh pool while it is enabled,
/// and gives them back when it is not. The renderers keep the mesh that they were last given.
class RGUIMeshAttach final : public RGUICom, public IMeshAttach {
public:
    static constexpr ComType kComType = ComType::MeshAttach;

    struct RGUIMeshItem : MeshGuids {
        int16_t renderLinkID = -1;
        Handle<RGUIRenderer> renderer;
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;
    void Release() override;

    /// Only for `DynamicEnable`. From level 3 on, the renderers get no mesh at all.
    void TryDynamicEnable(int lodLevel) override;
    int GetUseLodLevel() const override { return dynamicUseLodLevel; }
    /// Loads that are under way only ever rise.
    void SetLoadPriority(LoadPriority priority);
    LoadPriority GetLoadPriority() const { return loadPriority; }
    void SetMemoryTag(MemoryTag tag) { memoryTag = tag; }
    /// Gives a renderer another mesh. A change loads every mesh anew.
    void ChangeRendererUseMeshData(const RGUIRenderer* renderer, const MeshGuids& guids);

    const RGUIMeshItem* GetMeshItem(const RGUIRenderer* renderer) const;
    std::span<const RGUIMeshItem> GetMeshs() const { return meshs; }
    /// Whether every mesh that it needs has arrived.
    bool IsCanRendering() const;

    RGUILodEnableMethod GetLodEnableMethod() const { return lodEnableMethod; }

    struct InspectorInfo {
        std::span<const RGUIMeshItem> meshs;
        RGUILodEnableMethod lodEnableMethod = RGUILodEnableMethod::AutoEnableLevel0;
    };
    /// What the inspector shows; the items stay this component's.
    void GetInspectorInfo(InspectorInfo& info) const { info = {meshs, lodEnableMethod}; }

private:
    enum class LoadState { None, Loading, Loaded, UnNeedLoad };

    struct RGUIMeshLoadedItem {
        std::string abName;
        std::string assetName;
        LoadState loadState = LoadState::None;

        bool IsDone() const { return loadState == LoadState::Loaded || loadState == LoadState::UnNeedLoad; }
    };

    int ChooseGuid(const MeshGuids& guids) const;
    void TryGetMesh(bool isRetryDownloadAgain);
    void TryReleaseMesh();

    std::vector<RGUIMeshItem> meshs;
    /// One for each of `meshs`, or none while nothing is asked for.
    std::vector<RGUIMeshLoadedItem> loadedMeshAssets;
    RGUILodEnableMethod lodEnableMethod = RGUILodEnableMethod::AutoEnableLevel0;
    LoadPriority loadPriority = LoadPriority::Normal;
    MemoryTag memoryTag = MemoryTag::Default;
    int dynamicUseLodLevel = 0;
    bool isHadDynamicEnable = false;
    /// Some mesh of `meshs` is neither loaded nor known to be unneeded, so the frames must go on asking for it. Once
    /// all have come, a frame reads nothing but this.
    bool hasPendingLoads = false;
};

}  // namespace skiff
