// The entries of the register that have no C++ type elsewhere: names, delegates and one empty singleton.

#include "core/singleton.h"
#include "host/base/enum_names.h"
#include "host/lua/binding.h"
#include "object/com_kinds.h"

namespace skiff {
namespace {

using Names = std::initializer_list<std::string_view>;

// A list at namespace scope keeps its array for the whole run of the program, so it can be passed
// on by value. BindDelegates uses this one twice, for Vantrel.EventTriggerListener and for
// RGUIEventTriggerListener, and a name added here appears under both.
const Names kEventDelegates = {"PointerEventDelegate", "BaseEventDelegate", "AxisEventDelegate"};

// Shared by Vantrel.ListView and RGUIListView, so that a script finds the same four names under
// either list.
const Names kListDelegates = {"GetCellDelegate", "CellCountDelegate", "GetCellSizeDelegate", "RecycleCellDelegate"};

// Shared by Scrolling.Recycling and RGUIRecyclingScroller. A name that belongs to one of them
// alone must not go in here.
const Names kScrollerDelegates = {"CellViewVisibilityChangedDelegate", "CellViewWillRecycleDelegate",
                                  "ScrollerScrolledDelegate",          "ScrollerSnappedDelegate",
                                  "ScrollerScrollingChangedDelegate",  "ScrollerTweeningChangedDelegate",
                                  "ScrollerScrollingEndDelegate",      "ScrollerSnapJumpToCenterDelegate"};

// The argument types are part of the name, joined by underscores, because a Lua field has no
// overloads: Action_bool_int and Action_int_string are separate entries. The long entry that is
// split over two lines is one name, as adjacent literals join; a comma between them would register
// two wrong names.
const Names kSystemDelegates = {
    "Action",
    "Predicate_int",
    "Action_int",
    "Comparison_int",
    "Func_int_int",
    "Action_float",
    "Action_string",
    "Action_int_float_float",
    "Action_string_OrvelEngine_AnimatorStateInfo",
    "Action_bool_string",
    "Action_OrvelEngine_Canvas",
    "Action_string_int_OrvelEngine_Font_bool",
    "Action_bool",
    "Action_OrvelEngine_Playables_PlayableDirector",
    "Action_QingGongState",
    "Action_double_int",
    "Action_float_float",
    "Action_bool_int",
    "Action_OrvelEngine_Camera_OrvelEngine_Vector3_OrvelEngine_Quaternion",
    "Action_bool_int_string",
    "Action_bool_string_string",
    "Action_int_string",
    "Action_string_string",
    "Func_float_bool",
    "Action_OrvelEngine_GameObject_int",
    "Predicate_string",
    "Comparison_string",
    "Action_OrvelEngine_ReflectionProbe_OrvelEngine_ReflectionProbe_ReflectionProbeEvent",
    "Action_OrvelEngine_Cubemap",
    "Action_OrvelEngine_Texture",
    "Action_int_OrvelEngine_GameObject",
    "Action_strings",
    "Action_bool_Orvel_Collections_NativeArray_byte_ReadOnly",
    "Action_bool_DizEredor_WebGL_WebGLNativeData",
    "Action_string_bool",
    "Action_DizEredor_WebGL_WebGLLoadUtility_ILoadItem_DizEredor_WebGL_RGUIAssetBundle_DizEredor_WebGL_"
    "WebGLLoadUtility_LoadResult",
    "Action_double",
    "Action_System_Action_int",
    "Action_int_OrvelEngine_Object",
    "Action_int_DizEredor_WebGL_RObject",
    "Action_OrvelEngine_GameObject",
    "Func_bool",
    "Action_OrvelEngine_PhysicsScene_Orvel_Collections_NativeArray_OrvelEngine_ModifiableContactPair",
    "Action_bool_DizEredor_WebGL_WebGLLoadUtility_ILoadItem",
    "Func_float_float_float"};

/// The constructors of the component shells make no callback: they give back the last value passed.
void PlaceholderDelegates(lua::State& state, std::string_view module, Names names) {
    lua::Library library(state, module);
    // Returning 1 from a C function hands Lua the value on top of its stack, which is the last
    // argument, so nothing has to be pushed. Called with (target, handler) it gives handler;
    // called with nothing it returns no value. The lambda captures nothing, as a plain C function
    // pointer has no room for state.
    for (const std::string_view name : names)
        library.RawFunction(name, [](lua_State* L) { return lua_gettop(L) > 0 ? 1 : 0; });
}

/// The app's override-order group manager: a framework singleton with nothing of its own, since the engine's group
/// manager does the work.
class OverrideOrderGroupMgr final : public Vantrel::Singleton<OverrideOrderGroupMgr> {};

// The prefix has to bring its own dot: "OrvelEngine." and "Sprite" give "OrvelEngine.Sprite",
// while an empty prefix registers the names as they stand.
void NameOnlyClasses(lua::State& state, const std::string& prefix, Names names) {
    for (const std::string_view name : names) lua::NameOnlyClass(state, prefix + std::string(name));
}

}  // namespace

// Registers delegates in two ways: lua::Delegates for the modules in the first block, and the
// pass-through constructors of PlaceholderDelegates for the shells in the second. The lists
// written in braces live until the end of their statement, so a helper must not keep one.
void BindDelegates(lua::State& state) {
    lua::Delegates(state, "OrvelEngine.RectTransform", {"ReapplyDrivenProperties"});
    lua::Delegates(state, "OrvelEngine.UI.InputField", {"OnValidateInput"});
    lua::Delegates(state, "OrvelEngine.Events",
                   {"Action", "Action_bool", "Action_Vector2", "Action_string", "Action_int", "Action_float",
                    "Action_SpriteRenderer"});
    lua::Delegates(state, "OrvelEngine.Canvas", {"WillRenderCanvases"});
    lua::Delegates(state, "OrvelEngine.Camera", {"CameraCallback"});
    lua::Delegates(state, "OrvelEngine.Application",
                   {"AdvertisingIdentifierCallback", "LowMemoryCallback", "LogCallback"});
    lua::Delegates(state, "Vantrel.EventTriggerListener", kEventDelegates);
    lua::Delegates(state, "Vantrel.ListView", kListDelegates);
    lua::Delegates(state, "Scrolling.Recycling", kScrollerDelegates);
    lua::Delegates(state, "System", kSystemDelegates);
    lua::Delegates(state, "DizEredor.WebGL.BaseNetClient",
                   {"ReceiveDelegate", "DisconnectDelegate", "ConnectDelegate"});
    lua::Delegates(state, "DizEredor.WebGL.RGUIInputField", {"OnValidateInput"});
    lua::Delegates(state, "DizEredor.WebGL.RGUIRecyclingScroller", kScrollerDelegates);
    lua::Delegates(state, "DizEredor.WebGL.RGUIListViewSimpleDelegate",
                   {"NumberOfCellsDelegate", "CellSizeDelegate", "CellRefreshDelegate"});
    lua::Delegates(state, "DizEredor.WebGL.RGUIEventTriggerListener", kEventDelegates);
    lua::Delegates(state, "DizEredor.WebGL.RGUIListView", kListDelegates);
    lua::Delegates(state, "DizEredor.WebGL.RGUIPageViewSimpleDelegate",
                   {"CellRecycleDelegate", "NumberOfCellsDelegate", "CellRefreshDelegate"});
    lua::Delegates(state, "WebGLSocketNetClient", {"ReceiveMessageDelegate"});

    // The same delegate name may stand under several modules, as ClickGroundDelegate does here and
    // in the next line, since each module gets a library of its own.
    PlaceholderDelegates(state, "ClickManager", {"ClickGroundDelegate"});
    PlaceholderDelegates(state, "UISceneCameraFollow", {"ClickGroundDelegate"});
    PlaceholderDelegates(state, "ListViewDelegate",
                         {"NumberOfCellsDelegate", "CellViewSizeDelegate", "CellViewDelegate"});
    // ListViewCell, like ListViewDelegate above, is also registered as a class by
    // BindNameOnlyClasses. A change of either name has to be made in both functions.
    PlaceholderDelegates(state, "ListViewCell", {"RefreshCell"});
    PlaceholderDelegates(state, "ListViewSimpleDelegate",
                         {"NumberOfCellsDelegate", "CellSizeDelegate", "CellRefreshDelegate"});
    PlaceholderDelegates(state, "PageViewSimpleDelegate",
                         {"NumberOfCellsDelegate", "CellRefreshDelegate", "CellRecycleDelegate"});
}

// Registers classes that scripts can mention but that offer no members, apart from the group
// manager's singleton. The kinds' rows supply the component classes, so a new kind needs no entry
// in the lists below.
void BindNameOnlyClasses(lua::State& state) {
    // The classes by which scripts ask for components come from the kinds' rows.
    for (const ComKind* row : ComKinds::All()) {
        for (const ScriptName& name : row->ScriptNames()) {
            // Names that hold under some condition are left out here; this function registers the
            // unconditional ones and looks at no switch.
            if (name.when != ScriptWhen::Always) continue;
            // A row may leave the path empty when the script name equals the kind's own enum name,
            // which is then used instead.
            lua::NameOnlyClass(state, name.path.empty() ? EnumName(row->kind) : std::string(name.path));
        }
    }

    // The host's bases of those classes, its sprite, and the base of the assets that hold settings.
    NameOnlyClasses(state, "OrvelEngine.", {"Sprite", "DataAsset"});
    NameOnlyClasses(state, "OrvelEngine.UI.",
                    {"Graphic", "MaskableGraphic", "Selectable", "BaseMeshEffect", "LayoutGroup",
                     "HorizontalOrVerticalLayoutGroup"});
    NameOnlyClasses(state, "OrvelEngine.EventSystems.", {"UIBehaviour", "EventTrigger", "BaseRaycaster"});
    NameOnlyClasses(state, "Scrolling.Recycling.", {"CellView"});

    // The shells of the framework and of the app that stand for no kind. The override-order group manager's shell is
    // the one that scripts can hold, through its framework singleton.
    lua::Class<Vantrel::Singleton<OverrideOrderGroupMgr>>(state, "Vantrel.Singleton_OverrideOrderGroupMgr")
        .StaticProperty<&OverrideOrderGroupMgr::Instance>("Instance");
    // The second template argument names the base that was bound just before, and that base is
    // what carries Instance.
    lua::Class<OverrideOrderGroupMgr, Vantrel::Singleton<OverrideOrderGroupMgr>>(state, "OverrideOrderGroupMgr");
    NameOnlyClasses(state, "Vantrel.", {"ListView"});
    // These have an empty prefix because scripts know them by bare global names.
    NameOnlyClasses(state, "", {"ImageFont", "ListViewCell", "AttachSkin", "AttachSkinObject"});

    // Names that scripts mention, and that have no members.
    NameOnlyClasses(state, "",
                    {"ModelAssetHelper", "EditorResourceMgr", "LuaUInt64", "ListViewDelegate",
                     "System.Collections.Generic.List_string"});
}

}  // namespace skiff
