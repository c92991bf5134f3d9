#pragma once

#include <vector>

#include "host/input/ui_event.h"

namespace skiff::host {

/// Finds the objects under a pointer. It is asked between `EventSystem::AddRaycaster` and `RemoveRaycaster`, and
/// takes itself out when it is destroyed.
class Raycaster {
public:
    virtual ~Raycaster();

    virtual bool IsActiveAndEnabled() const = 0;
    /// Appends the hits at `event.position`, in any order.
    virtual void Raycast(const PointerEvent& event, std::vector<RaycastHit>& hits) = 0;
    /// All hits of a raycaster with a higher priority come before those of one with a lower.
    virtual int GetSortOrderPriority() const { return kIntMin; }
    virtual int GetRenderOrderPriority() const { return kIntMin; }
    virtual Ref<Camera> GetEventCamera() const = 0;
};

}  // namespace skiff::host
