/*
 * Drives a skinning controller against a booted game to check how it asks for animation clips and
 * bone textures, holds them and gives them back. A first request returns nothing and starts a
 * load; later frames deliver the result, and the controller's LateUpdate takes it in. Two counts
 * run side by side: IncRef and DecRef govern the controller's own life in its pool, IncRefRes and
 * DecRefRes govern how long it holds its textures. The clip pools, texture pools and controller
 * registry are reached through static accessors, so a test releases what it takes.
 */
#include <gtest/gtest.h>

#include "assets/animation_pools.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/scene/game_object.h"
#include "pack/animation/curve_clip_record.h"
#include "pack/package.h"
#include "render/objects/memory_tracker.h"
#include "support/frames.h"
#include "support/game/game.h"
#include "world/animation/gpuskin/anim_controller.h"
#include "world/animation/gpuskin/clip_pools.h"
#include "world/animation/gpuskin/gpu_skin_pool.h"
#include "world/animation/gpuskin/skin_stage.h"

namespace skiff::test {
namespace {

constexpr std::string_view kClips = "skins/clips";
constexpr std::string_view kTextures = "skins/textures";
constexpr int kClipCount = 10;

/// A clip of three bones, 0 under 1 under 2... as far as `count`.
Bytes WriteChainClip(int count) {
    pack::CurveClipSource clip{.isLooping = true, .length = 1, .frameRate = 30};
    // Each node's parent is the one before it, so node 0 gets parent -1 and is the root; a count
    // of 3 gives parents -1, 0 and 1.
    for (int id = 0; id < count; ++id) clip.nodes.push_back({.nodeId = id, .parentId = id - 1});
    return pack::WriteCurveClipRecord(clip);
}

/// A booted game whose CDN has ten curve clips in one bundle and a bone texture in its simple and full forms, and a
/// controller of one texture group made by hand, as a player's record would make it.
class Pools : public testing::Test {
protected:
    Pools() {
        // The package is filled before Boot, and the controller is taken from its pool only after
        // it.
        game.Generate([](pack::Package& package) {
            for (int i = 0; i < kClipCount; ++i) {
                package.AddNativeAsset(kClips, Format("clip{0}", i), pack::NativeType::GPUSkinAnimationClip,
                                       WriteChainClip(3));
            }
            const SkinnedBar bar;
            package.AddNativeAsset(kTextures, "bar", pack::NativeType::Texture, bar.WriteTexture(false));
            package.AddNativeAsset(kTextures, "bar_simple", pack::NativeType::Texture, bar.WriteTexture(true));
        });
        game.Boot();
        controller = GPUSkinPool::Get<RGUIGPUSkinAnimController>();
        // The controller stores a pointer to the fixture's own group, so the group must outlive
        // the controller's use of it.
        controller->animTexDatas.push_back(&group);
        // This is the fixture's one reference; a test that drops it itself leaves the count at 0.
        controller->IncRef();
    }
    ~Pools() override {
        // The check avoids a second release after tests that already sent the controller back to
        // its pool.
        if (controller->refCount > 0) controller->DecRef();
    }

    static RGUIGPUSkinAnimationClipPools& ClipPools() { return RGUIGPUSkinAnimationClipPools::Instance(); }
    static int TextureRefs(std::string_view asset) {
        return GPUSkinAnimPools::Instance().pools.pools.GetRefCount(kTextures, asset);
    }

