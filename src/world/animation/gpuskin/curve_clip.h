#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/base/bytes.h"
#include "host/math/curve.h"
#include "host/math/matrix.h"
#include "host/math/rotation_arc.h"
#include "render/objects/render_object.h"

namespace skiff {

namespace host {
class Transform;
}

/// The pose of one bone: in a clip's frame cache it is model space, in a bone node's rest pose local space.
struct BoneData {
    /// Written false, never read.
    bool isSet = false;
    Vector3 pos;
    Vector3 scale = Vector3::One();
    Quaternion quaternion;
};

/// A node of the node tree that stands for one bone of a GPU-skinned character, so that other objects can hang below
/// it. The renderers component makes it; the player that uses it gives it back to `GPUSkinPool`. `transform` is the
/// node's host transform, which the character's node outlives.
struct BoneNode {
    void Clear() { *this = {}; }

    /// Matches a clip's node id.
    int boneID = 0;
    host::Transform* transform = nullptr;
    /// The transform's local pose when the bone node was made: what it shows while a clip has no data for the bone.
    BoneData defalut;

    /// Where the bone lies in the frames of a clip, for the clip's bone set `layout`: found by id once, not per frame.
    struct ClipIndex {
        uint64_t layout = 0;
        int index = -1;
    };
    /// One for the state that a bone node is written from, one for the state it fades into.
    std::array<ClipIndex, 2> clipIndices;
};

/// One bone of a curve clip: ten channels, each a curve or a constant. The curves keep their key storage when the node
/// goes back to its pool.
class GPUSkinClipNode {
public:
    enum Channel { PosX, PosY, PosZ, RotX, RotY, RotZ, RotW, ScaleX, ScaleY, ScaleZ, kChannelCount };

    void Clear();
    /// Samples the channels at `time` (seconds) into `nodeResult`, as a local matrix.
    void CalcCurve(float time);
    void SetChild(GPUSkinClipNode& child);

    int nodeId = 0;
    int parentId = -1;
    std::array<bool, kChannelCount> enabled{};
    /// The constant of a channel that has no curve.
    std::array<float, kChannelCount> defaults{};
    std::array<AnimationCurve, kChannelCount> curves;

    Vector3 tempPos, tempScale;
    Quaternion tempRot;
    Matrix4x4 nodeResult;
    /// Composed with its parents' for the current sample.
    bool isCalcLocal = false;
    GPUSkinClipNode* parentNode = nullptr;
    std::vector<GPUSkinClipNode*> childNodes;
};

/// A GPU-skin curve clip: the bones of a baked character that nodes stand for, one curve per channel, read from a
/// native-data record of type 4. Drawing needs none of it; it moves the bone nodes that other objects hang on. One
/// clip serves every player of it: it samples the union of the bones they ask for (`SetUpdateTransformRoot`), each
/// frame index once, and keeps the frame until that set changes.
///
/// A user asks for its bones, then each frame turns the pass time into frame indices, calls `SetNodeData` for every
/// index it will pass, and writes the bone nodes with one of the three `SetTRS_` functions; `SampleFrames` does the
/// first two steps of a blend at once.
class GPUSkinAnimationClip final : public RObject {
    /// A frame's poses, in the order of `transformRoots`.
    struct FrameSlot {
        bool isSampled = false;
        std::vector<BoneData> bones;
        /// The arcs of the bones' rotations to those of frame `arcsTo`, measured at the first blend towards it.
        int arcsTo = kNoFrame;
        std::vector<RotationArc> arcs;
    };
    static constexpr int kNoFrame = std::numeric_limits<int>::min();
    /// The cached frames that a user blends between, either null when not sampled: found once for all its bones.
    struct FramePair {
        const FrameSlot* slot = nullptr;
        const FrameSlot* next = nullptr;
    };
    /// A pair's poses as flat arrays, read once for all the bones that a call writes; empty for a frame that is not
    /// cached. `arcs` serves every bone that both hold.
    struct PairPoses {
        explicit PairPoses(const FramePair& frames)
            : first(frames.slot ? std::span(frames.slot->bones) : std::span<const BoneData>()),
              next(frames.next ? std::span(frames.next->bones) : std::span<const BoneData>()),
              arcs(frames.slot ? frames.slot->arcs.data() : nullptr) {}
        std::span<const BoneData> first, next;
        const RotationArc* arcs;
    };

public:
    /// The frame time of every GPU-skin conversion between time and frame: the single-precision number just above the
    /// one nearest to 1/30, so exact multiples of 1/30 s fall just short of their frame.
    static constexpr float ANIM_FRAME_TIME = 0.03333333879709244f;

