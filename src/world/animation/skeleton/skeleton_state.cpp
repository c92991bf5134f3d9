#include "world/animation/skeleton/skeleton_state.h"

namespace skiff {
namespace {

/// More tracks than a UI skeleton layers; a script's track number past it is ignored rather than grown into.
constexpr int kMaxTrackCount = 32;

bool IsTrack(int track) {
    return track >= 0 && track < kMaxTrackCount;
}

}  // namespace

RGUISkeletonAnimationState::RGUISkeletonAnimationState(std::shared_ptr<const host::skeletal::AnimationStateData> data)
    : state(std::make_unique<host::skeletal::AnimationState>(std::move(data))) {
    using host::skeletal::TrackEntry;
    state->OnStart().Add([this](const TrackEntry& entry) { onStart(entry.trackIndex, entry.GetAnimationName()); });
    state->OnComplete().Add(
        [this](const TrackEntry& entry) { onComplete(entry.trackIndex, entry.GetAnimationName()); });
    state->OnEnd().Add([this](const TrackEntry& entry) { onEnd(entry.trackIndex, entry.GetAnimationName()); });
    state->OnEvent().Add([this](const TrackEntry& entry, const host::skeletal::EventData& event) {
        onEvent(entry.trackIndex, entry.GetAnimationName(), event.name, event.intValue, event.floatValue,
                event.stringValue);
    });
}

void RGUISkeletonAnimationState::SetAnimation(int track, std::string_view animationName, bool loop) {
    if (IsTrack(track)) state->SetAnimation(track, animationName, loop);
}

void RGUISkeletonAnimationState::AddAnimation(int track, std::string_view animationName, bool loop, float delay) {
    if (IsTrack(track)) state->AddAnimation(track, animationName, loop, delay);
}

void RGUISkeletonAnimationState::SetEmptyAnimation(int track, float mixDuration) {
    if (IsTrack(track)) state->SetEmptyAnimation(track, mixDuration);
}

void RGUISkeletonAnimationState::ClearTracks() {
    state->ClearTracks();
}

void RGUISkeletonAnimationState::FreeResources() {
    // A listener may be what destroys this while the runtime fires, so the runtime itself stays until the memory goes.
    onStart.Clear();
    onComplete.Clear();
    onEnd.Clear();
    onEvent.Clear();
}

}  // namespace skiff
