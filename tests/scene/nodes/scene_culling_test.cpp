/*
 * Checks which renderers and effects show at a given distance from the focus, and how many are
 * tested in a frame. The fixture turns a list of positions and classes into scene data, builds a
 * node tree from it and hands both to the culling object, whose verdicts are read back from the
 * nodes or the culling list. Control runs either through Update, a bounded slice per frame that
 * resumes at a cursor, or through StartCullingForLoad, which runs on to the end of the list at
 * once. The effects tests need neither tree nor scene and call the distance check directly.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "render/objects/shims/game_object.h"
#include "scene/nodes/renderer_node.h"
#include "scene/nodes/scene_culling.h"
#include "scene/nodes/scene_effects.h"

namespace skiff {
namespace {

using CullingDisType = RSceneCullingUtility::CullingDisType;

// Records and CalcDistanceVisible take the class as a plain byte, so the enum is narrowed here
// once.
constexpr uint8_t Class(CullingDisType type) {
    return static_cast<uint8_t>(type);
}

/// A scene whose renderers stand at the given points, each of the given class; the last one may carry a collider.
RSceneDataRef Renderers(const std::vector<std::pair<Vector3, uint8_t>>& renderers, bool lastIsCollider = false) {
    auto data = MakeRef<RSharedSceneData>();
    data->sceneName = "test_main";
    // Entry 0 is the unit scale that the records share, so positions start at entry 1.
    data->float3Pool.push_back(Vector3::One());
    for (const auto& [position, type] : renderers) {
        SceneRendererItem& record = data->renderers.emplace_back();
        record.transform.scaleId = 0;
        // The id is the pool's size before the push below, hence the index the position is about
        // to get: 1 for the first renderer, 2 for the second. Pushing first would leave each id
        // one too high. The 16-bit id bounds how many positions a test may use.
        record.cullingPosId = static_cast<int16_t>(data->float3Pool.size());
        record.cullingDisType = type;
        data->float3Pool.push_back(position);
    }
    // The empty check matters because back() on an empty vector is undefined.
    if (lastIsCollider && !data->renderers.empty()) data->renderers.back().useCollider = 1;
    return data;
}

class Culling : public ::testing::Test {
protected:
    // The tree comes first, since culling is initialised from it. Call this before MaterialsReady
    // or Node, which read what it fills.
    void Build(const RSceneDataRef& data) {
        sceneData = data;
        tree.Initialize(root.GetTransform(), data, nullptr);
        culling.Initialize(data, tree, nullptr, nullptr);
    }
    // Runs in the reverse order of Build, so culling lets go while the tree's nodes still stand.
    // Renderer nodes return to static pools that outlive the tree, hence the static call at the
    // end.
    void TearDown() override {
        culling.Release();
        tree.Release();
        RSceneNodeTree::OnGameStop();
    }
    RSceneRendererNode& Node(int i) { return *tree.GetRendererNodes()[static_cast<size_t>(i)]; }
    /// Material-ready, so that a renderer's visibility is its distance verdict.
    void MaterialsReady() {
        for (RSceneCulling::CullingRenderItem* item : culling.GetCullingList()) item->SetIsMaterialCanRendering(true);
    }

    // Members are destroyed in reverse order, so the root outlives the tree and culling built on
    // it.
    RGameObject root{"root"};
    RSceneDataRef sceneData;
    RSceneNodeTree tree;
    RSceneCulling culling;
};

TEST_F(Culling, ShowsEachClassWithinItsDistanceTimesTheFactor) {
    Build(Renderers({}));
    const Vector3 center;
    struct Case {
        uint8_t type;
        float distance;
        float factor;
        bool isVisible;
    };
    // Cull30 reaches 70 units at factor 1 and 140 at factor 2, with the limit itself still
    // visible. Zero, negative and infinite factors show even far renderers, while a factor that is
    // not a number hides one a single unit away.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c :
         {Case{Class(CullingDisType::Cull30), 65, 1, true}, Case{Class(CullingDisType::Cull30), 75, 1, false},
          Case{Class(CullingDisType::Cull30), 140, 2, true}, Case{Class(CullingDisType::Cull30), 141, 2, false},
          Case{Class(CullingDisType::Cull90), 110, 1, true}, Case{Class(CullingDisType::Cull120), 121, 1, false},
          Case{Class(CullingDisType::Cull300), 300, 1, true}, Case{Class(CullingDisType::CullNone), 99000, 1, true},
          Case{Class(CullingDisType::Cull30), 1e6f, 0, true}, Case{Class(CullingDisType::Cull30), 1e6f, -3, true},
          Case{Class(CullingDisType::Cull30), 1e6f, nan, false}, Case{Class(CullingDisType::Cull30), 1e6f, inf, true},
          Case{Class(CullingDisType::Cull30), 80, -inf, true}, Case{Class(CullingDisType::Cull30), 1, nan, false}}) {
        culling.SetCullingDistanceFactor(c.factor);
        EXPECT_EQ(culling.CalcDistanceVisible(c.type, {c.distance, 0, 0}, center, 0), c.isVisible)
            << "class " << int(c.type) << " at " << c.distance << ", factor " << c.factor;
    }
}

TEST_F(Culling, TestsAtMostTwoHundredAndOneAFrameAndIdlesWhileTheFocusStandsStill) {
    // With 450 renderers and at most 201 tests a frame, one pass needs at least three frames.
    std::vector<std::pair<Vector3, uint8_t>> many(450, {Vector3(50, 0, 0), Class(CullingDisType::Cull30)});
    Build(Renderers(many));
    culling.SetCenterPosition({});
    // Zero stands for not yet idle. The loop count is taken at the first frame that tests nothing,
    // and if none came the lower bound below would fail.
    int sweepsToIdle = 0;
    for (int frame = 0; frame < 40; ++frame) {
        culling.Update();
        EXPECT_LE(culling.GetLastCheckCount(), 201);
        if (culling.GetLastCheckCount() == 0 && sweepsToIdle == 0)
            sweepsToIdle = culling.GetSweep().curCheckCullingLoop;
    }
    EXPECT_GE(sweepsToIdle, 2);
    EXPECT_LE(sweepsToIdle, 4);
    EXPECT_EQ(culling.GetLastCheckCount(), 0) << "a still focus tests nothing";

    // A new factor waits for a move.
    culling.SetCullingDistanceFactor(0.5f);
    // Renderer 0 stays active although 50 units now exceeds its 35, because no test has run since
    // the factor changed.
    culling.Update();
    EXPECT_EQ(culling.GetLastCheckCount(), 0);
    EXPECT_TRUE(culling.GetCullingList()[0]->isActive);
    culling.SetCenterPosition({0, 0, 1});
    culling.Update();
    EXPECT_EQ(culling.GetLastCheckCount(), 201);
    EXPECT_FALSE(culling.GetCullingList()[0]->isActive) << "50 units, beyond 70 × 0.5";
}

TEST_F(Culling, SwitchedOffShowsEveryClassedRendererAndReportsNoFactor) {
    Build(Renderers({{{500, 0, 0}, Class(CullingDisType::Cull30)},
                     {{900, 0, 0}, Class(CullingDisType::Cull300)},
                     {{1e6f, 0, 0}, Class(CullingDisType::CullNone)}}));
    // Without this the nodes would stay hidden for want of a material, and the checks on distance
    // would prove nothing.
    MaterialsReady();
    culling.SetCenterPosition({1, 2, 3});
    culling.StartCullingForLoad();
    EXPECT_FALSE(Node(0).isRendererVisibility);
    EXPECT_FALSE(Node(1).isRendererVisibility);
    EXPECT_FALSE(culling.GetCullingList()[2]->isActive) << "1e6 is beyond CullNone's 99999";

    // No sweep runs between this call and the checks, so the classed nodes must change inside it.
    // The CullNone node shows only after the next load sweep.
    culling.SetCullEnable(false, true);
    EXPECT_TRUE(Node(0).isRendererVisibility) << "within the call";
    EXPECT_TRUE(Node(1).isRendererVisibility);
    EXPECT_FALSE(Node(2).isRendererVisibility) << "CullNone is left alone";
    // The first three components are the focus; the fourth is 9999 while culling is off and the
    // factor once it is on again.
    EXPECT_EQ(culling.GetShaderCullingParam(), Vector4(1, 2, 3, 9999));
    EXPECT_FALSE(culling.GetEnabledCullingDistanceFactor());
    culling.StartCullingForLoad();
    EXPECT_TRUE(Node(2).isRendererVisibility) << "every swept renderer shows";

    culling.SetCullEnable(true, false);
    culling.SetCullingDistanceFactor(2);
    EXPECT_EQ(culling.GetShaderCullingParam(), Vector4(1, 2, 3, 2));
}

TEST_F(Culling, ShowsAColliderWithinDistanceWithoutWaitingForItsMaterial) {
    // Both stand 10 units off, well within 70, and MaterialsReady is not called, so the collider
    // flag on the last one is the only difference.
    Build(Renderers({{{10, 0, 0}, Class(CullingDisType::Cull30)}, {{10, 0, 0}, Class(CullingDisType::Cull30)}}, true));
    culling.StartCullingForLoad();
    EXPECT_FALSE(Node(0).isRendererVisibility) << "its material may not render yet";
    EXPECT_TRUE(Node(1).isRendererVisibility) << "the collider";
    EXPECT_TRUE(Node(1).hasCollider);
}

TEST_F(Culling, ALoadSweepStartsAtTheCursorAndLeavesTheRenderersBeforeItHidden) {
    std::vector<std::pair<Vector3, uint8_t>> many(450, {Vector3(10, 0, 0), Class(CullingDisType::Cull30)});
    many[300].first = Vector3(500, 0, 0);
    Build(Renderers(many));
    MaterialsReady();
    culling.SetCenterPosition({});
    culling.Update();
    // The slice covered 0 to 200, and the cursor rests on the last one tested rather than past it.
    ASSERT_EQ(culling.GetSweep().curCheckCullingIndex, 200);

    culling.StartCullingForLoad();
    // 450 less the cursor's 200 leaves 250, so a load sweep isn't held to the 201 of a frame.
    EXPECT_EQ(culling.GetLastCheckCount(), 250);
    // Back at the start, which is why the next Update reaches node 0.
    EXPECT_EQ(culling.GetSweep().curCheckCullingIndex, 0);
    for (const int i : {0, 199}) EXPECT_FALSE(Node(i).isRendererVisibility) << i << ", before the cursor";
    for (const int i : {200, 299, 449}) EXPECT_TRUE(Node(i).isRendererVisibility) << i;
    EXPECT_FALSE(Node(300).isRendererVisibility) << "beyond its distance";

    culling.Update();
    EXPECT_TRUE(Node(0).isRendererVisibility) << "the next slice reaches it";
}

TEST(EffectsCulling, ClassesCullAtTheirNamesAndCullNoneAtTenToTheEleventh) {
    RSceneEffects effects;
    const Vector3 center;
    EXPECT_TRUE(effects.CalcDistanceVisible(Class(CullingDisType::Cull30), {30, 0, 0}, center, 0));
    EXPECT_FALSE(effects.CalcDistanceVisible(Class(CullingDisType::Cull30), {31, 0, 0}, center, 0));
    EXPECT_TRUE(effects.CalcDistanceVisible(Class(CullingDisType::Cull90), {90, 0, 0}, center, 0));
    // The threshold 1e11 is compared with the squared distance, so the reach is about 316,228
    // units: 316,000 is inside and 317,000 outside.
    EXPECT_TRUE(effects.CalcDistanceVisible(Class(CullingDisType::CullNone), {316000, 0, 0}, center, 0));
    EXPECT_FALSE(effects.CalcDistanceVisible(Class(CullingDisType::CullNone), {317000, 0, 0}, center, 0));
    effects.SetCullingDistanceFactor(0.5f);
    // Halving the factor halves the reach: 30 × 0.5 gives 15, or 225 squared, and 16 squared is
    // 256.
    EXPECT_TRUE(effects.CalcDistanceVisible(Class(CullingDisType::Cull30), {15, 0, 0}, center, 0));
    EXPECT_FALSE(effects.CalcDistanceVisible(Class(CullingDisType::Cull30), {16, 0, 0}, center, 0));
}

// The threshold is the squared distance, so a negative factor culls at its size; only one that makes the threshold
// 0 shows everything, and one that is not a number leaves only what lies within the caller's limit.
TEST(EffectsCulling, AFactorScalesTheSquaredThresholdAndOneThatIsNotANumberHidesWhatLiesBeyondTheLimit) {
    // One object serves all the cases, as each sets its own factor before the check. At factor -2
    // the reach is -60, whose square 3600 still admits 60 but not 61 (3721). CullNone shows even
    // under a factor that is not a number.
    RSceneEffects effects;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        uint8_t type;
        float distance;
        float factor;
        float limit;
        bool isVisible;
    };
    for (const Case& c :
         {Case{Class(CullingDisType::Cull30), 1e4f, 0, 0, true}, Case{Class(CullingDisType::Cull30), 60, -2, 0, true},
          Case{Class(CullingDisType::Cull30), 61, -2, 0, false},
          Case{Class(CullingDisType::Cull30), 1e4f, nan, 0, false},
          Case{Class(CullingDisType::Cull30), 1, nan, 0, false}, Case{Class(CullingDisType::Cull30), 40, nan, 50, true},
          Case{Class(CullingDisType::Cull30), 51, nan, 50, false},
          Case{Class(CullingDisType::CullNone), 1e4f, nan, 0, true}}) {
        effects.SetCullingDistanceFactor(c.factor);
        EXPECT_EQ(effects.CalcDistanceVisible(c.type, {c.distance, 0, 0}, {}, c.limit), c.isVisible)
            << "class " << int(c.type) << " at " << c.distance << ", factor " << c.factor << ", limit " << c.limit;
    }
}

}  // namespace
}  // namespace skiff
