#include "host/scene/object.h"

#include <unordered_map>
#include <vector>

#include "host/loop/time.h"

namespace skiff::host {
namespace {

struct Deferred {
    Ref<Object> object;
    float dueTime;
};

struct State {
    int lastInstanceId = 0;
    std::vector<Deferred> deferred;
};
constinit State state;

/// The dependants of the objects whose flag is set.
std::unordered_map<const Object*, RefCounted*>& Dependants() {
    static auto* const dependants = new std::unordered_map<const Object*, RefCounted*>();
    return *dependants;
}

}  // namespace

Object::Object() : instanceId(++state.lastInstanceId) {}

Object::~Object() {
    if (hasDependant) Dependants().erase(this);
}

RefCounted* Object::GetDependant() const {
    return hasDependant ? Dependants().at(this) : nullptr;
}

void Object::SetDependant(RefCounted* value) {
    if (value) {
        Dependants()[this] = value;
    } else if (hasDependant) {
        Dependants().erase(this);
    }
    hasDependant = value != nullptr;
}

void Object::AfterDestroy() {
    if (!hasDependant) return;
    const auto found = Dependants().find(this);
    RefCounted* other = found->second;
    Dependants().erase(found);
    hasDependant = false;
    other->Destroy();
}

void Object::DestroyLater(float delaySeconds) {
    if (!IsBeingDestroyed()) state.deferred.push_back({this, delaySeconds > 0 ? Time::GetTime() + delaySeconds : 0});
}

void Object::DestroyDeferred() {
    // Destroying one object may ask for more to be destroyed; those go in this pass too.
    for (std::size_t i = 0; i < state.deferred.size(); ++i) {
        if (state.deferred[i].dueTime > Time::GetTime()) continue;
        const Ref<Object> object = std::move(state.deferred[i].object);
        if (object) object->Destroy();
    }
    std::erase_if(state.deferred, [](const Deferred& entry) { return !entry.object; });
}

}  // namespace skiff::host
