#pragma once

#include <functional>
#include <vector>

#include "host/base/event.h"
#include "object/data/data_pool.h"
#include "world/actors/cameras/held.h"
#include "world/physics/raycast_scene.h"

namespace skiff {

namespace host {
class Camera;
class Transform;
}  // namespace host

class RGUIClickable;

/// The listeners of the ground under a tap. They hear the nearest walkable hit.
using ClickGroundEvent = Event<RRaycastHit>;

/// A clickable thing as the game sees it: its Lua click listener, and whether its parts' colliders are on.
class RGUIClickableObject final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ClickableObject;

    void Release() override;

    void SetClickListener(std::function<void()> listener) { clickListener = std::move(listener); }
    /// Switches the colliders of every part, and of every part that joins later.
    void SetClickable(bool enabled);
    bool IsClickable() const { return clickable; }
    void AddClickable(RGUIClickable& part);
    void RemoveClickable(RGUIClickable& part);
    void TriggerClick();

private:
    std::vector<Handle<RGUIClickable>> clickables;
    bool clickable = true;
    std::function<void()> clickListener;
};

struct ClickableItem {
    static constexpr std::string_view kPoolName = "RGUIClickableComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Link("owner", ownerID);
    }

    int16_t ownerID = 0;
};
using RGUIClickableComDataPool = ComDataPool<ClickableItem>;

/// A part of a clickable thing that carries its colliders: the node's box, capsule and mesh colliders. It belongs to
/// the clickable object of the node that its record links; a part without one is never picked.
class RGUIClickable final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::Clickable;

    void Release() override;
    void ReadInPool(int index) override { owenerLinkId = RGUIClickableComDataPool::GetItem(*this, index).ownerID; }
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnDestroyInNodeTree() override;

    RGUIClickableObject* GetOwner() const { return owner.Get(); }
    void SetClickable(bool enabled);

    struct InspectorInfo {
        host::Transform* ownerTrans = nullptr;
    };
    /// What the inspector shows: the host transform of the owner's node, or none.
    void GetInspectorInfo(InspectorInfo& info) const;

private:
    int16_t owenerLinkId = 0;
    Handle<RGUIClickableObject> owner;
    std::vector<Handle<RGUICom>> colliders;
    bool isListed = false;
};

/// Turns taps into picks through a camera: a ray from the tap looks first for the nearest clickable part, and then,
/// if none, for the nearest walkable ground, which its listeners hear. The tap scene-camera rig picks the same way.
class TapPicking {
public:
    static constexpr int kHitCount = 20;

    /// Nothing without a camera. Taps are picked wherever they land, over the UI too.
    static void Pick(host::Camera* camera, Vector2 screenPosition, int clickableMask, int walkableMask,
                     ClickGroundEvent& groundEvent);
};

/// Sits on a camera's node and picks what a tap shows through it. The last one to awake is `Instance`, and destroying
/// or releasing any clears it.
class RGUIClickManager final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ClickManager;

    static RGUIClickManager* GetInstance();

    void Release() override;
    void OnAwakeInNodeTree() override;
    void OnDestroyInNodeTree() override;

    void HandleOnTap(int fingerIndex, Vector2 position);

    ClickGroundEvent clickGroundEvent;

private:
    void Unsubscribe();

    Held<host::Camera> lookCamera;
};

}  // namespace skiff
