#include "host/scene/scene.h"

#include <string>

#include "host/base/log.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"

namespace skiff::host {
namespace {

struct State {
    SiblingList loadedRoots;
    SiblingList persistentRoots;
    std::function<void()> build;
    std::string buildName;
    /// Empty until a scene has loaded.
    std::string loadedName;
    bool isLoadRequested = false;
    Event<> onUnloadUnusedAssets;
    Event<std::string_view, std::string_view> onActiveSceneChanged;
};

State& GetState() {
    static State& state = *new State;
    return state;
}

void DestroyRoots(SceneKind scene) {
    for (const Ref<GameObject>& root : Scene::GetRoots(scene)) root->Destroy();
}

}  // namespace

void Scene::Load(std::function<void()> build, std::string_view name) {
    GetState().build = std::move(build);
    GetState().buildName = name;
    Reload();
}

bool Scene::LoadBuiltin(std::string_view name) {
    struct Builtin {
        std::string_view name;
        void (*build)();
    };
    static constexpr Builtin kScenes[] = {
        {"empty", [] { GameObject::Create("Main", nullptr); }},
    };
    const auto found = std::ranges::find(kScenes, name, &Builtin::name);
    if (found == std::end(kScenes)) return false;
    GetState().build = found->build;
    GetState().buildName = name;
    Reload();
    return true;
}

void Scene::Reload() {
    GetState().isLoadRequested = true;
}

void Scene::DestroyAll() {
    DestroyRoots(SceneKind::Loaded);
    DestroyRoots(SceneKind::Persistent);
}

SceneInfo Scene::GetSceneByName(std::string_view name) {
    const bool isLoaded = !name.empty() && name == GetState().loadedName;
    return {isLoaded, isLoaded};
}

std::string_view Scene::GetLoadedSceneName() {
    return GetState().loadedName;
}

Transform* Scene::GetFirstRoot(SceneKind scene) {
    return GetRootList(scene).first;
}

std::vector<Ref<GameObject>> Scene::GetRoots(SceneKind scene) {
    std::vector<Ref<GameObject>> roots;
    for (Transform* root = GetFirstRoot(scene); root; root = root->GetNextSibling()) {
        roots.emplace_back(root->GetGameObject());
    }
    return roots;
}

Event<>& Scene::OnUnloadUnusedAssets() {
    return GetState().onUnloadUnusedAssets;
}

Event<std::string_view, std::string_view>& Scene::OnActiveSceneChanged() {
    return GetState().onActiveSceneChanged;
}

SiblingList& Scene::GetRootList(SceneKind scene) {
    return scene == SceneKind::Loaded ? GetState().loadedRoots : GetState().persistentRoots;
}

void Scene::LoadIfRequested() {
    if (!std::exchange(GetState().isLoadRequested, false)) return;
    DestroyRoots(SceneKind::Loaded);
    Time::MarkSceneLoaded();
    const std::string left = std::exchange(GetState().loadedName, GetState().buildName);
    const std::string entered = GetState().loadedName;
    if (const std::function<void()> build = GetState().build) RunGuarded(build);
    GetState().onActiveSceneChanged.InvokeGuarded(left, entered);
}

}  // namespace skiff::host
