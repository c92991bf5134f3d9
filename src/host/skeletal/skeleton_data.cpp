/*
 * Reads skeleton data from bytes and checks it, so that posing can index its arrays without
 * checking again. ParseSkeleton reads the record, checks it, scales its lengths and then asks the
 * loader for regions, so data that fails a check never reaches the loader. The checks throw
 * std::runtime_error at the first thing they refuse. Lookups by name search in order and give the
 * first match, or -1 or null when there is none.
 */
#include "host/skeletal/skeleton_data.h"

#include <stdexcept>

#include "host/animation/asset_archive.h"
#include "host/base/format.h"

namespace skiff::host::skeletal {
namespace {

[[noreturn]] void Fail(std::string_view what) {
    throw std::runtime_error(std::string(what));
}

// Accepts 0 up to count - 1, so a count of 0 refuses every index.
void CheckIndex(int index, std::size_t count, std::string_view what) {
    if (index < 0 || index >= static_cast<int>(count))
        Fail(Format("{0} {1} is out of range of {2}", what, index, count));
}

// Walks the weight list in the same way as ComputeWorldVertices, which reads it without bounds
// checks of its own.
void CheckVertices(const AttachmentData& attachment, std::size_t boneCount) {
    if (!attachment.IsWeighted()) {
        if (attachment.vertices.size() % 2 != 0) Fail(Format("attachment {0} has an odd vertex list", attachment.name));
        return;
    }
    std::size_t value = 0;
    for (std::size_t i = 0; i < attachment.bones.size();) {
        const int count = attachment.bones[i++];
        // The sign is tested first, because adding a negative count to the unsigned `i` would wrap
        // round. The second test keeps the indices that follow inside the list.
        if (count < 0 || i + count > attachment.bones.size())
            Fail(Format("attachment {0} has a bad weight list", attachment.name));
        for (int k = 0; k < count; ++k) CheckIndex(attachment.bones[i++], boneCount, "a weighted bone");
        value += 3 * static_cast<std::size_t>(count);
    }
    // Each bone of a vertex takes three floats, x, y and weight, so {2, 0, 3} needs exactly six.
    if (value != attachment.vertices.size())
        Fail(Format("attachment {0} has weights for other vertices", attachment.name));
}

void CheckAttachment(const AttachmentData& attachment, const SkeletonData& data) {
    // The type is read as a number, and one without a named enumerator is refused.
    if (GetEnumInfo<AttachmentType>().FindName(ToUnderlying(attachment.type)).empty())
        Fail(Format("attachment {0} is of an unknown type", attachment.name));
    CheckVertices(attachment, data.bones.size());
    // Counting has to wait for CheckVertices: GetVertexCount steps by the counts in the list, and
    // a count of -1 would keep it in place for ever.
    const int vertexCount = attachment.GetVertexCount();
    if (attachment.type == AttachmentType::Mesh) {
        if (attachment.uvs.size() != 2 * static_cast<std::size_t>(vertexCount) || attachment.triangles.size() % 3 != 0)
            Fail(Format("mesh {0} has the wrong number of coordinates or corners", attachment.name));
        for (const int corner : attachment.triangles) CheckIndex(corner, vertexCount, "a corner");
    }
    if (attachment.type == AttachmentType::Clipping) {
        CheckIndex(attachment.endSlot, data.slots.size(), "the end slot");
        // Fewer than three corners enclose no area to clip by.
        if (vertexCount < 3) Fail(Format("clipping {0} has fewer than three corners", attachment.name));
    }
}

// Makes sure that each list a timeline's type uses has an entry for every frame, since
// ApplyAnimation indexes them by frame. A timeline with no frames passes, and FrameAt then gives
// -1, so it is skipped.
void CheckTimeline(const TimelineData& timeline, const SkeletonData& data) {
    const std::size_t frames = timeline.times.size();
    switch (timeline.type) {
        case TimelineType::Rotate:
        case TimelineType::Translate:
        case TimelineType::Scale: CheckIndex(timeline.target, data.bones.size(), "a timeline's bone"); break;
        case TimelineType::Attachment:
        case TimelineType::Color: CheckIndex(timeline.target, data.slots.size(), "a timeline's slot"); break;
        case TimelineType::DrawOrder:
        case TimelineType::Event: break;
        default: Fail("a timeline is of an unknown type");
    }
    // Types with no values per frame must have an empty list here.
    if (timeline.values.size() != frames * ValuesPerFrame(timeline.type))
        Fail("a timeline has the wrong number of values");
    // The comparison leans on the enum's order: a type placed before Scale would count as curved.
    const bool isCurved = timeline.type <= TimelineType::Scale || timeline.type == TimelineType::Color;
    if (isCurved) {
        if (timeline.curveTypes.size() != frames) Fail("a timeline lacks a curve per frame");
        std::size_t bezier = 0;
        for (const CurveType curve : timeline.curveTypes) {
            if (curve > CurveType::Bezier) Fail("a timeline has an unknown curve");
            bezier += curve == CurveType::Bezier;
        }
        // CurvedShare finds control points by counting Bezier frames, so there must be four floats
        // for each of them and none for others.
        if (timeline.curves.size() != 4 * bezier) Fail("a timeline lacks the control points of its curves");
    }
    if (timeline.type == TimelineType::Attachment && timeline.names.size() != frames)
        Fail("a timeline lacks its names");
    if (timeline.type == TimelineType::DrawOrder) {
        if (timeline.orders.size() != frames) Fail("a draw order timeline lacks its orders");
        for (const std::vector<int>& order : timeline.orders) {
            // An empty order is allowed and stands for the slots' own order, as in SetDrawOrder.
            if (!order.empty() && order.size() != data.slots.size()) Fail("a draw order leaves out slots");
            // The right size, indices in range and no repeats together mean that every slot is
            // named exactly once.
            std::vector<bool> seen(data.slots.size());
            for (const int slot : order) {
                CheckIndex(slot, data.slots.size(), "a draw order's slot");
                if (seen[slot]) Fail("a draw order names a slot twice");
                seen[slot] = true;
            }
        }
    }
    if (timeline.type == TimelineType::Event) {
        if (timeline.events.size() != frames) Fail("an event timeline lacks its events");
        for (const int event : timeline.events) CheckIndex(event, data.events.size(), "an event");
    }
    // FrameAt's binary search needs times that never fall; equal ones are allowed. Written as a
    // negated test, it also refuses a NaN next to another frame.
    for (std::size_t i = 1; i < frames; ++i)
        if (!(timeline.times[i] >= timeline.times[i - 1])) Fail("a timeline's frames are out of order");
}

void Check(const SkeletonData& data) {
    // Only the first bone may be a root. Bone 2, for example, may hang from 0 or 1, which also
    // lets UpdateWorldTransforms finish in one pass.
    for (std::size_t i = 0; i < data.bones.size(); ++i) {
        const int parent = data.bones[i].parent;
        // A parent before its child is what rules cycles out.
        if (i == 0 ? parent != -1 : (parent < 0 || parent >= static_cast<int>(i)))
            Fail(Format("bone {0} has parent {1}", data.bones[i].name, parent));
    }
    for (const SlotData& slot : data.slots) CheckIndex(slot.bone, data.bones.size(), "a slot's bone");
    for (const SkinData& skin : data.skins) {
        for (const SkinEntry& entry : skin.entries) {
            CheckIndex(entry.slot, data.slots.size(), "a skin's slot");
            CheckAttachment(entry.attachment, data);
        }
    }
    for (const AnimationData& animation : data.animations)
        for (const TimelineData& timeline : animation.timelines) CheckTimeline(timeline, data);
}

// Multiplies lengths only; rotations, scale factors, weights and UVs do not depend on the unit and
// stay as they are.
void Scale(SkeletonData& data, float scale) {
    if (scale == 1) return;
    for (BoneData& bone : data.bones) {
        bone.x *= scale;
        bone.y *= scale;
        bone.length *= scale;
    }
    for (SkinData& skin : data.skins) {
        for (SkinEntry& entry : skin.entries) {
            AttachmentData& attachment = entry.attachment;
            attachment.x *= scale;
            attachment.y *= scale;
            attachment.width *= scale;
            attachment.height *= scale;
            // Weighted vertices come in threes with the weight last, so indices 2, 5, 8 and so on
            // are passed over; unweighted ones are plain pairs and scale throughout.
            const int stride = attachment.IsWeighted() ? 3 : 2;
            for (std::size_t i = 0; i < attachment.vertices.size(); ++i)
                if (static_cast<int>(i % stride) < 2) attachment.vertices[i] *= scale;
        }
    }
    // Of the timelines only translations hold lengths. Their curves are shares of the way between
    // frames and need no scaling.
    for (AnimationData& animation : data.animations)
        for (TimelineData& timeline : animation.timelines)
            if (timeline.type == TimelineType::Translate)
                for (float& value : timeline.values) value *= scale;
}

}  // namespace

// For weighted vertices it hops from count to count: {2, 0, 3, 1, 0} goes from 0 to 3 to 5, which
// makes two. The list must have passed CheckVertices.
int AttachmentData::GetVertexCount() const {
    if (type == AttachmentType::Region) return 4;
    if (!IsWeighted()) return static_cast<int>(vertices.size() / 2);
    int count = 0;
    for (std::size_t i = 0; i < bones.size(); i += bones[i] + 1) ++count;
    return count;
}

// The pointer is into `entries`, so it holds only while that vector is not changed.
const AttachmentData* SkinData::Find(int slot, std::string_view attachmentName) const {
    for (const SkinEntry& entry : entries)
        if (entry.slot == slot && entry.attachment.name == attachmentName) return &entry.attachment;
    return nullptr;
}

// The stride of a timeline's `values`. ApplyAnimation blends into a buffer of four floats, so a
// type with more would need a bigger one there.
int ValuesPerFrame(TimelineType type) {
    switch (type) {
        case TimelineType::Rotate: return 1;
        case TimelineType::Translate:
        case TimelineType::Scale: return 2;
        case TimelineType::Color: return 4;
        default: return 0;
    }
}

int SkeletonData::FindBone(std::string_view boneName) const {
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == boneName) return static_cast<int>(i);
    return -1;
}

