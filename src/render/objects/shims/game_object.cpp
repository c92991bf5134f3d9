/*
 * Makes, finds and ends scene-object shims over an optional host object. Each constructor raises
 * the tracker's count, and `Destroy` lowers it once, whether it is called early or by the
 * destructor. The setters write to the host object while there is one, and otherwise to the shim's
 * own fields.
 */
#include "render/objects/shims/game_object.h"

#include "object/com_kinds.h"
#include "render/objects/memory_tracker.h"
#include "render/objects/render_engine.h"

namespace skiff {

RGameObject::RGameObject(host::GameObject* hostObject) : go(hostObject), isUnsafeHostObj(true) {
    RMemoryTracker::IncCounter(RMemoryTracker::GroupType::GameObject);
}

RGameObject::RGameObject(std::string_view name, bool isUseHostGo, std::span<const HostComponentType> types)
    : m_name(name), go(isUseHostGo || REngineCore::isReserveHostGo ? host::GameObject::Create(name) : nullptr) {
    RMemoryTracker::IncCounter(RMemoryTracker::GroupType::GameObject);
    if (!go) return;
    // These must be in place before `CreateMeshRenderer` runs, as the renderer looks up its host
    // component only once.
    for (const HostComponentType& type : types) type.GetOrAdd(*go);
}

std::unique_ptr<RGameObject> RGameObject::Find(std::string_view path) {
    host::GameObject* found = host::GameObject::Find(path);
    return found ? std::make_unique<RGameObject>(found) : nullptr;
}

void RGameObject::Destroy(RGameObject* shim) {
    if (!shim || std::exchange(shim->isDestroyed, true)) return;
    RMemoryTracker::DecCounter(RMemoryTracker::GroupType::GameObject);
    // A wrapped object is left alone; one made here is dropped from `go` as it is destroyed.
    if (shim->go && !shim->isUnsafeHostObj) std::exchange(shim->go, nullptr)->DestroyLater();
}

RMeshRenderer& RGameObject::CreateMeshRenderer() {
    return meshRenderer.emplace(*this);
}

void RGameObject::SetName(std::string_view value) {
    if (go) return go->SetName(value);
    m_name = value;
}

void RGameObject::AssignTag(std::string_view value) {
    if (go) return go->SetTag(value);
    m_tag = value;
}

}  // namespace skiff
