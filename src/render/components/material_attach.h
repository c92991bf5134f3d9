#pragma once

#include "host/base/ordered_map.h"
#include "object/data/data_pool.h"
#include "render/objects/materials/material_pools.h"

namespace skiff {

class RGUIRenderer;

class MaterialAttach {
public:
    /// Who wants a material shown.
    SKIFF_MEMBER_FLAGS(EnableTriggerFlag, int, SRPEffect = 1, Actor = 2, Scene = 8);
};

/// A set of materials whose textures are loaded only while they are enabled. It does not release them by itself: call
/// `TryDisableMatAttach` before clearing it or letting it go.
class RGUIIMaterialAttachItem {
public:
    using Triggers = MaterialAttach::EnableTriggerFlag;

    struct MaterialItem {
        Ref<RMaterial> material;
        std::span<const MaterialTextureReference> properties;
        int materialId = 0;
        /// It needs no trigger.
        bool isAutoEnable = true;
    };

    /// Of two items with one material, the first counts.
    void Initialize(std::span<const MaterialItem> materials);
    void Clear() { entries.clear(); }

    // A material stays enabled until all who enabled it have disabled it. One that the set lacks is ignored.
    void EnableMaterial(const RMaterial* material, Triggers triggers, const TextureRequest& request);
    void DisableMaterial(const RMaterial* material, Triggers triggers);
    /// Enables those that need no trigger, and all that have ever been enabled.
    void TryEnableMatAttach(const TextureRequest& request);
    /// The triggers are remembered.
    void TryDisableMatAttach();
    void TryChangePriority(LoadPriority priority);

    /// Whether it is enabled and has its textures; true too of a material that the set lacks.
    bool IsMaterialCanRendering(const RMaterial* material) const;

private:
    enum class MatState { None, Disable, Enable };

    struct Entry {
        void Enable(const TextureRequest& request);
        void Disable();

        MaterialItem item;
        MatState state = MatState::None;
        Triggers triggers{};
    };

    std::vector<Entry> entries;
};

struct MaterialAttachItem {
    struct Renderer {
        uint16_t rendererLinkId;
        uint16_t materialId;
        template <class Fields>
        void Describe(Fields& f) {
            // An entry that names no renderer is for the attachment's own node.
            f.Link("renderer", rendererLinkId, fields::Width::Short, ".");
            f.Material("material", materialId, fields::Width::Short);
        }
    };

    static constexpr std::string_view kPoolName = "RGUIMaterialAttachComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.List("materials", renderers);
        f.MaterialTriggers("materials", "triggered", materials);
    }

    std::vector<Renderer> renderers;
    std::vector<RGUIIMaterialAttachItem::MaterialItem> materials;
};
using RGUIMaterialAttachComDataPool = ComDataPool<MaterialAttachItem>;

/// Marks the components that load the textures of a model's materials.
class IMaterialAttach {
protected:
    ~IMaterialAttach() = default;
};

/// Sits on the root of a model. It gives the renderers below it their shared materials, which it holds until it is
/// destroyed, and loads the textures of its materials while it is enabled and they are wanted.
class RGUIMaterialAttach final : public RGUICom, public IMaterialAttach {
public:
    using MaterialItem = RGUIIMaterialAttachItem::MaterialItem;
    using PropertyItem = MaterialTextureReference;
    using Triggers = MaterialAttach::EnableTriggerFlag;

    static constexpr ComType kComType = ComType::MaterialAttach;

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override { TryDestroy(); }
    void Release() override;

    /// While the component is not enabled, the request waits for that.
    void EnableMaterial(RMaterial* material, Triggers triggers, bool isUseLod);
    void DisableMaterial(RMaterial* material, Triggers triggers);
    bool IsMaterialCanRendering(const RMaterial* material) const;
    /// Loads that are under way only ever rise.
    void SetLoadPriority(LoadPriority priority);
    LoadPriority GetLoadPriority() const { return request.loadPriority; }
    void SetMemoryTag(MemoryTag tag) { request.memoryTag = tag; }

    /// Adds or replaces a group of another model's materials, and enables it at once. Ids are not negative.
    void AddAttachItem(int groupId, std::span<const MaterialItem> groupMaterials);
    void RemoveAttachItem(int groupId);
    std::span<const MaterialItem> GetMaterials();
    std::vector<MaterialItem> GetClonedMaterials();

    struct InspectorInfo {
        struct Renderer {
            /// Null for one gone.
            RGUIRenderer* renderer = nullptr;
            int materialId = 0;
        };
        std::vector<Renderer> renderers;
        std::vector<MaterialItem> materials;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const;

private:
    static constexpr int kOwnGroupId = -1;

    struct RendererItem : MaterialAttachItem::Renderer {
        Handle<RGUIRenderer> renderer;
    };

    bool IsInitialized() const { return !attachGroupDic.empty(); }
    void TryInitialize();
    void TryDestroy();

    std::vector<RendererItem> renderers;
    std::vector<MaterialItem> materials;
    OrderedMap<int, RGUIIMaterialAttachItem> attachGroupDic;
    OrderedMap<Ref<RMaterial>, Triggers> waitEnableDic;
    TextureRequest request;
    bool isActive = false;
};

}  // namespace skiff
