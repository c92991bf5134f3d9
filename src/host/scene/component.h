#pragma once

#include <functional>

#include "host/loop/routine.h"
#include "host/scene/object.h"

namespace skiff::host {

class GameObject;
class Transform;

/// Something attached to a scene object, which owns it. Make one with `GameObject::AddComponent`.
class Component : public Object {
public:
    /// Null in the constructor, and once the component is destroyed.
    GameObject* GetGameObject() const { return gameObject; }
    Transform* GetTransform() const { return transform; }

    // A component goes by its object's name, and has none of its own: it answers the empty name while it has no object,
    // and a rename then does nothing.
    const std::string& GetName() const override;
    void SetName(std::string_view value) override;

protected:
    Component() = default;

    /// Adds a copy of this component to a copy of its object. One that does not override it is not copied.
    virtual void CopyOnto(GameObject&) const {}
    /// Overrides end by calling this, which detaches the component.
    void FreeResources() override;

private:
    friend class GameObject;
    friend class Behaviour;

    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    bool isBehaviour = false;
};

/// A component that can be switched off, and is told what happens to its object.
///
/// Notifications are synchronous, and a handler may change the scene in any way. `Awake` comes the first time that the
/// object is active in the hierarchy, `OnEnable` and `OnDisable` strictly alternate after it, and `OnDestroy` comes
/// only to a behaviour that woke. An exception from any of them is logged.
class Behaviour : public Component {
public:
    bool GetEnabled() const { return isEnabled; }
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const;

    /// Runs the first step at once. Routines stop when the object is deactivated or the behaviour is destroyed;
    /// on an inactive object none starts, and that is logged.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id) { Routines::Stop(id); }
    void StopAllRoutines();

protected:
    /// Only a ticking behaviour hears `Start`, the three updates and the application's events, so that the many
    /// which do not care cost nothing per frame.
    enum class Ticking : bool { No, Yes };

    explicit Behaviour(Ticking ticking = Ticking::No);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    /// Before the first update.
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnApplicationFocus(bool /*isFocused*/) {}
    virtual void OnApplicationPause(bool /*isPaused*/) {}
    virtual void OnApplicationQuit() {}

    // These reach inactive objects and disabled behaviours too.
    /// This object or one above it has a new parent. Parents hear before their children.
    virtual void OnTransformParentChanged() {}
    /// A child came, went or changed its place.
    virtual void OnTransformChildrenChanged() {}
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnCanvasHierarchyChanged() {}
    /// After `OnDestroy`, and to a behaviour that never woke as well.
    virtual void OnRemoved() {}

    void FreeResources() final;

private:
    friend class Application;
    friend class GameObject;
    friend class Loop;
    friend class Transform;

    static void StartNew();
    /// Calls every enabled ticking behaviour that has started, in the order they were enabled.
    static void TickAll(const std::function<void(Behaviour&)>& call);

    /// Sends whatever notifications bring the behaviour in line with its object's activity.
    void SyncActivity();
    bool ShouldBeEnabled() const;

    bool isTicking;
    bool isEnabled = true;
    bool isAwake = false;
    bool isToldEnabled = false;
    bool hasStarted = false;
    bool mayHaveRoutines = false;
};

}  // namespace skiff::host
