/*
 * Exposes the asset loaders and the instance pool to Lua. A script names a class where the C++
 * members take an asset type, so a converter picked per front turns that class into a host asset
 * type or an engine object type before the call goes on. The instance members pass through small
 * adapters that unwrap the parent argument, and they are registered twice under one name, with and
 * without it. No state is kept here: BindAssets fills the given Lua state and the work stays with
 * the pools.
 */
#include "app/lua/transform_argument.h"
#include "assets/host_prefab_pools.h"
#include "assets/instance_pools.h"
#include "assets/load_pools.h"
#include "assets/sprites/sprite_atlas.h"
#include "host/bundle/text_asset.h"
#include "host/font/font.h"
#include "host/gfx/material.h"
#include "host/lua/binding.h"
#include "host/scene/game_object.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

/// No asset has this type, so a script that asks for a class that bundles cannot hold sees its load fail.
constexpr host::AssetType kNoAssetType{"unknown", nullptr};

// The first match wins. Null is the answer for host::Object itself and differs from kNoAssetType,
// which ends the chain. Texture and Texture2D both come out as Texture2D's asset type.
const host::AssetType* ToHostType(const lua::Type& type) {
    if (type.Is<host::Object>()) return nullptr;
    if (type.Is<host::GameObject>()) return &kPrefabType;
    if (type.Is<host::TextAsset>()) return &host::TextAsset::kAssetType;
    if (type.Is<host::Texture>() || type.Is<host::Texture2D>()) return &host::Texture2D::kAssetType;
    if (type.Is<host::Material>()) return &host::Material::kAssetType;
    if (type.Is<host::Shader>()) return &host::Shader::kAssetType;
    if (type.Is<host::Font>()) return &host::Font::kAssetType;
    // Registered classes are looked up after the fixed list, so a registration cannot change what
    // a class above maps to. A Lua type without a native class skips the lookup and ends as
    // kNoAssetType.
    if (const std::type_info* native = type.Native()) {
        if (const host::AssetType* registered = host::FindAssetType(*native)) return registered;
    }
    return &kNoAssetType;
}

/// Scripts name textures and meshes by the host's classes.
RObjectType ToObjectType(const lua::Type& type) {
    // A class outside these three becomes Unknown instead of raising an error here.
    if (type.Is<host::Texture>()) return RObjectType::Texture;
    if (type.Is<host::Mesh>()) return RObjectType::Mesh;
    if (type.Is<RGUISpriteAtlas>()) return RObjectType::SpriteAtlas;
    return RObjectType::Unknown;
}

/// A member of a front whose third parameter is the asset's type, with `typeof(Class)` in that place.
template <auto ToType, auto Member, class Result, class Name, class Type, class... Rest>
auto WithScriptType(Result (*)(Name, Name, Type, Rest...)) {
    // The function pointer parameter of WithScriptType serves for deduction alone: it yields the
    // member's parameter types, so one wrapper covers members keyed by string views and members
    // keyed by pool ids. Member and ToType are template arguments, which leaves the lambda without
    // captures.
    return [](Name bundle, Name asset, lua::Type type, Rest... rest) {
        return Member(bundle, asset, ToType(type), std::move(rest)...);
    };
}

// Front has to offer every member named below with its type in third place, or the template does
// not compile.
template <class Front, auto ToType>
void BindFront(lua::State& state, std::string_view name) {
    lua::Library front(state, name);
    const auto addGet = [&]<auto Member>(std::string_view member)->auto& {
        return front.Function(member, WithScriptType<ToType, Member>(Member));
    };
    // The five loads take two false defaults. The TryGet pair goes through addGet directly and has
    // none.
    const auto addLoad = [&]<auto Member>(std::string_view member) {
        addGet.template operator()<Member>(member).Defaults(false, false);
    };
    addLoad.template operator()<&Front::LoadAsset>("LoadAsset");
    addLoad.template operator()<&Front::LoadAssetInId>("LoadAssetInId");
    addLoad.template operator()<&Front::LoadAssetAttachInId>("LoadAssetAttachInId");
    addLoad.template operator()<&Front::LuaLoadAssetInId>("LuaLoadAssetInId");
    addLoad.template operator()<&Front::LuaLoadAssetAttachInId>("LuaLoadAssetAttachInId");
    addGet.template operator()<&Front::TryGetAsset>("TryGetAsset");
    addGet.template operator()<&Front::TryGetAssetInId>("TryGetAssetInId");
    front.template Function<&Front::Release>("Release").template Function<&Front::ReleaseInObj>("ReleaseInObj");
}

