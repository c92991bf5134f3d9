#include "host/scene/scene.h"

#include "host/base/log.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"

namespace skiff::host {
namespace {

struct State {
    SiblingList loadedRoots;
    SiblingList persistentRoots;
    std::function<void()> build;
    bool isLoadRequested = false;
    Event<> onUnloadUnusedAssets;
};

State& GetState() {
    static State& state = *new State;
    return state;
}

void DestroyRoots(SceneKind scene) {
    for (const Ref<GameObject>& root : Scene::GetRoots(scene)) root->Destroy();
}

}  // namespace

void Scene::Load(std::function<void()> build) {
    GetState().build = std::move(build);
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

SiblingList& Scene::GetRootList(SceneKind scene) {
    return scene == SceneKind::Loaded ? GetState().loadedRoots : GetState().persistentRoots;
}

void Scene::LoadIfRequested() {
    if (!std::exchange(GetState().isLoadRequested, false)) return;
    DestroyRoots(SceneKind::Loaded);
    Time::MarkSceneLoaded();
    if (const std::function<void()> build = GetState().build) RunGuarded(build);
}

}  // namespace skiff::host
