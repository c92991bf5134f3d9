#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/animation/pose_binding.h"
#include "host/base/event.h"
#include "host/scene/component.h"
#include "host/timeline/timeline_asset.h"

namespace skiff::host {

class PlayableDirector;

/// Which clock moves a director: the audio mixer's, the game's scaled time, its unscaled time, or none (the owner
/// sets the time and calls `Evaluate`).
SKIFF_ENUM(DirectorUpdateMode, uint8_t, DSPClock = 0, GameTime = 1, UnscaledGameTime = 2, Manual = 3);
/// What a director does at the end: stays on the last frame and goes on playing, starts again, or stops.
SKIFF_ENUM(DirectorWrapMode, uint8_t, Hold = 0, Loop = 1, None = 2);
SKIFF_ENUM(PlayState, uint8_t, Paused = 0, Playing = 1);

/// Where a clip stands when its behaviour is called.
struct PlayableFrame {
    PlayableDirector* director = nullptr;
    const TrackAsset* track = nullptr;
    const TimelineClip* clip = nullptr;
    /// What the director binds to the track (for a track inside groups, to the track itself), or null.
    Object* binding = nullptr;
    /// Seconds into the clip, and its length.
    double time = 0;
    double duration = 0;
    /// Seconds of director time since the last frame.
    double deltaTime = 0;
};

/// The code that plays one clip of a custom track, made when the graph is built. The director calls it as its clip
/// starts playing, before and during each frame the clip covers, when the clip stops or the director pauses, and once
/// when the graph is torn down. Any call may change the director, stopping or rebuilding it included.
class PlayableBehaviour {
public:
    virtual ~PlayableBehaviour() = default;

    virtual void OnGraphStart(const PlayableFrame&) {}
    virtual void OnBehaviourPlay(const PlayableFrame&) {}
    virtual void PrepareFrame(const PlayableFrame&) {}
    virtual void ProcessFrame(const PlayableFrame&) {}
    virtual void OnBehaviourPause(const PlayableFrame&) {}
    virtual void OnPlayableDestroy(const PlayableFrame&) {}
};

/// The makers of behaviours for custom tracks, by type name.
class TimelineBehaviours {
public:
    /// Gets the track and the clip; null makes the clip play nothing.
    using Factory =
        std::function<std::unique_ptr<PlayableBehaviour>(PlayableDirector&, const TrackAsset&, const TimelineClip&)>;

    /// A later registration of a type replaces the earlier one.
    static void Register(std::string_view typeName, Factory factory);
    static std::unique_ptr<PlayableBehaviour> Create(std::string_view typeName, PlayableDirector& director,
                                                     const TrackAsset& track, const TimelineClip& clip);
};

/// Plays a timeline: builds a graph of the clips of its unmuted tracks, moves time by its clock, and calls each
/// clip's behaviour. Animation tracks sample their clips onto the object bound to them, or onto its own object when
/// a component is bound; control tracks play nothing.
///
/// Directors advance after the frame's updates and routines, before the late updates, while enabled and playing.
/// Bindings are by track and belong to the present asset: setting another asset forgets them.
class PlayableDirector final : public Behaviour {
public:
    PlayableDirector();
    ~PlayableDirector() override;

    TimelineAsset* GetPlayableAsset() const { return asset.Get(); }
    /// Stops, and tears the graph down.
    void SetPlayableAsset(Ref<TimelineAsset> value);
    DirectorUpdateMode GetTimeUpdateMode() const { return updateMode; }
    void SetTimeUpdateMode(DirectorUpdateMode value) { updateMode = value; }
    bool GetPlayOnAwake() const { return playOnAwake; }
    void SetPlayOnAwake(bool value) { playOnAwake = value; }
    DirectorWrapMode GetExtrapolationMode() const { return wrapMode; }
    void SetExtrapolationMode(DirectorWrapMode value) { wrapMode = value; }
    double GetInitialTime() const { return initialTime; }
    void SetInitialTime(double value) { initialTime = value; }

    Object* GetGenericBinding(const TrackAsset* track) const;
    /// A track of another asset is ignored.
    void SetGenericBinding(const TrackAsset* track, Ref<Object> value);
    void ClearGenericBinding(const TrackAsset* track);

    PlayState GetState() const { return state; }
    double GetTime() const { return time; }
    /// Moves the time without calling anything until the next frame or `Evaluate`.
    void SetTime(double value) { time = value; }
    double GetDuration() const { return asset ? asset->GetDuration() : 0; }
    bool HasGraph() const { return isGraphBuilt; }

    /// Tears the graph down and builds it again from the asset, picking up mutes and bindings.
    void RebuildGraph();
    /// Builds the graph if there is none, and plays from the initial time if it was stopped.
    void Play();
    void Pause();
    void Resume();
    /// Pauses every clip, tears the graph down, goes back to the initial time and tells `stopped`.
    void Stop();
    /// Calls the clips at the present time, as a frame would, without moving it.
    void Evaluate();

    /// Each stop, by `Stop` or at the end of a director whose wrap mode is None.
    Event<PlayableDirector&>& OnStopped() { return stopped; }

    /// The audio clock that directors in DSPClock mode follow, in seconds; null until the mixer gives one, and
    /// unscaled time stands in meanwhile.
    static void SetAudioClock(std::function<double()> clock);

    /// Moves by one frame of its clock, as the frame loop does.
    void Advance(double deltaTime);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnRemoved() override;

private:
    friend struct DirectorsState;

    struct ClipPlayable {
        const TrackAsset* track = nullptr;
        int clip = 0;
        std::unique_ptr<PlayableBehaviour> behaviour;
        /// An animation clip's own binding of paths to transforms.
        std::unique_ptr<PoseBinding> pose;
        bool isPlaying = false;
    };

    /// Marks the time that behaviours run, during which none of them is freed.
    struct CallScope {
        explicit CallScope(PlayableDirector& director) : director(director) { ++director.callDepth; }
        ~CallScope() { --director.callDepth; }
        PlayableDirector& director;
    };

    void ForgetRetired();
    PlayableFrame FrameOf(const ClipPlayable& playable, double deltaTime) const;
    Object* BindingOf(const TrackAsset* track) const;
    void BuildGraph();
    void DestroyGraph();
    /// Returns false when a behaviour changed the graph under it.
    bool PlayFrame(double deltaTime);
    bool PauseAll();
    void SampleAnimation(ClipPlayable& playable, double clipTime);
    /// What the clock moved by since the last frame.
    double FrameDelta();

    Ref<TimelineAsset> asset;
    DirectorUpdateMode updateMode = DirectorUpdateMode::GameTime;
    DirectorWrapMode wrapMode = DirectorWrapMode::Hold;
    PlayState state = PlayState::Paused;
    bool playOnAwake = true;
    double initialTime = 0;
    double time = 0;
    double lastAudioTime = 0;
    bool hasAudioTime = false;
    bool isGraphBuilt = false;
    /// Changes whenever the graph is built or torn down, so that a frame can tell that a behaviour did it.
    int graphGeneration = 0;
    std::unordered_map<const TrackAsset*, Ref<Object>> bindings;
    std::vector<ClipPlayable> playables;
    std::vector<ClipPlayable> retired;
    int callDepth = 0;
    Event<PlayableDirector&> stopped;
};

/// Switches a model's detail levels; here only whether it is enabled.
class LODGroup final : public Behaviour {};

}  // namespace skiff::host