    Game game;
    RGUIAnimTexData group{.abName = std::string(kTextures),
                          .assetName = "bar",
                          .texSize = {16, 6},
                          .abNameSimple = std::string(kTextures),
                          .assetNameSimple = "bar_simple",
                          .texSizeSimple = {16, 6}};
    RGUIGPUSkinAnimController* controller = nullptr;
};

TEST_F(Pools, TenClipsLoadThreeALoadPassAndNeverMoreThanSeven) {
    for (int i = 0; i < kClipCount; ++i)
        EXPECT_FALSE(controller->TryGetAnimClip(std::string(kClips), Format("clip{0}", i)));
    ASSERT_TRUE(game.Await([] { return ClipPools().GetClipCount() > 0; }));
    std::vector<int> counts{ClipPools().GetClipCount()};
    // The limit of 20 samples ends the loop if loading stalls, so the test fails on the count
    // below instead of hanging.
    while (counts.back() < kClipCount && counts.size() < 20) {
        StepFrames(1);
        counts.push_back(ClipPools().GetClipCount());
    }
    EXPECT_EQ(counts.back(), kClipCount);
    // The bound is on the growth between two frames: going from 3 to 10 clips is 7 and still
    // passes.
    for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_LE(counts[i] - counts[i - 1], 7);
    // The middle group's list lets three through a pass; the first frame of the bundle had one or two passes.
    EXPECT_TRUE(counts[0] == 3 || counts[0] == 6) << counts[0];

    // The controller's frame step collects them, once a frame however many instances call it.
    controller->LateUpdate();
    controller->LateUpdate();
    EXPECT_TRUE(controller->animClipLoads.empty());
    EXPECT_EQ(std::ssize(controller->gpuskinAnimationClips), kClipCount);
}

TEST_F(Pools, AClipThatArrivesLaterGetsEveryRegisteredBoneAtOnceOneRequestAnId) {
    host::Transform& a = *host::GameObject::Create("a")->GetTransform();
    BoneNode first{.boneID = 1, .transform = &a}, second{.boneID = 2, .transform = &a},
        twin{.boneID = 1, .transform = &a};
    // The same node is added twice on purpose. Four calls bring three distinct nodes, and bone 1
    // counts 2, for first and twin: the counter follows nodes, not calls.
    for (BoneNode* bone : {&first, &second, &twin, &twin}) controller->AddBoneNode(bone);
    EXPECT_EQ(controller->updateBoneNodeIDCounter.at(1), 2);

    const std::string clipName = "clip0";
    EXPECT_FALSE(controller->TryGetAnimClip(std::string(kClips), clipName));
    ASSERT_TRUE(game.Await([&] {
        // Resetting the remembered frame lets LateUpdate do its work on this poll even if it has
        // already run in the current frame.
        controller->updateFrameCount = -1;
        controller->LateUpdate();
        return controller->TryGetAnimClip(std::string(kClips), clipName) != nullptr;
    }));
    GPUSkinAnimationClip& clip = *controller->TryGetAnimClip(std::string(kClips), clipName);
    std::vector<int> roots = clip.GetTransformRoots();
    // The order of the roots is not part of what is checked, so they are sorted before the
    // comparison.
    std::ranges::sort(roots);
    EXPECT_EQ(roots, (std::vector<int>{1, 2}));

    // One of the two nodes of bone 1 goes: the clip still samples it. The other goes too: it no longer does.
    controller->RemoveBoneNode(&first);
    EXPECT_EQ(clip.GetTransformRoots().size(), 2u);
    // One removal is enough for twin although it was added twice, since the repeated add was not
    // counted; bone 1 goes from 1 to 0.
    controller->RemoveBoneNode(&twin);
    EXPECT_EQ(clip.GetTransformRoots(), std::vector<int>{2});
    controller->RemoveBoneNode(&second);
    EXPECT_TRUE(clip.GetTransformRoots().empty());
}

TEST_F(Pools, TexturesAreHeldWhileAnInstanceIsEnabledAndAsTheControllerHoldsThem) {
    // A zero start means that the memory found under this tag later comes from the textures loaded
    // here.
    ASSERT_EQ(RMemoryTracker::GetGraphicMemTag(MemoryTag::GpuSkinTexture), 0);
    // Two calls stand for two enabled instances; the textures must survive the first DecRefRes and
    // go with the second.
    controller->IncRefRes();
    controller->IncRefRes();
    EXPECT_FALSE(controller->GetAnimTex(0, GPUSkinAnimMode::TwoBone));
    EXPECT_FALSE(controller->GetAnimTex(0, GPUSkinAnimMode::Simple));
    EXPECT_FALSE(controller->GetAnimTex(1, GPUSkinAnimMode::TwoBone)) << "there is no second group";
    ASSERT_TRUE(game.Await([&] {
        controller->updateFrameCount = -1;
        controller->LateUpdate();
        // The full and the simple form load separately, so both lists have to drain before either
        // texture is examined.
        return controller->loadingTexIDs.empty() && controller->loadingSimpleTexIDs.empty();
    }));
    RTexture* full = controller->GetAnimTex(0, GPUSkinAnimMode::TwoBone);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->GetWidth(), 16);
    EXPECT_NE(controller->GetAnimTex(0, GPUSkinAnimMode::Simple), full);
    // The count is 1 with two instances enabled, because the controller takes one reference for
    // all of them.
    EXPECT_EQ(TextureRefs("bar"), 1);
    EXPECT_EQ(TextureRefs("bar_simple"), 1);
    EXPECT_GT(RMemoryTracker::GetGraphicMemTag(MemoryTag::GpuSkinTexture), 0) << "bone textures count under their tag";

