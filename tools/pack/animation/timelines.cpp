#include "pack/animation/timelines.h"

#include "host/base/format.h"
#include "host/timeline/timeline_asset.h"
#include "pack/animation/gpu_skins.h"
#include "pack/package.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kTimelineSuffix = ".timeline.json";
/// The track whose clips play a baked clip on a GPU-skinned character in place of its own.
constexpr std::string_view kReplaceTrack = "GPUSkinReplaceAnimTrack";

using host::TrackKind;

/// A clip's settings for its behaviour, as texts: numbers and booleans as they would be written, pairs "x,y".
std::string FieldText(const Source& value) {
    if (value.IsBool()) return value.Bool() ? "true" : "false";
    if (value.IsNumber()) return Format("{0}", value.Float());
    if (value.IsArray()) {
        std::string text;
        for (const Source& item : value.Items()) text += (text.empty() ? "" : ",") + Format("{0}", item.Float());
        return text;
    }
    return value.String();
}

/// `"baked": {"bake": "actors/deckhand/deckhand", "clip": "welcome"}`: what a replace clip's behaviour needs to know of
/// the baked clip, written from the bake so that it cannot drift from the textures: its bones, frames, looping and
/// place in its group's simple texture, that texture and its curve clip.
void AddBakedFields(Package& package, const Source& source, host::TimelineClip& clip) {
    const auto& bakes = package.Shared<GpuSkinBakes>().byName;
    const auto bake = bakes.find(source["bake"].String());
    if (bake == bakes.end()) source["bake"].Fail("names no assets/<bundle>/<name>.gpuskin.json");
    const std::string name = source["clip"].String();
    const auto state = bake->second.states.find(name);
    if (state == bake->second.states.end()) source["clip"].Fail("is not a clip of that bake");
    const GpuSkinBake::Group& group = bake->second.groups.at(state->second.group);
    const std::pair<std::string, std::string> fields[] = {
        {"boneCount", Format("{0}", bake->second.boneCount)},
        {"isLooping", state->second.isLooping ? "true" : "false"},
        {"frameLength", Format("{0}", state->second.frameLength)},
        {"animPosIndexSimple", Format("{0}", state->second.firstTexel)},
        {"texSizeSimple", Format("{0},{1}", group.width, group.height)},
        {"abNameSimple", group.bundle},
        {"assetNameSimple", group.simpleAsset},
        {"abClipName", bake->second.clipBundle},
        {"assetClipName", name}};
    for (const auto& [key, value] : fields) {
        if (std::ranges::count(clip.fields, key, &host::ClipField::name) > 0)
            source.Fail(Format("the bake gives \"{0}\", which the clip's fields give as well", key));
        clip.fields.push_back({key, value});
    }
    source.RejectUnreadFields();
}

host::TimelineClip ReadClip(Package& package, std::string_view bundle, const Source& source, TrackKind kind,
                            std::string_view typeName) {
    host::TimelineClip clip;
    clip.displayName = source["name"].String("");
    clip.start = source["start"].Float(0);
    clip.duration = source["duration"].Float();
    if (clip.start < 0 || clip.duration < 0) source.Fail("a clip starts at 0 or later and lasts 0 or longer");
    clip.clipIn = source["clipIn"].Float(0);
    clip.timeScale = source["timeScale"].Float(1);
    if (const Source name = source["clip"]) {
        if (kind != TrackKind::Animation) name.Fail("only a clip of an animation track names an animation clip");
        clip.clipName = name.String();
        // The client reads the clip from the timeline's own bundle.
        if (!package.HasAsset(bundle, clip.clipName)) name.Fail(Format("names no clip of the bundle {0}", bundle));
    }
    if (const Source fields = source["fields"]) {
        for (const Source& field : fields.Members()) clip.fields.push_back({field.Key(), FieldText(field)});
    }
    if (const Source baked = source["baked"]) {
        if (typeName != kReplaceTrack) baked.Fail(Format("only a clip of a {0} plays a baked clip", kReplaceTrack));
        AddBakedFields(package, baked, clip);
    }
    source.RejectUnreadFields();
    return clip;
}

/// Depth-first, parents first, as the client rebuilds the tree.
void ReadTrack(Package& package, std::string_view bundle, const Source& source, int parent,
               std::vector<host::TrackAsset::Data>& tracks) {
    host::TrackAsset::Data track;
    track.name = source["name"].String();
    const Source type = source["type"];
    track.kind = source["kind"].Enum<TrackKind>(type ? TrackKind::Custom : TrackKind::Group);
    if (track.kind == TrackKind::Custom) track.typeName = type.String();
    track.isMuted = source["muted"].Bool(false);
    track.parent = parent;
    const Source children = source["children"];
    if (children && track.kind != TrackKind::Group) children.Fail("only a group has child tracks");
    for (const Source& clip : source["clips"].Items()) {
        if (track.kind == TrackKind::Group) clip.Fail("a group has tracks, not clips");
        track.clips.push_back(ReadClip(package, bundle, clip, track.kind, track.typeName));
    }
    const int self = static_cast<int>(tracks.size());
    tracks.push_back(std::move(track));
    if (children) {
        for (const Source& child : children.Items()) ReadTrack(package, bundle, child, self, tracks);
    }
    source.RejectUnreadFields();
}

}  // namespace

void PackTimelines(Package& package) {
    for (const AssetFile& file : package.content.Assets(kTimelineSuffix)) {
        const Source source = package.content.ReadJson(file.path);
        // Named as the UI clips are: the file name without ".json".
        const std::string name = file.name.substr(0, file.name.size() - std::string_view(".json").size());
        host::TimelineAsset::Data data;
        data.duration = source["duration"].Float(0);
        for (const Source& track : source["tracks"].Items()) ReadTrack(package, file.bundle, track, -1, data.tracks);
        source.RejectUnreadFields();
        const host::TimelineAsset timeline(name, std::move(data));
        package.AddHostAsset(file.bundle, name, host::TimelineAsset::kAssetType.name, timeline.Serialize());
    }
}

}  // namespace skiff::pack
