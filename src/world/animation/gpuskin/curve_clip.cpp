/*
 * Reads curve clips from bytes, samples them frame by frame into bone poses and writes those
 * poses, blended between frames and between two clips, to transforms. Reading builds a node tree;
 * callers then request bones, and sampling fills a slot per frame with those bones in request
 * order. A bone's place in that order indexes the samples, arcs and memos alike, so a change to
 * the requested set makes them all stale until the next sampling rebuilds them. The writing
 * functions do not sample: without a sampled first frame, a bone falls back to the other clip of a
 * fade or to its default pose.
 */
#include "world/animation/gpuskin/curve_clip.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/math/rotation_arc.h"
#include "host/scene/transform.h"
#include "world/animation/gpuskin/gpu_skin_pool.h"

namespace skiff {
namespace {

// Six floats and a mode byte: 6 * 4 + 1 = 25.
constexpr int kKeyBytes = 25;
/// An enabled channel's curve: count, then a pre- and a post-wrap byte.
constexpr int kCurveBytes = 6;
/// Id, parent id and ten enable bytes with at least a float each.
constexpr int kNodeBytes = 8 + int{GPUSkinClipNode::kChannelCount} * 5;

/// The record's table of keys, which its curves index. Shared by every read, which runs on the main thread only.
std::vector<Keyframe>& KeyList() {
    static std::vector<Keyframe> keys;
    return keys;
}

void UnSerializeKeyFrame(MemStream& stream) {
    std::vector<Keyframe>& keys = KeyList();
    // The list outlives each read, so the keys of an earlier clip must go before this table is
    // filled, or the indices would point at the wrong ones.
    keys.clear();
    const int count = stream.ReadCount(kKeyBytes);
    keys.reserve(count);
    for (int i = 0; i < count; ++i) {
        Keyframe& key = keys.emplace_back();
        key.time = stream.ReadFloat();
        key.value = stream.ReadFloat();
        key.inTangent = stream.ReadFloat();
        key.outTangent = stream.ReadFloat();
        key.inWeight = stream.ReadFloat();
        key.outWeight = stream.ReadFloat();
        // The mask keeps whatever byte is read within 0 to 3; a 6, for example, reads as 2.
        key.weightedMode = static_cast<WeightedMode>(stream.ReadByte() & 3);
    }
}

// A code outside these four, 0 included, reads as Default and does not fail the clip.
WrapMode ToWrapMode(uint8_t code) {
    switch (code) {
        case 1: return WrapMode::Once;
        case 2: return WrapMode::Loop;
        case 4: return WrapMode::PingPong;
        case 8: return WrapMode::ClampForever;
        default: return WrapMode::Default;
    }
}

void UnSerializeAnimationCurve(MemStream& stream, AnimationCurve& curve) {
    const std::vector<Keyframe>& table = KeyList();
    const int count = stream.ReadCount(sizeof(int32_t));
    curve.keys.clear();
    curve.keys.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int index = stream.ReadInt();
        // The throw gives up the whole clip, since CreateAnimationClip catches it and returns
        // null. With a table of 10 keys, indices 0 to 9 pass.
        if (index < 0 || index >= std::ssize(table))
            throw ReadError(Format("key {0} lies outside the table of {1}", index, table.size()));
        // The key is copied, so the curve does not depend on the shared table, which is emptied
        // once the clip has been read.
        curve.keys.push_back(table[index]);
    }
    curve.preWrapMode = ToWrapMode(stream.ReadByte());
    curve.postWrapMode = ToWrapMode(stream.ReadByte());
}

void UnSerializeCurve(MemStream& stream, GPUSkinClipNode& node) {
    node.nodeId = stream.ReadInt();
    node.parentId = stream.ReadInt();
    for (int channel = 0; channel < GPUSkinClipNode::kChannelCount; ++channel) {
        // A byte of 1 announces a curve; after any other value the channel is one constant float.
        // The two differ in length, so a wrong choice here would misplace everything read after
        // it.
        node.enabled[channel] = stream.ReadByte() == 1;
        if (node.enabled[channel]) {
            stream.CheckCount(1, kCurveBytes);
            UnSerializeAnimationCurve(stream, node.curves[channel]);
        } else {
            node.defaults[channel] = stream.ReadFloat();
        }
    }
}

/// A bone's local pose on its way to the transform. Its fields lie on their own boundaries, so that a blend's result is
/// read back whole as it was written.
struct Pose {
    // The braces in PoseOf, Between and Blend fill these fields by position, so their order has to
    // match there.
    Vector3 position;
    Vector3 scale;
    Quaternion rotation;
};

[[gnu::always_inline]] inline Pose PoseOf(const BoneData& bone) {
    return {bone.pos, bone.scale, bone.quaternion};
}

/// `t` of the way from one pose to the other, and the rotation `rotationT` along `arc`, their arc. Always inlined, as
/// are the other two: a call for each of them costs a bone about as much as their arithmetic.
[[gnu::always_inline]] inline Pose Between(const BoneData& from, const BoneData& to, float t, const RotationArc& arc,
                                           float rotationT) {
    return {LerpUnclamped(from.pos, to.pos, t), LerpUnclamped(from.scale, to.scale, t), arc.At(rotationT)};
}

[[gnu::always_inline]] inline Pose Blend(const Pose& a, const Pose& b, float t, const SlerpByFraction& slerp) {
    return {LerpUnclamped(a.position, b.position, t), LerpUnclamped(a.scale, b.scale, t),
            slerp(a.rotation, b.rotation)};
}

/// The pose of the bone at `index` of a frame's poses; null where the frame lacks it. A negative index, unsigned, lies
/// past the end too.
[[gnu::always_inline]] inline const BoneData* PoseAt(std::span<const BoneData> poses, int index) {
    return static_cast<std::size_t>(index) < poses.size() ? &poses[static_cast<std::size_t>(index)] : nullptr;
}

/// The pose between two frames of the bone at `index`, from the memo of their blend when it has it; otherwise worked
/// out by `between` and kept there.
template <class Memo, class Between>
[[gnu::always_inline]] inline Pose MemoizedBetween(Memo* memo, int index, Between between) {
    if (!memo) return between();
    auto& entry = memo->bones[static_cast<std::size_t>(index)];
    // A matching stamp means that the entry was written for the memo's present frames, fraction
    // and layout. Entries of earlier blends stay in the array and simply no longer match.
    if (entry.stamp == memo->stamp) return PoseOf(entry.pose);
    const Pose pose = between();
    entry = {.stamp = memo->stamp, .pose = {.pos = pose.position, .scale = pose.scale, .quaternion = pose.rotation}};
    return pose;
}

void Write(BoneNode& bone, const Pose& pose) {
    if (!bone.transform) return;
    bone.transform->SetLocalPose(pose.position, pose.rotation, pose.scale);
}

/// Poses a few bones before writing any: their blends do not depend on one another, so the processor overlaps them,
/// where one bone's blend and then its write would leave it waiting on each blend in turn. Their transforms, which lie
/// all over the heap, are on their way into the cache meanwhile.
template <class PoseOf>
void WriteInBatches(std::span<BoneNode* const> boneNodes, PoseOf poseOf) {
    constexpr std::size_t kBatch = 8;
    // Left unset: every slot that is read was written first, and setting all of them would cost most players more
    // than their poses do.
    union Slot {
        // Without a constructor of its own the union could not be default-constructed if a member
        // of Pose has a constructor that does work, and neither could the array.
        Slot() {}
        Pose pose;
    };
    std::array<Slot, kBatch> poses;
    for (std::size_t first = 0; first < boneNodes.size(); first += kBatch) {
        // The last batch may be short: 20 bones go as 8, 8 and 4.
        const std::size_t count = std::min(kBatch, boneNodes.size() - first);
        for (std::size_t k = 0; k < count; ++k) host::Transform::PrefetchPose(boneNodes[first + k]->transform);
        for (std::size_t k = 0; k < count; ++k) poses[k].pose = poseOf(*boneNodes[first + k]);
        for (std::size_t k = 0; k < count; ++k) Write(*boneNodes[first + k], poses[k].pose);
    }
}

}  // namespace

