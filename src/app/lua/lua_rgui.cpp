/*
 * Answers the component and hierarchy requests of scripts, from the RGUI node tree or from the
 * host's objects. Register must run first, since it fills the table that turns a script class into
 * RGUI kinds. The searches share FindOne and FindAll, which let NodeToAsk choose the side. A
 * Component carries an RGUI component or a host component, and neither when nothing was found.
 */
#include "app/lua/lua_rgui.h"

#include <cassert>

#include "host/base/log.h"
#include "host/base/text.h"
#include "object/com_core.h"
#include "object/com_kinds.h"
#include "object/entity.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/object_engine.h"
#include "render/components/renderer.h"

namespace skiff {
namespace {

using host::GameObject;
using host::Reach;
using Component = LuaRGUI::Component;

/// What a class stands for. The second kind is tried when there is no component of the first.
struct Kinds {
    // Max means "no kind", so a default Kinds stands for a class that the table does not know.
    ComType main = ComType::Max;
    ComType sub = ComType::Max;
};

StringMap<Kinds> comTypeDic;

// Register asks this while it builds the table, so the answer is frozen there until the next
// Register.
bool IsInForce(ScriptWhen when) {
    switch (when) {
        case ScriptWhen::Always: return true;
        case ScriptWhen::BatchDrawing: return RGUICore::IsBatchDrawing();
        case ScriptWhen::EngineAnimator: return RGUICore::isUseRAnimator;
    }
    // Reached only by a value outside the cases above, whose name then stays unregistered.
    return false;
}

Kinds KindsOf(lua::Type type) {
    const auto found = comTypeDic.find(type.Name());
    return found == comTypeDic.end() ? Kinds() : found->second;
}

// A result means that a host component stands behind the RGUI kind. Types without a native side
// have none.
std::optional<ComType> HostBackedKindOf(lua::Type type) {
    return type.Native() ? RGUICore::TryConvertOrvelComToRGUICom(*type.Native(), true) : std::nullopt;
}

RGUINode* NodeOf(const GameObject* go) {
    return RGUINodeTree::GetNodeInGo(go);
}

/// The object's node, unless the question is one for the host.
RGUINode* NodeToAsk(const GameObject& go, lua::Type type) {
    // Null means either that the object has no node or that the type is host-backed. The callers
    // treat both alike and search the host.
    return HostBackedKindOf(type) ? nullptr : NodeOf(&go);
}

Component FindOne(GameObject& go, lua::Type type, Reach reach, bool includeInactive) {
    const RGUINode* node = NodeToAsk(go, type);
    if (!node) return {.hostComponent = host::FindComponent(go, type, reach, includeInactive)};
    const Kinds kinds = KindsOf(type);
    // The order matters: the second kind is tried only when the first finds nothing. For
    // Reach::Self, includeInactive plays no part on the node side.
    for (const ComType kind : {kinds.main, kinds.sub}) {
        if (kind == ComType::Max) continue;
        RGUICom* com = reach == Reach::Self       ? node->GetCom(kind)
                       : reach == Reach::Children ? node->GetComInChildrenNodes(kind, true, includeInactive, true)
                                                  : node->GetComInParentNodes(kind, true, includeInactive);
        if (com) return {com};
    }
    // An object with a node gets an empty answer here. The host is not searched as a fallback.
    return {};
}

std::vector<Component> FindAll(GameObject& go, lua::Type type, Reach reach, bool includeInactive) {
    std::vector<Component> found;
    const RGUINode* node = NodeToAsk(go, type);
    if (!node) {
        for (host::Component* component : host::FindComponents(go, type, reach, includeInactive)) {
            found.push_back({.hostComponent = component});
        }
        return found;
    }
    std::vector<RGUICom*> coms;
    const Kinds kinds = KindsOf(type);
    for (const ComType kind : {kinds.main, kinds.sub}) {
        // Once the first kind has given results the second is skipped, so the two are never mixed:
        // with three of the first and two of the second, three come back.
        if (kind == ComType::Max || !coms.empty()) continue;
        // Whatever is not Children is searched upwards, so Reach::Self must not be passed to this
        // function.
        if (reach == Reach::Children) {
            node->GetComsInChildrenNodes(kind, coms, true, true, includeInactive);
        } else {
            node->GetComsInParentNodes(kind, coms, true, includeInactive);
        }
    }
    for (RGUICom* com : coms) found.push_back({com});
    return found;
}

host::Transform* TransformOf(const RGUINode* node) {
    return node ? node->transform : nullptr;
}

}  // namespace

void LuaRGUI::Register() {
    // Starting from empty removes names whose condition no longer holds since the last run.
    comTypeDic.clear();
    for (const ComKind* row : ComKinds::All()) {
        for (const ScriptName& name : row->ScriptNames()) {
            if (!IsInForce(name.when)) continue;
            // A row without a path answers to the name of its kind. The lookup creates a missing
            // entry with both places at Max, so the rows for the first and second kind may come in
            // either order.
            Kinds& kinds = comTypeDic[name.path.empty() ? EnumName(row->kind) : std::string(name.path)];
            ComType& answer = name.isSecond ? kinds.sub : kinds.main;
            assert(answer == ComType::Max && "two kinds answer one script class in the same place");
            answer = row->kind;
        }
    }
}

bool LuaRGUI::IsRGUIEngineOpen() {
    return RGUIEngine::IsOpen();
}

Component LuaRGUI::GetComponent(GameObject& go, lua::Type type) {
    // A node's animators stand for the host's, also while the host drives them.
    const std::optional<ComType> hostKind = HostBackedKindOf(type);
    if (hostKind == ComType::Animator || hostKind == ComType::Animation) {
        const RGUINode* node = NodeOf(&go);
        // A node without the animator falls through to FindOne, which asks the host because the
        // type is host-backed.
        if (RGUICom* com = node ? node->GetCom(*hostKind) : nullptr) return {com};
    }
    return FindOne(go, type, Reach::Self, true);
}

Component LuaRGUI::GetOrAddComponent(GameObject& go, lua::Type type) {
    const RGUINode* node = NodeOf(&go);
    if (!node) return {.hostComponent = host::GetOrAddComponent(go, type)};
    // For a host-backed kind the script receives the host component, though the entity sees to
    // both sides.
    if (const auto kind = HostBackedKindOf(type))
        return {.hostComponent = node->GetEntity()->GetOrAddComonentAndCom(*kind)};
    // Only the first kind is ever added. An object that has just the second still gets the first,
    // and a class that the table does not know gives null.
    const ComType kind = KindsOf(type).main;
    return {kind == ComType::Max ? nullptr : node->GetOrAddCom(kind)};
}

Component LuaRGUI::GetComponentInChildren(GameObject& go, lua::Type type, bool includeInactive) {
    return FindOne(go, type, Reach::Children, includeInactive);
}

Component LuaRGUI::GetComponentInParent(GameObject& go, lua::Type type, bool includeInactive) {
    return FindOne(go, type, Reach::Parents, includeInactive);
}

std::vector<Component> LuaRGUI::GetComponentsInChildren(GameObject& go, lua::Type type, bool includeInactive) {
    return FindAll(go, type, Reach::Children, includeInactive);
}

std::vector<Component> LuaRGUI::GetComponentsInParent(GameObject& go, lua::Type type, bool includeInactive) {
    return FindAll(go, type, Reach::Parents, includeInactive);
}

GameObject* LuaRGUI::CreateGameObject(std::string_view name, std::span<const lua::Type> types) {
    if (!RGUIEngine::IsOpen()) {
        GameObject* go = GameObject::Create(name);
        for (const lua::Type type : types) host::GetOrAddComponent(*go, type);
        return go;
    }
    std::vector<ComType> kinds;
    // The host-backed kind takes precedence over the table. A class known to neither goes into the
    // list as Max, so the list keeps one entry per type.
    for (const lua::Type type : types) kinds.push_back(HostBackedKindOf(type).value_or(KindsOf(type).main));
    const RGUINode* node = RGUIGameObjects::CreateEmptyNode(name, kinds);
    return node ? node->GetGameObject() : nullptr;
}

GameObject* LuaRGUI::GameObjectInstantiate(GameObject& prefab, host::Transform* parent) {
    return RGUIEngine::IsOpen() ? RGUIGameObjects::Instantiate(&prefab, parent) : prefab.Clone(parent);
}

void LuaRGUI::SetActive(GameObject& go, bool isActive) {
    if (RGUINode* node = NodeOf(&go)) node->SetGoActive(isActive);
}

void LuaRGUI::SetLayer(GameObject& go, int layer) {
    go.SetLayer(layer);
    const RGUINode* node = NodeOf(&go);
    // The renderer's batch data holds a layer of its own, which must follow the object's. It is
    // read back from the object, so the host has to be set first.
    if (RGUIRenderer* renderer = node ? node->GetEntity()->TryGetRendererCom() : nullptr)
        renderer->batchData.SetLayer(go.GetLayer());
}

void LuaRGUI::TransformSetParent(host::Transform& transform, host::Transform* parent, bool worldPositionStays) {
    // With a node this return ends the call. Only a transform without one reaches the error line,
    // and is then moved in the host directly.
    if (RGUINode* node = NodeOf(transform.GetGameObject())) return node->SetTransformParent(parent, worldPositionStays);
    Log::Error("[LuaRGUI] TransformSetParent BigBug!!, 该Node节点已经销毁: {0}", transform.GetName());
    transform.SetParent(parent, worldPositionStays);
}

host::Transform* LuaRGUI::TransformGetParent(const host::Transform& transform) {
    const RGUINode* node = NodeOf(transform.GetGameObject());
    // Null can mean that this object has no node or that its node has no parent.
    return node ? TransformOf(node->parent) : nullptr;
}

// This and the search by name answer from the node tree, so a host child without a node is not
// found.
host::Transform* LuaRGUI::TransformFind(const host::Transform& transform, std::string_view path) {
    RGUINode* node = NodeOf(transform.GetGameObject());
    return node ? TransformOf(node->FindChildNodeByPath(path)) : nullptr;
}

host::Transform* LuaRGUI::TransformFindByName(const host::Transform& transform, std::string_view name) {
    const RGUINode* node = NodeOf(transform.GetGameObject());
    return node ? TransformOf(node->FindChildNodeByName(name, true)) : nullptr;
}

}  // namespace skiff
