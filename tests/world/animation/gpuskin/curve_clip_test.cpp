#include "world/animation/gpuskin/curve_clip.h"

#include <gtest/gtest.h>

#include <tuple>

#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "pack/animation/curve_clip_record.h"
#include "pack/byte_writer.h"
#include "support/allocations.h"
#include "support/log_capture.h"
#include "world/animation/gpuskin/gpu_skin_pool.h"

namespace skiff {
namespace {

using pack::CurveClipNode;
using pack::CurveClipSource;

constexpr float kFrame = GPUSkinAnimationClip::ANIM_FRAME_TIME;

AnimationCurve Line(float from, float to, float length) {
    return AnimationCurve::Linear(0, from, length, to);
}

/// A chain of bones: each one unit along x from its parent, the first sliding from 0 to `slide` in x over a second.
CurveClipSource Chain(int count, float slide = 3, bool isLooping = true) {
    CurveClipSource clip{.isLooping = isLooping, .length = 1, .frameRate = 30};
    for (int id = 0; id < count; ++id) {
        CurveClipNode& node = clip.nodes.emplace_back();
        node.nodeId = id;
        node.parentId = id - 1;
        node.channels[0] = id == 0 ? CurveClipNode::Channel(Line(0, slide, 1)) : CurveClipNode::Channel(1.f);
    }
    return clip;
}

Ref<GPUSkinAnimationClip> Read(const Bytes& record, std::string_view name = "clip") {
    return RGUIGPUSkinAnimationUtility::CreateAnimationClip(record, 0, "skins", name);
}

Ref<GPUSkinAnimationClip> Read(const CurveClipSource& source, std::string_view name = "clip") {
    return Read(pack::WriteCurveClipRecord(source), name);
}

TEST(CurveClip, FrameCountsAndIndicesCountTheGpuSkinFrameTime) {
    struct Case {
        float frameRate, length;
        int frameLength;
    };
    for (const Case& wanted : {Case{30, 1, 30}, Case{10, 0.25f, 2}, Case{10, 0.35f, 4}, Case{60, 0.5f, 30}}) {
        CurveClipSource source = Chain(1);
        source.frameRate = wanted.frameRate;
        source.length = wanted.length;
        EXPECT_EQ(Read(source)->frameLength, wanted.frameLength) << wanted.frameRate << " " << wanted.length;
    }

    const Ref<GPUSkinAnimationClip> looping = Read(Chain(1));
    int frame = -1, next = -1;
    float lerp = -1;
    looping->GetFrameIndexLerp(1.0f, frame, next, lerp);
    EXPECT_EQ(frame, 29);
    EXPECT_EQ(next, 0);
    EXPECT_NEAR(lerp, 0.999995f, 1e-6f);
    looping->GetFrameIndexLerp(1.05f, frame, next, lerp);
    EXPECT_EQ(frame, 1);
    EXPECT_EQ(next, 2);
    EXPECT_NEAR(lerp, 0.5f, 1e-4f);
    EXPECT_EQ(looping->GetFrameIndex(1.0f), 29);
    // A looping clip's frames are the remainders of the steps, also before its start, and the next is the next step's.
    for (int step = -65; step <= 65; ++step) {
        looping->GetFrameIndexLerp((static_cast<float>(step) + 0.5f) * kFrame, frame, next, lerp);
        EXPECT_EQ(frame, step % 30) << step;
        EXPECT_EQ(next, (step + 1) % 30) << step;
        EXPECT_EQ(looping->SampleFrames((static_cast<float>(step) + 0.5f) * kFrame).next, next) << step;
    }

    const Ref<GPUSkinAnimationClip> once = Read(Chain(1, 3, false));
    once->GetFrameIndexLerp(5, frame, next, lerp);
    EXPECT_EQ(frame, 29);
    EXPECT_EQ(next, 29);
    // Before its start a clip that does not loop counts its own steps, and samples its curves there as they wrap.
    EXPECT_EQ(once->GetFrameIndex(-0.5f), -15);
    EXPECT_EQ(once->GetFrameIndex(-1.5f), -45);
    CurveClipSource early = Chain(1, 3, false);
    AnimationCurve slide = Line(0, 3, 1);
    slide.preWrapMode = WrapMode::Loop;
    early.nodes[0].channels[0] = slide;
    const Ref<GPUSkinAnimationClip> before = Read(early);
    before->SetUpdateTransformRoot(0);
    for (const float time : {-0.5f, -1.5f}) {
        before->GetFrameIndexLerp(time, frame, next, lerp);
        before->SetNodeData(frame);
        ASSERT_TRUE(before->FindBone(frame, 0)) << time;
        EXPECT_NEAR(before->FindBone(frame, 0)->pos.x, 1.5f, 1e-4f) << time;
        ASSERT_TRUE(before->FindBone(next, 0)) << time;
        EXPECT_NEAR(before->FindBone(next, 0)->pos.x, 1.6f, 1e-4f) << time;
    }
    EXPECT_EQ(before->GetCachedFrameCount(), 4);
    // A new bone set drops the early frames with the others.
    before->SetUpdateTransformRoot(0);
    before->ReleaseUpdateTransformRoot(0);
    before->ReleaseUpdateTransformRoot(0);
    before->SetUpdateTransformRoot(0);
    before->SetNodeData(0);
    EXPECT_EQ(before->GetCachedFrameCount(), 1);
    EXPECT_FALSE(before->FindBone(-45, 0));

    // Without frames only frame 0 is ever sampled, so the cache stays at one frame.
    CurveClipSource empty = Chain(1);
    empty.length = 0;
    const Ref<GPUSkinAnimationClip> still = Read(empty);
    still->SetUpdateTransformRoot(0);
    for (const float time : {0.f, 0.5f, 7.f, 1e6f}) {
        still->GetFrameIndexLerp(time, frame, next, lerp);
        still->SetNodeData(frame);
    }
    EXPECT_EQ(still->GetCachedFrameCount(), 1);
    // One that does not loop is held below its frame count as ever, so its frames lie before its start.
    CurveClipSource flat = Chain(1, 3, false);
    flat.length = 0;
    const Ref<GPUSkinAnimationClip> pose = Read(flat);
    pose->SetUpdateTransformRoot(0);
    for (const float time : {0.f, 0.5f, 7.f}) {
        pose->GetFrameIndexLerp(time, frame, next, lerp);
        EXPECT_EQ(frame, -1) << time;
        EXPECT_EQ(next, -1) << time;
        EXPECT_EQ(pose->GetFrameIndex(time), -1) << time;
        pose->SetNodeData(frame);
        ASSERT_TRUE(pose->FindBone(frame, 0)) << time;
    }
    EXPECT_EQ(pose->GetFrameIndex(-0.5f), -15);
}

TEST(CurveClip, SamplesComposeDownTheChainIntoModelSpace) {
    CurveClipSource source = Chain(3);
    // The middle bone turns 90° about z, so the last one lies above it; its rotation is stored unnormalised.
    const float half = std::sqrt(0.5f) * 2;
    source.nodes[1].channels[5] = half;
    source.nodes[1].channels[6] = half;
    source.nodes[2].channels[6] = 2.f;
    const Ref<GPUSkinAnimationClip> clip = Read(source);
    clip->SetUpdateTransformRoot(2);
    clip->SetUpdateTransformRoot(1);
    clip->SetNodeData(15);
    const BoneData* last = clip->FindBone(15, 2);
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->pos.x, 1.5f + 1, 1e-4f);
    EXPECT_NEAR(last->pos.y, 1, 1e-4f);
    EXPECT_NEAR(last->quaternion.z, std::sqrt(0.5f), 1e-5f);
    const BoneData* middle = clip->FindBone(15, 1);
    ASSERT_TRUE(middle);
    EXPECT_NEAR(middle->pos.x, 2.5f, 1e-4f);
    EXPECT_FALSE(clip->FindBone(15, 0)) << "not asked for";