// Readies the node for reuse, with -1 as the mark of a node without a parent. Wrap modes and the
// last sampled values may stay, because reading a curve and CalcCurve overwrite them before they
// are used.
void GPUSkinClipNode::Clear() {
    nodeId = 0;
    parentId = -1;
    enabled = {};
    defaults = {};
    for (AnimationCurve& curve : curves) curve.keys.clear();
    isCalcLocal = false;
    parentNode = nullptr;
    childNodes.clear();
}

void GPUSkinClipNode::CalcCurve(float time) {
    std::array<float, kChannelCount> values = defaults;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        if (enabled[channel]) values[channel] = curves[channel].Evaluate(time);
    }
    tempPos = {values[PosX], values[PosY], values[PosZ]};
    tempScale = {values[ScaleX], values[ScaleY], values[ScaleZ]};
    // The four rotation channels are interpolated apart from one another, so their result need not
    // have unit length. Values of 0, 0, 0.5, 0.5 have a norm of about 0.707 and become 0, 0,
    // 0.707, 0.707, a quarter turn about z.
    const float norm = std::sqrt(values[RotX] * values[RotX] + values[RotY] * values[RotY] +
                                 values[RotZ] * values[RotZ] + values[RotW] * values[RotW]);
    // Four zeros have no direction; they read as no turn.
    tempRot = norm > 0 ? Quaternion(values[RotX] / norm, values[RotY] / norm, values[RotZ] / norm, values[RotW] / norm)
                       : Quaternion::Identity();
    nodeResult = Matrix4x4::TRS(tempPos, tempRot, tempScale);
    // The matrix is local again, and GetNodeMatrix has to compose it with the parent's once more.
    isCalcLocal = false;
}