// The members that make instances, with a parent of either kind of transform that may be left out. Each is bound in
// two forms, with and without the parent, so that a call that fits neither is refused by the member's full name.

template <auto Member, class Name, class Callback>
int Create(Name bundle, Name asset, bool useGoPool, Callback complete, LoadPriority priority,
           TransformArgument parent) {
    return Member(bundle, asset, useGoPool, std::move(complete), priority, parent.transform);
}

// With a null parent the instance ends at top level, where Adopt in the instance pool makes it
// persistent.
template <auto Member, class Name, class Callback>
int CreateAtTop(Name bundle, Name asset, bool useGoPool, Callback complete, LoadPriority priority) {
    return Member(bundle, asset, useGoPool, std::move(complete), priority, nullptr);
}

template <auto Member, class Name>
host::GameObject* TryGetOrCreate(Name bundle, Name asset, bool useGoPool, TransformArgument parent) {
    return Member(bundle, asset, useGoPool, parent.transform);
}

template <auto Member, class Name>
host::GameObject* TryGetOrCreateAtTop(Name bundle, Name asset, bool useGoPool) {
    return Member(bundle, asset, useGoPool, nullptr);
}

// Callback is spelled out by the caller: a Completion for the plain members, an int for those that
// take the id of a Lua function. Both forms share one name, so they must differ in their
// arguments.
template <auto Member, class Name, class Callback>
void AddCreate(lua::Library& library, std::string_view name) {
    library.Function<&Create<Member, Name, Callback>>(name).template Function<&CreateAtTop<Member, Name, Callback>>(
        name);
}

template <auto Member, class Name>
void AddTryGetOrCreate(lua::Library& library, std::string_view name) {
    library.Function<&TryGetOrCreate<Member, Name>>(name).template Function<&TryGetOrCreateAtTop<Member, Name>>(name);
}

void BindGameObjects(lua::State& state) {
    using Completion = GameObjects::Completion;
    lua::Library library(state, "GameObjects");
    library.Qualified("DizEredor.WebGL.GameObjects");
    AddCreate<&GameObjects::Create, std::string_view, Completion>(library, "Create");
    AddCreate<&GameObjects::CreateInId, int, Completion>(library, "CreateInId");
    AddCreate<&GameObjects::CreateAndAttachInId, int, Completion>(library, "CreateAndAttachInId");
    AddCreate<&GameObjects::LuaCreateInId, int, int>(library, "LuaCreateInId");
    AddCreate<&GameObjects::LuaCreateAndAttachInId, int, int>(library, "LuaCreateAndAttachInId");
    AddTryGetOrCreate<&GameObjects::TryGetOrCreate, std::string_view>(library, "TryGetOrCreate");
    AddTryGetOrCreate<&GameObjects::TryGetOrCreateInId, int>(library, "TryGetOrCreateInId");
    // Release(5) from a script is thus Release(5, nullptr, false): no clean-up, and the instance
    // is parked or destroyed at once instead of in the next update.
    library.Function<&GameObjects::Release>("Release")
        .Defaults(nullptr, false)
        .Function<&GameObjects::ReleaseInObj>("ReleaseInObj")
        .Defaults(nullptr)
        .Function<&GameObjects::SetlifeTimes>("SetlifeTimes");
}

}  // namespace

void BindAssets(lua::State& state) {
    BindFront<AssetLoadPools, ToHostType>(state, "AssetLoadPools");
    BindFront<RAssetLoadPools, ToObjectType>(state, "RAssetLoadPools");
    BindGameObjects(state);
    // Returning 0 tells Lua that the call has no results. The arguments are not read and no scene
    // is loaded.
    lua::Library(state, "SceneLoads").RawFunction("LoadScene", [](lua_State*) { return 0; });
}

}  // namespace skiff
