#pragma once

#include <variant>

#include "host/base/ordered_map.h"
#include "host/input/raycaster.h"
#include "object/com.h"

namespace skiff {

/// Hit-tests the nodes that graphics have registered with it, for the host's event system.
class RGUINodeRaycaster : public host::Raycaster {
public:
    /// A node must be removed before its release.
    void AddRaycastNode(RGUINode* node) { raycastNodeSet.try_emplace(node); }
    void RemoveRaycastNoede(RGUINode* node) { raycastNodeSet.erase(node); }

protected:
    /// Appends the hits, the topmost first.
    void RaycastNodes(Vector2 screenPoint, int sortingOrder, std::vector<host::RaycastHit>& hits) const;

    OrderedMap<RGUINode*, std::monostate> raycastNodeSet;
};

/// On a canvas's node, makes the graphics of that very canvas take pointer hits. A nested canvas needs its own.
class RGUIGraphicRaycaster final : public RGUICom, public RGUINodeRaycaster {
public:
    static constexpr ComType kComType = ComType::GraphicRaycaster;

    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void Release() override { raycastNodeSet.clear(); }

    bool IsActiveAndEnabled() const override { return RGUICom::IsActiveAndEnabled(); }
    void Raycast(const host::PointerEvent& event, std::vector<host::RaycastHit>& hits) override;
    int GetSortOrderPriority() const override;
    Ref<host::Camera> GetEventCamera() const override;
};

/// The raycaster of an override canvas. It sees through the UI camera.
class RGUIUnrealGraphicRaycaster final : public RGUINodeRaycaster {
public:
    /// Joins the event system, until `Release`.
    void Initialize(int canvasOrder);
    void Release();

    bool IsActiveAndEnabled() const override { return true; }
    void Raycast(const host::PointerEvent& event, std::vector<host::RaycastHit>& hits) override {
        RaycastNodes(event.position, sortingOrder, hits);
    }
    Ref<host::Camera> GetEventCamera() const override;

private:
    int sortingOrder = 0;
};

}  // namespace skiff