void GPUSkinClipNode::SetChild(GPUSkinClipNode& child) {
    childNodes.push_back(&child);
    child.parentNode = this;
}

void GPUSkinAnimationClip::Initialize(std::string_view bundleName, std::string_view asset) {
    abName = bundleName;
    assetName = asset;
}

void GPUSkinAnimationClip::SetCurve(GPUSkinClipNode* node, int offset) {
    // The clip takes the node over in either case. The first node of an id wins; a duplicate goes
    // straight back to the pool, so the caller must not use the node after this call.
    if (!nodeDic.try_emplace(node->nodeId, node).second) {
        Log::Error("[GPUSkinAnimationClip] 资源有问题！ 添加了重复曲线 nodeId : {0}, {1}, {2}, {3}, {4}", abName,
                   assetName, node->nodeId, offset, true);
        GPUSkinPool::Release(node);
        return;
    }
    nodeList.push_back(node);
}

// Links the nodes once all of them have been read, so that a parent is found even where it is
// stored after its child.
void GPUSkinAnimationClip::SetTree() {
    for (GPUSkinClipNode* node : nodeList) {
        if (node->parentId == -1) {
            roots.push_back(node);
            continue;
        }
        const auto parent = nodeDic.find(node->parentId);
        if (parent == nodeDic.end()) {
            WebGLLogs::LogError(
                WebGLLogType::Error_One,
                Format("[RGUIGPUSkinAnimationClip]  没有找到父节点 nodeId : {0}, abName : {1} assetName : {2}",
                       node->nodeId, abName, assetName));
            // The node stays without a parent link, so GetNodeMatrix treats it like a root and
            // takes its local matrix as it is.
            continue;
        }
        parent->second->SetChild(*node);
    }
}

// Requests are counted per bone: after two of them, one release keeps the bone and the second
// drops it. A first request adds the bone at the end of the order and makes the cache stale; an id
// that the clip lacks is ignored.
void GPUSkinAnimationClip::SetUpdateTransformRoot(int nodeID) {
    if (!nodeDic.contains(nodeID)) return;
    auto [counter, isNew] = nodeCounterDic.try_emplace(nodeID, 1);
    if (!isNew) {
        ++counter->second;
        return;
    }
    transformRoots.push_back(nodeID);
    isClearCalcCache = true;
}

void GPUSkinAnimationClip::ReleaseUpdateTransformRoot(int nodeID) {
    const auto counter = nodeCounterDic.find(nodeID);
    if (counter == nodeCounterDic.end()) return;
    if (counter->second - 1 < 1) {
        nodeCounterDic.erase(counter);
        // The bones behind the removed one move up a place. Taking 7 out of 5, 7, 9 moves 9 from
        // index 2 to 1, so samples and remembered indices no longer fit and the cache has to be
        // rebuilt.
        std::erase(transformRoots, nodeID);
        isClearCalcCache = true;
    } else {
        --counter->second;
    }
}

// Maps an index to a frame of the clip. With 30 frames, 32 becomes 2 when looping and 29 when not.
// An index of -1 stays -1 in both cases, as the remainder keeps its sign and the clamp has no
// lower bound.
int GPUSkinAnimationClip::OptFrame(int frameIndex) const {
    // A looping clip without frames has no frame to wrap to but the first.
    if (isLooping) return frameLength < 1 ? 0 : frameIndex % frameLength;
    // One that does not loop is held below its frame count, without frames too.
    return frameLength > std::numeric_limits<int>::min() ? std::min(frameIndex, frameLength - 1)
                                                         : std::numeric_limits<int>::min();
}

