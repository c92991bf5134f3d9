#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/base/bytes.h"
#include "host/base/enum_names.h"
#include "host/math/color.h"

// The set-up of a 2D skeleton: bones in a tree, slots that draw one attachment each in a draw order, skins that say
// which attachment a slot may show, and animations of timelines over those. Everything is in flat arrays indexed by
// bone, slot and skin; a parent always comes before its children, which is what makes the tree a tree.
namespace skiff::host::skeletal {

struct AtlasRegion;

SKIFF_ENUM(AttachmentType, uint8_t, Region, Mesh, Clipping);
SKIFF_ENUM(SlotBlendMode, uint8_t, Normal, Additive, Multiply, Screen);
/// How a timeline moves from one frame to the next.
SKIFF_ENUM(CurveType, uint8_t, Linear, Stepped, Bezier);
SKIFF_ENUM(TimelineType, uint8_t, Rotate, Translate, Scale, Attachment, Color, DrawOrder, Event);

struct BoneData {
    std::string name;
    /// -1 for the root; else an earlier bone.
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, length = 0;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(name, parent, x, y, rotation, scaleX, scaleY, length);
    }
};

struct SlotData {
    std::string name;
    int bone = 0;
    Color color = Color::White();
    /// Shown in the set-up pose; empty for none.
    std::string attachment;
    SlotBlendMode blendMode = SlotBlendMode::Normal;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(name, bone, color.r, color.g, color.b, color.a, attachment, blendMode);
    }
};

/// A picture that a slot shows. A region is a quad about its bone; a mesh has its own triangles, with vertices on its
/// bone or weighted over several; a clipping attachment is a convex polygon that clips the slots from its own up to
/// `endSlot`.
///
/// Vertices: unweighted, `vertices` holds x, y in the slot bone's space and `bones` is empty. Weighted, `bones` holds
/// for each vertex a count n and then n bone indices, and `vertices` holds x, y, weight for each of those bones.
struct AttachmentData {
    std::string name;
    AttachmentType type = AttachmentType::Region;
    /// The atlas region it draws; the name when empty.
    std::string path;
    Color color = Color::White();
    // A region's placement on its bone.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    std::vector<int> bones;
    std::vector<float> vertices;
    /// A mesh's texture coordinates in its region, u, v per vertex, v down from the top.
    std::vector<float> uvs;
    std::vector<int> triangles;
    int endSlot = -1;
    /// Given by the loader at parse time; not stored. The atlas outlives the data that points into it.
    const AtlasRegion* region = nullptr;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(name, type, path, color.r, color.g, color.b, color.a, x, y, rotation, scaleX, scaleY, width, height,
                bones, vertices, uvs, triangles, endSlot);
    }

    int GetVertexCount() const;
    bool IsWeighted() const { return !bones.empty(); }
    const std::string& GetRegionName() const { return path.empty() ? name : path; }
};

struct SkinEntry {
    int slot = 0;
    AttachmentData attachment;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(slot, attachment);
    }
};

struct SkinData {
    std::string name;
    std::vector<SkinEntry> entries;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(name, entries);
    }

    const AttachmentData* Find(int slot, std::string_view name) const;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(name, intValue, floatValue, stringValue);
    }
};

/// One timeline: frames of a kind for one bone or slot. Numbers per frame: Rotate 1 (degrees), Translate 2, Scale 2,
/// Color 4 (r, g, b, a); Attachment and DrawOrder use `names` and `orders`; Event uses `events`. Bezier frames have
/// four control numbers each in `curves` (cx1, cy1, cx2, cy2 over the unit square), others none.
struct TimelineData {
    TimelineType type = TimelineType::Rotate;
    int target = 0;
    std::vector<float> times;
    std::vector<float> values;
    std::vector<CurveType> curveTypes;
    std::vector<float> curves;
    std::vector<std::string> names;
    /// Per frame, a slot index for each place of the draw order, or nothing for the set-up order.
    std::vector<std::vector<int>> orders;
    /// Per frame: the event's index in the skeleton's events.
    std::vector<int> events;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(type, target, times, values, curveTypes, curves, names, orders, events);
    }

    int GetFrameCount() const { return static_cast<int>(times.size()); }
};

struct AnimationData {
    std::string name;
    float duration = 0;
    std::vector<TimelineData> timelines;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(name, duration, timelines);
    }
};

/// Values per frame of each timeline type.
int ValuesPerFrame(TimelineType type);

/// The whole set-up. Read-only once parsed, and shared by every skeleton made from it.
struct SkeletonData {
    std::string name;
    float width = 0, height = 0;
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<SkinData> skins;
    std::vector<EventData> events;
    std::vector<AnimationData> animations;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(name, width, height, bones, slots, skins, events, animations);
    }

    int FindBone(std::string_view boneName) const;
    int FindSlot(std::string_view slotName) const;
    const SkinData* FindSkin(std::string_view skinName) const;
    /// The skin named "default", or the first.
    const SkinData* GetDefaultSkin() const;
    const AnimationData* FindAnimation(std::string_view animationName) const;
    const EventData* GetEvent(int index) const;

    Bytes Serialize() const;
};

/// Gives an attachment its atlas region by name, or null to draw it without one. Region-less loading gives none at
/// all, and the attachments draw with their own texture coordinates over the whole texture.
using AttachmentLoader = std::function<const AtlasRegion*(std::string_view regionName)>;

/// Parses the binary skeleton: throws std::runtime_error, naming what is wrong, for bytes that do not parse, a count
/// past the end, a parent out of range or after its child, and any index into bones, slots or events out of range.
/// Positions, lengths and sizes are multiplied by `scale`.
std::shared_ptr<const SkeletonData> ParseSkeleton(ByteSpan bytes, float scale, const AttachmentLoader& loader);

}  // namespace skiff::host::skeletal
