/*
 * Poses a skeleton over time and places its attachments' vertices. ApplyAnimation finds each
 * timeline's frame for the time, blends it with the next along the frame's curve, and moves the
 * local poses, slot colours, attachments or draw order by an alpha. World poses do not follow by
 * themselves: UpdateWorldTransform has to run after the local poses change and before
 * ComputeWorldVertices reads the result. Targets, parents and weighted bones index arrays without
 * a check here, so they must be in range already, as ParseSkeleton makes sure for loaded data.
 */
#include "host/skeletal/skeleton.h"
#include "host/base/numeric.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace skiff::host::skeletal {
namespace {

constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180;
/// Discrete timelines switch once a mix is half way.
constexpr float kDiscreteThreshold = 0.5f;

BoneLocal SetupOf(const BoneData& bone) {
    return {bone.x, bone.y, bone.rotation, bone.scaleX, bone.scaleY};
}

// One coordinate of a cubic curve that starts at 0 and ends at 1, so the first end's term drops
// out and the last is t cubed. With p1 = 0, p2 = 1 and t = 0.5 it gives 0 + 0.375 + 0.125 = 0.5.
float Bezier(float p1, float p2, float t) {
    const float v = 1 - t;
    return 3 * v * v * t * p1 + 3 * v * t * t * p2 + t * t * t;
}

/// The share of the way from one frame to the next that a curve has come when `share` of the time has passed.
float CurvedShare(const TimelineData& timeline, int frame, float share) {
    switch (timeline.curveTypes[frame]) {
        // No share of the way holds this frame's values until the next frame's time.
        case CurveType::Stepped: return 0;
        case CurveType::Bezier: {
            // Control points are stored for Bezier frames alone, four floats each, so this frame's
            // place is found by counting the Bezier frames before it. With Bezier, Stepped,
            // Bezier, frame 2 reads from index 4.
            int bezier = 0;
            for (int i = 0; i < frame; ++i) bezier += timeline.curveTypes[i] == CurveType::Bezier;
            const float* control = &timeline.curves[4 * bezier];
            constexpr int kHalvings = 20;
            float low = 0, high = 1;
            // The curve gives time and value by a third parameter, so the parameter whose time
            // equals `share` is closed in on by halving. This counts on time rising with the
            // parameter, as it does when both control times lie between 0 and 1. Twenty halvings
            // leave a span of about a millionth.
            for (int i = 0; i < kHalvings; ++i) {
                const float middle = (low + high) / 2;
                (Bezier(control[0], control[2], middle) < share ? low : high) = middle;
            }
            return Bezier(control[1], control[3], (low + high) / 2);
        }
        default: return share;
    }
}

/// The last frame at or before `time`, or -1 before the first.
int FrameAt(const TimelineData& timeline, float time) {
    // Frames that share a time resolve to the last of them: with times 0, 1, 1, 2 and time 1, the
    // bound is index 3 and the answer is 2.
    const auto after = std::upper_bound(timeline.times.begin(), timeline.times.end(), time);
    return static_cast<int>(after - timeline.times.begin()) - 1;
}

/// The timeline's numbers at `time`, between frames along each frame's curve.
void ValuesAt(const TimelineData& timeline, int frame, float time, std::span<float> out) {
    // Needs a frame of at least 0 and room in `out` for one frame's values.
    const int stride = ValuesPerFrame(timeline.type);
    const float* from = &timeline.values[frame * stride];
    // The last frame has nothing to blend with and holds its values from then on.
    if (frame + 1 >= timeline.GetFrameCount()) {
        std::copy(from, from + stride, out.begin());
        return;
    }
    const float start = timeline.times[frame], end = timeline.times[frame + 1];
    // The test keeps a zero span out of the division. Without a curve, times 1 and 3 at 1.5 give a
    // share of 0.25, so values 10 and 20 give 12.5.
    const float share = end > start ? CurvedShare(timeline, frame, (time - start) / (end - start)) : 0;
    const float* to = from + stride;
    for (int i = 0; i < stride; ++i) out[i] = from[i] + (to[i] - from[i]) * share;
}

// Degrees to add to `from` to face the same way as `to`, at most half a turn either way. From 350
// to 10 the difference is -340, which becomes 20.
float ShortestTurn(float from, float to) {
    float turn = TruncatedRemainder(to - from, 360.0f);
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    return turn;
}

// The start is left out and the end taken in, so steps that meet at an event's time report it
// once.
void AddEvents(const TimelineData& timeline, float from, float to, std::vector<int>& events) {
    for (int i = 0; i < timeline.GetFrameCount(); ++i)
        if (timeline.times[i] > from && timeline.times[i] <= to) events.push_back(timeline.events[i]);
}

// Only type and target are compared, not whether the other timeline has reached its first frame.
// With no animation nothing is shared, so everything fades.
bool SharesTimeline(const AnimationData* animation, const TimelineData& timeline) {
    if (!animation) return false;
    return std::ranges::any_of(animation->timelines, [&](const TimelineData& other) {
        return other.type == timeline.type && other.target == timeline.target;
    });
}

}  // namespace

