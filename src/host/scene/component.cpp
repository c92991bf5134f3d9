/*
 * Drives the life of behaviours from creation to removal. SyncActivity compares what a behaviour
 * was last told with what should hold now, and calls Awake, OnEnable or OnDisable to close the
 * gap; SetEnabled and FreeResources both go through it. Enabled behaviours that tick sit in one
 * shared event, where TickAll starts the new ones before it calls any.
 */
#include "host/scene/component.h"

#include <algorithm>
#include <vector>

#include "host/base/log.h"
#include "host/scene/game_object.h"

namespace skiff::host {
namespace {

using Tick = const std::function<void(Behaviour&)>&;

Event<Tick>& GetTicking() {
    // Never deleted, so behaviours destroyed during program exit can still remove themselves.
    static auto& ticking = *new Event<Tick>;
    return ticking;
}

}  // namespace

const std::string& Component::GetName() const {
    static const std::string kNone;
    return gameObject ? gameObject->GetName() : kNone;
}

void Component::SetName(std::string_view value) {
    if (gameObject) gameObject->SetName(value);
}

void Component::FreeResources() {
    transform = nullptr;
    if (GameObject* owner = std::exchange(gameObject, nullptr)) {
        owner->components.Remove(*this);
    }
}

Behaviour::Behaviour(Ticking ticking) : isTicking(ticking == Ticking::Yes) {
    isBehaviour = true;
}

void Behaviour::SetEnabled(bool value) {
    isEnabled = value;
    SyncActivity();
}

bool Behaviour::IsActiveAndEnabled() const {
    return isEnabled && gameObject && gameObject->GetActiveInHierarchy();
}

RoutineId Behaviour::StartRoutine(Routine routine) {
    if (IsBeingDestroyed() || !gameObject || !gameObject->GetActiveInHierarchy()) {
        Log::Error("[Behaviour] A routine cannot start on the inactive object '{0}'", GetName());
        return RoutineId::None;
    }
    const Ref<Behaviour> self = this;
    mayHaveRoutines = true;
    return Routines::Start(this, std::move(routine));
}

void Behaviour::StopAllRoutines() {
    // The flag spares behaviours that never started a routine the call.
    if (std::exchange(mayHaveRoutines, false)) Routines::StopAll(this);
}

void Behaviour::FreeResources() {
    // Must run while `gameObject` is still set, or SyncActivity returns early and OnDisable is
    // missed. The base call comes last because it clears that pointer.
    SyncActivity();
    StopAllRoutines();
    if (isAwake) RunGuarded([this] { OnDestroy(); });
    RunGuarded([this] { OnRemoved(); });
    Component::FreeResources();
}

void Behaviour::StartNew() {
    GetTicking().InvokeGuarded([](Behaviour& behaviour) {
        // Marked before the call, so a Start that fails is not run again.
        if (!std::exchange(behaviour.hasStarted, true)) behaviour.Start();
    });
}

void Behaviour::TickAll(Tick call) {
    StartNew();
    GetTicking().InvokeGuarded([&call](Behaviour& behaviour) {
        // Skips a behaviour that joined after StartNew; it waits for the next round.
        if (behaviour.hasStarted) call(behaviour);
    });
}

bool Behaviour::ShouldBeEnabled() const {
    return isAwake && !IsBeingDestroyed() && IsActiveAndEnabled();
}

void Behaviour::SyncActivity() {
    if (!gameObject) return;
    const Ref<Behaviour> self = this;
    if (!gameObject->GetActiveInHierarchy()) {
        StopAllRoutines();
    } else if (!IsBeingDestroyed() && !std::exchange(isAwake, true)) {
        RunGuarded([this] { Awake(); });
    }

    // Read after Awake, which may have changed the enabled state itself.
    if (isToldEnabled == ShouldBeEnabled()) return;
    // Flipped before the callback, so that a SetEnabled made inside OnEnable compares against the
    // new state.
    isToldEnabled = !isToldEnabled;
    if (isTicking && isToldEnabled) {
        GetTicking().Add(this, [self](Tick tick) { tick(*self); });
    } else if (isTicking) {
        GetTicking().Remove(this);
    }
    RunGuarded([this] { isToldEnabled ? OnEnable() : OnDisable(); });
}

}  // namespace skiff::host