// Expects frame to be OptFrame(frameIndex). With 30 frames, index 29 is followed by 0 when looping
// and by 29 again when not, so the last pose holds.
int GPUSkinAnimationClip::OptNextFrame(int frameIndex, int frame) const {
    // The remainder of the next index follows from this one's, but for the sign, which a negative index may change.
    if (isLooping && frameLength >= 1 && frameIndex >= 0 && frameIndex < std::numeric_limits<int>::max())
        return frame + 1 < frameLength ? frame + 1 : 0;
    // The wrapping add keeps the largest index from overflowing, which would be undefined for a
    // signed int.
    return OptFrame(WrapAdd(frameIndex, 1));
}

int GPUSkinAnimationClip::GetFrameIndex(float passTime) const {
    return OptFrame(FloorToInt(passTime / ANIM_FRAME_TIME));
}

void GPUSkinAnimationClip::GetFrameIndexLerp(float passTime, int& frameIndex, int& frameIndexNext, float& lerpVal) {
    const int index = FloorToInt(passTime / ANIM_FRAME_TIME);
    // At 2.25 frame times the index is 2 and the fraction 0.25. At -0.25 the floor gives -1 and
    // the fraction is 0.75, so it still runs forward from the earlier frame to the later one.
    lerpVal = (passTime - static_cast<float>(index) * ANIM_FRAME_TIME) / ANIM_FRAME_TIME;
    frameIndex = OptFrame(index);
    frameIndexNext = OptNextFrame(index, frameIndex);
    // This samples the next frame alone; the first one needs a SetNodeData of its own before it
    // can be written.
    SetNodeData(frameIndexNext);
}

void GPUSkinAnimationClip::ReserveSlots() {
    const int frames = std::max(frameLength, 1);
    // Room for the frames from -(n - 1) to n - 1, which are all that a looping clip's remainder
    // can give: 30 frames take 59 slots.
    frameToResult.resize(static_cast<std::size_t>(2 * frames - 1));
    for (FrameSlot& slot : frameToResult) {
        slot.bones.reserve(transformRoots.size());
        slot.arcs.reserve(transformRoots.size());
    }
}

GPUSkinAnimationClip::FrameSlot& GPUSkinAnimationClip::SlotOf(int frameIndex) {
    const int frames = std::max(frameLength, 1);
    if (std::ssize(frameToResult) != 2 * frames - 1) ReserveSlots();
    // A clip that does not loop has no lower bound, so a frame such as -45 of 30 goes to the map
    // and the table stays small.
    if (frameIndex <= -frames) return earlyFrames[frameIndex];
    // With 30 frames, frame -29 lies in slot 0, frame 0 in slot 29 and frame 29 in slot 58.
    return frameToResult[frameIndex + frames - 1];
}

// Looks a frame up without sampling it or adding a slot. Null stands both for a frame that has no
// slot and for one whose slot is not sampled.
const GPUSkinAnimationClip::FrameSlot* GPUSkinAnimationClip::FindSlot(int frameIndex) const {
    const int frames = std::max(frameLength, 1);
    if (frameIndex <= -frames) {
        const auto early = earlyFrames.find(frameIndex);
        return early != earlyFrames.end() && early->second.isSampled ? &early->second : nullptr;
    }
    const int index = frameIndex + frames - 1;
    if (index >= std::ssize(frameToResult)) return nullptr;
    const FrameSlot& slot = frameToResult[index];
    return slot.isSampled ? &slot : nullptr;
}

void GPUSkinAnimationClip::SetNodeData(int frameIndex) {
    // This comes before sampling, since the new samples must follow the present order of requested
    // bones.
    if (isClearCalcCache) RecycleResult();
    Sampled(OptFrame(frameIndex));
}

GPUSkinAnimationClip::FrameSlot& GPUSkinAnimationClip::Sampled(int frameIndex) {
    FrameSlot& slot = SlotOf(frameIndex);
    if (!slot.isSampled) CalcFrameData(frameIndex);
    return slot;
}

