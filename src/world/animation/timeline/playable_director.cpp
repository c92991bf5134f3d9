/*
 * Applies a record, or fixed defaults where there is none, to the host director found on the
 * node's scene object, and drops the director's timeline at release.
 */
#include "world/animation/timeline/playable_director.h"

#include "host/scene/game_object.h"

namespace skiff {

void RGUIPlayableDirector::Configure(const Item& item) {
    director = GetGameObject()->GetComponent<host::PlayableDirector>();
    // An object without a director leaves the member null, and the settings are skipped.
    if (!director) return;
    director->SetEnabled(isEnabled);
    director->SetTimeUpdateMode(item.updateMode);
    director->SetPlayOnAwake(item.playOnAwake);
    director->SetExtrapolationMode(item.wrapMode);
    director->SetInitialTime(item.initialTime);
}

void RGUIPlayableDirector::ReadInPool(int index) {
    Configure(RGUIPlayableDirectorComDataPool::GetItem(*this, index));
}

void RGUIPlayableDirector::NoneReadInPool() {
    // A director made without a record keeps the host's settings for a new one, apart from its end.
    Configure({.updateMode = host::DirectorUpdateMode::GameTime,
               .playOnAwake = true,
               .wrapMode = host::DirectorWrapMode::None,
               .initialTime = 0});
    // Configure has just applied the component's own isEnabled; a director without a record is
    // switched on whatever that says.
    if (director) director->SetEnabled(true);
}

void RGUIPlayableDirector::Release() {
    // The member is emptied first, while the local reference keeps the director alive for the
    // call.
    if (const Ref<host::PlayableDirector> held = std::exchange(director, nullptr)) held->SetPlayableAsset(nullptr);
}

host::Component* RGUIPlayableDirector::GetComponent() const {
    return director.Get();
}

}  // namespace skiff
