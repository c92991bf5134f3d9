/*
 * Exposes components to Lua scripts: their enabled switch, scene object, transform and tween
 * controls, plus the lookups of the name table, the enable callbacks of the prefab list and the
 * disposal of signal handles. The two component classes are bound with RGUICom as their base,
 * which carries the common members. The tween methods go through one template that first turns the
 * component into its scene object.
 */
#include "host/lua/binding.h"
#include "host/scene/game_object.h"
#include "host/tween/tweens.h"
#include "object/com_kinds.h"
#include "object/name_table.h"
#include "object/node_prefab_list.h"
#include "object/signal.h"

namespace skiff {
namespace {

/// Acts on the tweens whose target is the component's scene object, and gives their number.
template <auto Act, class... Args>
int OnOwnTweens(RGUICom& com, Args... args) {
    // A component without a scene object has no tweens to act on, so the script gets 0 rather than
    // an error.
    host::GameObject* object = com.GetGameObject();
    return object ? Act(object, args...) : 0;
}

}  // namespace

void BindObject(lua::State& state) {
    lua::Class<RGUICom>(state, "DizEredor.WebGL.RGUICom")
        .Property(
            "enabled", [](RGUICom& self) { return self.isEnabled; },
            [](RGUICom& self, bool value) { self.SetIsEnabled(value, true); })
        .Property<&RGUICom::GetGameObject>("gameObject")
        .Property<&RGUICom::GetTransform>("transform")
        .Method<&OnOwnTweens<host::Tweens::Kill, bool>>("DOKill")
        .Defaults(false)
        .Method<&OnOwnTweens<host::Tweens::PlayForward>>("DOPlayForward")
        .Method<&OnOwnTweens<host::Tweens::PlayBackwards>>("DOPlayBackwards");

    lua::Class<RGUINameTable, RGUICom>(state, ComKinds::LuaClass<RGUINameTable>())
        .Method<&RGUINameTable::GetCount>("GetCount")
        .Method<&RGUINameTable::GetLinkNodeName>("GetLinkNodeName")
        .Method<&RGUINameTable::GetLinkNodeGo>("GetLinkNodeGo");

    lua::Class<RGUINodePrefabList, RGUICom>(state, ComKinds::LuaClass<RGUINodePrefabList>())
        .Method<&RGUINodePrefabList::RegisterEnableCallback>("RegisterEnableCallback")
        .Method<&RGUINodePrefabList::UnRegisterEnableCallback>("UnRegisterEnableCallback");

    lua::Class<RGUISignalHandle>(state, "RGUISignalHandle").Method<&RGUISignalHandle::Dispose>("Dispose");
}

}  // namespace skiff
