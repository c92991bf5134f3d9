/*
 * Moves timelines forward once a frame and turns their clips into calls on behaviours or poses
 * sampled onto bound objects. A handler on the Animate phase gives each enabled, playing director
 * its clock's delta; Advance moves and wraps the time, then PlayFrame compares it with the span of
 * each clip in the graph. The graph is a flat list that BuildGraph fills and DestroyGraph empties.
 * A behaviour may stop or rebuild the director from inside a call, so loops over that list compare
 * graphGeneration after calling out and quit when it has moved, while callDepth keeps retired
 * behaviours in memory.
 */
#include "host/timeline/director.h"
#include "host/base/numeric.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"

namespace skiff::host {

/// The directors that move by a clock, in the order they were enabled, and the audio clock they may follow.
struct DirectorsState {
    std::vector<PlayableDirector*> enabled;
    std::vector<Ref<PlayableDirector>> stepping;
    std::function<double()> audioClock;

    DirectorsState() {
        Loop::On(FramePhase::Animate).Add([this] {
            // Walks a copy, because behaviours may enable or disable directors and so edit
            // `enabled`. A director enabled during the pass first moves in the next frame; one
            // disabled or paused by an earlier director is caught by the test below.
            stepping.assign(enabled.begin(), enabled.end());
            for (const Ref<PlayableDirector>& director : stepping) {
                if (!director || !director->IsActiveAndEnabled() || director->state != PlayState::Playing) continue;
                director->Advance(director->FrameDelta());
            }
            stepping.clear();
        });
    }