void UpdateWorldTransforms(std::span<const int> parents, std::span<const BoneLocal> local, std::span<BoneWorld> world,
                           float rootScaleX, float rootScaleY) {
    const std::size_t count = std::min({parents.size(), local.size(), world.size()});
    // One pass is enough because a parent stands before its children, so its world pose is already
    // this frame's when they read it.
    for (std::size_t i = 0; i < count; ++i) {
        const BoneLocal& pose = local[i];
        const float radians = pose.rotation * kRadiansPerDegree;
        const float cosine = std::cos(radians), sine = std::sin(radians);
        // Rotation times scale: a turn of 90 degrees with scales 2 and 1 gives a = 0, b = -1, c =
        // 2, d = 0.
        const float la = cosine * pose.scaleX, lb = -sine * pose.scaleY;
        const float lc = sine * pose.scaleX, ld = cosine * pose.scaleY;
        BoneWorld& out = world[i];
        const int parent = parents[i];
        if (parent < 0) {
            // The root scales multiply whole rows, translation included, so a flip mirrors the
            // root, and its children inherit it through their parent.
            out = {la * rootScaleX, lb * rootScaleX,     lc * rootScaleY,
                   ld * rootScaleY, pose.x * rootScaleX, pose.y * rootScaleY};
            continue;
        }
        const BoneWorld& p = world[parent];
        // The parent's matrix times the local one. Under a parent at (10, 0) turned by 90 degrees,
        // a child at local (5, 0) lands at (10, 5).
        out = {p.a * la + p.b * lc,
               p.a * lb + p.b * ld,
               p.c * la + p.d * lc,
               p.c * lb + p.d * ld,
               p.a * pose.x + p.b * pose.y + p.x,
               p.c * pose.x + p.d * pose.y + p.y};
    }
}

void ComputeWorldVertices(const AttachmentData& attachment, const BoneWorld& slotBone, std::span<const BoneWorld> bones,
                          std::span<float> out) {
    const auto place = [](const BoneWorld& bone, float x, float y, float* into) {
        into[0] = bone.a * x + bone.b * y + bone.x;
        into[1] = bone.c * x + bone.d * y + bone.y;
    };
    if (attachment.type == AttachmentType::Region) {
        const float radians = attachment.rotation * kRadiansPerDegree;
        const float cosine = std::cos(radians), sine = std::sin(radians);
        const float halfWidth = attachment.width * attachment.scaleX / 2;
        const float halfHeight = attachment.height * attachment.scaleY / 2;
        // The corners run round the rectangle from the one with both coordinates negative; UVs and
        // triangles paired with them have to keep this order.
        const float corners[4][2] = {
            {-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}, {-halfWidth, halfHeight}};
        for (int i = 0; i < 4 && 2 * i + 1 < std::ssize(out); ++i) {
            // The region is turned about its own centre and then shifted, all in the slot bone's
            // space, before the bone places it.
            const float x = attachment.x + cosine * corners[i][0] - sine * corners[i][1];
            const float y = attachment.y + sine * corners[i][0] + cosine * corners[i][1];
            place(slotBone, x, y, &out[2 * i]);
        }
        return;
    }
    if (!attachment.IsWeighted()) {
        for (std::size_t i = 0; i + 1 < attachment.vertices.size() && i + 1 < out.size(); i += 2)
            place(slotBone, attachment.vertices[i], attachment.vertices[i + 1], &out[i]);
        return;
    }
    // `bones` holds, for each vertex, a count and then that many bone indices; `vertices` holds x,
    // y and weight for each of those. So {2, 0, 3, 1, 0} is two vertices, the first on bones 0 and
    // 3, the second on bone 0, using six and then three floats. Both cursors must move together.
    // Weights are used as given, without being brought to a sum of 1.
    std::size_t value = 0, written = 0;
    for (std::size_t i = 0; i < attachment.bones.size() && written + 1 < out.size(); written += 2) {
        const int count = attachment.bones[i++];
        float x = 0, y = 0;
        for (int k = 0; k < count; ++k, ++i, value += 3) {
            const BoneWorld& bone = bones[attachment.bones[i]];
            const float vx = attachment.vertices[value], vy = attachment.vertices[value + 1];
            const float weight = attachment.vertices[value + 2];
            x += (bone.a * vx + bone.b * vy + bone.x) * weight;
            y += (bone.c * vx + bone.d * vy + bone.y) * weight;
        }
        out[written] = x;
        out[written + 1] = y;
    }
}

