/*
 * Turns a play request into a controller on a pooled source and steps it once a frame until it is
 * silent. The public overloads meet in one private `Play`, which files the controller in the list
 * that `Update`, `StopAll` and `OnDestroy` walk. Nothing sounds before `Awake` has made the pool.
 */
#include "gameplay/audio/audio_manager.h"

#include <algorithm>

#include "host/scene/game_object.h"

namespace skiff::Vantrel {

Ref<IAudioPlayer> AudioManager::Play(AudioItem* item) {
    return Play(item, Vector3{}, nullptr);
}

Ref<IAudioPlayer> AudioManager::Play(AudioItem* item, Vector3 position) {
    return Play(item, position, nullptr);
}

Ref<IAudioPlayer> AudioManager::Play(AudioItem* item, host::Transform* transform) {
    return Play(item, std::nullopt, transform);
}

Ref<IAudioPlayer> AudioManager::Play(AudioItem* item, std::optional<Vector3> position, host::Transform* transform) {
    if (!item) return AudioDummyController::Default();
    AudioManager& manager = Instance();
    if (!manager.sourcePool) return AudioDummyController::Default();
    // A refused play yields the shared dummy, which is filed like the rest and leaves at the next
    // `Update`, since it never reports playing.
    Ref<IAudioController> controller = item->Play(*manager.sourcePool);
    if (position) {
        controller->SetPosition(*position);
    } else {
        controller->SetTransform(transform);
    }
    controller->Play();
    manager.controllers.push_back(controller);
    return controller;
}

void AudioManager::StopAll() {
    for (const Ref<IAudioController>& controller : Instance().controllers) controller->Stop();
}

void AudioManager::Awake() {
    host::GameObject* pool = host::GameObject::Create(kPoolObjectName, GetTransform());
    sourcePool = MakeRef<AudioSourcePool>(GetTransform(), pool->GetTransform());
    GetGameObject()->MakePersistent();
}

void AudioManager::Update() {
    // One pass in the order they began: a silent one is finished and leaves, a sounding one steps.
    std::size_t kept = 0;
    // Kept controllers slide down over the gaps: of A, B, C with B silent, C moves to slot 1 and
    // the tail from slot 2 is erased. The size is read anew each turn, so a controller added
    // during a step is reached too.
    for (std::size_t at = 0; at < controllers.size(); ++at) {
        const Ref<IAudioController> controller = controllers[at];
        if (controller->IsPlaying()) {
            controller->Update();
            controllers[kept++] = controller;
        } else {
            controller->FinshAudio();
        }
    }
    controllers.erase(controllers.begin() + static_cast<std::ptrdiff_t>(kept), controllers.end());
}

void AudioManager::OnDestroy() {
    for (const Ref<IAudioController>& controller : controllers) controller->Stop();
    controllers.clear();
    SceneSingleton::OnDestroy();
}

}  // namespace skiff::Vantrel
