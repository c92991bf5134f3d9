#pragma once

#include "host/scene/game_object.h"
#include "object/com_block.h"

namespace skiff {

struct NodeTreeItem;

/// The one host component on every scene object that has a node. It says where the object's data comes from, and passes
/// the host's notifications to the node tree. It outlives the node, and serves the object's next use from the pool.
class RGUIEntity final : public host::Behaviour {
public:
    /// Null for a null object, or one without an entity.
    static RGUIEntity* Of(const host::GameObject* object) {
        return object ? static_cast<RGUIEntity*>(object->GetComponentOfType(typeid(RGUIEntity))) : nullptr;
    }

    /// Makes this the object of node `nodeLinkId` of a template.
    void SetSource(const NodeTreeItem& tree, int nodeLinkId);
    /// Takes a component block for the node.
    void Initialize(RGUINode* newNode);
    /// Gives the block and its components back, and forgets the template.
    void Release();
    /// Works the component group out from the host components, unless it is known already.
    void CalcComponentId();
    void OnReadComBlockData();

    // Null, or nothing, while there is no node.
    RGUINode* GetNode() const { return node; }
    RGUIComBlock* GetComBlock() const { return comBlock; }
    RGUICom* GetCom(ComType kind) const { return comBlock ? comBlock->GetCom(kind) : nullptr; }
    RGUICom* GetOrAddCom(ComType kind) const { return comBlock ? comBlock->GetOrAddCom(kind) : nullptr; }
    template <class T>
    T* GetCom() const {
        return static_cast<T*>(GetCom(T::kComType));
    }
    void GetComs(std::vector<RGUICom*>& coms) const;
    RGUICom* TryGetLayoutCom() const { return comBlock ? comBlock->TryGetLayoutCom() : nullptr; }
    RGUICom* TryGetSelectableCom() const { return comBlock ? comBlock->TryGetSelectableCom() : nullptr; }
    template <class T = RGUIRenderer>
    T* TryGetRendererCom() const {
        return comBlock ? comBlock->TryGetRendererCom<T>() : nullptr;
    }

    // The host component that the node's component of a kind wraps.
    host::Component* GetComponent(ComType kind) const;
    host::Component* GetOrAddComonentAndCom(ComType kind) const;
    /// Null, with nothing added, for a type that no kind wraps.
    host::Component* GetOrAddComonentAndCom(const std::type_info& hostType) const;

    // For a component that changes what the host would otherwise report.
    void OnTransformParentChanged() override;
    void OnRectTransformDimensionsChange() override;
    void OnCanvasHierarchyChanged() override;
    void OnTransformChildrenChanged() override;

    // Where the object's data comes from, all read from its template: "" and -1 without one.
    std::string_view GetAbName() const;
    std::string_view GetAssetName() const;
    int GetRguiDataId() const;
    int GetTreeId() const;
    /// 0 without a place in a template.
    int GetComblockId() const;

    RGUINode* node = nullptr;
    RGUIComBlock* comBlock = nullptr;

    /// The template's file, which the entity keeps alive and `treeInfo` points into. Null without a template.
    /// Every pooled scene object carries an entity, so what can be read from the template is not kept here.
    Ref<RGUIData> rguiData;
    const NodeTreeItem* treeInfo = nullptr;
    /// The name that the object was made with. Lookups by name compare this, so renaming does not disturb them.
    std::string goName;
    /// The host-backed kinds on the object, one bit each; 0 until known.
    int componentGroupId = 0;
    /// The node's position in its template.
    int linkId = -1;
    /// Shared by one instance of a template and the subtrees cloned from it.
    int treeLinkInfoId = 0;
    NodeCreateFlag createFlag = NodeCreateFlag::None;

private:
    void OnEnable() override;
    void OnDisable() override;
    void OnRemoved() override;
    void CopyOnto(host::GameObject& copy) const override;
};

}  // namespace skiff
