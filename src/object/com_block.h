#pragma once

#include <bitset>
#include <memory>
#include <span>

#include "object/node.h"

namespace skiff {

class RGUICanvasGroup;
class RGUIImage;
class RGUIRawImage;
class RGUIRenderer;
class RGUIText;
class RGUIToggle;

/// The components of one node, at most one of each kind, in the order they were added. None leaves before the node's
/// release. A component that is added during a call to all of them is called as well.
class RGUIComBlock final : public Pooled {
public:
    /// Makes the components of a block of the file; with no file, those of the entity's component group.
    void ReadInPool(RGUIData* data, int comblockId);
    /// Gives the components back to their pools.
    void Release();

    RGUICom* GetCom(ComType kind) const {
        if (!kinds[ToUnderlying(kind)]) return nullptr;
        for (RGUICom* com : blockList) {
            if (com->comType == kind) return com;
        }
        return nullptr;
    }
    /// A new component catches up with its node's state. Null for a kind that has no class.
    RGUICom* GetOrAddCom(ComType kind);
    void GetComs(std::vector<RGUICom*>& coms) const { coms.insert(coms.end(), blockList.begin(), blockList.end()); }
    /// Adding a component invalidates the span.
    std::span<RGUICom* const> GetComs() const { return blockList; }

    // The member of each family that was added last. The typed ones are templates only so that this header need not
    // know the classes: call them plainly, with the class's header included.
    RGUICom* TryGetLayoutCom() const { return At(firstLayoutGroupTypeIndex); }
    RGUICom* TryGetSelectableCom() const { return At(firstSelectableTypeIndex); }
    /// Not every member of this family is an `RGUIGraphic`.
    RGUICom* TryGetGraphicCom() const { return At(firstGraphicTypeIndex); }
    // clang-format off
    template <class T = RGUIRenderer> T* TryGetRendererCom() const { return static_cast<T*>(At(firstRendererIndex)); }
    template <class T = RGUIText> T* TryGetTextCom() const { return static_cast<T*>(At(firstTextTypeIndex)); }
    template <class T = RGUIImage> T* TryGetImageCom() const { return static_cast<T*>(At(firstImageTypeIndex)); }
    template <class T = RGUIRawImage> T* TryGetRawImageCom() const { return static_cast<T*>(At(firstRawImageTypeIndex)); }
    template <class T = RGUIToggle> T* TryGetToggleCom() const { return static_cast<T*>(At(firstToggleTypeIndex)); }
    template <class T = RGUICanvasGroup> T* TryGetCanvasGroupCom() const { return static_cast<T*>(At(firstCanvasGroupTypeIndex)); }
    // clang-format on
    void TryGetRendererComs(ComList coms, bool includeInactive) const;

    // An exception from one component is logged, and the others are still called.
    void OnLinkInNodeTree();
    void OnAwakeInNodeTree();
    void OnEnableInNodeTree();
    void OnDisableInNodeTree();
    void OnDestroyInNodeTree();
    void OnCalcLayout();
    void OnControlLayout();
    void OnRender();
    void OnRemoveLuaReference();

    /// False if any enabled component refuses the point.
    bool IsRaycastLocationValid(Vector2 screenPoint, host::Camera* eventCamera) const;
    /// Each size comes from the components of highest priority that ask for one: the largest among them.
    LayoutSize GetBlockLayoutElementSize(int axis) const;

    // These reach the enabled mesh modifiers.
    void ModifyMesh(RGUIGraphicMesh& mesh) const;
    /// False if the mesh must not be shared.
    bool TryGenerateModifyMeshIdentifier(RGUIGraphicMeshIdentifier& meshIdentifier) const;
    void TryGenerateModifyMeshCount(int& vertexCount) const;

    RGUINode* node = nullptr;

private:
    static constexpr uint8_t kNone = 255;

    RGUICom* At(uint8_t index) const { return index == kNone ? nullptr : blockList[index]; }
    RGUICom* TakeCom(ComType kind) const;
    void NoneReadInPool();
    void InternalOnAddCom(RGUICom* com, ComType kind);
    void TryUpdateClipRect();
    void CheckAgainstEntity() const;
    template <class Call>
    void CallEach(Call call);

    /// The components in the order of their adding. Most nodes have a few, which lie in the block itself: thousands
    /// of blocks live at once.
    class Coms {
    public:
        std::size_t size() const { return count; }
        bool empty() const { return count == 0; }
        RGUICom* operator[](std::size_t index) const { return data()[index]; }
        RGUICom* const* begin() const { return data(); }
        RGUICom* const* end() const { return data() + count; }
        operator std::span<RGUICom* const>() const { return {data(), count}; }

        void reserve(std::size_t room);
        void push_back(RGUICom* com) {
            if (count == capacity) reserve(count * 2);
            data()[count++] = com;
        }
        /// Keeps the room it has.
        void clear() { count = 0; }

    private:
        static constexpr std::size_t kInPlace = 6;

        RGUICom* const* data() const { return more ? more.get() : inPlace; }
        RGUICom** data() { return more ? more.get() : inPlace; }

        RGUICom* inPlace[kInPlace] = {};
        std::unique_ptr<RGUICom*[]> more;
        uint32_t count = 0;
        uint32_t capacity = kInPlace;
    };

    Coms blockList;
    uint8_t firstLayoutGroupTypeIndex = kNone;
    uint8_t firstSelectableTypeIndex = kNone;
    uint8_t firstRendererIndex = kNone;
    uint8_t firstGraphicTypeIndex = kNone;
    uint8_t firstTextTypeIndex = kNone;
    uint8_t firstImageTypeIndex = kNone;
    uint8_t firstRawImageTypeIndex = kNone;
    uint8_t firstToggleTypeIndex = kNone;
    uint8_t firstCanvasGroupTypeIndex = kNone;
    bool hasMeshModifier = false;
    // By place in the list, the components that have a step of the UI pass of their own; the places past the masks'
    // width are always called.
    uint16_t calcLayoutPlaces = 0;
    uint16_t controlLayoutPlaces = 0;
    uint16_t renderPlaces = 0;
    std::bitset<kComTypeCount + 1> kinds;
};

}  // namespace skiff
