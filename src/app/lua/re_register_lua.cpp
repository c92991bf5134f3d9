/*
 * Routes the lookups, parenting, child order, naming and destruction that scripts ask of host
 * objects through the node tree while the object engine is open, and otherwise mostly to the host
 * itself. Nearly every function asks `RGUIEngine::IsOpen()` again on each call, so the same
 * binding serves both states. The camera target differs: which pair of accessors it gets is
 * settled once, when `Bind` runs. Small templates turn one lookup or setter into the separate
 * functions that the binding layer needs, and `TransformArgument` lets scripts pass either kind of
 * transform.
 */
#include "app/lua/lua_rgui.h"
#include "app/lua/re_register.h"
#include "app/lua/transform_argument.h"
#include "core/system_infos.h"
#include "gameplay/world/transform_extensions.h"
#include "host/base/log.h"
#include "host/loop/time.h"
#include "host/lua/binding.h"
#include "host/render/camera.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/object_engine.h"
#include "render/batch/batch_engine.h"
#include "render/batch/batch_render_target.h"
#include "render/objects/texture_object.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/object_names.h"

namespace skiff {

template <>
struct lua::Stack<LuaRGUI::Component> {
    static void Push(lua_State* L, const LuaRGUI::Component& found) {
        // The engine's component wins. When both pointers are null, the null host pointer is
        // pushed, so a failed lookup takes the second branch.
        found.com ? lua::Push(L, found.com) : lua::Push(L, found.hostComponent);
    }
};

/// With the object engine open, the `parent` property ignores whatever is not a transform.
struct AnyParent : TransformArgument {};

// Inherits `kExpect`, so the binding layer sees the same expectation as for a plain
// `TransformArgument`; only the reading is more lenient.
template <>
struct lua::Stack<AnyParent> : Stack<TransformArgument> {
    static AnyParent Read(lua_State* L, int index) {
        const bool isTransform = TryRead<host::Transform>(L, index) || TryRead<RGUIRectTransform>(L, index);
        // With the engine open, a number or a table yields an empty `AnyParent`, exactly as nil
        // does, and `AssignParent` then leaves the transform where it is. With it closed, the
        // strict read decides about such a value.
        return isTransform || !RGUIEngine::IsOpen() ? AnyParent{Stack<TransformArgument>::Read(L, index)} : AnyParent();
    }
};

namespace {

using host::GameObject;
using host::Transform;

// Without the object engine nothing has a node, so `LuaRGUI` leaves every lookup to the host by itself.

GameObject& ObjectOf(GameObject& go) {
    // Overload resolution prefers this to the template below, so `Ask` can be written once for
    // objects and components alike.
    return go;
}

template <class Component>
GameObject& ObjectOf(Component& component) {
    GameObject* go = component.GetGameObject();
    // Raised as a Lua error, because the callers need a reference and have no way to pass on a
    // missing object.
    if (!go) throw lua::Error("the component has no scene object");
    return *go;
}

// `Lookup` is a template argument, so each instance is a plain function that carries no state.
// `Args` holds whatever follows the type, which is nothing for the own lookups and one bool for
// those made by `AddLookup`.
template <class T, auto Lookup, class... Args>
auto Ask(T& self, lua::Type type, Args... args) {
    return Lookup(ObjectOf(self), type, args...);
}

// The short form of a lookup: the switch for inactive objects is fixed at false.
template <class T, auto Lookup>
auto AskActive(T& self, lua::Type type) {
    return Lookup(ObjectOf(self), type, false);
}

template <class T>
lua::Class<T> WithOwnLookups(lua::State& state, std::string_view path) {
    return lua::Class<T>(state, path)
        .template Method<&Ask<T, &LuaRGUI::GetComponent>>("GetComponent")
        .template Method<&Ask<T, &LuaRGUI::GetOrAddComponent>>("GetOrAddComponent");
}

// Registers two overloads under one name. A call with a type and a bool reaches `Ask`, one with
// the type alone reaches `AskActive`.
template <class T, auto Lookup>
void AddLookup(lua::Class<T>& lookups, std::string_view name) {
    lookups.template Method<&Ask<T, Lookup, bool>>(name).template Method<&AskActive<T, Lookup>>(name);
}

template <class T>
lua::Class<T> WithAllLookups(lua::State& state, std::string_view path) {
    // Each in two forms, with and without the switch for inactive objects, so that a call that fits neither is refused
    // by the member's full name.
    lua::Class<T> lookups = WithOwnLookups<T>(state, path);
    AddLookup<T, &LuaRGUI::GetComponentInChildren>(lookups, "GetComponentInChildren");
    AddLookup<T, &LuaRGUI::GetComponentInParent>(lookups, "GetComponentInParent");
    AddLookup<T, &LuaRGUI::GetComponentsInChildren>(lookups, "GetComponentsInChildren");
    AddLookup<T, &LuaRGUI::GetComponentsInParent>(lookups, "GetComponentsInParent");
    return lookups;
}

/// Reading needs no cache, since the host keeps the name as text; but what others have cached must follow.
void Rename(host::Object& object, std::string_view name) {
    ObjectNames::Instance().SetObjectName(object, name);
}

void DestroyHostObject(host::Object& object) {
    // Comes first, while the pointer is still good, since either branch below may begin the
    // destruction.
    lua::Forget(&object);
    auto* go = dynamic_cast<GameObject*>(&object);
    // Only scene objects take the engine's path. Any other object leaves `go` null and goes to
    // `DestroyLater` even with the engine open.
    go&& RGUIEngine::IsOpen() ? RGUIGameObjects::Destroy(go) : object.DestroyLater();
}

// Bound raw because the number of types is open. For `New("a", T1, T2)` the count is 3, so index 1
// gives the name and the loop reads the types at 2 and 3. Without arguments the name stays empty
// and there are no types.
int NewGameObject(lua_State* L) {
    const int count = lua_gettop(L);
    std::string_view name;
    std::vector<lua::Type> types;
    try {
        if (count > 0) name = lua::Read<std::string_view>(L, 1);
        for (int index = 2; index <= count; ++index) types.push_back(lua::Read<lua::Type>(L, index));
    } catch (const lua::ArgumentError&) {
        // Replaces the error about a single argument with one message for the whole constructor
        // call.
        throw lua::Error("invalid arguments to ctor method: OrvelEngine.GameObject.New");
    }
    lua::Push(L, LuaRGUI::CreateGameObject(name, types));
    return 1;
}

void BindObjects(lua::State& state) {
    lua::Class<host::Object>(state, "OrvelEngine.Object")
        .Property<&host::Object::GetName, &Rename>("name")
        .Qualified("Object")
        .Function<&DestroyHostObject>("Destroy")
        .Function("Destroy", [](RObject& object) { RObject::Destroy(&object); });

    WithAllLookups<GameObject>(state, "OrvelEngine.GameObject")
        .RawFunction("New", NewGameObject)
        .Method("AddComponent",
                [](GameObject& self, lua::Type type) {
                    // With the engine open this is the same call as `GetOrAddComponent`; only the
                    // host's branch goes to `host::AddComponent`. Both give a
                    // `LuaRGUI::Component`, which the `Stack` above pushes.
                    return RGUIEngine::IsOpen() ? LuaRGUI::GetOrAddComponent(self, type)
                                                : LuaRGUI::Component{.hostComponent = host::AddComponent(self, type)};
                })
        .Method("SetActive",
                [](GameObject& self, bool isActive) {
                    RGUIEngine::IsOpen() ? LuaRGUI::SetActive(self, isActive) : self.SetActive(isActive);
                })
        .Property<&GameObject::GetLayer, &LuaRGUI::SetLayer>("layer");

    WithAllLookups<host::Component>(state, "OrvelEngine.Component");
    // `RGUICom` gets just the two lookups on its own object, without the searches through children
    // and parents.
    WithOwnLookups<RGUICom>(state, "OrvelEngine.RGUICom");

    lua::Library(state, "LuaRGUI")
        .Function<&LuaRGUI::IsRGUIEngineOpen>("IsRGUIEngineOpen")
        .Function("GameObjectInstantiate",
                  [](GameObject& prefab, TransformArgument parent) {
                      return LuaRGUI::GameObjectInstantiate(prefab, parent.transform);
                  })
        .Defaults(nullptr);
}

/// The game's authors trace the moves of one kind of cell.
void LogTracedMove(const Transform& transform, Vector3 before, bool worldPositionStays) {
    // Runs after the move, so the parent tested here is the new one, while `before` still holds
    // the old local position.
    const Transform* parent = transform.GetParent();
    if (!parent || transform.GetName() != "BaseCell" || parent->GetName().find("ph_bianshen_pos") == std::string::npos)
        return;
    Log::Error("{0}/{1}/{2}修改位置：{3}/{4}/{5}/{6}", parent->GetName(), transform.GetName(),
               transform.GetInstanceId(), transform.GetLocalPosition(), before, host::Time::GetFrameCount(),
               worldPositionStays);
}

// All the ways to set a parent meet here. An absent flag means true but also suppresses the trace.
// A rect transform as parent goes through `LuaRGUI` even when the engine is closed.
void SetParent(Transform& self, TransformArgument parent, std::optional<bool> worldPositionStays) {
    const bool stays = worldPositionStays.value_or(true);
    if (RGUIEngine::IsOpen() || parent.isRectTransform)
        return LuaRGUI::TransformSetParent(self, parent.transform, stays);
    // Has to be read before the move, which may change the local position.
    const Vector3 before = self.GetLocalPosition();
    self.SetParent(parent.transform, stays);
    if (worldPositionStays) LogTracedMove(self, before, stays);
}

/// Without the flag the world position stays, and the move is not traced.
void SetParentKeeping(Transform& self, TransformArgument parent) {
    SetParent(self, parent, std::nullopt);
}

// The flag is always present here, so even an explicit true can be traced, unlike a call that
// omits it.
void SetParentTo(Transform& self, TransformArgument parent, bool worldPositionStays) {
    SetParent(self, parent, worldPositionStays);
}

Transform* GetParent(Transform& self) {
    return RGUIEngine::IsOpen() ? LuaRGUI::TransformGetParent(self) : self.GetParent();
}

void AssignParent(Transform& self, AnyParent parent) {
    // With the engine open, assigning nil does nothing, so a script cannot detach a transform
    // through this property; `SetParent(nil)` still passes the null on. With it closed, nil
    // reaches the host's `SetParent`.
    if (parent.transform || !RGUIEngine::IsOpen()) SetParent(self, parent, std::nullopt);
}

Transform* Find(Transform& self, std::string_view path) {
    return RGUIEngine::IsOpen() ? LuaRGUI::TransformFind(self, path) : self.Find(path);
}

/// Takes the first child of each name on the way, where `Find` tries every child that has it.
Transform* FindHard(Transform& self, std::string_view path) {
    return RGUIEngine::IsOpen() ? LuaRGUI::TransformFind(self, path)
                                : Vantrel::TransformExtensions::FindHard(self, path);
}

// The node tree's search takes a single name, so more are refused while the engine is open.
Transform* FindByName(Transform& self, std::string_view name, std::optional<std::string_view> second,
                      std::optional<std::string_view> third) {
    if (RGUIEngine::IsOpen()) {
        if (second || third) throw lua::Error("invalid arguments to method: OrvelEngine.Transform.FindByName");
        return LuaRGUI::TransformFindByName(self, name);
    }
    // Missing names are filled with the first, so that ("a", "b") becomes {a, b, a} and nothing
    // the script did not ask for is searched.
    const std::string_view names[] = {name, second.value_or(name), third.value_or(name)};
    return host::FindByName(self, names);
}

// This and the next two give each argument count its own signature, so that they can be overloads
// of one name.
Transform* FindByOneName(Transform& self, std::string_view name) {
    return FindByName(self, name, std::nullopt, std::nullopt);
}

Transform* FindByTwoNames(Transform& self, std::string_view name, std::string_view second) {
    return FindByName(self, name, second, std::nullopt);
}

Transform* FindByThreeNames(Transform& self, std::string_view name, std::string_view second, std::string_view third) {
    return FindByName(self, name, second, third);
}

// Both member pointers must accept the same `Args`: one int for the sibling index, none for first
// and last. With the engine open, an object without a node is left as it is, and the host's order
// is not touched from here.
template <auto ThroughNode, auto ThroughHost, class... Args>
void Reorder(Transform& self, Args... args) {
    if (!RGUIEngine::IsOpen()) return (self.*ThroughHost)(args...);
    if (RGUINode* node = RGUINodeTree::GetNodeInGo(self.GetGameObject())) (node->*ThroughNode)(args...);
}

// Does not ask whether the engine is open. Without a node or a rect transform the script gets an
// error naming the transform, so the rect properties below fail loudly instead of giving nil or
// zeros.
RGUIRectTransform& RectOf(const Transform& transform) {
    const RGUINode* node = RGUINodeTree::GetNodeInGo(transform.GetGameObject());
    auto* rect = node ? node->GetCom<RGUIRectTransform>() : nullptr;
    if (!rect) throw lua::Error(transform.GetName() + " has no rect transform");
    return *rect;
}

// Plain `auto` returns a copy, so scripts never hold a reference into the rect transform.
template <auto Get>
auto GetOfRect(Transform& self) {
    return (RectOf(self).*Get)();
}

/// A script never overrides a layout's control.
template <auto Set>
void SetOfRect(Transform& self, Vector2 value) {
    (RectOf(self).*Set)(value, false);
}

void BindTransform(lua::State& state) {
    using R = RGUIRectTransform;
    // Entries that repeat a name are overloads told apart by their arguments. `pivot` and
    // `anchoredPosition3D` need lambdas because their setters are called without the extra flag
    // that `SetOfRect` passes. `rect` is given a getter only.
    lua::Class<Transform>(state, "OrvelEngine.Transform")
        .Method<&SetParentKeeping>("SetParent")
        .Method<&SetParentTo>("SetParent")
        .Property<&GetParent, &AssignParent>("parent")
        .Method<&Find>("Find")
        .Method<&FindHard>("FindHard")
        .Method<&FindByOneName>("FindByName")
        .Method<&FindByTwoNames>("FindByName")
        .Method<&FindByThreeNames>("FindByName")
        .Method<&Reorder<&RGUINode::SetTransformSiblingIndex, &Transform::SetSiblingIndex, int>>("SetSiblingIndex")
        .Method<&Reorder<&RGUINode::SetTransformAsFirstSibling, &Transform::SetAsFirstSibling>>("SetAsFirstSibling")
        .Method<&Reorder<&RGUINode::SetTransformAsLastSibling, &Transform::SetAsLastSibling>>("SetAsLastSibling")
        .Property<&GetOfRect<&R::GetAnchorMin>, &SetOfRect<&R::SetAnchorMin>>("anchorMin")
        .Property<&GetOfRect<&R::GetAnchorMax>, &SetOfRect<&R::SetAnchorMax>>("anchorMax")
        .Property<&GetOfRect<&R::GetAnchoredPosition>, &SetOfRect<&R::SetAnchoredPosition>>("anchoredPosition")
        .Property<&GetOfRect<&R::GetSizeDelta>, &SetOfRect<&R::SetSizeDelta>>("sizeDelta")
        .Property<&GetOfRect<&R::GetRect>>("rect")
        .Property(
            "pivot", [](Transform& self) { return RectOf(self).GetPivot(); },
            [](Transform& self, Vector2 value) { RectOf(self).SetPivot(value); })
        .Property(
            "anchoredPosition3D", [](Transform& self) { return RectOf(self).GetAnchoredPosition3D(); },
            [](Transform& self, Vector3 value) { RectOf(self).SetAnchoredPosition3D(value); });

    // Nil, or a closed engine, makes the call a silent no-op.
    lua::Library(state, "OrvelEngine.UI.LayoutRebuilder")
        .Function("ForceRebuildLayoutImmediate", [](TransformArgument rect) {
            if (rect.transform && RGUIEngine::IsOpen())
                RGUINodeTree::ForceRebuildLayoutImmediate(rect.transform->GetGameObject());
        });
}

/// Scripts deal in the engine's textures while assets come from bundles, and otherwise in the host's.
void BindCameraTarget(lua::State& state) {
    lua::Class<host::Camera> camera(state, "OrvelEngine.Camera");
    // Read once, at binding time, so the flag must have its final value before `Bind` is called.
    if (!SystemInfos::s_isAssetBundle) {
        camera.Property<&host::Camera::GetTargetTexture, &host::Camera::SetTargetTexture>("targetTexture");
        return;
    }
    // The choice of pipeline, by contrast, is made on every assignment. A nil target is valid on
    // both paths; on the second it is handed to the host as null.
    camera.Property(
        "targetTexture", [](host::Camera& self) { return RBatchRenderTarget::GetCameraTarget(self); },
        [](host::Camera& self, RRenderTexture* target) {
            if (RBatchEngine::IsCanUseRBatchPipeline()) return Cameras::SetCameraRenderTarget(&self, target);
            self.SetTargetTexture(target ? target->GetHostRenderTexture() : nullptr);
        });
}

// Has no content; it only gives the Lua class below a C++ type.
struct LuaBindProfile {};

struct BindPair {
    std::string name;
};

}  // namespace

void LuaReRegister::Register(lua::State& state) {
    // The component tables come before the script types that follow.
    LuaRGUI::Register();
    // The profiling calls are kept so that scripts can make them, but do nothing. The raw one
    // accepts whatever arguments it is given.
    lua::Class<LuaBindProfile>(state, "LuaBindProfile")
        .Constructor<>()
        .RawFunction("AddProfileBeginSample", [](lua_State*) { return 0; })
        .Function("AddProfileEndSample", [] {});
    // The shell finds nothing; the name table that works is the component which `GetComponent` gives for it.
    lua::Library(state, "UINameTable").Function("Find", [] { return nullptr; });
    lua::Class<BindPair>(state, "UINameTable.BindPair").Constructor<>().Field<&BindPair::name>("Name");
}

void LuaReRegister::Bind(lua::State& state) {
    BindObjects(state);
    BindTransform(state);
    BindCameraTarget(state);
}

}  // namespace skiff
