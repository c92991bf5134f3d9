#include <gmock/gmock.h>
#include <sys/resource.h>

#include "core/streams/mem_stream.h"
#include "host/render/light.h"
#include "host/scene/game_object.h"
#include "loading/database.h"
#include "loading/download/update_url.h"
#include "loading/string_pool.h"
#include "render/objects/shims/game_object.h"
#include "scene/data/scene_data.h"
#include "scene/index/logic_datas.h"
#include "scene/main_light.h"
#include "scene/nodes/scene_meshs.h"
#include "scene/nodes/scene_node_tree.h"
#include "scene/scene_engine.h"
#include "scene/scene_object.h"
#include "scene/scene_part.h"
#include "scene/single_scenes.h"
#include "support/log_capture.h"
#include "support/math_matchers.h"
#include "support/section_table.h"

namespace skiff {
namespace {

using ::testing::ElementsAre;

/// Reads a database of (guid, bundle name, asset name) string ids, after the head that the reader skips.
void ReadDatabase(std::initializer_list<std::array<int32_t, 3>> records) {
    std::vector<int32_t> words{static_cast<int32_t>(records.size())};
    for (const auto& record : records) words.insert(words.end(), record.begin(), record.end());
    const ByteSpan bytes(reinterpret_cast<const uint8_t*>(words.data()), words.size() * sizeof(int32_t));
    MemStream stream(bytes);
    WebGLUpdateUrl::SetIsInitConfigRead(false);
    WebGLDatabase::ReadDataInBuffer(stream, 0, static_cast<int>(bytes.size()));
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A mesh guid is a text of the string pool, so the assets found by it are kept in slots as long as the pool; a faulty
// database may still name a guid far beyond it, which must cost no more than any other.
TEST(SceneMeshAssets, AGuidFarBeyondTheStringPoolCostsNoLookupAsLongAsIt) {
    constexpr int32_t kFarGuid = 1 << 28;
    ReadDatabase({{kFarGuid, 1, 2}});
    const test::LogCapture log;
    auto data = MakeRef<RSharedSceneData>();
    data->meshGuidStrIds = {kFarGuid};
    const RSceneNodeTree nodeTree;
    RSceneMeshs meshs;
    const long before = PeakResidentKiB();
    meshs.Initialize(data, nodeTree);
    EXPECT_LT(PeakResidentKiB() - before, 64 << 10) << "a lookup a quarter of a billion slots long";
    EXPECT_FALSE(log.Has("CreateMeshAssetDic")) << "the guid resolved, and its asset was made";
    meshs.Release();
    ReadDatabase({});
}

// A guid that the database cannot resolve is reported once, however often the scene names it, and finds no asset; ids
// of 0 and below name none and are passed over without a word.
TEST(SceneMeshAssets, AGuidTheDatabaseCannotResolveIsReportedOnceAndFindsNothing) {
    ReadDatabase({});
    const test::LogCapture log;
    auto data = MakeRef<RSharedSceneData>();
    data->sceneName = "unresolved_town";
    data->meshGuidStrIds = {7, 0, 7, -3};
    const RSceneNodeTree nodeTree;
    RSceneMeshs meshs;
    meshs.Initialize(data, nodeTree);
    EXPECT_EQ(log.Count("[RsceneMeshs] CreateMeshAssetDic失败，导致转场景mesh加载出问题！unresolved_town, 7"), 1);
    EXPECT_EQ(log.Count("CreateMeshAssetDic"), 1);
    meshs.TryLoadMesh(7);
    EXPECT_EQ(meshs.GetMesh(7), nullptr);
    meshs.Release();
}

/// Counts the culling passes that a scene asks for.
class CountingCulling final : public IRScenePart {
public:
    static inline int passes = 0;
    void Initialize(RScene&) override {}
    void Release() override {}
    void StartCullingForLoad() override { ++passes; }
};

/// Gives the scenes made meanwhile no part but a counting culling.
class OnlyCountingCulling {
public:
    OnlyCountingCulling() {
        std::ranges::copy(RScenePartSlots::factories, saved);
        std::ranges::fill(RScenePartSlots::factories, nullptr);
        RScenePartSlots::factories[static_cast<int>(RScenePartSlot::Culling)] =
            [](bool) -> std::unique_ptr<IRScenePart> { return std::make_unique<CountingCulling>(); };
        CountingCulling::passes = 0;
    }
    ~OnlyCountingCulling() { std::ranges::copy(saved, RScenePartSlots::factories); }

private:
    RScenePartSlots::Factory saved[static_cast<int>(RScenePartSlot::Count)];
};

RSceneDataRef OnePointData() {
    auto data = MakeRef<RSharedSceneData>();
    data->float3Pool = {{0, 0, 0}};
    data->float4Pool = {{0, 0, 0, 1}};
    return data;
}

TEST(SceneObject, AFocusGivenBeforeTheBaseAssetsLoadStartsACullingPassAtOnce) {
    const OnlyCountingCulling parts;
    const RSceneDataRef data = OnePointData();
    RGameObject root("root", true);
    RGameObject focus("focus", true);
    RScene scene(false);
    scene.Initialize(root.GetTransform(), data, "quay");
    scene.SetFocusTransform(&focus.GetTransform());
    EXPECT_EQ(CountingCulling::passes, 1);
    scene.SetFocusTransform(&focus.GetTransform());
    scene.SetFocusTransform(nullptr);
    EXPECT_EQ(CountingCulling::passes, 1) << "the same focus, or none, starts no pass";
    scene.Release();
}

// The shaders cull around the centre that the culling has: a focus moves it whenever it is new, and a release puts it
// back to the origin, so that a scene object used again does not cull around where its last scene was looked at.
TEST(SceneObject, TheShaderCullingCentreIsTheNewestFocusOfThisUseOfTheScene) {
    const OnlyCountingCulling parts;
    const RSceneDataRef data = OnePointData();
    RGameObject root("root", true);
    RGameObject first("first", true);
    RGameObject second("second", true);
    first.GetTransform().SetPosition({3, 4, 5});
    second.GetTransform().SetPosition({6, 7, 8});
    RScene scene(false);

    scene.SetFocusTransform(&first.GetTransform());
    EXPECT_EQ(CountingCulling::passes, 1) << "a scene not yet in use is swept for its new focus too";
    EXPECT_THAT(scene.GetShaderCullingParam(), test::IsNear(Vector4(3, 4, 5, 9999)));

    scene.Initialize(root.GetTransform(), data, "quay");
    scene.SetFocusTransform(&second.GetTransform());
    EXPECT_THAT(scene.GetShaderCullingParam(), test::IsNear(Vector4(6, 7, 8, 9999)));
    scene.Release();
    scene.Initialize(root.GetTransform(), data, "isle");
    EXPECT_THAT(scene.GetShaderCullingParam(), test::IsNear(Vector4(0, 0, 0, 9999)));
    scene.Release();
}

// A focus whose object was destroyed is no longer followed: the culling stays where the focus was last seen, and a
// destroyed focus given anew starts no pass.
TEST(SceneObject, AFocusWhoseObjectIsDestroyedIsNoLongerFollowed) {
    const OnlyCountingCulling parts;
    const RSceneDataRef data = OnePointData();
    RGameObject root("root", true);
    RGameObject focus("focus", true);
    focus.GetTransform().SetPosition({3, 4, 5});
    RScene scene(false);
    scene.Initialize(root.GetTransform(), data, "quay");
    scene.SetFocusTransform(&focus.GetTransform());
    scene.Update();
    ASSERT_THAT(scene.GetShaderCullingParam(), test::IsNear(Vector4(3, 4, 5, 9999)));

    focus.GetHostGameObject()->Destroy();
    scene.Update();
    EXPECT_THAT(scene.GetShaderCullingParam(), test::IsNear(Vector4(3, 4, 5, 9999)));
    scene.SetFocusTransform(nullptr);
    scene.SetFocusTransform(&focus.GetTransform());
    EXPECT_EQ(CountingCulling::passes, 1);
    EXPECT_EQ(scene.GetFocusTransform(), nullptr);
    scene.Release();
}

/// Remembers the centre that it was last given.
class CentreKeeping final : public IRScenePart {
public:
    void Initialize(RScene&) override {}
    void Release() override {}
    void SetCenterPosition(Vector3 center) override { centre = center; }

    std::optional<Vector3> centre;
};

// A new focus, and the start of the base assets, move the culling's centre at once; the effects take the focus's place
// at each update, as the culling does too.
TEST(SceneObject, TheCullingMovesToANewFocusAtOnceAndTheEffectsAtTheNextUpdate) {
    RScenePartSlots::Factory saved[static_cast<int>(RScenePartSlot::Count)];
    std::ranges::copy(RScenePartSlots::factories, saved);
    std::ranges::fill(RScenePartSlots::factories, nullptr);
    for (const RScenePartSlot slot : {RScenePartSlot::Culling, RScenePartSlot::Effects}) {
        RScenePartSlots::factories[static_cast<int>(slot)] = [](bool) -> std::unique_ptr<IRScenePart> {
            return std::make_unique<CentreKeeping>();
        };
    }
    const RSceneDataRef data = OnePointData();
    RGameObject root("root", true);
    RGameObject focus("focus", true);
    focus.GetTransform().SetPosition({3, 4, 5});
    RScene scene(false);
    std::ranges::copy(saved, RScenePartSlots::factories);
    const auto centre = [&](RScenePartSlot slot) { return static_cast<CentreKeeping*>(scene.GetPart(slot))->centre; };
    scene.Initialize(root.GetTransform(), data, "quay");

    scene.SetFocusTransform(&focus.GetTransform());
    EXPECT_EQ(centre(RScenePartSlot::Culling), Vector3(3, 4, 5));
    EXPECT_FALSE(centre(RScenePartSlot::Effects).has_value());
    focus.GetTransform().SetPosition({6, 7, 8});
    scene.StartLoadBaseAssets({});
    EXPECT_EQ(centre(RScenePartSlot::Culling), Vector3(6, 7, 8));
    EXPECT_FALSE(centre(RScenePartSlot::Effects).has_value());

    scene.Update();
    EXPECT_EQ(centre(RScenePartSlot::Effects), Vector3(6, 7, 8));
    EXPECT_EQ(centre(RScenePartSlot::Culling), Vector3(6, 7, 8));
    scene.Release();
}

// Groups already in the caches complete inside the call, and the completion may release the scene: nothing of the
// released scene is swept afterwards.
TEST(SceneObject, ASceneReleasedByItsBaseAssetsCompletionStartsNoCullingPass) {
    const OnlyCountingCulling parts;
    const RSceneDataRef data = OnePointData();
    RGameObject root("root", true);
    RScene scene(false);
    scene.Initialize(root.GetTransform(), data, "quay");
    std::optional<bool> reported;
    scene.StartLoadBaseAssets([&](bool isSucc) {
        reported = isSucc;
        scene.Release();
    });
    ASSERT_EQ(reported, true);
    EXPECT_EQ(CountingCulling::passes, 0);

    scene.Initialize(root.GetTransform(), data, "isle");
    scene.StartLoadBaseAssets({});
    EXPECT_EQ(CountingCulling::passes, 1) << "a scene that stays is swept once its groups have started";
    scene.Release();
}

// A link name may be listed more than once; the first of its links that has a node answers, and a name no link has
// gives nothing.
TEST(SceneObject, ALinkNameListedTwiceFindsTheFirstOfItsLinksThatHasANode) {
    const OnlyCountingCulling parts;
    const Bytes strings = test::LayStrings({"", "stand", "mooring"});
    MemStream stream(strings);
    StringPool::ReadDataInBuffer(stream, 0, static_cast<int>(strings.size()));
    const RSceneDataRef data = OnePointData();
    data->float3Pool.push_back(Vector3::One());
    data->emptys = {{.scaleId = 1, .linkId = 5, .parentLinkId = -1}, {.scaleId = 1, .linkId = 6, .parentLinkId = -1}};
    data->links = {{.nameStrId = 1, .linkId = 7}, {.nameStrId = 1, .linkId = 5}, {.nameStrId = 2, .linkId = 6}};
    RGameObject root("root", true);
    RScene scene(false);
    scene.Initialize(root.GetTransform(), data, "quay");

    RSceneNodeTree::TreeNode* stand = scene.GetLinkNode("stand");
    ASSERT_NE(stand, nullptr) << "link 7 has no node, so the second link of the name answers";
    EXPECT_EQ(stand, scene.GetNodeTree().GetLinkNode(5));
    EXPECT_EQ(scene.GetLinkNode("mooring"), scene.GetNodeTree().GetLinkNode(6));
    EXPECT_EQ(scene.GetLinkNode("nowhere"), nullptr);
    EXPECT_EQ(scene.GetLinkTransform("nowhere"), nullptr);
    scene.Release();
    EXPECT_EQ(scene.GetLinkNode("stand"), nullptr) << "a released scene has no links";
}

// A holder gets its root only once the empty host scene exists; a scene entered before that has nowhere to go. A
// released scene has no name, which is not a name that a holder with nothing shown already shows.
TEST(SceneHolder, FailsASwitchBeforeItHasARootAndShowsAnUnnamedSceneItIsGiven) {
    RScenePartSlots::Factory saved[static_cast<int>(RScenePartSlot::Count)];
    std::ranges::copy(RScenePartSlots::factories, saved);
    std::ranges::fill(RScenePartSlots::factories, nullptr);
    {
        const test::LogCapture log;
        auto data = MakeRef<RSharedSceneData>();
        data->float3Pool = {{0, 0, 0}};
        data->float4Pool = {{0, 0, 0, 1}};
        RSingleScenes holder(false);
        std::vector<bool> answers;
        const auto answer = [&](bool isSucc) { answers.push_back(isSucc); };
        holder.EnterScene("quay", data, answer);
        EXPECT_THAT(answers, ElementsAre(false));
        EXPECT_TRUE(log.Has("[RSingleScenes] EnterScene失败，场景数据不存在: quay"));

        RGameObject root("root", true);
        holder.Initialize(root.GetTransform());
        holder.EnterScene("", data, answer);
        EXPECT_THAT(answers, ElementsAre(false, true));
        EXPECT_EQ(holder.GetCurActiveSceneIndex(), 1);
        EXPECT_TRUE(holder.Shown().IsInitialized()) << "completed without a scene to show";

        // Taking the focus away is told too while the engine's debug switch is on.
        RSceneEngine::isLog = true;
        holder.SetFocusTransform(nullptr);
        RSceneEngine::isLog = false;
        EXPECT_TRUE(log.Has("[RSceneEngine] SetFocusTransform:, null, "));
        holder.Release();
    }
    std::ranges::copy(saved, RScenePartSlots::factories);
}

TEST(MinimapConversions, MapTheCameraToTheMiddleAndBackAtAnyYaw) {
    const Vector3 camera(100, 30, 200);
    EXPECT_EQ(WorldToMinimapUV({100, 0, 200}, camera, 50, 1, 0), Vector2(0, 0));
    EXPECT_EQ(WorldToMinimapUV({50, 0, 150}, camera, 50, 1, 0), Vector2(-0.5f, -0.5f));
    EXPECT_EQ(MinimapUVToWorld({-0.5f, -0.5f}, camera, 50, 1, 0), Vector3(50, 0, 150));
    for (const float yaw : {0.0f, 45.0f, 200.0f}) {
        const Vector2 middle = WorldToMinimapUV({100, 0, 200}, camera, 50, 0.5f, yaw);
        EXPECT_NEAR(middle.x, 0, 1e-6f);
        EXPECT_NEAR(middle.y, 0, 1e-6f);
        const Vector3 back =
            MinimapUVToWorld(WorldToMinimapUV({70, 0, 180}, camera, 50, 0.5f, yaw), camera, 50, 0.5f, yaw);
        EXPECT_NEAR(back.x, 70, 1e-3f) << yaw;
        EXPECT_NEAR(back.z, 180, 1e-3f) << yaw;
    }
}

TEST(WalkGridRuns, FillTheCellsAndNeverWritePastThem) {
    const int32_t counts[] = {3, 2};
    const uint8_t values[] = {1, 0};
    uint8_t five[5] = {};
    EXPECT_EQ(DecodeMaskRuns(counts, values, five), 5);
    EXPECT_THAT(five, ElementsAre(1, 1, 1, 0, 0));
    uint8_t six[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(DecodeMaskRuns(counts, values, six), 5) << "the size check then fails";

    // Hostile runs: a negative one, and one whose end passes the cells left (or wraps round).
    for (const auto& [first, second] : {std::pair{-2, 1}, std::pair{2, 4}, std::pair{1, INT32_MAX}}) {
        uint8_t cells[6] = {7, 7, 7, 7, 7, 7};
        uint8_t guard[4] = {9, 9, 9, 9};
        const int32_t hostile[] = {first, second};
        EXPECT_EQ(DecodeMaskRuns(hostile, values, std::span(cells).first(4)), -1) << first << ", " << second;
        EXPECT_EQ(cells[4], 7);
        EXPECT_EQ(cells[5], 7);
        EXPECT_THAT(guard, ElementsAre(9, 9, 9, 9));
    }
}

TEST(MainLight, ShinesAgainstTheLightsForwardAxis) {
    const Matrix4x4 down = Matrix4x4::Rotate(Quaternion::Euler(90, 0, 0));
    const Vector4 direction = MainLightDirection(down);
    EXPECT_NEAR(direction.x, 0, 1e-6f);
    EXPECT_NEAR(direction.y, 1, 1e-6f);
    EXPECT_NEAR(direction.z, 0, 1e-6f);
    EXPECT_EQ(direction.w, 0);
    EXPECT_EQ(MainLightDirection(Matrix4x4::Scale({0, 0, 0})), Vector4()) << "no axis, no direction";
}

TEST(AmbientProbe, ComesFromTheFlatOrTrilightColoursTimesTheIntensity) {
    host::AmbientSettings trilight{host::AmbientMode::Trilight, {}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2};
    const host::LightProbe probe = host::MakeAmbientProbe(trilight);
    // The mean over the sphere: a third of the way from the equator to the middle of sky and ground.
    EXPECT_FLOAT_EQ(probe[0].x, 1.0f / 3);
    EXPECT_FLOAT_EQ(probe[0].y, 4.0f / 3);
    // How it changes with y: half of sky less ground.
    EXPECT_FLOAT_EQ(probe[1].x, 1);
    EXPECT_FLOAT_EQ(probe[1].z, -1);
    host::SceneLighting lighting;
    lighting.SetAmbient({host::AmbientMode::Flat, {0.5f, 0.25f, 0}, {}, {}, {}, 2});
    EXPECT_FLOAT_EQ(lighting.ambientProbe[0].x, 1);
    EXPECT_FLOAT_EQ(lighting.ambientProbe[0].y, 0.5f);
    lighting.ambientProbe[0] = Vector4(3, 3, 3, 0);
    lighting.SetAmbient({host::AmbientMode::Custom, {}, {}, {}, {}, 1});
    EXPECT_EQ(lighting.ambientProbe[0].x, 3) << "Custom keeps the probe it has";
}

}  // namespace
}  // namespace skiff
