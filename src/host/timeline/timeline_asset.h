#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/animation/clip.h"
#include "host/bundle/asset_type.h"
#include "host/scene/object.h"

namespace skiff::host {

/// What a track does. Custom tracks are played by behaviours that the runtime registers under the track's type
/// name (`TimelineBehaviours`); a custom type that nobody registered plays nothing.
SKIFF_ENUM(TrackKind, uint8_t, Group, Animation, Control, Custom);

/// The settings that a custom clip carries, as texts by name, for the behaviour that plays it to read.
struct ClipField {
    std::string name;
    std::string value;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(name, value);
    }
};

/// A span of a track's time. An animation clip plays `clip` from `clipIn`, `timeScale` times as fast.
struct TimelineClip {
    std::string displayName;
    double start = 0;
    double duration = 0;
    double clipIn = 0;
    double timeScale = 1;
    /// The name of the animation clip in the timeline's bundle, for an animation track; empty otherwise.
    std::string clipName;
    std::vector<ClipField> fields;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(displayName, start, duration, clipIn, timeScale, clipName, fields);
    }

    double GetEnd() const { return start + duration; }
    /// Empty when the clip lacks the field.
    std::string_view GetField(std::string_view name) const;
    int GetIntField(std::string_view name, int fallback = 0) const;
    float GetFloatField(std::string_view name, float fallback = 0) const;
    bool GetBoolField(std::string_view name, bool fallback = false) const;
};

/// One track: a group of child tracks, or a row of clips that play on whatever the director binds to it. Tracks
/// belong to their timeline and live as long as it does.
class TrackAsset {
public:
    struct Data {
        std::string name;
        TrackKind kind = TrackKind::Group;
        /// For a custom track, the name under which its behaviours are registered.
        std::string typeName;
        bool isMuted = false;
        /// Into the timeline's tracks; -1 for a track at the top.
        int parent = -1;
        std::vector<TimelineClip> clips;

        template <class Archive>
        void Transfer(Archive& archive) {
            archive(name, kind, typeName, isMuted, parent, clips);
        }
    };

    explicit TrackAsset(Data data) : data(std::move(data)) {}

    const std::string& GetName() const { return data.name; }
    TrackKind GetKind() const { return data.kind; }
    const std::string& GetTypeName() const { return data.typeName; }
    bool IsMuted() const { return data.isMuted; }
    /// Takes effect at the next graph rebuild.
    void SetMuted(bool value) { data.isMuted = value; }
    /// Muted itself or under a muted group.
    bool IsMutedInHierarchy() const;
    TrackAsset* GetParent() const { return parent; }
    std::span<TrackAsset* const> GetChildTracks() const { return children; }
    std::span<const TimelineClip> GetClips() const { return data.clips; }
    std::span<TimelineClip> GetClips() { return data.clips; }
    /// Clip i's animation clip, on an animation track; null where it has none. Settable, for clips loaded apart.
    AnimationClip* GetAnimationClip(int clip) const;
    void SetAnimationClip(int clip, Ref<AnimationClip> value);
    /// Whether it is one of the timeline's outputs: every track but groups. Control tracks are outputs that bind
    /// nothing.
    bool IsOutput() const { return data.kind != TrackKind::Group; }
    const Data& GetData() const { return data; }

private:
    friend class TimelineAsset;

    Data data;
    TrackAsset* parent = nullptr;
    std::vector<TrackAsset*> children;
    std::vector<Ref<AnimationClip>> animationClips;
};

/// One output of a timeline: a track, and the name by which it is bound.
struct PlayableBinding {
    std::string streamName;
    TrackAsset* sourceObject = nullptr;
};

/// Tracks of clips over time, played by a director. Outputs are every track that is not a group, in the order of a
/// depth-first walk of the tree, parents first.
class TimelineAsset final : public NamedObject {
public:
    static const AssetType kAssetType;

    struct Data {
        /// Seconds; 0 takes the end of the last clip.
        double duration = 0;
        std::vector<TrackAsset::Data> tracks;

        template <class Archive>
        void Transfer(Archive& archive) {
            archive(duration, tracks);
        }
    };

    /// Throws DamagedAsset when a parent index leads backwards, forwards past itself or out of range. `clips` gives
    /// the animation clips of animation tracks, by name; a name it lacks leaves the clip empty.
    TimelineAsset(std::string_view name, Data data,
                  const std::function<Ref<AnimationClip>(std::string_view)>& clips = nullptr);
    ~TimelineAsset() override;

    double GetDuration() const;
    std::span<TrackAsset* const> GetRootTracks() const { return roots; }
    std::span<const std::unique_ptr<TrackAsset>> GetTracks() const { return tracks; }
    std::span<const PlayableBinding> GetOutputs() const { return outputs; }
    int GetOutputTrackCount() const { return static_cast<int>(outputs.size()); }

    Bytes Serialize() const;

private:
    void FreeResources() override;

    double duration = 0;
    std::vector<std::unique_ptr<TrackAsset>> tracks;
    std::vector<TrackAsset*> roots;
    std::vector<PlayableBinding> outputs;
};

}  // namespace skiff::host
