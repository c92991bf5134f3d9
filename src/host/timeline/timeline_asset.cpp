/*
 * Loads, checks and holds timelines: their tracks, the tree the tracks form and the animation
 * clips they name. ReadTimeline checks kinds and spans, then the constructor checks parents, links
 * the tree and lists the outputs. Tracks are held by unique_ptr, so the raw pointers between them,
 * and those that directors keep, stay valid as the list grows and for as long as the timeline is
 * in memory.
 */
#include "host/timeline/timeline_asset.h"

#include <algorithm>
#include <charconv>

#include "host/animation/asset_archive.h"
#include "host/base/format.h"
#include "host/bundle/asset_bundle.h"

namespace skiff::host {
namespace {

using TimelineRecord = NamedRecord<TimelineAsset::Data>;

Ref<Object> ReadTimeline(AssetStream& stream, AssetBundle& bundle) {
    TimelineRecord record = ReadRecord<TimelineRecord>(stream);
    for (const TrackAsset::Data& track : record.data.tracks) {
        if (GetEnumInfo<TrackKind>().FindName(ToUnderlying(track.kind)).empty())
            throw DamagedAsset(Format("track {0} is of an unknown kind", track.name));
        for (const TimelineClip& clip : track.clips) {
            // Directors rely on this: a negative duration would break the clamp that finds the
            // time within a clip, and NaN compares false with everything. A negative start and a
            // zero duration are let through.
            if (!std::isfinite(clip.start) || !std::isfinite(clip.duration) || clip.duration < 0)
                throw DamagedAsset(Format("a clip of track {0} has no proper span", track.name));
        }
    }
    // The constructor uses the callback without storing it, so capturing the bundle by reference
    // is enough. Throwing here makes a missing clip fail the whole load.
    return MakeRef<TimelineAsset>(record.name, std::move(record.data), [&](std::string_view clipName) {
        Ref<AnimationClip> clip = RefCast<AnimationClip>(bundle.LoadAsset(clipName, &AnimationClip::kAssetType));
        if (!clip) throw DamagedAsset(Format("the bundle lacks its clip {0}", clipName));
        return clip;
    });
}

// The whole text must be a number in range: "12" gives 12, while "12px", " 12" and an empty text
// give the fallback. Read as an int, "1.5" does too, because parsing stops at the point.
template <class T>
T ParseField(std::string_view text, T fallback) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

}  // namespace

// The first of several fields with the same name wins. The view points into the field's own
// string, so it lasts only until the fields change.
std::string_view TimelineClip::GetField(std::string_view name) const {
    for (const ClipField& field : fields)
        if (field.name == name) return field.value;
    return {};
}

int TimelineClip::GetIntField(std::string_view name, int fallback) const {
    return ParseField(GetField(name), fallback);
}

float TimelineClip::GetFloatField(std::string_view name, float fallback) const {
    return ParseField(GetField(name), fallback);
}

// Matches exactly, case included, so "True" gives the fallback.
bool TimelineClip::GetBoolField(std::string_view name, bool fallback) const {
    const std::string_view value = GetField(name);
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    return fallback;
}

// The walk ends because the constructor accepts only parents that come earlier in the list.
bool TrackAsset::IsMutedInHierarchy() const {
    for (const TrackAsset* track = this; track; track = track->parent)
        if (track->data.isMuted) return true;
    return false;
}

AnimationClip* TrackAsset::GetAnimationClip(int clip) const {
    return clip >= 0 && clip < std::ssize(animationClips) ? animationClips[clip].Get() : nullptr;
}

void TrackAsset::SetAnimationClip(int clip, Ref<AnimationClip> value) {
    if (clip < 0 || clip >= std::ssize(data.clips)) return;
    // The list may be empty, as it is after FreeResources or in a track made outside a timeline,
    // so it is sized before it is indexed.
    animationClips.resize(data.clips.size());
    animationClips[clip] = std::move(value);
}

const AssetType TimelineAsset::kAssetType{"playable", ReadTimeline};

TimelineAsset::TimelineAsset(std::string_view name, Data data,
                             const std::function<Ref<AnimationClip>(std::string_view)>& clips)
    : NamedObject(name), duration(data.duration) {
    // All parents are checked before any track is moved from. Track 1 may have parent -1 or 0; 1
    // or 2 throws.
    for (std::size_t i = 0; i < data.tracks.size(); ++i) {
        const int parent = data.tracks[i].parent;
        // Parents come first, so that the tree cannot loop and a walk in order meets a parent before its children.
        if (parent < -1 || parent >= static_cast<int>(i))
            throw DamagedAsset(Format("track {0} has parent {1}", data.tracks[i].name, parent));
    }
    for (TrackAsset::Data& trackData : data.tracks) {
        auto& track = tracks.emplace_back(std::make_unique<TrackAsset>(std::move(trackData)));
        track->animationClips.resize(track->data.clips.size());
        if (track->data.kind == TrackKind::Animation && clips) {
            for (std::size_t i = 0; i < track->data.clips.size(); ++i)
                if (!track->data.clips[i].clipName.empty())
                    track->animationClips[i] = clips(track->data.clips[i].clipName);
        }
        if (track->data.parent < 0) {
            roots.push_back(track.get());
        } else {
            // The parent precedes its child, so it is already in `tracks`.
            track->parent = tracks[track->data.parent].get();
            track->parent->children.push_back(track.get());
        }
    }
    // Outputs follow the tree, not the list: with group 0, top track 1 and track 2 under the
    // group, track 2 comes before track 1.
    const std::function<void(TrackAsset*)> visit = [&](TrackAsset* track) {
        if (track->IsOutput()) outputs.push_back({track->GetName(), track});
        for (TrackAsset* child : track->children) visit(child);
    };
    for (TrackAsset* root : roots) visit(root);
}

TimelineAsset::~TimelineAsset() = default;

// Without a length of its own, clips ending at 2 and 3.5 give 3.5, and no clips give 0. Clips of
// muted tracks count too.
double TimelineAsset::GetDuration() const {
    if (duration > 0) return duration;
    double end = 0;
    for (const auto& track : tracks)
        for (const TimelineClip& clip : track->GetClips()) end = std::max(end, clip.GetEnd());
    return end;
}

// Keeps the track order, which the parent indices depend on. Animation clips are written by name
// only, so one put in by SetAnimationClip is not saved, and a duration of 0 is written as 0, not
// as the computed end.
Bytes TimelineAsset::Serialize() const {
    TimelineRecord record{GetName(), {duration, {}}};
    for (const auto& track : tracks) record.data.tracks.push_back(track->data);
    return WriteRecord(record);
}

// Afterwards GetAnimationClip gives null for every index, so a director that still holds the
// tracks samples nothing.
void TimelineAsset::FreeResources() {
    // Directors may still point at the tracks, which go with the memory; the clips are let go now.
    for (const auto& track : tracks) track->animationClips.clear();
    Object::FreeResources();
}

}  // namespace skiff::host