// Samples both frames around a time and measures the arcs between them. The result points into the
// clip's own slots, so it has to be used before a change of the requested bones makes a later
// sampling recycle them.
GPUSkinAnimationClip::FrameBlend GPUSkinAnimationClip::SampleFrames(float passTime) {
    if (isClearCalcCache) RecycleResult();
    const int index = FloorToInt(passTime / ANIM_FRAME_TIME);
    const int frame = OptFrame(index);
    FrameBlend blend{.frame = frame,
                     .next = OptNextFrame(index, frame),
                     .lerp = (passTime - static_cast<float>(index) * ANIM_FRAME_TIME) / ANIM_FRAME_TIME};
    // The first slot is sized for the clip, so taking the second moves neither.
    FrameSlot& slot = Sampled(blend.frame);
    const FrameSlot& next = Sampled(blend.next);
    MeasureArcs(slot, next, blend.next);
    blend.frames = {&slot, &next};
    return blend;
}

void GPUSkinAnimationClip::CalcFrameData(int frameIndex) {
    // At a rate of 30, frame 15 is read at 0.5 s. Without a positive rate every frame reads the
    // curves at time 0.
    const float time = frameRate > 0 ? static_cast<float>(frameIndex) / frameRate : 0;
    // All nodes are evaluated, not just the requested ones, because a bone's matrix takes in those
    // of its ancestors. It also resets their composed marks, without which matrices of the frame
    // sampled before would be taken as done.
    for (GPUSkinClipNode* node : nodeList) node->CalcCurve(time);
    FrameSlot& slot = SlotOf(frameIndex);
    slot.bones.clear();
    slot.arcsTo = kNoFrame;
    for (const int id : transformRoots) {
        const auto node = nodeDic.find(id);
        // Requests are accepted only for ids in the dictionary, so this skip does not shift the
        // bones against the indices that RecycleResult hands out.
        if (node == nodeDic.end()) continue;
        const Matrix4x4& m = GetNodeMatrix(*node->second);
        slot.bones.push_back({.pos = m.GetPosition(), .scale = m.GetLossyScale(), .quaternion = m.GetRotation()});
    }
    slot.isSampled = true;
}

const Matrix4x4& GPUSkinAnimationClip::GetNodeMatrix(GPUSkinClipNode& node) {
    // Up to the first node that is composed already, or a root; then down again, each taking its parent's. Each node
    // is marked as it is passed, so parent links that lead back into the walk end it there, at that node's own matrix.
    chain.clear();
    for (GPUSkinClipNode* walked = &node; walked->parentNode && !walked->isCalcLocal; walked = walked->parentNode) {
        walked->isCalcLocal = true;
        chain.push_back(walked);
    }
    // For a bone B under A under root R the list holds B, A. Walked backwards, A becomes R * A
    // first and then B becomes A * B. A second bone under A stops at A, which is marked as
    // composed.
    for (auto walked = chain.rbegin(); walked != chain.rend(); ++walked)
        (*walked)->nodeResult = (*walked)->parentNode->nodeResult * (*walked)->nodeResult;
    return node.nodeResult;
}

void GPUSkinAnimationClip::RecycleResult() {
    // Slots are marked and not freed, so their arrays serve the next samples.
    for (FrameSlot& slot : frameToResult) {
        slot.isSampled = false;
        slot.arcsTo = kNoFrame;
    }
    ReserveSlots();
    earlyFrames.clear();
    isClearCalcCache = false;
    // A new number makes the indices that bones remember for this clip, and the blend memo, fail
    // their comparison, so nobody has to visit them.
    layout = ++layoutCount;
    nodeIdToIndexDic.clear();
    // CalcFrameData pushes bones in this same order, so place k here is place k in each slot.
    for (int k = 0; k < std::ssize(transformRoots); ++k) nodeIdToIndexDic[transformRoots[k]] = k;
}

int GPUSkinAnimationClip::GetCachedFrameCount() const {
    // The samples still in the slots are due to be dropped, so they do not count.
    if (isClearCalcCache) return 0;
    return static_cast<int>(
        std::ranges::count_if(frameToResult, [](const FrameSlot& slot) { return slot.isSampled; }) +
        std::ranges::count_if(earlyFrames, [](const auto& early) { return early.second.isSampled; }));
}

const BoneData* GPUSkinAnimationClip::Entry(int frameIndex, int nodeID) const {
    return Entry(FindSlot(OptFrame(frameIndex)), IndexOf(nodeID));
}

int GPUSkinAnimationClip::IndexOf(int nodeID) const {
    const auto index = nodeIdToIndexDic.find(nodeID);
    return index == nodeIdToIndexDic.end() ? -1 : index->second;
}