    GPUSkinAnimationClip() : RObject(RObjectType::GPUSkinAnimationClip), layout(++layoutCount) {}

    void Initialize(std::string_view abName, std::string_view assetName);
    /// Takes a node from the pool; a repeated id is logged, with the clip record's `offset` in its bundle, and the
    /// node goes back.
    void SetCurve(GPUSkinClipNode* node, int offset);
    /// Links the nodes to their parents. A node whose parent is missing is sampled as a root; links that form a ring
    /// are kept, and composing stops where the walk up comes back.
    void SetTree();

    void SetUpdateTransformRoot(int nodeID);
    void ReleaseUpdateTransformRoot(int nodeID);

    /// `passTime` is seconds since the state began, times its speed.
    int GetFrameIndex(float passTime) const;
    /// Samples the next frame at once; the first is only wrapped.
    void GetFrameIndexLerp(float passTime, int& frameIndex, int& frameIndexNext, float& lerpVal);
    /// Makes sure that the frame is in the cache.
    void SetNodeData(int frameIndex);

    /// Two frames of the clip and how far a pass time lies from the first to the second, both sampled.
    struct FrameBlend {
        int frame = 0;
        int next = 0;
        float lerp = 0;
        FramePair frames;
    };
    /// `GetFrameIndexLerp` with both frames sampled and the arcs between them measured, in one go: all that a blend of
    /// the clip at `passTime` needs, for every bone of every player that blends it there.
    FrameBlend SampleFrames(float passTime);

    static void SetTRS_Simple(std::span<BoneNode* const> boneNodes, GPUSkinAnimationClip& aClip, int aFrame);
    static void SetTRS_BlendFrame(std::span<BoneNode* const> boneNodes, GPUSkinAnimationClip& aClip, float aLerp,
                                  int aFrame, int aFrameNext);
    static void SetTRS_BlendStateAndFrame(std::span<BoneNode* const> boneNodes, GPUSkinAnimationClip& aClip,
                                          GPUSkinAnimationClip& bClip, float aLerp, int aFrame, int aFrameNext,
                                          float bLerp, int bFrame, int bFrameNext, float stateLerp);
    /// The same two, from `SampleFrames`.
    static void SetTRS_BlendFrame(std::span<BoneNode* const> boneNodes, GPUSkinAnimationClip& aClip,
                                  const FrameBlend& a);
    static void SetTRS_BlendStateAndFrame(std::span<BoneNode* const> boneNodes, GPUSkinAnimationClip& aClip,
                                          const FrameBlend& a, GPUSkinAnimationClip& bClip, const FrameBlend& b,
                                          float stateLerp);

    const std::string& GetAbName() const { return abName; }
    const std::string& GetAssetName() const { return assetName; }
    bool IsLooping() const { return isLooping; }
    int GetFrameLength() const { return frameLength; }
    const std::vector<int>& GetTransformRoots() const { return transformRoots; }
    /// Frames sampled since the bone set last changed.
    int GetCachedFrameCount() const;
    /// The model-space pose of a requested bone in a cached frame; null otherwise.
    const BoneData* FindBone(int frameIndex, int nodeID) const;

    bool isLooping = false;
    uint8_t wrapMode = 0;
    float length = 0;
    float frameRate = 0;
    /// frameRate × length, to the nearest integer, ties to even.
    int frameLength = 0;

private:
    void OnDestroy() override;
    /// Looping: the remainder, its sign kept, and frame 0 without frames. Not: at most the last frame (−1 without
    /// frames).
    int OptFrame(int frameIndex) const;
    /// `OptFrame(frameIndex + 1)`, from `frame`, this index's `OptFrame`.
    int OptNextFrame(int frameIndex, int frame) const;
    FrameSlot& SlotOf(int frameIndex);
    void ReserveSlots();
    const FrameSlot* FindSlot(int frameIndex) const;
    FrameSlot* FindSlot(int frameIndex) { return const_cast<FrameSlot*>(std::as_const(*this).FindSlot(frameIndex)); }
    /// The slot of a wrapped frame index, sampled first if it is not.
    FrameSlot& Sampled(int frameIndex);
    void CalcFrameData(int frameIndex);
    void RecycleResult();
    /// Composes the node with its parents' matrices, without recursion.
    const Matrix4x4& GetNodeMatrix(GPUSkinClipNode& node);
    /// Null when the clip does not sample the bone.
    const BoneData* Entry(int frameIndex, int nodeID) const;
    /// Measures the arcs from the first frame to the second when both are sampled and they are not measured yet.
    FramePair PairOf(int frameIndex, int nextIndex);
    /// Measures the arcs from `slot` to `next`, the slot of wrapped frame `nextFrame`, unless they are measured.
    static void MeasureArcs(FrameSlot& slot, const FrameSlot& next, int nextFrame);
    /// The bone's place in the frames' poses; −1 when the clip does not sample it.
    int IndexOf(int nodeID) const;
    /// The same, remembered by the bone node in its `role` slot until the bone set changes.
    int IndexOf(BoneNode& bone, int role) const;
    static const BoneData* Entry(const FrameSlot* slot, int index);

