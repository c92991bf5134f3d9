#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/base/event.h"
#include "host/skeletal/skeleton.h"

namespace skiff::host::skeletal {

/// How long a change from one animation to another mixes, by their names, with a default for pairs it lacks.
class AnimationStateData {
public:
    explicit AnimationStateData(std::shared_ptr<const SkeletonData> data) : data(std::move(data)) {}

    const SkeletonData& GetSkeletonData() const { return *data; }
    float GetDefaultMix() const { return defaultMix; }
    void SetDefaultMix(float value) { defaultMix = value; }
    void SetMix(std::string_view from, std::string_view to, float duration);
    /// Null stands for the empty animation, which takes the default.
    float GetMix(const AnimationData* from, const AnimationData* to) const;

private:
    std::shared_ptr<const SkeletonData> data;
    float defaultMix = 0;
    std::map<std::pair<std::string, std::string>, float, std::less<>> mixes;
};

/// One animation queued or playing on a track. Null `animation` is the empty animation, which mixes the track out to
/// the set-up pose. Entries belong to their state; one reported to a listener is valid during that call.
struct TrackEntry {
    int trackIndex = 0;
    const AnimationData* animation = nullptr;
    bool loop = false;
    /// Seconds of the previous entry's track time before this one starts.
    float delay = 0;
    float trackTime = 0;
    float lastTrackTime = -1;
    float timeScale = 1;
    float mixDuration = 0;
    float mixTime = 0;
    TrackEntry* mixingFrom = nullptr;
    TrackEntry* next = nullptr;
    int completedLoops = 0;
    /// The track time up to which its events have been told.
    float eventTime = -1;
    bool hasStarted = false;
    /// Shown at least once, so that replacing it mixes out of it.
    bool wasApplied = false;

    std::string_view GetAnimationName() const;
    float GetDuration() const { return animation ? animation->duration : 0; }
};

/// Plays animations on numbered tracks over a skeleton, mixing each track out of its previous entry. Higher tracks
/// apply over lower ones.
///
/// Listeners hear an entry start, complete a round, and end (replaced and mixed out, or cleared), and the events of
/// its animation, after the step or the call that caused them, in order. They may call anything here; what they
/// start is reported after the rest of what was pending.
class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<const AnimationStateData> data);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    const AnimationStateData& GetData() const { return *data; }
    float GetTimeScale() const { return timeScale; }
    void SetTimeScale(float value) { timeScale = value; }

    /// Replaces what the track plays, mixing out of the present entry. Null for an animation it lacks.
    TrackEntry* SetAnimation(int track, std::string_view animationName, bool loop);
    /// Queues the animation after the track's last entry, `delay` seconds into it; a delay of 0 or less counts from
    /// the end of the last entry's first round, less the mix. On an empty track it starts after `delay`.
    TrackEntry* AddAnimation(int track, std::string_view animationName, bool loop, float delay);
    /// Mixes the track out to the set-up pose over `mixDuration`.
    TrackEntry* SetEmptyAnimation(int track, float mixDuration);
    TrackEntry* AddEmptyAnimation(int track, float mixDuration, float delay);
    void ClearTracks();
    void ClearTrack(int track);
    /// Null for an empty or missing track.
    TrackEntry* GetCurrent(int track) const;
    int GetTrackCount() const { return static_cast<int>(tracks.size()); }

    void Update(float deltaTime);
    /// Poses the skeleton: the set-up pose, then each track in turn.
    void Apply(Skeleton& skeleton);

    Event<const TrackEntry&>& OnStart() { return started; }
    Event<const TrackEntry&>& OnComplete() { return completed; }
    Event<const TrackEntry&>& OnEnd() { return ended; }
    Event<const TrackEntry&, const EventData&>& OnEvent() { return fired; }

private:
    enum class Notice : uint8_t { Start, Complete, End, Event };
    struct Pending {
        Notice notice;
        TrackEntry* entry;
        int event;
    };

    TrackEntry* NewEntry(int track, const AnimationData* animation, bool loop);
    void Retire(TrackEntry* entry);
    void RetireQueue(TrackEntry* entry);
    TrackEntry* Set(int track, const AnimationData* animation, bool loop, float mix, bool hasMix);
    TrackEntry* Add(int track, const AnimationData* animation, bool loop, float delay, float mix, bool hasMix);
    void Begin(int track, TrackEntry* entry);
    void ApplyMixed(TrackEntry& entry, Skeleton& skeleton, float alpha, bool fireEvents, const MixOut* mixOut);
    void Drain();

    std::shared_ptr<const AnimationStateData> data;
    std::vector<TrackEntry*> tracks;
    std::vector<std::unique_ptr<TrackEntry>> entries;
    std::vector<TrackEntry*> freeEntries;
    /// Ended entries, kept until their notices are out.
    std::vector<TrackEntry*> retired;
    std::vector<Pending> pending;
    std::vector<int> eventScratch;
    float timeScale = 1;
    bool isDraining = false;

    Event<const TrackEntry&> started;
    Event<const TrackEntry&> completed;
    Event<const TrackEntry&> ended;
    Event<const TrackEntry&, const EventData&> fired;
};

}  // namespace skiff::host::skeletal