int SkeletonData::FindSlot(std::string_view slotName) const {
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == slotName) return static_cast<int>(i);
    return -1;
}

const SkinData* SkeletonData::FindSkin(std::string_view skinName) const {
    for (const SkinData& skin : skins)
        if (skin.name == skinName) return &skin;
    return nullptr;
}

// Without a skin named "default" the first one serves, and with no skins at all the result is
// null, which callers have to expect.
const SkinData* SkeletonData::GetDefaultSkin() const {
    if (const SkinData* skin = FindSkin("default")) return skin;
    return skins.empty() ? nullptr : &skins.front();
}

const AnimationData* SkeletonData::FindAnimation(std::string_view animationName) const {
    for (const AnimationData& animation : animations)
        if (animation.name == animationName) return &animation;
    return nullptr;
}

// An index out of range gives null rather than an error.
const EventData* SkeletonData::GetEvent(int index) const {
    return index >= 0 && index < std::ssize(events) ? &events[index] : nullptr;
}

// The numbers are written as they now stand, so data parsed at scale 2 has to be read back at
// scale 1 to keep its size.
Bytes SkeletonData::Serialize() const {
    return WriteRecord(*this);
}

std::shared_ptr<const SkeletonData> ParseSkeleton(ByteSpan bytes, float scale, const AttachmentLoader& loader) {
    AssetStream stream(bytes);
    auto data = std::make_shared<SkeletonData>();
    try {
        *data = ReadRecord<SkeletonData>(stream);
    } catch (const DamagedAsset& damaged) {
        // Damaged bytes are reported as the same exception type as a failed check, so a caller can
        // catch both in one place.
        Fail(Format("the skeleton does not parse: {0}", damaged.what()));
    }
    Check(*data);
    Scale(*data, scale);
    // Clipping attachments are polygons with nothing to draw, so no region is asked for; without a
    // loader none is set here.
    for (SkinData& skin : data->skins)
        for (SkinEntry& entry : skin.entries)
            if (loader && entry.attachment.type != AttachmentType::Clipping)
                entry.attachment.region = loader(entry.attachment.GetRegionName());
    // Handed out as const because skeletons keep pointers to the skins and attachments inside,
    // which resizing the vectors would break.
    return data;
}

}  // namespace skiff::host::skeletal
