/*
 * Looks up the component's detail scene in the host by its bare name and logs the result, which
 * LoadScene ignores.
 */
#include "gameplay/scene_details.h"

#include "host/base/format.h"
#include "host/base/log.h"
#include "host/render/copy_settings.h"
#include "host/scene/game_object.h"
#include "host/scene/scene.h"

namespace skiff {

void SceneDetails::LoadScene(const Vantrel::AssetID& asset) {
    if (!asset.IsEmpty()) IsLoaded(asset);
}

bool SceneDetails::IsLoaded(const Vantrel::AssetID&) const {
    std::string_view name = detailScene.assetName;
    // "maps/v1.2/town.unity" becomes "town.unity", then "town". Directories go first: for
    // "maps/v1.2/town", cutting at the last dot first would leave "maps/v1".
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name = name.substr(slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    const host::SceneInfo scene = host::Scene::GetSceneByName(name);
    Log::Info("{0}, {1}", scene.isValid, scene.isLoaded);
    return scene.isValid;
}

void SceneDetails::CopyOnto(host::GameObject& copy) const {
    // Set before it wakes, which the copy does once it is whole.
    host::AddStoredCopy(*this, copy);
}

}  // namespace skiff