    // A constant rotation of (0, 0, 0, 2) reads as no turn at all.
    CurveClipSource doubled = Chain(1);
    doubled.nodes[0].channels[6] = 2.f;
    const Ref<GPUSkinAnimationClip> single = Read(doubled);
    single->SetUpdateTransformRoot(0);
    single->SetNodeData(0);
    const Quaternion turn = single->FindBone(0, 0)->quaternion;
    EXPECT_FLOAT_EQ(turn.w, 1);
    EXPECT_FLOAT_EQ(turn.x + turn.y + turn.z, 0);
}

TEST(CurveClip, BoneRequestsAreCountedAndAChangeDropsTheCache) {
    const Ref<GPUSkinAnimationClip> clip = Read(Chain(2));
    clip->SetUpdateTransformRoot(1);
    clip->SetUpdateTransformRoot(1);
    clip->SetUpdateTransformRoot(9);  // no such bone
    EXPECT_EQ(clip->GetTransformRoots(), std::vector<int>{1});
    for (const int frame : {3, 4, 3}) clip->SetNodeData(frame);
    EXPECT_EQ(clip->GetCachedFrameCount(), 2);

    clip->ReleaseUpdateTransformRoot(1);
    EXPECT_EQ(clip->GetCachedFrameCount(), 2) << "still asked for once";
    EXPECT_TRUE(clip->FindBone(3, 1));
    clip->ReleaseUpdateTransformRoot(1);
    EXPECT_TRUE(clip->GetTransformRoots().empty());
    EXPECT_EQ(clip->GetCachedFrameCount(), 0);
    clip->SetNodeData(3);
    EXPECT_FALSE(clip->FindBone(3, 1));
}

TEST(CurveClip, SamplingAFrameForTheFirstTimeAllocatesNothingOnceTheBonesAreAskedFor) {
    const Ref<GPUSkinAnimationClip> clip = Read(Chain(3));
    for (const int bone : {0, 2}) clip->SetUpdateTransformRoot(bone);
    clip->SetNodeData(0);
    // Every frame, and the negative remainders that a looping clip played backwards reaches.
    const int64_t allocations = test::CountAllocations([&] {
        for (int frame = -29; frame < 30; ++frame) clip->SetNodeData(frame);
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(clip->GetCachedFrameCount(), 59);
    ASSERT_TRUE(clip->FindBone(-29, 2));
    EXPECT_NE(clip->FindBone(-29, 2)->pos.x, clip->FindBone(1, 2)->pos.x) << "a frame of its own";
    EXPECT_FLOAT_EQ(clip->FindBone(15, 0)->pos.x, 1.5f);
}

TEST(CurveClip, BoneNodesTakeBlendedFramesAndTheirRestPoseWhereAClipHasNoData) {
    host::Transform& a = *host::GameObject::Create("a")->GetTransform();
    host::Transform& b = *host::GameObject::Create("b")->GetTransform();
    BoneNode first{.boneID = 0, .transform = &a};
    BoneNode stranger{.boneID = 7, .transform = &b, .defalut = {.pos = {5, 6, 7}}};
    const std::vector<BoneNode*> bones{&first, &stranger};

    const Ref<GPUSkinAnimationClip> slide = Read(Chain(1, 3));
    const Ref<GPUSkinAnimationClip> back = Read(Chain(1, -3));
    for (GPUSkinAnimationClip* clip : {slide.Get(), back.Get()}) clip->SetUpdateTransformRoot(0);

    int f0, f1;
    float lerp;
    slide->GetFrameIndexLerp(10.5f * kFrame, f0, f1, lerp);
    slide->SetNodeData(f0);
    GPUSkinAnimationClip::SetTRS_BlendFrame(bones, *slide, lerp, f0, f1);
    EXPECT_NEAR(a.GetLocalPosition().x, 3 * 10.5f / 30, 1e-4f);
    EXPECT_EQ(b.GetLocalPosition(), Vector3(5, 6, 7));

    GPUSkinAnimationClip::SetTRS_Simple(bones, *slide, f0);
    EXPECT_NEAR(a.GetLocalPosition().x, 1, 1e-4f);

    back->SetNodeData(f0);
    back->SetNodeData(f1);
    GPUSkinAnimationClip::SetTRS_BlendStateAndFrame(bones, *slide, *back, 0, f0, f1, 0, f0, f1, 0.25f);
    EXPECT_NEAR(a.GetLocalPosition().x, 0.75f - 0.25f, 1e-4f);

    // A bone that only the second clip has takes its pose alone.
    CurveClipSource other = Chain(1, 3);
    other.nodes[0].nodeId = 7;
    const Ref<GPUSkinAnimationClip> seven = Read(other);
    seven->SetUpdateTransformRoot(7);
    seven->SetNodeData(f0);
    seven->SetNodeData(f1);
    GPUSkinAnimationClip::SetTRS_BlendStateAndFrame(bones, *back, *seven, 0, f0, f1, 0, f0, f1, 0.5f);
    EXPECT_NEAR(b.GetLocalPosition().x, 1, 1e-4f);
    EXPECT_EQ(b.GetLocalPosition().y, 0);
}

TEST(CurveClip, ABoneNodeKeepsToItsBoneWhenTheBonesSampledChangeAndAcrossTwoClips) {
    host::Transform& transform = *host::GameObject::Create("tip")->GetTransform();
    BoneNode tip{.boneID = 2, .transform = &transform};
    const std::vector<BoneNode*> bones{&tip};
    // Bone k stands at x = k, and one more in `raised`.
    const Ref<GPUSkinAnimationClip> still = Read(Chain(3, 0));
    CurveClipSource raisedSource = Chain(3, 0);
    raisedSource.nodes[0].channels[0] = CurveClipNode::Channel(1.f);
    const Ref<GPUSkinAnimationClip> raised = Read(raisedSource);
    const auto write = [&](GPUSkinAnimationClip& clip) {
        GPUSkinAnimationClip::SetTRS_BlendFrame(bones, clip, clip.SampleFrames(0));
        return transform.GetLocalPosition().x;
    };

    still->SetUpdateTransformRoot(2);
    EXPECT_FLOAT_EQ(write(*still), 2);
    // The bone moves from the first place of each frame to the second.
    still->ReleaseUpdateTransformRoot(2);
    for (const int id : {1, 2}) still->SetUpdateTransformRoot(id);
    EXPECT_FLOAT_EQ(write(*still), 2);

    // In `raised` it keeps the first place: a fade takes each clip's own.
    raised->SetUpdateTransformRoot(2);
    for (const auto& [from, to, x] : {std::tuple{still.Get(), raised.Get(), 2.5f},
                                      {raised.Get(), still.Get(), 2.5f},
                                      {still.Get(), still.Get(), 2.0f}}) {
        GPUSkinAnimationClip::SetTRS_BlendStateAndFrame(bones, *from, from->SampleFrames(0), *to, to->SampleFrames(0),
                                                        0.5f);
        EXPECT_FLOAT_EQ(transform.GetLocalPosition().x, x);
    }
    EXPECT_FLOAT_EQ(write(*raised), 3);
}

TEST(CurveClip, UsersAtOneTimeShareABlendAndEachAtAnotherTimeGetsItsOwn) {
    // Bone 0 slides and turns. Each user poses its own bone node from `shared` (mine fading into it too, theirs and
    // also's into `other`); the same clips again, one set for each user, give the poses wanted.
    CurveClipSource source = Chain(1, 3);
    source.nodes[0].channels[5] = CurveClipNode::Channel(Line(0, 0.5f, 1));
    source.nodes[0].channels[6] = CurveClipNode::Channel(Line(1, 0.8f, 1));
    const auto read = [&](std::string_view name) {
        Ref<GPUSkinAnimationClip> clip = Read(source, name);
        clip->SetUpdateTransformRoot(0);
        return clip;
    };
    const Ref<GPUSkinAnimationClip> shared = read("shared"), other = read("other");
    struct User {
        host::Transform* transform;
        BoneNode bone;
        std::vector<BoneNode*> bones;
        /// The clips that give this user's poses wanted, used by nobody else.
        Ref<GPUSkinAnimationClip> alone, intoAlone;
    };
    const auto user = [&](std::string_view name) {
        User made{host::GameObject::Create(name)->GetTransform(), {}, {}, read(name), read(name)};
        made.bone = {.boneID = 0, .transform = made.transform};
        return made;
    };
    User mine = user("mine"), theirs = user("theirs"), also = user("also"), wanted = user("wanted");
    for (User* each : {&mine, &theirs, &also, &wanted}) each->bones = {&each->bone};
    // Frames into the clip; mine fades into its own clip at twice the time, the others into another a little later.
    const auto pose = [](User& who, GPUSkinAnimationClip& clip, GPUSkinAnimationClip& into, float frames, bool isFade,
                         bool isMine, float progress, float intoLater = 0.1f) {
        const float time = frames * kFrame;
        if (!isFade) return GPUSkinAnimationClip::SetTRS_BlendFrame(who.bones, clip, clip.SampleFrames(time));
        const float intoTime = isMine ? 2 * time : time + intoLater;
        GPUSkinAnimationClip::SetTRS_BlendStateAndFrame(who.bones, clip, clip.SampleFrames(time), into,
                                                        into.SampleFrames(intoTime), progress);
    };
    const auto same = [](const User& got, const User& want) {
        return got.transform->GetLocalPosition().x == want.transform->GetLocalPosition().x &&
               got.transform->GetLocalRotation().ToVector4() == want.transform->GetLocalRotation().ToVector4();
    };
    struct Case {
        std::string_view name;
        float mine, theirs;
        bool isFade;
        /// Also's fade, from their time: its progress, and how much later into the other clip.
        float alsoProgress = 0.3f;
        float alsoInto = 0.1f;
    };
    for (const Case& each : {Case{"one time", 10.5f, 10.5f, false}, Case{"two times", 10.5f, 12.25f, false},
                             Case{"one pair of frames at two fractions", 10.5f, 10.75f, false},
                             Case{"the first again", 10.5f, 3.75f, false}, Case{"fades at one time", 4.5f, 4.5f, true},
                             Case{"fades at two times and progresses", 4.5f, 20.25f, true, 0.6f},
                             Case{"fades from one time into two", 4.5f, 20.25f, true, 0.3f, 0.2f}}) {
        pose(mine, *shared, *shared, each.mine, each.isFade, true, 0.3f);
        pose(theirs, *shared, *other, each.theirs, each.isFade, false, 0.3f);
        pose(also, *shared, *other, each.theirs, each.isFade, false, each.alsoProgress, each.alsoInto);
        for (const auto& [who, frames, progress, into] : {std::tuple{&mine, each.mine, 0.3f, 0.1f},
                                                          {&theirs, each.theirs, 0.3f, 0.1f},
                                                          {&also, each.theirs, each.alsoProgress, each.alsoInto}}) {
            pose(wanted, *who->alone, *(who == &mine ? who->alone : who->intoAlone), frames, each.isFade, who == &mine,
                 progress, into);
            EXPECT_TRUE(same(*who, wanted)) << each.name << ", " << who->transform->GetGameObject()->GetName();
        }
    }
    // A pose differs from one time to the next, so that the comparisons above tell the times apart.
    pose(mine, *shared, *shared, 10.5f, false, true, 0);
    pose(theirs, *shared, *shared, 12.25f, false, false, 0);
    EXPECT_FALSE(same(mine, theirs));
}

/// A record laid out byte by byte as the format describes it, apart from the packer, five bytes into its bundle: a
/// table of three keys, a clip that is not looping (its byte is 2), and two nodes. Node 7, a root, slides in x along
/// keys 0 and 1 and is twice as wide; node 9, its child, stands one unit further in x and at key 2's height in y.
Bytes HandLaidClip() {
    pack::ByteWriter out;
    out.Raw(Bytes(5, 0xEE));
    out.Int(3);
    // time, value, in and out tangents, in and out weights, weighted mode.
    out.Float(0).Float(0).Float(3).Float(3).Float(0).Float(0).Byte(0);
    out.Float(1).Float(3).Float(3).Float(3).Float(0).Float(0).Byte(0);
    out.Float(0).Float(2).Float(0).Float(0).Float(0).Float(0).Byte(0);
    out.Byte(2).Byte(8).Float(1).Float(30);
    out.Int(2);
    const auto constant = [&](float value) { out.Byte(0).Float(value); };
    out.Int(7).Int(-1);
    out.Byte(1).Int(2).Int(0).Int(1).Byte(8).Byte(8);
    constant(0.5f);
    constant(0);
    for (const float value : {0.f, 0.f, 0.f, 2.f, 2.f, 1.f, 1.f}) constant(value);
    out.Int(9).Int(7);
    constant(1);
    out.Byte(1).Int(1).Int(2).Byte(0).Byte(0);
    for (const float value : {0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f}) constant(value);
    return out.Take();
}

TEST(CurveClip, ReadsAHandLaidRecordAtItsOffset) {
    test::LogCapture log;
    const Ref<GPUSkinAnimationClip> clip =
        RGUIGPUSkinAnimationUtility::CreateAnimationClip(HandLaidClip(), 5, "skins", "clip");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(log.GetLines().empty()) << log.GetLines().front();
    EXPECT_FALSE(clip->isLooping);
    EXPECT_EQ(clip->wrapMode, 8);
    EXPECT_EQ(clip->length, 1);
    EXPECT_EQ(clip->frameRate, 30);
    EXPECT_EQ(clip->frameLength, 30);
    EXPECT_EQ(clip->GetFrameIndex(5), 29);

    clip->SetUpdateTransformRoot(7);
    clip->SetUpdateTransformRoot(9);
    clip->SetNodeData(15);
    const BoneData* root = clip->FindBone(15, 7);
    const BoneData* child = clip->FindBone(15, 9);
    ASSERT_TRUE(root && child);
    EXPECT_NEAR(root->pos.x, 1.5f, 1e-5f);
    EXPECT_EQ(root->pos.y, 0.5f);
    EXPECT_NEAR(root->scale.x, 2, 1e-5f);
    EXPECT_NEAR(root->quaternion.w, 1, 1e-6f) << "(0, 0, 0, 2) is normalised";
    EXPECT_NEAR(child->pos.x, 3.5f, 1e-5f);
    EXPECT_NEAR(child->pos.y, 2.5f, 1e-5f);
    // Past its last key the curve clamps, as its wrap bytes say.
    clip->SetNodeData(29);
    EXPECT_NEAR(clip->FindBone(29, 7)->pos.x, 2.9f, 1e-4f);

    // A clip of no keys and no nodes is a clip.
    const Bytes empty = pack::ByteWriter().Int(0).Byte(1).Byte(2).Float(0.5f).Float(30).Int(0).Take();
    const Ref<GPUSkinAnimationClip> bare = Read(empty);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->isLooping);
    EXPECT_EQ(bare->frameLength, 15);
}

TEST(CurveClip, DamagedRecordsGiveNoClipAndOddTreesStillSample) {
    test::LogCapture log;
    const Bytes good = pack::WriteCurveClipRecord(Chain(1));
    // The first curve's first key index: after the table of two keys, the clip's four fields, the node count, and the
    // node's ids, enable byte and key count.
    constexpr std::size_t kKeyIndexAt = 4 + 2 * 25 + 10 + 4 + 8 + 1 + 4;
    Bytes badKey = good;
    badKey[kKeyIndexAt + 3] = 0x7f;
    const int before = GPUSkinPool::GetNewCount<GPUSkinClipNode>();
    Bytes cut(good.begin(), good.end() - 3);
    Bytes huge = good;
    huge[0] = 0xff;
    huge[3] = 0x7f;
    for (const Bytes& record : {badKey, cut, huge}) EXPECT_FALSE(Read(record));
    EXPECT_EQ(log.Count("[RGUIGPUSkinAnimationClip] CreateAnimationClip BigBug!!!，反序列化失败: skins, clip"), 3);
    EXPECT_EQ(GPUSkinPool::GetNewCount<GPUSkinClipNode>(), before) << "the nodes read went back";

    // Parents that loop, a missing one, and a chain deeper than any stack: each still composes.
    CurveClipSource odd = Chain(100000);
    odd.nodes[0].parentId = 10;
    odd.nodes[50].parentId = 123456;
    const Ref<GPUSkinAnimationClip> clip = Read(odd);
    ASSERT_TRUE(clip);
    EXPECT_EQ(log.Count("没有找到父节点 nodeId : 50"), 1);
    clip->SetUpdateTransformRoot(49);
    clip->SetUpdateTransformRoot(99999);
    clip->SetNodeData(0);
    ASSERT_TRUE(clip->FindBone(0, 99999));
    EXPECT_EQ(clip->FindBone(0, 99999)->pos.x, 99999 - 50 + 1);
    EXPECT_FALSE(Read(odd, "clip") == nullptr);
    EXPECT_EQ(log.Count("没有找到父节点 nodeId : 50"), 1) << "each text is logged once";

    // Parent links that lead back end the walk up at the node where they come back, which gives its own local pose.
    CurveClipSource ring = Chain(2);
    ring.nodes[0].parentId = 1;
    const Ref<GPUSkinAnimationClip> looped = Read(ring);
    looped->SetUpdateTransformRoot(1);
    looped->SetUpdateTransformRoot(0);
    looped->SetNodeData(15);
    ASSERT_TRUE(looped->FindBone(15, 1) && looped->FindBone(15, 0));
    EXPECT_NEAR(looped->FindBone(15, 0)->pos.x, 1 + 1.5f, 1e-5f);
    EXPECT_NEAR(looped->FindBone(15, 1)->pos.x, 1 + 1.5f + 1, 1e-5f);

    // A repeated id keeps the first, and its line names where the clip's record lies in the bundle.
    CurveClipSource twice = Chain(2);
    twice.nodes[1].nodeId = 0;
    Bytes placed{0, 0, 0};
    const Bytes record = pack::WriteCurveClipRecord(twice);
    placed.insert(placed.end(), record.begin(), record.end());
    ASSERT_TRUE(RGUIGPUSkinAnimationUtility::CreateAnimationClip(placed, 3, "skins", "clip"));
    EXPECT_TRUE(log.Has("[GPUSkinAnimationClip] 资源有问题！ 添加了重复曲线 nodeId : skins, clip, 0, 3, True"));
}

}  // namespace
}  // namespace skiff