const BoneData* GPUSkinAnimationClip::Entry(const FrameSlot* slot, int index) {
    if (!slot || index < 0 || index >= std::ssize(slot->bones)) return nullptr;
    return &slot->bones[index];
}

GPUSkinAnimationClip::FramePair GPUSkinAnimationClip::PairOf(int frameIndex, int nextIndex) {
    const int nextFrame = OptFrame(nextIndex);
    FrameSlot* slot = FindSlot(OptFrame(frameIndex));
    const FrameSlot* next = FindSlot(nextFrame);
    // Arcs need both frames. If one was not sampled its pointer stays null, and the writers fall
    // back to the first frame's pose or the default.
    if (slot && next) MeasureArcs(*slot, *next, nextFrame);
    return {slot, next};
}

void GPUSkinAnimationClip::MeasureArcs(FrameSlot& slot, const FrameSlot& next, int nextFrame) {
    // A slot holds the arcs to one following frame at a time. Playing 5 to 6 again costs nothing
    // here, while the same slot blended towards another frame is measured anew.
    if (slot.arcsTo == nextFrame) return;
    // Every user of the clip that blends these two frames shares the arcs.
    const std::size_t count = std::min(slot.bones.size(), next.bones.size());
    slot.arcs.resize(count);
    for (std::size_t bone = 0; bone < count; ++bone)
        slot.arcs[bone] = RotationArc(slot.bones[bone].quaternion, next.bones[bone].quaternion);
    slot.arcsTo = nextFrame;
}

int GPUSkinAnimationClip::IndexOf(BoneNode& bone, int role) const {
    // Role 0 is the first clip of a write and role 1 the clip faded into, so the two do not
    // overwrite each other's remembered index during a fade.
    BoneNode::ClipIndex& known = bone.clipIndices[role];
    if (known.layout != layout) known = {.layout = layout, .index = IndexOf(bone.boneID)};
    return known.index;
}

const BoneData* GPUSkinAnimationClip::FindBone(int frameIndex, int nodeID) const {
    // A stale cache still holds old samples in the old order, so it answers with null.
    return isClearCalcCache ? nullptr : Entry(frameIndex, nodeID);
}

void GPUSkinAnimationClip::SetTRS_Simple(std::span<BoneNode* const> boneNodes, GPUSkinAnimationClip& aClip,
                                         int aFrame) {
    const FrameSlot* slot = aClip.FindSlot(aClip.OptFrame(aFrame));
    WriteInBatches(boneNodes, [&](BoneNode& bone) {
        // A bone that the clip was not asked to track, or a frame not sampled, gives no entry, and
        // the default pose is written.
        const BoneData* entry = Entry(slot, aClip.IndexOf(bone, 0));
        return PoseOf(entry ? *entry : bone.defalut);
    });
}

void GPUSkinAnimationClip::SetTRS_BlendFrame(std::span<BoneNode* const> boneNodes, GPUSkinAnimationClip& aClip,
                                             float aLerp, int aFrame, int aFrameNext) {
    SetTRS_BlendFrame(boneNodes, aClip, {.lerp = aLerp, .frames = aClip.PairOf(aFrame, aFrameNext)});
}

void GPUSkinAnimationClip::SetTRS_BlendFrame(std::span<BoneNode* const> boneNodes, GPUSkinAnimationClip& aClip,
                                             const FrameBlend& a) {
    // Position and scale go through an unclamped lerp, so the fraction is held to 0 to 1 here.
    const float t = Clamp01(a.lerp);
    const PairPoses frames(a.frames);
    BlendMemo* const memo = &aClip.MemoOf(a.frames, a.lerp);
    WriteInBatches(boneNodes, [&](BoneNode& bone) {
        const int index = aClip.IndexOf(bone, 0);
        const BoneData* first = PoseAt(frames.first, index);
        const BoneData* next = PoseAt(frames.next, index);
        // With both poses found, the index lies below both bone counts, and so within the arcs and
        // the memo. With the first alone, its pose is taken unblended.
        if (first && next)
            return MemoizedBetween(memo, index, [&] { return Between(*first, *next, t, frames.arcs[index], a.lerp); });
        return PoseOf(first ? *first : bone.defalut);
    });
}