    // A second controller of the same file holds its own.
    auto* other = GPUSkinPool::Get<RGUIGPUSkinAnimController>();
    other->animTexDatas.push_back(&group);
    other->IncRef();
    other->IncRefRes();
    // The texture is already loaded, so this first request by the second controller succeeds at
    // once and adds a reference of its own.
    EXPECT_TRUE(other->GetAnimTex(0, GPUSkinAnimMode::TwoBone));
    EXPECT_EQ(TextureRefs("bar"), 2);
    other->DecRefRes();
    other->DecRef();
    EXPECT_EQ(TextureRefs("bar"), 1);
    EXPECT_EQ(controller->GetAnimTex(0, GPUSkinAnimMode::TwoBone), full) << "the other's release leaves this one's";

    // One instance is disabled: the textures stay. The last one: they go.
    controller->DecRefRes();
    EXPECT_EQ(TextureRefs("bar"), 1);
    controller->DecRefRes();
    EXPECT_EQ(TextureRefs("bar"), 0);
    EXPECT_EQ(TextureRefs("bar_simple"), 0);
    test::LogCapture log;
    // The count is already 0, so this third release is one too many; it must be reported with the
    // bundle and asset names.
    controller->DecRefRes();
    EXPECT_TRUE(log.Has("【GPUSkin】贴图、Clip引用计算小于0  abName : skins/textures   assetName : bar"));
}

// A raised priority reaches both forms of a texture and the clip while they are on their way; a lower one is taken
// only by what is asked for after it.
TEST_F(Pools, ARaisedPriorityReachesWhatIsStillLoadingAndALowerOneOnlyLaterRequests) {
    // Holding every request that matches "skins" keeps both bundles on their way, so that
    // priorities can change while the loads are pending.
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "skins"});
    WebGLProfiles::OpenProfile();
    auto& loads = WebGLProfiles::GetProfile<WebGLLoadProfile>();
    // Recording starts before the first request, so that the requests below appear in the report.
    loads.Start();
    const auto priorityOf = [&](std::string_view asset) {
        const std::string report = loads.BuildReport();
        // The separators on both sides make the match exact: looking for "bar" does not stop at
        // "bar_simple".
        const std::size_t at = report.find(Format(", {0}, ", asset));
        if (at == std::string::npos) return std::string("none");
        const std::string row = report.substr(at, report.find('\n', at) - at);
        // The priority comes three fields before the end.
        std::size_t end = row.size();
        // Each step moves `end` back to the separator before it, dropping one trailing field. For
        // a row ending in ", High, 5, 6" two steps drop 6 and 5, and the search after the loop
        // finds where "High" starts.
        for (int field = 0; field < 2; ++field) end = row.rfind(", ", end - 1);
        const std::size_t start = row.rfind(", ", end - 1) + 2;
        return row.substr(start, end - start);
    };
    controller->IncRefRes();
    EXPECT_FALSE(controller->GetAnimTex(0, GPUSkinAnimMode::TwoBone));
    EXPECT_FALSE(controller->GetAnimTex(0, GPUSkinAnimMode::Simple));
    EXPECT_FALSE(controller->TryGetAnimClip(std::string(kClips), "clip0"));
    for (const char* asset : {"bar", "bar_simple", "clip0"}) EXPECT_EQ(priorityOf(asset), "ActorAnimationClip");

    controller->SetLoadPriority(LoadPriority::High);
    for (const char* asset : {"bar", "bar_simple", "clip0"}) EXPECT_EQ(priorityOf(asset), "High") << asset;
    controller->SetLoadPriority(LoadPriority::Low);
    EXPECT_EQ(priorityOf("clip0"), "High");
    EXPECT_FALSE(controller->TryGetAnimClip(std::string(kClips), "clip1"));
    EXPECT_EQ(priorityOf("clip1"), "Low");
    game.GetServer().ReleaseHeld();
    controller->DecRefRes();
}