    std::string abName, assetName;
    std::vector<GPUSkinClipNode*> nodeList;
    std::unordered_map<int, GPUSkinClipNode*> nodeDic;
    /// Parsed and kept, never read by sampling.
    std::vector<GPUSkinClipNode*> roots;
    std::vector<int> transformRoots;
    std::unordered_map<int, int> nodeCounterDic;
    std::unordered_map<int, int> nodeIdToIndexDic;
    bool isClearCalcCache = false;
    /// Changes with the bone set, and differs from every other clip's.
    uint64_t layout = 0;
    static inline uint64_t layoutCount = 0;
    /// By wrapped frame index, offset by frameLength − 1 so that the negative remainders of a looping clip have
    /// slots too. Sized, with room for every requested bone, when the bone set changes, so that sampling a frame
    /// for the first time allocates nothing.
    std::vector<FrameSlot> frameToResult;
    /// The frames before the start of a clip that does not loop, which are its own steps and lie below those slots:
    /// only a pass time before the start reaches them. A map, so that a cached frame stays where its users found it.
    std::map<int, FrameSlot> earlyFrames;
    std::vector<GPUSkinClipNode*> chain;

    /// The bones' poses between two cached frames at one fraction, as a `SetTRS_` call last worked them out: the
    /// players that sample the clip at the same time, as those that began its state together do, share the work.
    /// A bone's place holds a pose of the current blend while its stamp is `stamp`.
    struct BlendMemo {
        const FrameSlot* first = nullptr;
        const FrameSlot* next = nullptr;
        uint32_t fraction = 0;
        uint64_t layout = 0;
        uint64_t stamp = 0;
        struct Entry {
            uint64_t stamp = 0;
            BoneData pose;
        };
        std::vector<Entry> bones;
    };
    /// The poses of the last fade from one of this clip's blends into another clip's at one progress, by this clip's
    /// bone place: players that began both states together, and the fade at once, share it too. A place holds a pose
    /// of the current fade while its stamp is `stamp` and it fades into the other clip's bone at `intoIndex`.
    struct FadeMemo {
        uint64_t fromStamp = 0;
        uint64_t intoStamp = 0;
        uint32_t progress = 0;
        uint64_t stamp = 0;
        struct Entry {
            uint64_t stamp = 0;
            int intoIndex = -1;
            BoneData pose;
        };
        std::vector<Entry> bones;
    };
    /// The memo, made the blend's of `frames` at `fraction` (its bits, as given) if it held another.
    BlendMemo& MemoOf(const FramePair& frames, float fraction);
    /// The fade memo, made that of the fade from `from`, this clip's blend, into `into` at `progress` if it held
    /// another.
    FadeMemo& FadeMemoOf(const BlendMemo& from, const BlendMemo& into, float progress);
    /// Stamps of every clip's memos, each blend and fade its own.
    static inline uint64_t memoStamps = 0;
    /// The memos of a fade's two blends; none for a clip that fades into itself, whose two blends would take turns.
    static std::pair<BlendMemo*, BlendMemo*> MemosOf(GPUSkinAnimationClip& aClip, const FrameBlend& a,
                                                     GPUSkinAnimationClip& bClip, const FrameBlend& b);
    BlendMemo blendMemo;
    FadeMemo fadeMemo;
};

class RGUIGPUSkinAnimationUtility {
public:
    /// Null, with the failure logged, for a record that does not parse; nothing reads past `nativeData`.
    static Ref<GPUSkinAnimationClip> CreateAnimationClip(ByteSpan nativeData, int offset, std::string_view abName,
                                                         std::string_view assetName);
    /// Does nothing.
    static void Clear() {}
};

}  // namespace skiff
