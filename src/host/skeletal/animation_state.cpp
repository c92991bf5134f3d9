/*
 * Keeps a current entry for each track, advances the clocks in Update and poses a skeleton in
 * Apply, which is also where animation events come from. An entry may link to an older one it
 * mixes out of and to a queue of followers. Listeners are not called where a change happens: the
 * code appends notices to pending, and Drain tells them once the tracks are in order again.
 * Entries come from a pool and return to it only after that.
 */
#include "host/skeletal/animation_state.h"

#include <algorithm>
#include <cmath>

namespace skiff::host::skeletal {

void AnimationStateData::SetMix(std::string_view from, std::string_view to, float duration) {
    mixes.insert_or_assign({std::string(from), std::string(to)}, duration);
}

float AnimationStateData::GetMix(const AnimationData* from, const AnimationData* to) const {
    if (!from || !to) return defaultMix;
    // The order of the names counts: a mix set for walk to run says nothing of run to walk, which
    // falls back to the default.
    const auto found = mixes.find(std::pair<std::string, std::string>(from->name, to->name));
    return found == mixes.end() ? defaultMix : found->second;
}

std::string_view TrackEntry::GetAnimationName() const {
    return animation ? std::string_view(animation->name) : "<empty>";
}

AnimationState::AnimationState(std::shared_ptr<const AnimationStateData> stateData) : data(std::move(stateData)) {}

AnimationState::~AnimationState() = default;

// Takes an entry from the pool or makes one. The entries vector owns them all and does not shrink,
// so raw pointers to them stay good; the reset wipes what a recycled entry still held.
TrackEntry* AnimationState::NewEntry(int track, const AnimationData* animation, bool loop) {
    TrackEntry* entry;
    if (freeEntries.empty()) {
        entry = entries.emplace_back(std::make_unique<TrackEntry>()).get();
    } else {
        entry = freeEntries.back();
        freeEntries.pop_back();
    }
    *entry = TrackEntry();
    entry->trackIndex = track;
    entry->animation = animation;
    entry->loop = loop;
    return entry;
}

// Lets go an entry and whatever it was mixing out of. Only those that started owe an End. They go
// to retired, not to freeEntries, because the notices just queued still point at them.
void AnimationState::Retire(TrackEntry* entry) {
    for (TrackEntry* from = entry; from;) {
        TrackEntry* older = std::exchange(from->mixingFrom, nullptr);
        if (from->hasStarted) pending.push_back({Notice::End, from, -1});
        retired.push_back(from);
        from = older;
    }
}

void AnimationState::RetireQueue(TrackEntry* entry) {
    // Queued entries never started, so there is nothing to tell of them.
    while (entry) {
        retired.push_back(entry);
        entry = std::exchange(entry->next, nullptr);
    }
}

// Puts the entry on its track. A negative track time means a delayed start: Update then sends the
// Start once the clock reaches 0.
void AnimationState::Begin(int track, TrackEntry* entry) {
    tracks[track] = entry;
    if (entry->trackTime >= 0) {
        entry->hasStarted = true;
        pending.push_back({Notice::Start, entry, -1});
    }
}

TrackEntry* AnimationState::Set(int track, const AnimationData* animation, bool loop, float mix, bool hasMix) {
    if (track < 0) return nullptr;
    if (track >= std::ssize(tracks)) tracks.resize(track + 1, nullptr);
    TrackEntry* entry = NewEntry(track, animation, loop);
    if (TrackEntry* current = tracks[track]) {
        // What was queued was timed against the entry being replaced, so it goes too.
        RetireQueue(std::exchange(current->next, nullptr));
        if (!current->wasApplied) {
            // Never shown: it goes without a mix, and what it was mixing out of carries on mixing out.
            entry->mixingFrom = std::exchange(current->mixingFrom, nullptr);
            entry->mixDuration = current->mixDuration;
            Retire(current);
        } else {
            // Only one entry mixes out at a time; an older one is let go.
            if (current->mixingFrom) Retire(std::exchange(current->mixingFrom, nullptr));
            entry->mixingFrom = current;
            entry->mixDuration = hasMix ? mix : data->GetMix(current->animation, animation);
        }
    } else if (hasMix) {
        entry->mixDuration = mix;
    }
    Begin(track, entry);
    Drain();
    return entry;
}

TrackEntry* AnimationState::Add(int track, const AnimationData* animation, bool loop, float delay, float mix,
                                bool hasMix) {
    if (track < 0) return nullptr;
    TrackEntry* last = track < std::ssize(tracks) ? tracks[track] : nullptr;
    while (last && last->next) last = last->next;
    if (!last) {
        if (track >= std::ssize(tracks)) tracks.resize(track + 1, nullptr);
        TrackEntry* entry = NewEntry(track, animation, loop);
        entry->mixDuration = hasMix ? mix : 0;
        // The delay becomes negative track time: 0.5 gives -0.5, and at normal speed the entry
        // starts half a second later. A delay of 0 gives -0.0, which still passes the test in
        // Begin, so it starts at once.
        entry->trackTime = -std::max(0.0f, delay);
        Begin(track, entry);
        Drain();
        return entry;
    }
    TrackEntry* entry = NewEntry(track, animation, loop);
    entry->mixDuration = hasMix ? mix : data->GetMix(last->animation, animation);
    // With a last entry of 2 seconds and a mix of 0.25, a delay of 0 gives 1.75, so the mix ends
    // as the round does; a delay of -0.5 gives 1.25.
    entry->delay = delay > 0 ? delay : std::max(0.0f, last->GetDuration() - entry->mixDuration + delay);
    last->next = entry;
    return entry;
}

TrackEntry* AnimationState::SetAnimation(int track, std::string_view animationName, bool loop) {
    const AnimationData* animation = data->GetSkeletonData().FindAnimation(animationName);
    return animation ? Set(track, animation, loop, 0, false) : nullptr;
}

TrackEntry* AnimationState::AddAnimation(int track, std::string_view animationName, bool loop, float delay) {
    const AnimationData* animation = data->GetSkeletonData().FindAnimation(animationName);
    return animation ? Add(track, animation, loop, delay, 0, false) : nullptr;
}

TrackEntry* AnimationState::SetEmptyAnimation(int track, float mixDuration) {
    return Set(track, nullptr, false, mixDuration, true);
}

TrackEntry* AnimationState::AddEmptyAnimation(int track, float mixDuration, float delay) {
    return Add(track, nullptr, false, delay, mixDuration, true);
}

void AnimationState::ClearTrack(int track) {
    if (track < 0 || track >= std::ssize(tracks) || !tracks[track]) return;
    TrackEntry* current = std::exchange(tracks[track], nullptr);
    RetireQueue(std::exchange(current->next, nullptr));
    Retire(current);
    Drain();
}

void AnimationState::ClearTracks() {
    for (int track = 0; track < std::ssize(tracks); ++track) {
        if (!tracks[track]) continue;
        TrackEntry* current = std::exchange(tracks[track], nullptr);
        RetireQueue(std::exchange(current->next, nullptr));
        Retire(current);
    }
    tracks.clear();
    Drain();
}

TrackEntry* AnimationState::GetCurrent(int track) const {
    return track >= 0 && track < std::ssize(tracks) ? tracks[track] : nullptr;
}

void AnimationState::Update(float deltaTime) {
    const float step = deltaTime * timeScale;
    for (int track = 0; track < std::ssize(tracks); ++track) {
        TrackEntry* current = tracks[track];
        if (!current) continue;
        current->lastTrackTime = current->trackTime;
        current->trackTime += step * current->timeScale;
        if (!current->hasStarted && current->trackTime >= 0) {
            current->hasStarted = true;
            pending.push_back({Notice::Start, current, -1});
        }
        if (current->hasStarted) {
            const float duration = current->GetDuration();
            if (duration > 0 && current->loop) {
                // One long step may finish several rounds: with a duration of 1, a track time of
                // 3.2 and one round already told, two notices are added.
                const int rounds = static_cast<int>(std::floor(current->trackTime / duration));
                for (; current->completedLoops < rounds; ++current->completedLoops)
                    pending.push_back({Notice::Complete, current, -1});
            } else if (current->completedLoops == 0 && current->trackTime >= duration) {
                // A looping entry of zero length lands here too, away from the division, and
                // completes just once.
                current->completedLoops = 1;
                pending.push_back({Notice::Complete, current, -1});
            }
        }
        if (TrackEntry* from = current->mixingFrom) {
            from->lastTrackTime = from->trackTime;
            from->trackTime += step * from->timeScale;
            // The mix runs on the state's clock, unscaled by either entry's own timeScale.
            current->mixTime += step;
            if (current->mixTime >= current->mixDuration) Retire(std::exchange(current->mixingFrom, nullptr));
        }
        if (TrackEntry* next = current->next; next && current->hasStarted && current->trackTime >= next->delay) {
            current->next = nullptr;
            if (current->mixingFrom) Retire(std::exchange(current->mixingFrom, nullptr));
            next->mixingFrom = current;
            // The time overshot is carried over: with a delay of 1.5 and a track time of 1.6, the
            // next entry begins at 0.1.
            next->trackTime = current->trackTime - next->delay;
            next->lastTrackTime = -1;
            Begin(track, next);
            if (next->mixDuration <= 0) Retire(std::exchange(next->mixingFrom, nullptr));
        }
    }
    // Listeners may resize or clear the tracks, so they run only after the loop over them.
    Drain();
}

void AnimationState::ApplyMixed(TrackEntry& entry, Skeleton& skeleton, float alpha, bool fireEvents,
                                const MixOut* mixOut) {
    float own = alpha;
    if (TrackEntry* from = entry.mixingFrom) {
        // A mix time of 0.05 out of 0.2 gives 0.25: the new entry weighs 0.25 and the fading rest
        // 0.75. A duration of 0 counts as finished, which also avoids dividing by it.
        const float mix = entry.mixDuration > 0 ? std::min(1.0f, entry.mixTime / entry.mixDuration) : 1;
        // What the new entry also animates it takes over; the rest of the old pose fades towards the set-up pose.
        const MixOut out{entry.animation, alpha * (1 - mix)};
        // The old entry goes first so that the new one is applied over it, and it tells no events
        // while it fades.
        ApplyMixed(*from, skeleton, alpha, false, &out);
        own = alpha * mix;
    }
    if (!entry.animation || entry.trackTime < 0) return;
    entry.wasApplied = true;
    eventScratch.clear();
    ApplyAnimation(*entry.animation, skeleton, entry.eventTime, entry.trackTime, entry.loop, own,
                   fireEvents ? &eventScratch : nullptr, mixOut);
    if (!fireEvents) return;
    entry.eventTime = entry.trackTime;
    for (const int event : eventScratch) pending.push_back({Notice::Event, &entry, event});
}

void AnimationState::Apply(Skeleton& skeleton) {
    skeleton.SetToSetupPose();
    for (TrackEntry* entry : tracks)
        if (entry) ApplyMixed(*entry, skeleton, 1, true, nullptr);
    Drain();
}

void AnimationState::Drain() {
    // A listener that calls back in only appends; the loop already running reaches its notices.
    if (isDraining) return;
    isDraining = true;
    const SkeletonData& skeleton = data->GetSkeletonData();
    // A listener may add notices as it goes; they are told in turn.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        // A copy, because a listener may add to pending and so move its storage.
        const Pending notice = pending[i];
        switch (notice.notice) {
            case Notice::Start: started.Invoke(*notice.entry); break;
            case Notice::Complete: completed.Invoke(*notice.entry); break;
            case Notice::End: ended.Invoke(*notice.entry); break;
            case Notice::Event:
                if (const EventData* event = skeleton.GetEvent(notice.event)) fired.Invoke(*notice.entry, *event);
                break;
        }
    }
    pending.clear();
    // Every notice has been told by now, so the entries can be handed out again. Any earlier, a
    // listener starting an animation could be given an entry that a waiting notice still names.
    freeEntries.insert(freeEntries.end(), retired.begin(), retired.end());
    retired.clear();
    isDraining = false;
}

}  // namespace skiff::host::skeletal
