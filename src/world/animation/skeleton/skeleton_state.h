#pragma once

#include <memory>
#include <string_view>

#include "host/base/event.h"
#include "host/base/ref.h"
#include "host/skeletal/animation_state.h"

namespace skiff {

/// The animation state of one skeleton graphic, as scripts hold it: the runtime's state over the asset's mix table,
/// and its notices with the track and the animation's name in place of the track entry, which stays in C++. The
/// graphic destroys it at its release, after which a script's reference to it is dead.
class RGUISkeletonAnimationState final : public RefCounted {
public:
    using TrackEvent = Event<int, std::string_view>;
    /// Track, animation, then the event's name, int, float and text.
    using TrackEventEvent = Event<int, std::string_view, std::string_view, int, float, std::string_view>;

    explicit RGUISkeletonAnimationState(std::shared_ptr<const host::skeletal::AnimationStateData> data);

    host::skeletal::AnimationState& Get() { return *state; }

    // Unknown names do nothing; track numbers below 0 are refused by the runtime.
    void SetAnimation(int track, std::string_view animationName, bool loop);
    void AddAnimation(int track, std::string_view animationName, bool loop, float delay);
    void SetEmptyAnimation(int track, float mixDuration);
    void ClearTracks();
    float GetTimeScale() const { return state->GetTimeScale(); }
    void SetTimeScale(float value) { state->SetTimeScale(value); }

    TrackEvent onStart;
    TrackEvent onComplete;
    TrackEvent onEnd;
    TrackEventEvent onEvent;

private:
    void FreeResources() override;

    std::unique_ptr<host::skeletal::AnimationState> state;
};

}  // namespace skiff