// A controller taken again from the pool keeps nothing of the template that had it, and loads nothing before its
// first instance.
TEST_F(Pools, AControllerBackFromItsPoolStartsAsNew) {
    // Values other than the defaults are set so that a missed reset would show after the round
    // trip through the pool.
    controller->isFrameRate60 = true;
    controller->boneCount = 24;
    controller->DecRef();
    ASSERT_EQ(GPUSkinPool::Get<RGUIGPUSkinAnimController>(), controller) << "the last released comes out first";
    EXPECT_FALSE(controller->isFrameRate60);
    EXPECT_EQ(controller->boneCount, 0);
    controller->animTexDatas.push_back(&group);
    EXPECT_FALSE(controller->GetAnimTex(0, GPUSkinAnimMode::TwoBone));
    // The null texture above would look the same for a load under way; the empty list shows that
    // none was started.
    EXPECT_TRUE(controller->loadingTexIDs.empty());

    // This takes the place of the reference dropped above, and the fixture's destructor releases
    // it.
    controller->IncRef();
    EXPECT_FALSE(controller->GetAnimTex(0, GPUSkinAnimMode::TwoBone));
    EXPECT_EQ(controller->loadingTexIDs, std::vector<int>{0});
}

TEST_F(Pools, AControllerLeavesTheRegistryWithItsLastInstance) {
    // The ids equal the key used for AddController. DecRef takes no key, so the entry has to be
    // found from the controller itself.
    controller->prefabID = 7;
    controller->playerLinkID = 3;
    RGUIGPUSkinAnimControllerShared::AddController(7, 3, controller);
    // The fixture already holds one reference, so the count is now 2 and the first DecRef below
    // must leave the entry in place.
    controller->IncRef();
    EXPECT_EQ(RGUIGPUSkinAnimControllerShared::GetController(7, 3), controller);
    test::LogCapture log;
    RGUIGPUSkinAnimControllerShared::AddController(7, 3, controller);
    EXPECT_TRUE(log.Has("【GPUSkin】重复加入Controller abName :  "));
    controller->DecRef();
    EXPECT_EQ(RGUIGPUSkinAnimControllerShared::GetController(7, 3), controller);
    // Taken before the last release, so that the controller's return to the pool shows as a drop
    // of exactly one.
    const int pooled = GPUSkinPool::GetNewCount<RGUIGPUSkinAnimController>();
    controller->DecRef();
    EXPECT_EQ(RGUIGPUSkinAnimControllerShared::GetController(7, 3), nullptr);
    EXPECT_EQ(RGUIGPUSkinAnimControllerShared::GetCount(), 0);
    EXPECT_EQ(GPUSkinPool::GetNewCount<RGUIGPUSkinAnimController>(), pooled - 1);
    // The pool keeps the object after the release, so its fields can still be read, now back at
    // -1.
    EXPECT_EQ(controller->prefabID, -1);
    EXPECT_EQ(controller->playerLinkID, -1);
}

}  // namespace
}  // namespace skiff::test
