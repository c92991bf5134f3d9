#include "host/bundle/resources.h"
#include "host/bundle/text_asset.h"
#include "host/lua/binding.h"
#include "host/scene/scene.h"

namespace skiff {
namespace {

using host::Object;

bool IsOfType(Object& object, const lua::Type& type) {
    const auto actual =
        lua::detail::MostDerived({&lua::typeInfoOf<Object>, &object}, dynamic_cast<void*>(&object), typeid(object));
    return lua::detail::CastTo(actual, type.Info()) != nullptr;
}

}  // namespace

void BindResources(lua::State& state) {
    lua::Class<host::TextAsset, Object>(state, "OrvelEngine.TextAsset")
        .Property<&host::TextAsset::GetText>("text")
        .Property<&host::TextAsset::GetBytes>("bytes");

    lua::Library(state, "OrvelEngine.Resources")
        .Function("Load", [](std::string_view name) { return host::Resources::Load(name); })
        .Function("Load",
                  [](std::string_view name, lua::Type type) {
                      const Ref<Object> asset = host::Resources::Load(name);
                      return asset && IsOfType(*asset, type) ? asset : nullptr;
                  })
        .Function<&host::Resources::Unload>("UnloadAsset")
        .Function<&host::Scene::UnloadUnusedAssets>("UnloadUnusedAssets");
}

}  // namespace skiff