    // The first call adds the frame handler, so it is added once however many directors there are.
    static DirectorsState& Get() {
        static DirectorsState state;
        return state;
    }
};

namespace {

// Built on first use, so a registration made during static initialization finds it ready. The
// transparent comparison lets a lookup take a string_view without making a string.
std::map<std::string, TimelineBehaviours::Factory, std::less<>>& Factories() {
    static std::map<std::string, TimelineBehaviours::Factory, std::less<>> factories;
    return factories;
}

// A null object fails both casts, so an unbound track ends at the last return.
Transform* TransformOf(Object* object) {
    if (auto* gameObject = dynamic_cast<GameObject*>(object)) return gameObject->GetTransform();
    if (auto* component = dynamic_cast<Component*>(object)) return component->GetTransform();
    return nullptr;
}

}  // namespace

void TimelineBehaviours::Register(std::string_view typeName, Factory factory) {
    Factories().insert_or_assign(std::string(typeName), std::move(factory));
}

std::unique_ptr<PlayableBehaviour> TimelineBehaviours::Create(std::string_view typeName, PlayableDirector& director,
                                                              const TrackAsset& track, const TimelineClip& clip) {
    const auto found = Factories().find(typeName);
    return found == Factories().end() || !found->second ? nullptr : found->second(director, track, clip);
}

PlayableDirector::PlayableDirector() = default;

PlayableDirector::~PlayableDirector() = default;

void PlayableDirector::SetAudioClock(std::function<double()> clock) {
    DirectorsState::Get().audioClock = std::move(clock);
}

double PlayableDirector::FrameDelta() {
    switch (updateMode) {
        case DirectorUpdateMode::GameTime: return Time::GetDeltaTime();
        case DirectorUpdateMode::UnscaledGameTime: return Time::GetUnscaledDeltaTime();
        case DirectorUpdateMode::DSPClock: {
            const std::function<double()>& clock = DirectorsState::Get().audioClock;
            if (!clock) return Time::GetUnscaledDeltaTime();
            const double now = clock();
            // The first reading after enabling only sets the base: readings of 10.00 and 10.02
            // give 0 and then 0.02. A clock that jumps back gives 0 instead of a negative step.
            const double delta = hasAudioTime ? std::max(0.0, now - lastAudioTime) : 0;
            lastAudioTime = now;
            hasAudioTime = true;
            return delta;
        }
        // A playing Manual director still goes through Advance, so its clips are called each frame
        // at the time the owner set.
        default: return 0;
    }
}

void PlayableDirector::SetPlayableAsset(Ref<TimelineAsset> value) {
    if (asset == value && asset.GetEvenIfDestroyed() == value.GetEvenIfDestroyed()) return;
    // Has to come before the asset is replaced, since the teardown hands behaviours frames that
    // point at the old asset's tracks and clips.
    if (isGraphBuilt) Stop();
    asset = std::move(value);
    bindings.clear();
}

Object* PlayableDirector::GetGenericBinding(const TrackAsset* track) const {
    return BindingOf(track);
}

Object* PlayableDirector::BindingOf(const TrackAsset* track) const {
    const auto found = bindings.find(track);
    return found == bindings.end() ? nullptr : found->second.Get();
}

void PlayableDirector::SetGenericBinding(const TrackAsset* track, Ref<Object> value) {
    if (!track || !asset) return;
    const auto& tracks = asset->GetTracks();
    // Compares addresses only, so a pointer to a foreign track is refused without being
    // dereferenced.
    if (std::ranges::none_of(tracks, [&](const auto& owned) { return owned.get() == track; })) return;
    bindings.insert_or_assign(track, std::move(value));
}

void PlayableDirector::ClearGenericBinding(const TrackAsset* track) {
    bindings.erase(track);
}

// The clip time is held within the clip: for a clip from 2 lasting 3, director time 4 gives 2 and
// director time 6 gives 3. The binding is looked up for each frame, so behaviours see a changed
// one without a rebuild.
PlayableFrame PlayableDirector::FrameOf(const ClipPlayable& playable, double deltaTime) const {
    const TimelineClip& clip = playable.track->GetClips()[playable.clip];
    return {const_cast<PlayableDirector*>(this),
            playable.track,
            &clip,
            BindingOf(playable.track),
            std::clamp(time - clip.start, 0.0, clip.duration),
            clip.duration,
            deltaTime};
}

void PlayableDirector::BuildGraph() {
    DestroyGraph();
    if (!asset) return;
    ++graphGeneration;
    isGraphBuilt = true;
    for (const auto& owned : asset->GetTracks()) {
        const TrackAsset& track = *owned;
        if (track.IsMutedInHierarchy()) continue;
        if (track.GetKind() != TrackKind::Animation && track.GetKind() != TrackKind::Custom) continue;
        for (int i = 0; i < std::ssize(track.GetClips()); ++i) {
            ClipPlayable playable{&track, i, nullptr, nullptr, false};
            if (track.GetKind() == TrackKind::Custom) {
                playable.behaviour = TimelineBehaviours::Create(track.GetTypeName(), *this, track, track.GetClips()[i]);
                // Leaving the clip out keeps a rule that PlayFrame relies on: an entry with no
                // behaviour is an animation clip and has a pose.
                if (!playable.behaviour) continue;
            } else {
                playable.pose = std::make_unique<PoseBinding>();
            }
            playables.push_back(std::move(playable));
        }
    }
    // Taken once the list is complete, so each OnGraphStart runs with the whole graph in place.
    // One that rebuilds raises the number by two, say from 5 to 7, and the loop ends before it
    // touches the new list.
    const int generation = graphGeneration;
    const CallScope scope(*this);
    for (std::size_t i = 0; i < playables.size() && generation == graphGeneration; ++i)
        if (playables[i].behaviour) playables[i].behaviour->OnGraphStart(FrameOf(playables[i], 0));
}

void PlayableDirector::DestroyGraph() {
    if (!isGraphBuilt) return;
    // Cleared before any behaviour is called, so a nested teardown returns at once.
    isGraphBuilt = false;
    ++graphGeneration;
    // A behaviour told of the teardown may build another graph, so the old one is taken out first; and the one
    // that asked for the teardown may still be running, so the behaviours are kept until the director is idle.
    std::vector<ClipPlayable> old = std::exchange(playables, {});
    const CallScope scope(*this);
    for (ClipPlayable& playable : old)
        if (playable.behaviour) playable.behaviour->OnPlayableDestroy(FrameOf(playable, 0));
    for (ClipPlayable& playable : old) retired.push_back(std::move(playable));
}

// Runs at the start of Advance and Evaluate. When one of those is called from inside a behaviour,
// the depth is above zero and the retired ones wait for a later call.
void PlayableDirector::ForgetRetired() {
    if (callDepth == 0) retired.clear();
}

// Time and state stay as they are. Clips that were playing hear OnPlayableDestroy but no pause,
// and their successors hear OnBehaviourPlay in the next frame that covers them.
void PlayableDirector::RebuildGraph() {
    const Ref<PlayableDirector> hold(this);
    BuildGraph();
}

void PlayableDirector::Play() {
    const Ref<PlayableDirector> hold(this);
    if (!asset) return;
    // The initial time is taken only without a graph. After a pause, or after Evaluate has built
    // the graph, playing goes on from the present time.
    if (!isGraphBuilt) {
        time = initialTime;
        BuildGraph();
    }
    state = PlayState::Playing;
}

void PlayableDirector::Pause() {
    const Ref<PlayableDirector> hold(this);
    if (state != PlayState::Playing) return;
    // Set before the behaviours are told, so one that calls Pause again finds nothing left to do.
    state = PlayState::Paused;
    PauseAll();
}

// Calls no behaviour itself: pausing cleared isPlaying, so the next frame tells the covered clips
// that they play.
void PlayableDirector::Resume() {
    if (isGraphBuilt) state = PlayState::Playing;
}

void PlayableDirector::Stop() {
    const Ref<PlayableDirector> hold(this);
    // Read before anything changes. A graph built by Evaluate counts as running even if the clock
    // never did, while stopping an idle director without a graph tells nobody.
    const bool wasRunning = isGraphBuilt || state == PlayState::Playing;
    state = PlayState::Paused;
    // On false a behaviour has already torn down or replaced the graph, and what it left is not
    // touched.
    if (PauseAll()) DestroyGraph();
    time = initialTime;
    if (wasRunning) stopped.Invoke(*this);
}

bool PlayableDirector::PauseAll() {
    const int generation = graphGeneration;
    const CallScope scope(*this);
    for (std::size_t i = 0; i < playables.size(); ++i) {
        ClipPlayable& playable = playables[i];
        if (!playable.isPlaying) continue;
        // Cleared before the call, so a nested PauseAll does not tell this clip twice.
        playable.isPlaying = false;
        if (playable.behaviour) playable.behaviour->OnBehaviourPause(FrameOf(playable, 0));
        // `playable` may refer to a freed list by now, so the check comes before any further use
        // of it.
        if (generation != graphGeneration) return false;
    }
    return true;
}

void PlayableDirector::Evaluate() {
    const Ref<PlayableDirector> hold(this);
    ForgetRetired();
    // Unlike Play, this keeps the time, so a time set beforehand is the one shown.
    if (!isGraphBuilt) BuildGraph();
    PlayFrame(0);
}

void PlayableDirector::SampleAnimation(ClipPlayable& playable, double clipTime) {
    const AnimationClip* clip = playable.track->GetAnimationClip(playable.clip);
    Transform* root = TransformOf(BindingOf(playable.track));
    if (!clip || !root) return;
    // While the pose is bound it keeps its root, so a new binding does not reach it before a
    // rebuild makes a new pose.
    if (playable.pose->IsBound() ? false : true) playable.pose->Bind(root);
    const TimelineClip& span = playable.track->GetClips()[playable.clip];
    // With clipIn 0.5 and timeScale 2, 1.5 seconds into the span is 3.5 seconds into the
    // animation.
    const double local = span.clipIn + clipTime * span.timeScale;
    const WrapMode wrap = clip->IsLooping() ? clip->GetWrapMode() : WrapMode::ClampForever;
    playable.pose->SampleAndApply(*clip, WrapClipTime(static_cast<float>(local), clip->GetLength(), wrap));
}

bool PlayableDirector::PlayFrame(double deltaTime) {
    const int generation = graphGeneration;
    const CallScope scope(*this);
    const double duration = GetDuration();
    for (std::size_t i = 0; i < playables.size(); ++i) {
        ClipPlayable& playable = playables[i];
        // Spans are half open: of clips 0 to 2 and 2 to 4, only the second plays at 2. At 4, the
        // end of the timeline, the second is still covered. If the timeline lasts 5, nothing is
        // covered at 4 or at 5.
        const TimelineClip& clip = playable.track->GetClips()[playable.clip];
        // A director held at its end keeps showing the clips that end there.
        const bool isCovered =
            (time >= clip.start && time < clip.GetEnd()) || (time >= duration && time == clip.GetEnd());
        if (!isCovered) {
            if (playable.isPlaying) {
                playable.isPlaying = false;
                if (playable.behaviour) playable.behaviour->OnBehaviourPause(FrameOf(playable, deltaTime));
            }
        } else {
            // One frame serves all three calls below, so a behaviour that sets the director's time
            // does not change what this clip is given.
            const PlayableFrame frame = FrameOf(playables[i], deltaTime);
            if (!playable.isPlaying) {
                playable.isPlaying = true;
                if (playable.behaviour) playable.behaviour->OnBehaviourPlay(frame);
                // Checked after each call and before the list is indexed again, because a rebuilt
                // list may be shorter or hold other clips.
                if (generation != graphGeneration) return false;
            }
            if (playables[i].behaviour) {
                playables[i].behaviour->PrepareFrame(frame);
                if (generation != graphGeneration) return false;
                playables[i].behaviour->ProcessFrame(frame);
            } else {
                SampleAnimation(playables[i], frame.time);
            }
        }
        if (generation != graphGeneration) return false;
    }
    return true;
}

void PlayableDirector::Advance(double deltaTime) {
    const Ref<PlayableDirector> hold(this);
    ForgetRetired();
    if (!asset || state != PlayState::Playing) return;
    if (!isGraphBuilt) BuildGraph();
    const double duration = GetDuration();
    time += deltaTime;
    bool isEnd = false;
    if (time >= duration) {
        switch (wrapMode) {
            case DirectorWrapMode::Loop:
                if (duration > 0) {
                    // With a duration of 4, a time of 9.5 becomes 1.5. The clips hear one pause
                    // even when a long frame skips a whole lap.
                    time = TruncatedRemainder(time, duration);
                    // The clips that ended start again, so each hears its pause and its play.
                    if (!PauseAll()) return;
                } else {
                    time = 0;
                }
                break;
            case DirectorWrapMode::Hold: time = duration; break;
            case DirectorWrapMode::None:
                time = duration;
                isEnd = true;
                break;
        }
    }
    // The last frame is shown at the full duration before the stop takes time back to the start.
    // If a behaviour changed the graph during it, the stop is left out, so a graph it has just
    // built survives.
    if (!PlayFrame(deltaTime) || !isEnd) return;
    Stop();
}

void PlayableDirector::OnEnable() {
    DirectorsState& directors = DirectorsState::Get();
    if (std::ranges::find(directors.enabled, this) == directors.enabled.end()) directors.enabled.push_back(this);
    // Makes the next audio reading a new base, so time spent disabled does not count.
    hasAudioTime = false;
    // Disabling keeps the graph, so a director enabled again plays on from where it paused.
    if (playOnAwake && asset && state != PlayState::Playing) Play();
}

void PlayableDirector::OnDisable() {
    std::erase(DirectorsState::Get().enabled, this);
    Pause();
}

void PlayableDirector::OnRemoved() {
    std::erase(DirectorsState::Get().enabled, this);
    state = PlayState::Paused;
    // Must precede the release of the asset, whose tracks the frames point at. Behaviours hear
    // OnPlayableDestroy here, but neither a pause nor `stopped`.
    DestroyGraph();
    ForgetRetired();
    asset = nullptr;
    bindings.clear();
    stopped.Clear();
}

}  // namespace skiff::host
