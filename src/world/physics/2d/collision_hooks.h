#pragma once

#include <array>
#include <functional>

#include "object/com.h"
#include "world/physics/2d/physics2d.h"

namespace skiff {

/// Hands a node's 2D contact events to whoever installed a callback, with the node's scene object as the sender.
/// Nothing in the runtime installs one, and scripts cannot reach it: it is there for native callers.
class RGUIRCollisionHooks final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::RCollisionHooks;

    using Collision2DCallback = std::function<void(host::GameObject* sender, const RGUIRCollision2D& collision)>;
    using Collider2DCallback = std::function<void(host::GameObject* sender, RGUIRCollider2D* collider)>;

    void Release() override {
        onCollision2DEnter = onCollision2DStay = onCollision2DExit = nullptr;
        onTrigger2DEnter = onTrigger2DStay = onTrigger2DExit = nullptr;
    }

    void OnCollisionEnter2D(const RGUIRCollision2D& collision) { Call(onCollision2DEnter, collision); }
    void OnCollisionStay2D(const RGUIRCollision2D& collision) { Call(onCollision2DStay, collision); }
    void OnCollisionExit2D(const RGUIRCollision2D& collision) { Call(onCollision2DExit, collision); }
    void OnTriggerEnter2D(RGUIRCollider2D* collider) { Call(onTrigger2DEnter, collider); }
    void OnTriggerStay2D(RGUIRCollider2D* collider) { Call(onTrigger2DStay, collider); }
    void OnTriggerExit2D(RGUIRCollider2D* collider) { Call(onTrigger2DExit, collider); }

    Collision2DCallback onCollision2DEnter, onCollision2DStay, onCollision2DExit;
    Collider2DCallback onTrigger2DEnter, onTrigger2DStay, onTrigger2DExit;

private:
    template <class Callback, class Argument>
    void Call(const Callback& callback, const Argument& argument) {
        // The callback may release this component, so it runs from a copy.
        if (Callback copy = callback) copy(GetGameObject(), argument);
    }
};

/// Hands the host's own collision messages to scripts. The host has no physics of its own, so nothing calls these
/// slots; they are kept so that scripts that set them run unchanged.
class CollisionHooks final : public host::Behaviour {
public:
    /// The sender, then the host's collision or collider.
    using Callback = std::function<void(host::GameObject* sender, host::Object* other)>;
    SKIFF_MEMBER_ENUM(Slot, uint8_t, CollisionEnter, CollisionStay, CollisionExit, TriggerEnter, TriggerStay,
                      TriggerExit, CollisionEnter2D, CollisionStay2D, CollisionExit2D, TriggerEnter2D, TriggerStay2D,
                      TriggerExit2D);
    static constexpr int kSlotCount = 12;

    void Set(Slot slot, Callback callback) { slots[ToUnderlying(slot)] = std::move(callback); }
    const Callback& Get(Slot slot) const { return slots[ToUnderlying(slot)]; }
    void Clear() {
        for (Callback& slot : slots) slot = nullptr;
    }
    /// What a host message would do: the slot, when it is set, with this object as the sender.
    void Raise(Slot slot, host::Object* other) {
        if (Callback copy = Get(slot)) copy(GetGameObject(), other);
    }

private:
    std::array<Callback, kSlotCount> slots;
};

}  // namespace skiff