void GPUSkinAnimationClip::SetTRS_BlendStateAndFrame(std::span<BoneNode* const> boneNodes, GPUSkinAnimationClip& aClip,
                                                     GPUSkinAnimationClip& bClip, float aLerp, int aFrame,
                                                     int aFrameNext, float bLerp, int bFrame, int bFrameNext,
                                                     float stateLerp) {
    SetTRS_BlendStateAndFrame(boneNodes, aClip, {.lerp = aLerp, .frames = aClip.PairOf(aFrame, aFrameNext)}, bClip,
                              {.lerp = bLerp, .frames = bClip.PairOf(bFrame, bFrameNext)}, stateLerp);
}

void GPUSkinAnimationClip::SetTRS_BlendStateAndFrame(std::span<BoneNode* const> boneNodes, GPUSkinAnimationClip& aClip,
                                                     const FrameBlend& a, GPUSkinAnimationClip& bClip,
                                                     const FrameBlend& b, float stateLerp) {
    const float ta = Clamp01(a.lerp), tb = Clamp01(b.lerp), ts = Clamp01(stateLerp);
    // Every bone fades by the same progress.
    const SlerpByFraction slerp(stateLerp);
    const PairPoses aFrames(a.frames), bFrames(b.frames);
    const auto [aMemo, bMemo] = MemosOf(aClip, a, bClip, b);
    // A clip's pose of the bone between its two frames, or its first frame's where the next lacks the bone; false where
    // the first lacks it too.
    const auto poseIn =
        [](const PairPoses& frames, BlendMemo* memo, int index, float t, Pose& out) __attribute__((always_inline)) {
        const BoneData* first = PoseAt(frames.first, index);
        if (!first) return false;
        const BoneData* next = PoseAt(frames.next, index);
        out = next ? MemoizedBetween(memo, index, [&] { return Between(*first, *next, t, frames.arcs[index], t); })
                   : PoseOf(*first);
        return true;
    };
    // The fade is memoized on top of the two frame blends, whose stamps are its key, so it needs
    // both of them.
    FadeMemo* const fade = aMemo && bMemo ? &aClip.FadeMemoOf(*aMemo, *bMemo, stateLerp) : nullptr;
    WriteInBatches(boneNodes, [&](BoneNode& bone) {
        const int indexA = aClip.IndexOf(bone, 0), indexB = bClip.IndexOf(bone, 1);
        // Both clips pose the bone where each first frame has it.
        const bool isFaded = PoseAt(aFrames.first, indexA) && PoseAt(bFrames.first, indexB);
        if (fade && isFaded) {
            const auto& entry = fade->bones[static_cast<std::size_t>(indexA)];
            // Entries are filed under the first clip's index, so the second clip's index is
            // compared as well: the same source bone may be mixed with a different target bone.
            if (entry.stamp == fade->stamp && entry.intoIndex == indexB) return PoseOf(entry.pose);
        }
        Pose poseA, poseB;
        const bool inA = poseIn(aFrames, aMemo, indexA, ta, poseA);
        const bool inB = poseIn(bFrames, bMemo, indexB, tb, poseB);
        // With the bone in one clip alone, that clip's pose is written whole, whatever the fade's
        // progress, and nothing is stored in the fade memo.
        if (!isFaded) return inA ? poseA : inB ? poseB : PoseOf(bone.defalut);
        const Pose pose = Blend(poseA, poseB, ts, slerp);
        if (fade) {
            fade->bones[static_cast<std::size_t>(indexA)] = {
                .stamp = fade->stamp,
                .intoIndex = indexB,
                .pose = {.pos = pose.position, .scale = pose.scale, .quaternion = pose.rotation}};
        }
        return pose;
    });
}

GPUSkinAnimationClip::BlendMemo& GPUSkinAnimationClip::MemoOf(const FramePair& frames, float fraction) {
    BlendMemo& memo = blendMemo;
    // Comparing bits asks for exactly the same fraction, and even a NaN matches itself.
    const uint32_t bits = std::bit_cast<uint32_t>(fraction);
    if (memo.first == frames.slot && memo.next == frames.next && memo.fraction == bits && memo.layout == layout)
        return memo;
    memo.first = frames.slot;
    memo.next = frames.next;
    memo.fraction = bits;
    memo.layout = layout;
    // The new stamp outdates the entries all at once, without clearing the array.
    memo.stamp = ++memoStamps;
    // Room for every bone that the frames hold; sized once, so that a warm frame allocates nothing.
    const std::size_t bones = std::max(frames.slot ? frames.slot->bones.size() : 0, transformRoots.size());
    // The array only grows. It covers the first frame's bones, so an index that finds a pose there
    // has an entry here.
    if (memo.bones.size() < bones) memo.bones.resize(bones);
    return memo;
}

