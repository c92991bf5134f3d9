/*
 * Turns JSON skeleton sources into binary records, one for each source. PackSkeletons writes the
 * scale, default mix, mix table and atlases straight into the record, while the skeleton itself is
 * first gathered in a SkeletonData, then serialized, parsed once as a trial and appended as a
 * blob. The Read functions turn names into indices by searching the lists that SkeletonData
 * already holds, so bones must be read before slots, slots before skins, and bones, slots and
 * events before animations. Objects are checked with RejectUnreadFields once their fields have
 * been taken, and errors go through Fail on the part of the source concerned.
 */
#include "pack/animation/skeletons.h"

#include <algorithm>
#include <filesystem>

#include "host/base/format.h"
#include "host/skeletal/skeleton_data.h"
#include "pack/package.h"
#include "pack/render/materials.h"

namespace skiff::pack {
namespace {

using namespace host::skeletal;

constexpr std::string_view kSkeletonSuffix = ".skeleton.json";
/// The record counts its mixes and atlases in one byte.
constexpr std::size_t kMaxCount = UINT8_MAX;
/// What a skeleton's set-up scale is when the source gives none: a unit of the runtime is a hundredth of a pixel.
constexpr float kDefaultScale = 0.01f;

/// Looks names up in a list of what has a `name`, for the sources that refer to bones, slots and events by name.
template <class T>
int IndexOf(const std::vector<T>& items, const Source& reference) {
    const std::string name = reference.String();
    // The first match wins, so of two items with one name the later cannot be referred to. Only
    // what is already in the list is found, which is why callers fill it before they look anything
    // up.
    const auto found = std::ranges::find(items, name, &T::name);
    if (found == items.end()) reference.Fail(Format("names nothing called \"{0}\"", name));
    return static_cast<int>(found - items.begin());
}

// Opaque white is the fallback, so a slot, attachment or frame without a tint can leave its color
// out.
Color ReadColor(const Source& source) {
    const auto [r, g, b, a] = source.Rgba({1, 1, 1, 1});
    return {r, g, b, a};
}

std::vector<float> ReadNumbers(const Source& list) {
    std::vector<float> numbers;
    for (const Source& item : list.Items()) numbers.push_back(item.Float());
    return numbers;
}

std::vector<int> ReadIndices(const Source& list) {
    std::vector<int> numbers;
    for (const Source& item : list.Items()) numbers.push_back(item.Int());
    return numbers;
}

// Parents must come before their children: a parent is sought among the bones read so far, and a
// bone is added only after its own fields are read, so it can name neither itself nor a later
// bone. With root listed first, wing gets parent 0; listed the other way round, the look-up fails.
void ReadBones(const Source& list, SkeletonData& data) {
    for (const Source& source : list.Items()) {
        BoneData bone;
        bone.name = source["name"].String();
        if (const Source parent = source["parent"]) bone.parent = IndexOf(data.bones, parent);
        bone.x = source["x"].Float(0);
        bone.y = source["y"].Float(0);
        bone.rotation = source["rotation"].Float(0);
        bone.scaleX = source["scaleX"].Float(1);
        bone.scaleY = source["scaleY"].Float(1);
        bone.length = source["length"].Float(0);
        source.RejectUnreadFields();
        data.bones.push_back(std::move(bone));
    }
}

void ReadSlots(const Source& list, SkeletonData& data) {
    for (const Source& source : list.Items()) {
        SlotData slot;
        slot.name = source["name"].String();
        slot.bone = IndexOf(data.bones, source["bone"]);
        slot.color = ReadColor(source["color"]);
        // Stays a name and is not looked up, since the skins that hold the attachments are read
        // after the slots.
        slot.attachment = source["attachment"].String("");
        slot.blendMode = source["blend"].Enum<SlotBlendMode>(SlotBlendMode::Normal);
        source.RejectUnreadFields();
        data.slots.push_back(std::move(slot));
    }
}

/// A weighted mesh's vertices: for each, the count of its bones, then bone, x, y and weight for each.
void ReadWeights(const Source& list, const SkeletonData& data, AttachmentData& attachment) {
    for (const Source& vertex : list.Items()) {
        const std::vector<Source> influences = vertex.Items();
        // An empty vertex would put a count of 0 into the bone list and belong to no bone.
        if (influences.empty()) vertex.Fail("a vertex needs at least one bone");
        // The count and the bone indices share one list, the numbers go to the other. With root as
        // bone 0 and wing as bone 1, the vertex [["root", 1, 2, 0.25], ["wing", 3, 4, 0.75]] adds
        // 2, 0, 1 to bones and 1, 2, 0.25, 3, 4, 0.75 to vertices.
        attachment.bones.push_back(static_cast<int>(influences.size()));
        for (const Source& influence : influences) {
            const std::vector<Source> parts = influence.Items();
            if (parts.size() != 4) influence.Fail("is [bone, x, y, weight]");
            attachment.bones.push_back(IndexOf(data.bones, parts[0]));
            attachment.vertices.insert(attachment.vertices.end(),
                                       {parts[1].Float(), parts[2].Float(), parts[3].Float()});
        }
    }
}

// The slot's index goes back through the parameter because the skin's entry keeps it, not the
// attachment.
AttachmentData ReadAttachment(const Source& source, const SkeletonData& data, int& slot) {
    AttachmentData attachment;
    slot = IndexOf(data.slots, source["slot"]);
    attachment.name = source["name"].String();
    attachment.type = source["type"].Enum<AttachmentType>(AttachmentType::Region);
    attachment.path = source["path"].String("");
    attachment.color = ReadColor(source["color"]);
    attachment.x = source["x"].Float(0);
    attachment.y = source["y"].Float(0);
    attachment.rotation = source["rotation"].Float(0);
    attachment.scaleX = source["scaleX"].Float(1);
    attachment.scaleY = source["scaleY"].Float(1);
    attachment.width = source["width"].Float(0);
    attachment.height = source["height"].Float(0);
    // Weights replace plain vertices. A source that gives both leaves its vertices unread, for
    // RejectUnreadFields below to find.
    if (const Source weights = source["weights"]) {
        ReadWeights(weights, data, attachment);
    } else {
        attachment.vertices = ReadNumbers(source["vertices"]);
    }
    attachment.uvs = ReadNumbers(source["uvs"]);
    attachment.triangles = ReadIndices(source["triangles"]);
    // May name a slot before or after the attachment's own, as the whole slot list has been read
    // by now.
    if (const Source end = source["end"]) attachment.endSlot = IndexOf(data.slots, end);
    source.RejectUnreadFields();
    return attachment;
}

void ReadSkins(const Source& list, SkeletonData& data) {
    for (const Source& source : list.Items()) {
        SkinData skin;
        skin.name = source["name"].String();
        for (const Source& entry : source["attachments"].Items()) {
            SkinEntry item;
            item.attachment = ReadAttachment(entry, data, item.slot);
            skin.entries.push_back(std::move(item));
        }
        source.RejectUnreadFields();
        data.skins.push_back(std::move(skin));
    }
}

void ReadEvents(const Source& list, SkeletonData& data) {
    for (const Source& source : list.Items()) {
        data.events.push_back(
            {source["name"].String(), source["int"].Int(0), source["float"].Float(0), source["string"].String("")});
        source.RejectUnreadFields();
    }
}

// Adds one curve type for each frame, so that curveTypes stays level with times, but adds numbers
// to curves only for a curve given as four numbers. Where a frame's numbers lie thus depends on
// the frames before it: after one linear frame and one with four numbers, the next such frame
// starts at curves[4].
void ReadCurve(const Source& curve, TimelineData& timeline) {
    if (!curve) return timeline.curveTypes.push_back(CurveType::Linear);
    if (curve.IsString()) return timeline.curveTypes.push_back(curve.Enum<CurveType>());
    const auto points = curve.Floats<4>();
    timeline.curveTypes.push_back(CurveType::Bezier);
    timeline.curves.insert(timeline.curves.end(), points.begin(), points.end());
}

/// The frame's own values, by the kind of timeline.
void ReadFrameValues(const Source& frame, const SkeletonData& data, TimelineData& timeline) {
    // The type settles how many entries a frame adds to values: one for Rotate, two for Translate
    // and Scale, four for Color. The third frame of a Color timeline therefore starts at
    // values[8]. The other types leave values empty and fill a list of their own, one entry for
    // each frame.
    switch (timeline.type) {
        case TimelineType::Rotate: timeline.values.push_back(frame["value"].Float()); break;
        case TimelineType::Translate:
        case TimelineType::Scale: {
            // An axis left out gets the neutral value, 1 for a scale and 0 for a shift.
            const float fallback = timeline.type == TimelineType::Scale ? 1 : 0;
            timeline.values.insert(timeline.values.end(), {frame["x"].Float(fallback), frame["y"].Float(fallback)});
            break;
        }
        case TimelineType::Color: {
            const Color color = ReadColor(frame["color"]);
            timeline.values.insert(timeline.values.end(), {color.r, color.g, color.b, color.a});
            break;
        }
        case TimelineType::Attachment: timeline.names.push_back(frame["name"].String("")); break;
        case TimelineType::DrawOrder: {
            // Added before any slot is read, so a frame that lists no slots still has an empty
            // order of its own and orders stays level with times.
            std::vector<int>& order = timeline.orders.emplace_back();
            for (const Source& slot : frame["order"].Items()) order.push_back(IndexOf(data.slots, slot));
            break;
        }
        case TimelineType::Event: timeline.events.push_back(IndexOf(data.events, frame["event"])); break;
    }
}

// Raises end to the latest frame time and never lowers it, so that one variable passed to several
// timelines collects the latest time of them all.
TimelineData ReadTimeline(const Source& source, const SkeletonData& data, float& end) {
    TimelineData timeline;
    timeline.type = source["type"].Enum<TimelineType>();
    switch (timeline.type) {
        case TimelineType::Rotate:
        case TimelineType::Translate:
        case TimelineType::Scale: timeline.target = IndexOf(data.bones, source["bone"]); break;
        case TimelineType::Attachment:
        case TimelineType::Color: timeline.target = IndexOf(data.slots, source["slot"]); break;
        case TimelineType::DrawOrder:
        // These two act on no single bone or slot, so target keeps its default.
        case TimelineType::Event: break;
    }
    float previous = -1;
    for (const Source& frame : source["frames"].Items()) {
        const float time = frame["time"].Float(0);
        // Equal times pass and only a step back fails: 0, 0.5, 0.5 is accepted, while 0.2 after
        // 0.5 is not.
        if (time < previous) frame["time"].Fail("frames go in the order of their times");
        previous = time;
        end = std::max(end, time);
        timeline.times.push_back(time);
        ReadCurve(frame["curve"], timeline);
        ReadFrameValues(frame, data, timeline);
        frame.RejectUnreadFields();
    }
    source.RejectUnreadFields();
    return timeline;
}

void ReadAnimations(const Source& list, SkeletonData& data) {
    for (const Source& source : list.Items()) {
        AnimationData animation;
        animation.name = source["name"].String();
        float end = 0;
        for (const Source& timeline : source["timelines"].Items())
            animation.timelines.push_back(ReadTimeline(timeline, data, end));
        // A duration in the source wins, even over later frames. Without one, timelines that end
        // at 0.5 and 0.8 give 0.8, and an animation without frames lasts 0.
        animation.duration = source["duration"].Float(end);
        source.RejectUnreadFields();
        data.animations.push_back(std::move(animation));
    }
}

SkeletonData ReadSkeleton(const Source& source, std::string_view name) {
    SkeletonData data;
    data.name = name;
    data.width = source["width"].Float(0);
    data.height = source["height"].Float(0);
    ReadBones(source["bones"], data);
    ReadSlots(source["slots"], data);
    ReadSkins(source["skins"], data);
    ReadEvents(source["events"], data);
    ReadAnimations(source["animations"], data);
    return data;
}

// Passes the count through, so that the check can sit inside the call that writes the byte: 255 is
// accepted, 256 fails.
std::size_t CountOf(const Source& list, std::size_t count) {
    if (count > kMaxCount) list.Fail(Format("has {0} entries, and at most {1} fit", count, kMaxCount));
    return count;
}

// Writes the table by columns after its count: two mixes come out as from, from, to, to, duration,
// duration.
void WriteMixes(Package& package, const Source& list, ByteWriter& out) {
    const std::vector<Source> mixes = list.Items();
    out.Byte(static_cast<int>(CountOf(list, mixes.size())));
    if (mixes.empty()) return;
    for (const Source& mix : mixes) out.Int(package.StringId(mix["from"].String()));
    for (const Source& mix : mixes) out.Int(package.StringId(mix["to"].String()));
    for (const Source& mix : mixes) {
        out.Float(mix["duration"].Float());
        // Belongs in the last of the three passes, as only then have all of a mix's fields been
        // read.
        mix.RejectUnreadFields();
    }
}

void WriteAtlases(Package& package, const AssetFile& file, const Source& list, ByteWriter& out) {
    const std::vector<Source> atlases = list.Items();
    out.Byte(static_cast<int>(CountOf(list, atlases.size())));
    // An atlas's text is named relative to the skeleton's own folder, whereas its texture is named
    // as an asset of the package.
    const std::string folder = std::filesystem::path(file.path).parent_path().string();
    for (const Source& atlas : atlases) {
        const Source texture = atlas["texture"];
        const auto [bundle, asset] = SplitAssetName(texture);
        // The record takes only the texture's bundle and asset names, so a wrong name has to be
        // caught before they are written.
        if (!package.HasAsset(bundle, asset)) texture.Fail("names no picture of the package");
        const int materialId = MaterialId(package, atlas["material"]);
        if (materialId == 0) atlas.Fail("an atlas needs a material of its own, which its page texture goes into");
        const std::string text = package.content.ReadText(folder + "/" + atlas["atlas"].String());
        out.UShort(materialId).Int(package.StringId(bundle)).Int(package.StringId(asset)).LongString(text);
        atlas.RejectUnreadFields();
    }
}

}  // namespace

void PackSkeletons(Package& package) {
    for (const AssetFile& file : package.content.Assets(kSkeletonSuffix)) {
        const Source source = package.content.ReadJson(file.path);
        // Cuts off only ".json": "gull.skeleton.json" is packed as "gull.skeleton".
        const std::string name = file.name.substr(0, file.name.size() - std::string_view(".json").size());
        ByteWriter out;
        // Kept in a variable because the record and the trial parse below must use the same scale.
        const float scale = source["scale"].Float(kDefaultScale);
        out.Float(scale).Float(source["defaultMix"].Float(0));
        WriteMixes(package, source["mixes"], out);
        WriteAtlases(package, file, source["atlases"], out);
        const SkeletonData data = ReadSkeleton(source, name);
        const Bytes skeleton = data.Serialize();
        // What the client would refuse is refused here, with the file's name.
        try {
            ParseSkeleton(skeleton, scale, nullptr);
        } catch (const std::exception& failure) {
            source.Fail(failure.what());
        }
        // Reached only if the trial parse succeeded. Its result is dropped, and the serialized
        // bytes are what is packed.
        out.Blob(skeleton);
        // Has to follow all the calls above, which between them read the fields of this one
        // object.
        source.RejectUnreadFields();
        package.AddNativeAsset(file.bundle, name, NativeType::SkeletonData, out.Take());
    }
}

}  // namespace skiff::pack
