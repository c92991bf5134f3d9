#pragma once

#include <string>
#include <vector>

#include "core/containers/object_pool.h"
#include "host/base/handle.h"
#include "host/particles/particle_system.h"
#include "loading/load_types.h"
#include "object/data/data_pool.h"

namespace skiff {

struct ShapeMeshAttachItem {
    struct ShapeMeshItem {
        int guidStrId = 0;
        int16_t particleSystemID = -1;
        template <class Fields>
        void Describe(Fields& f) {
            f.Guid("mesh", guidStrId);
            f.Link("particleSystem", particleSystemID);
        }
    };

    static constexpr std::string_view kPoolName = "RGUIShapeMeshAttachComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.List("meshes", meshs, fields::Width::Byte);
    }

    std::vector<ShapeMeshItem> meshs;
};
using RGUIShapeMeshAttachComDataPool = ComDataPool<ShapeMeshAttachItem>;

/// Gives the particle systems of its node's template the meshes that their emitter shapes use: the template carries
/// none, so they are asked of the mesh pool while the node is enabled, and given back when it is not.
///
/// Each item's particle system is the host's, on the node that its link names; an item whose link finds none is
/// skipped.
class RGUIShapeMeshAttach final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ShapeMeshAttach;

    enum class LoadState { None, Loading, Loaded };

    struct ShapeMeshItem {
        int particleSystemLinkId = -1;
        Ref<host::ParticleSystem> particleSystem;
        int guidStrId = 0;
    };

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;

    /// Loads that are under way only ever rise.
    void SetLoadPriority(LoadPriority priority);
    std::span<const ShapeMeshItem> GetMeshs() const { return meshs; }

    struct InspectorInfo {
        std::span<const ShapeMeshItem> meshs;
    };
    /// What the inspector shows; the items stay this component's.
    void GetInspectorInfo(InspectorInfo& info) const { info = {meshs}; }

    struct MeshLoadedItem {
        Ref<host::ParticleSystem> particleSystem;
        std::string abName;
        std::string assetName;
        LoadState loadState = LoadState::None;
    };
    /// Shared by every shape-mesh attach; an item given back is emptied.
    static ObjectPool<MeshLoadedItem>& GetLoadedItemPool();

private:
    void Initialize();
    void ReturnLoadedItems();
    void TryGetMesh(bool isRetryDownloadAgain);

    std::vector<ShapeMeshItem> meshs;
    std::vector<MeshLoadedItem*> loadedMeshAssets;
    LoadPriority loadPriority = LoadPriority::Normal;
    bool isInitialized = false;
};

}  // namespace skiff
