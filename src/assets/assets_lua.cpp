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

const host::AssetType* ToHostType(const lua::Type& type) {
    if (type.Is<host::Object>()) return nullptr;
    if (type.Is<host::GameObject>()) return &kPrefabType;
    if (type.Is<host::TextAsset>()) return &host::TextAsset::kAssetType;
    if (type.Is<host::Texture>() || type.Is<host::Texture2D>()) return &host::Texture2D::kAssetType;
    if (type.Is<host::Material>()) return &host::Material::kAssetType;
    if (type.Is<host::Shader>()) return &host::Shader::kAssetType;
    if (type.Is<host::Font>()) return &host::Font::kAssetType;
    if (const std::type_info* native = type.Native()) {
        if (const host::AssetType* registered = host::FindAssetType(*native)) return registered;
    }
    return &kNoAssetType;
}

/// Scripts name textures and meshes by the host's classes.
RObjectType ToObjectType(const lua::Type& type) {
    if (type.Is<host::Texture>()) return RObjectType::Texture;
    if (type.Is<host::Mesh>()) return RObjectType::Mesh;
    if (type.Is<RGUISpriteAtlas>()) return RObjectType::SpriteAtlas;
    return RObjectType::Unknown;
}

/// A member of a front whose third parameter is the asset's type, with `typeof(Class)` in that place.
template <auto ToType, auto Member, class Result, class Name, class Type, class... Rest>
auto WithScriptType(Result (*)(Name, Name, Type, Rest...)) {
    return [](Name bundle, Name asset, lua::Type type, Rest... rest) {
        return Member(bundle, asset, ToType(type), std::move(rest)...);
    };
}

template <class Front, auto ToType>
void BindFront(lua::State& state, std::string_view name) {
    lua::Library front(state, name);
    const auto addGet = [&]<auto Member>(std::string_view member)->auto& {
        return front.Function(member, WithScriptType<ToType, Member>(Member));
    };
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

// The members that make instances, with a parent of either kind of transform that may be left out.

template <auto Member, class Name, class Callback>
int Create(Name bundle, Name asset, bool useGoPool, Callback complete, LoadPriority priority,
           TransformArgument parent) {
    return Member(bundle, asset, useGoPool, std::move(complete), priority, parent.transform);
}

template <auto Member, class Name>
host::GameObject* TryGetOrCreate(Name bundle, Name asset, bool useGoPool, TransformArgument parent) {
    return Member(bundle, asset, useGoPool, parent.transform);
}

void BindGameObjects(lua::State& state) {
    using Completion = GameObjects::Completion;
    lua::Library(state, "GameObjects")
        .Qualified("DizEredor.WebGL.GameObjects")
        .Function<&Create<&GameObjects::Create, std::string_view, Completion>>("Create")
        .Defaults(nullptr)
        .Function<&Create<&GameObjects::CreateInId, int, Completion>>("CreateInId")
        .Defaults(nullptr)
        .Function<&Create<&GameObjects::CreateAndAttachInId, int, Completion>>("CreateAndAttachInId")
        .Defaults(nullptr)
        .Function<&Create<&GameObjects::LuaCreateInId, int, int>>("LuaCreateInId")
        .Defaults(nullptr)
        .Function<&Create<&GameObjects::LuaCreateAndAttachInId, int, int>>("LuaCreateAndAttachInId")
        .Defaults(nullptr)
        .Function<&TryGetOrCreate<&GameObjects::TryGetOrCreate, std::string_view>>("TryGetOrCreate")
        .Defaults(nullptr)
        .Function<&TryGetOrCreate<&GameObjects::TryGetOrCreateInId, int>>("TryGetOrCreateInId")
        .Defaults(nullptr)
        .Function<&GameObjects::Release>("Release")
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
    lua::Library(state, "SceneLoads").RawFunction("LoadScene", [](lua_State*) { return 0; });
}

}  // namespace skiff