// The arrays are sized and the skin chosen before the set-up pose is taken, since that writes into
// them and looks attachments up in the skin. `source` must not be null. World poses are worked out
// last, so they can be read at once.
Skeleton::Skeleton(std::shared_ptr<const SkeletonData> source) : data(std::move(source)) {
    for (const BoneData& bone : data->bones) parents.push_back(bone.parent);
    local.resize(data->bones.size());
    world.resize(data->bones.size());
    slotColors.resize(data->slots.size());
    attachments.resize(data->slots.size());
    skin = data->GetDefaultSkin();
    SetToSetupPose();
    UpdateWorldTransform();
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

// World poses keep their old values until UpdateWorldTransform.
void Skeleton::SetBonesToSetupPose() {
    for (std::size_t i = 0; i < local.size(); ++i) local[i] = SetupOf(data->bones[i]);
}

void Skeleton::SetSlotsToSetupPose() {
    drawOrder.resize(data->slots.size());
    for (std::size_t i = 0; i < data->slots.size(); ++i) {
        drawOrder[i] = static_cast<int>(i);
        slotColors[i] = data->slots[i].color;
        // An empty name, or one that neither skin has, leaves the slot showing nothing.
        attachments[i] = FindAttachment(static_cast<int>(i), data->slots[i].attachment);
    }
}

const AttachmentData* Skeleton::FindAttachment(int slot, std::string_view attachmentName) const {
    if (attachmentName.empty()) return nullptr;
    if (skin)
        if (const AttachmentData* found = skin->Find(slot, attachmentName)) return found;
    const SkinData* fallback = data->GetDefaultSkin();
    // The default skin is searched only when it is not the one just searched.
    return fallback && fallback != skin ? fallback->Find(slot, attachmentName) : nullptr;
}

bool Skeleton::SetSkin(std::string_view skinName) {
    const SkinData* found = data->FindSkin(skinName);
    // An unknown name changes nothing: the current skin and the slots stay as they are.
    if (!found) return false;
    skin = found;
    // Attachments held so far may belong to the old skin, so they are looked up again; colours and
    // draw order go back to set-up as well, while bones keep their pose.
    SetSlotsToSetupPose();
    return true;
}

bool Skeleton::SetAttachment(int slot, std::string_view attachmentName) {
    if (slot < 0 || slot >= std::ssize(attachments)) return false;
    const AttachmentData* found = FindAttachment(slot, attachmentName);
    // Null from an empty name means clearing the slot; null from any other name is a miss, and the
    // slot keeps what it shows.
    if (!found && !attachmentName.empty()) return false;
    attachments[slot] = found;
    return true;
}

// An empty order restores the slots' own order, and one of another size is ignored. The entries
// are copied as given, so they must name each slot once.
void Skeleton::SetDrawOrder(std::span<const int> order) {
    if (order.empty()) {
        for (std::size_t i = 0; i < drawOrder.size(); ++i) drawOrder[i] = static_cast<int>(i);
    } else if (order.size() == drawOrder.size()) {
        std::copy(order.begin(), order.end(), drawOrder.begin());
    }
}

void Skeleton::UpdateWorldTransform() {
    UpdateWorldTransforms(parents, local, world, scaleX, scaleY);
}

void ApplyAnimation(const AnimationData& animation, Skeleton& skeleton, float lastTime, float time, bool loop,
                    float fullAlpha, std::vector<int>* events, const MixOut* mixOut) {
    const float duration = animation.duration;
    // Looping wraps the time and otherwise it stops at the end: with duration 2, time 5 becomes 1
    // or 2. With duration 0 the time is used as it is.
    float at = time;
    if (loop && duration > 0)
        at = TruncatedRemainder(time, duration);
    else if (duration > 0)
        at = std::min(time, duration);
    const SkeletonData& data = skeleton.GetData();
    std::span<BoneLocal> bones = skeleton.GetLocalPoses();
    std::span<Color> colors = skeleton.GetSlotColors();
    float values[4];
    for (const TimelineData& timeline : animation.timelines) {
        if (timeline.type == TimelineType::Event) {
            if (!events || !(time > lastTime)) continue;
            // A step over the loop's end is split in two. With duration 2, going from 1.5 to 2.5
            // takes events in (1.5, 2] and then up to 0.5; starting the second part at -1 takes in
            // an event at time 0.
            if (loop && duration > 0 && lastTime >= 0 &&
                std::floor(lastTime / duration) != std::floor(time / duration)) {
                AddEvents(timeline, TruncatedRemainder(lastTime, duration), duration, *events);
                AddEvents(timeline, -1, at, *events);
            } else {
                // A negative `lastTime` is passed on unwrapped, so that a first step from below 0
                // includes events at time 0.
                const float from =
                    loop && duration > 0 && lastTime >= 0 ? TruncatedRemainder(lastTime, duration) : lastTime;
                AddEvents(timeline, from, at, *events);
            }
            continue;
        }
        const int frame = FrameAt(timeline, at);
        // Before its first frame a timeline leaves its target alone.
        if (frame < 0) continue;
        const float alpha = !mixOut || SharesTimeline(mixOut->into, timeline) ? fullAlpha : mixOut->outAlpha;
        switch (timeline.type) {
            case TimelineType::Rotate: {
                ValuesAt(timeline, frame, at, values);
                BoneLocal& bone = bones[timeline.target];
                // Values are offsets from the set-up pose, while the blend starts from the current
                // one. With set-up 30, value 20, current 10 and alpha 0.5, the target is 50 and
                // the bone turns to 30.
                const float target = data.bones[timeline.target].rotation + values[0];
                bone.rotation += ShortestTurn(bone.rotation, target) * alpha;
                break;
            }
            case TimelineType::Translate: {
                ValuesAt(timeline, frame, at, values);
                BoneLocal& bone = bones[timeline.target];
                const BoneData& setup = data.bones[timeline.target];
                bone.x += (setup.x + values[0] - bone.x) * alpha;
                bone.y += (setup.y + values[1] - bone.y) * alpha;
                break;
            }
            case TimelineType::Scale: {
                ValuesAt(timeline, frame, at, values);
                BoneLocal& bone = bones[timeline.target];
                const BoneData& setup = data.bones[timeline.target];
                // Scale values multiply the set-up scale, so 1 means set-up.
                bone.scaleX += (setup.scaleX * values[0] - bone.scaleX) * alpha;
                bone.scaleY += (setup.scaleY * values[1] - bone.scaleY) * alpha;
                break;
            }
            case TimelineType::Color: {
                ValuesAt(timeline, frame, at, values);
                Color& color = colors[timeline.target];
                // Colour values replace the set-up colour rather than adjust it.
                color = {color.r + (values[0] - color.r) * alpha, color.g + (values[1] - color.g) * alpha,
                         color.b + (values[2] - color.b) * alpha, color.a + (values[3] - color.a) * alpha};
                break;
            }
            case TimelineType::Attachment:
                // Names cannot be blended, so the frame's own is taken whole. A name that is not
                // found leaves the slot unchanged.
                if (alpha >= kDiscreteThreshold) skeleton.SetAttachment(timeline.target, timeline.names[frame]);
                break;
            case TimelineType::DrawOrder:
                if (alpha >= kDiscreteThreshold) skeleton.SetDrawOrder(timeline.orders[frame]);
                break;
            default: break;
        }
    }
}

}  // namespace skiff::host::skeletal
