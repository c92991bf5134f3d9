/*
 * Finds the object that stands for a terrain layer, by gathering the proxies under the loaded
 * scene's roots and comparing their stored path with the wanted one, which must match exactly.
 */
#include "render/pipeline/scene/markers.h"

#include <algorithm>

#include "host/scene/game_object.h"
#include "host/scene/scene.h"

namespace skiff {

host::GameObject* TerrainLayerObjectProxy::SearchLayerObject(std::string_view layerPath) {
    std::vector<TerrainLayerObjectProxy*> proxies;
    for (const Ref<host::GameObject>& root : host::Scene::GetRoots(host::SceneKind::Loaded))
        root->GetComponentsInChildren(proxies);
    const auto found = std::ranges::find(proxies, layerPath, &TerrainLayerObjectProxy::orignalLayerPath);
    return found != proxies.end() ? (*found)->GetGameObject() : nullptr;
}

}  // namespace skiff
