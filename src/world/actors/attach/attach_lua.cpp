/*
 * Gives Lua scripts two attachment components: one that follows another transform, and one whose
 * bundle and asset names can be both read and written.
 */
#include "host/lua/binding.h"
#include "host/scene/transform.h"
#include "object/com_kinds.h"
#include "world/actors/attach/attach_object.h"
#include "world/actors/attach/game_object_attach.h"

namespace skiff {

void BindAttachments(lua::State& state) {
    using Attach = RGUIAttachObject;
    lua::Class<Attach, RGUICom>(state, ComKinds::LuaClass<Attach>())
        .Method<&Attach::SetAttached>("SetAttached")
        .Method<&Attach::CleanAttached>("CleanAttached")
        .Method<&Attach::SetTransform>("SetTransform")
        .Method<&Attach::CheckHasProf>("CheckHasProf");

    using GoAttach = RGUIGameObjecAttach;
    // OnLoadComplete has an empty body: a script can call it with an object, and the call does
    // nothing.
    lua::Class<GoAttach, RGUICom>(state, ComKinds::LuaClass<GoAttach>())
        .Property<&GoAttach::GetBundleName, &GoAttach::SetBundleName>("BundleName")
        .Property<&GoAttach::GetAssetName, &GoAttach::SetAssetName>("AssetName")
        .Method<&GoAttach::ChangeAsset>("ChangeAsset")
        .Method<&GoAttach::SetIsDisableEffect>("SetIsDisableEffect")
        .Method("OnLoadComplete", [](GoAttach&, host::Object*) {});
}

}  // namespace skiff