GPUSkinAnimationClip::FadeMemo& GPUSkinAnimationClip::FadeMemoOf(const BlendMemo& from, const BlendMemo& into,
                                                                 float progress) {
    FadeMemo& memo = fadeMemo;
    const uint32_t bits = std::bit_cast<uint32_t>(progress);
    // The stamps stand for the frames, fraction and layout of each blend, so three comparisons
    // cover everything that the faded poses depend on.
    if (memo.fromStamp == from.stamp && memo.intoStamp == into.stamp && memo.progress == bits) return memo;
    memo.fromStamp = from.stamp;
    memo.intoStamp = into.stamp;
    memo.progress = bits;
    memo.stamp = ++memoStamps;
    // Entries are addressed by the first clip's bone index, hence the size of its memo.
    if (memo.bones.size() < from.bones.size()) memo.bones.resize(from.bones.size());
    return memo;
}

std::pair<GPUSkinAnimationClip::BlendMemo*, GPUSkinAnimationClip::BlendMemo*> GPUSkinAnimationClip::MemosOf(
    GPUSkinAnimationClip& aClip, const FrameBlend& a, GPUSkinAnimationClip& bClip, const FrameBlend& b) {
    // A clip keeps a single blend memo. Used for both sides of a fade within one clip, the second
    // request would restamp what the first had just been given, so both blends are worked out
    // directly.
    if (&aClip == &bClip) return {nullptr, nullptr};
    return {&aClip.MemoOf(a.frames, a.lerp), &bClip.MemoOf(b.frames, b.lerp)};
}

void GPUSkinAnimationClip::OnDestroy() {
    // The node list is the owner; the dictionary and the roots point at the same nodes and are
    // merely cleared. Duplicates went back in SetCurve, so no node is released twice.
    for (GPUSkinClipNode* node : nodeList) GPUSkinPool::Release(node);
    nodeList.clear();
    nodeDic.clear();
    roots.clear();
    transformRoots.clear();
    nodeCounterDic.clear();
    nodeIdToIndexDic.clear();
    frameToResult = {};
    earlyFrames.clear();
    // The memos are keyed by slot addresses and clip stamps, which mean nothing once the slots are
    // gone.
    blendMemo = {};
    fadeMemo = {};
}

Ref<GPUSkinAnimationClip> RGUIGPUSkinAnimationUtility::CreateAnimationClip(ByteSpan nativeData, int offset,
                                                                           std::string_view abName,
                                                                           std::string_view assetName) {
    auto clip = MakeRef<GPUSkinAnimationClip>();
    clip->Initialize(abName, assetName);
    try {
        MemStream stream(nativeData);
        stream.SetPosition(offset);
        // The key table comes first in the record, and the curves further on can be read only with
        // it filled.
        UnSerializeKeyFrame(stream);
        clip->isLooping = stream.ReadByte() == 1;
        clip->wrapMode = stream.ReadByte();
        clip->length = stream.ReadFloat();
        clip->frameRate = stream.ReadFloat();
        // Rounded, since the product of two floats may fall just short of a whole number: 30
        // frames a second for 0.5 s give 15.
        clip->frameLength = RoundToInt(clip->frameRate * clip->length);
        const int nodeCount = stream.ReadCount(kNodeBytes);
        for (int i = 0; i < nodeCount; ++i) {
            GPUSkinClipNode* node = GPUSkinPool::Get<GPUSkinClipNode>();
            try {
                UnSerializeCurve(stream, *node);
            } catch (...) {
                // Until SetCurve takes the node over, no clip knows of it, so a failed read has to
                // hand it back here.
                GPUSkinPool::Release(node);
                throw;
            }
            clip->SetCurve(node, offset);
        }
        clip->SetTree();
        KeyList().clear();
        return clip;
    } catch (const std::exception& failure) {
        // The shared table is emptied on this path too, so no keys of a broken record stay behind.
        // The caller gets null and not a half-read clip.
        KeyList().clear();
        clip->Destroy();
        WebGLLogs::LogError(WebGLLogType::Error,
                            Format("[RGUIGPUSkinAnimationClip] CreateAnimationClip BigBug!!!，反序列化失败: {0}, {1}",
                                   abName, assetName));
        Log::Error("{0}", failure.what());
        return nullptr;
    }
}

}  // namespace skiff
