/*
 * Registers the world effect components with a Lua state, so that scripts can call their methods
 * and use their properties. Each registration gives the C++ class, its base and its Lua class from
 * `ComKinds`; the string beside a member is the name that scripts use.
 */
#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "world/effects/effect_control.h"
#include "world/effects/projectile.h"
#include "world/effects/shadow_projector.h"
#include "world/effects/srp_effect.h"

namespace skiff {

void BindWorldEffects(lua::State& state) {
    // Scripts depend on these exact strings, `WaitFinsh` included. Assigning `Duration` from a
    // script runs `SetDuration`, and reading it runs `GetDuration`.
    lua::Class<RGUIEffectControl, RGUICom>(state, ComKinds::LuaClass<RGUIEffectControl>())
        .Method<&RGUIEffectControl::Play>("Play")
        .Method<&RGUIEffectControl::Pause>("Pause")
        .Method<&RGUIEffectControl::Resume>("Resume")
        .Method<&RGUIEffectControl::Stop>("Stop")
        .Method<&RGUIEffectControl::Reset>("Reset")
        .Method<&RGUIEffectControl::WaitFinsh>("WaitFinsh")
        .Property<&RGUIEffectControl::GetDuration, &RGUIEffectControl::SetDuration>("Duration");

    lua::Class<RGUIProjectileSingle, RGUICom>(state, ComKinds::LuaClass<RGUIProjectileSingle>())
        .Method<&RGUIProjectileSingle::Play>("Play")
        .Property<&RGUIProjectileSingle::GetBundleName, &RGUIProjectileSingle::SetBundleName>("BundleName")
        .Property<&RGUIProjectileSingle::GetAssetName, &RGUIProjectileSingle::SetAssetName>("AssetName");
    // The kind that scripts know only as a projectile flies as the single one does.
    lua::Class<RGUIProjectileUnread, RGUIProjectileSingle>(state, ComKinds::LuaClass<RGUIProjectileUnread>());

    lua::Class<RGUIShadowProjector, RGUICom>(state, ComKinds::LuaClass<RGUIShadowProjector>())
        .Method<&RGUIShadowProjector::SetTarget>("SetTarget");

    // Both entries are methods without a getter beside them, so these bindings let a script set an
    // override but not read it back.
    lua::Class<RGUISRPEffect, RGUICom>(state, ComKinds::LuaClass<RGUISRPEffect>())
        .Method<&RGUISRPEffect::SetOverrideQualityLevel>("SetOverrideQualityLevel")
        .Method<&RGUISRPEffect::SetOverrideCalcRenderingFlag>("SetOverrideCalcRenderingFlag");
}

}  // namespace skiff
