#include <gmock/gmock.h>

#include <limits>

#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/render/light.h"
#include "host/render/reflection_probe.h"
#include "host/scene/game_object.h"
#include "render/batch/batch_core.h"
#include "render/objects/render_engine.h"
#include "render/objects/shims/game_object.h"
#include "scene/nodes/renderer_node.h"
#include "scene/nodes/scene_node_tree.h"
#include "scene/scene_part.h"
#include "support/frames.h"

namespace skiff {
namespace {

using ::testing::ElementsAre;

/// Hears which renderer nodes' matrices changed.
class MatrixListener final : public IRScenePart {
public:
    void Initialize(RScene&) override {}
    void Release() override {}
    void OnRendererMatrixChange(RSceneRendererNode& node) override { told.push_back(&node); }

    std::vector<RSceneRendererNode*> told;
};

SceneTransformItem Linked(int16_t linkId, int16_t parentLinkId) {
    return {.scaleId = 1, .linkId = linkId, .parentLinkId = parentLinkId};
}

/// An empty object (link 1) holds renderer 0 (link 2), which holds renderer 1 (link 3), and renderer 2 (link 4).
/// Renderer 3 claims link 2 again, renderer 4 has none. The empty object turns; so would an object of link 99.
RSceneDataRef LinkedScene() {
    auto data = MakeRef<RSharedSceneData>();
    data->sceneName = "links_main";
    data->float3Pool = {Vector3(), Vector3::One(), Vector3(0, 90, 0)};
    data->float4Pool = {Vector4(0, 0, 0, 1)};
    data->emptys = {Linked(1, -1)};
    for (const SceneTransformItem& transform : {Linked(2, 1), Linked(3, 2), Linked(4, 1), Linked(2, -1), Linked(-1, 1)})
        data->renderers.push_back({.transform = transform});
    data->rotateThiss = {{.linkId = 1, .rotationSpeedId = 2, .rotationSpeedRadio = 1},
                         {.linkId = 99, .rotationSpeedId = 2, .rotationSpeedRadio = 1}};
    return data;
}

class NodeTree : public ::testing::Test {
protected:
    void SetUp() override { tree.Initialize(root.GetTransform(), LinkedScene(), &listener); }
    void TearDown() override {
        tree.Release();
        RSceneNodeTree::OnGameStop();
    }
    RSceneRendererNode* Renderer(int i) { return tree.GetRendererNodes()[static_cast<size_t>(i)].get(); }
    std::vector<bool> Activity() {
        std::vector<bool> active;
        for (const auto& node : tree.GetRendererNodes()) active.push_back(node->isNodeActive);
        return active;
    }

    RGameObject root{"root"};
    MatrixListener listener;
    RSceneNodeTree tree;
};

TEST_F(NodeTree, LinksTheFirstNodeOfEachIdAndGathersWholeSubtreesDepthFirst) {
    RSceneNodeTree::TreeNode* holder = tree.GetLinkNode(1);
    ASSERT_EQ(holder, tree.GetEmptys()[0].get());
    EXPECT_EQ(tree.GetLinkNode(2), Renderer(0)) << "the first node of a link id keeps it";
    EXPECT_EQ(tree.GetLinkNode(99), nullptr);
    EXPECT_EQ(Renderer(3)->parent, nullptr);
    EXPECT_EQ(Renderer(4)->parent, nullptr) << "no link, so no parent";
    EXPECT_EQ(tree.GetHeroLight(), nullptr) << "no light record";

    std::vector<RSceneRendererNode*> gathered{Renderer(4)};
    tree.GetRendererNodesInChildren(gathered, holder, true);
    EXPECT_THAT(gathered, ElementsAre(Renderer(0), Renderer(1), Renderer(2)));
    tree.GetRendererNodesInChildren(gathered, Renderer(0), true);
    EXPECT_THAT(gathered, ElementsAre(Renderer(0), Renderer(1)));

    tree.SetNodeIsActive(holder, false);
    EXPECT_THAT(Activity(), ElementsAre(false, false, false, true, true));
    ASSERT_NE(holder->GetGameObject().GetHostGameObject(), nullptr);
    EXPECT_FALSE(holder->GetGameObject().GetHostGameObject()->GetActiveSelf());
    tree.SetNodeIsActive(Renderer(0), true);
    EXPECT_THAT(Activity(), ElementsAre(true, true, false, true, true));
    tree.SetNodeIsActive(nullptr, false);
}

TEST_F(NodeTree, ATurningObjectTellsTheBatchDrawOfEveryRendererBelowItEachFrame) {
    ASSERT_EQ(tree.GetNodeComs().size(), 2u);
    tree.Update();
    tree.Update();
    EXPECT_THAT(listener.told,
                ElementsAre(Renderer(0), Renderer(1), Renderer(2), Renderer(0), Renderer(1), Renderer(2)));

    // The scene runs on while a switch completes, but its renderers are pooled, for the next scene to take: it tells
    // of none of them.
    listener.told.clear();
    tree.ReleaseRenderers();
    tree.Update();
    EXPECT_THAT(listener.told, testing::IsEmpty());
}

// Each camera, light and probe record is set on the host component of its node; a minimap camera whose texture has no
// width or height maps nothing, as its aspect would divide by zero, and one with a texture maps by its yaw.
TEST(NodeTreeRecords, SetTheirHostComponentsAndAMinimapOfNoSizeMapsNothing) {
    const RSceneNodeTree::MinimapCameraHooks saved = RSceneNodeTree::minimapCameraHooks;
    RSceneNodeTree::minimapCameraHooks = {
        .attach = [](host::GameObject& object, const SceneCameraItem&) -> host::Component* {
            return object.GetComponent<host::Camera>();
        },
        .detach = [](host::Component&) {}};
    auto data = MakeRef<RSharedSceneData>();
    data->sceneName = "records_main";
    data->float3Pool = {Vector3(), Vector3::One(), Vector3(100, 30, 200), Vector3(4, 5, 6), Vector3(0, 1, 0)};
    data->float4Pool = {Vector4(0, 0, 0, 1), Vector4(0.25f, 0.5f, 0.75f, 1)};
    const SceneTransformItem at{.positionId = 2, .scaleId = 1, .linkId = -1, .parentLinkId = -1};
    data->cameras = {{.transform = at,
                      .enabled = 1,
                      .orthographic = 1,
                      .orthographicSize = 50,
                      .clearFlags = 2,
                      .colorId = 1,
                      .cullingMask = 0x30,
                      .fieldOfView = 40,
                      .nearClipPlane = 0.5f,
                      .farClipPlane = 900,
                      .depth = 3,
                      .isMinimapCamera = 1,
                      .minimapTextureWidth = 0,
                      .minimapTextureHeight = 256,
                      .minimapSnapEulerAnglesY = 90}};
    data->lights = {
        {.transform = at, .type = 2, .colorId = 1, .intensity = 2.5f, .cullingMask = 0x7, .renderingLayerMask = 0x101}};
    data->reflectionProbes = {
        {.transform = at, .importance = 4, .intensity = 0.5f, .blendDistance = 2, .sizeId = 3, .centerId = 4}};
    RGameObject root("root");
    RSceneNodeTree tree;
    tree.Initialize(root.GetTransform(), data, nullptr);

    const host::Camera& camera = *tree.GetCameraNodes()[0]->camera;
    EXPECT_TRUE(camera.GetEnabled());
    EXPECT_TRUE(camera.GetOrthographic());
    EXPECT_EQ(camera.GetOrthographicSize(), 50);
    EXPECT_EQ(camera.GetClearFlags(), static_cast<host::CameraClearFlags>(2));
    EXPECT_EQ(camera.GetBackgroundColor(), Color(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(camera.GetCullingMask(), 0x30);
    EXPECT_EQ(camera.GetFieldOfView(), 40);
    EXPECT_EQ(camera.GetNearClipPlane(), 0.5f);
    EXPECT_EQ(camera.GetFarClipPlane(), 900);
    EXPECT_EQ(camera.GetDepth(), 3);
    const host::Light& light = *tree.GetHeroLight();
    EXPECT_EQ(light.type, static_cast<host::LightType>(2));
    EXPECT_EQ(light.color, Color(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(light.intensity, 2.5f);
    EXPECT_EQ(light.cullingMask, 0x7);
    EXPECT_EQ(light.renderingLayerMask, 0x101u);
    const host::ReflectionProbe& probe = *tree.GetRefelctionProbeNodes()[0]->reflectionProbe;
    EXPECT_EQ(probe.mode, host::ReflectionProbeMode::Custom);
    EXPECT_EQ(probe.importance, 4);
    EXPECT_EQ(probe.intensity, 0.5f);
    EXPECT_EQ(probe.blendDistance, 2);
    EXPECT_EQ(probe.size, Vector3(4, 5, 6));
    EXPECT_EQ(probe.center, Vector3(0, 1, 0));

    RSceneNodeTree::CameraNode& minimap = *tree.GetCameraNodes()[0];
    ASSERT_EQ(tree.GetMinimapCameraNode(), &minimap);
    EXPECT_EQ(tree.TransformWorldToMinimapUV({50, 0, 150}), Vector2()) << "no width";
    EXPECT_EQ(tree.TransformMinimapUVToWorld({0.5f, 0.5f}), Vector3()) << "no width";
    minimap.minimapTextureWidth = 512;
    minimap.minimapTextureHeight = 0;
    EXPECT_EQ(tree.TransformMinimapUVToWorld({0.5f, 0.5f}), Vector3()) << "no height";
    minimap.minimapTextureHeight = 256;
    const Vector2 uv = tree.TransformWorldToMinimapUV({100, 0, 200});
    EXPECT_NEAR(uv.x, 0, 1e-6f);
    EXPECT_NEAR(uv.y, 0, 1e-6f);
    // A snap yaw of 0 takes the camera's own; any other ignores how the camera is turned. The map is half as high as
    // wide, and its camera's view 100 across.
    struct Case {
        float snapYaw, cameraYaw;
        Vector2 uv;
    };
    for (const Case& test : {Case{90, 0, {0, 0.5f}}, {90, 45, {0, 0.5f}}, {0, 90, {0, 0.5f}}, {0, 0, {0.25f, 0}}}) {
        minimap.minimapSnapEulerAnglesY = test.snapYaw;
        minimap.GetTransform().SetLocalPose({100, 30, 200}, Quaternion::Euler({0, test.cameraYaw, 0}), Vector3::One());
        const Vector2 mapped = tree.TransformWorldToMinimapUV({150, 0, 200});
        EXPECT_NEAR(mapped.x, test.uv.x, 1e-5f) << test.snapYaw << " " << test.cameraYaw;
        EXPECT_NEAR(mapped.y, test.uv.y, 1e-5f) << test.snapYaw << " " << test.cameraYaw;
        const Vector3 back = tree.TransformMinimapUVToWorld(mapped);
        EXPECT_NEAR(back.x, 150, 1e-3f) << test.snapYaw << " " << test.cameraYaw;
        EXPECT_NEAR(back.z, 200, 1e-3f) << test.snapYaw << " " << test.cameraYaw;
    }

    tree.Release();
    RSceneNodeTree::OnGameStop();
    RSceneNodeTree::minimapCameraHooks = saved;
}

TEST(SceneRotateThis, TurnsBySpeedTimesFrameTimeTimesItsFactorInThatOrder) {
    // With these speeds and this factor, multiplying the frame time by the factor first rounds the turn differently.
    const Vector3 speed(45, 60, 90);
    constexpr float kFactor = 0.7f;
    auto data = MakeRef<RSharedSceneData>();
    data->sceneName = "turns_main";
    data->float3Pool = {Vector3(), Vector3::One(), speed};
    data->float4Pool = {Vector4(0, 0, 0, 1)};
    data->emptys = {Linked(1, -1)};
    data->rotateThiss = {{.linkId = 1, .rotationSpeedId = 2, .rotationSpeedRadio = kFactor}};
    host::Clock::UseManual(1.0 / 60);
    test::StepFrames();
    RGameObject root{"root"};
    RSceneNodeTree tree;
    tree.Initialize(root.GetTransform(), data, nullptr);
    RTransform& turned = tree.GetLinkNode(1)->GetGameObject().GetTransform();
    const Quaternion before = turned.GetRotation();
    tree.Update();
    ASSERT_GT(host::Time::GetDeltaTime(), 0);
    ASSERT_NE(turned.GetRotation().y, before.y) << "it turns";
    RGameObject still{"still"};
    still.GetTransform().SetLocalPose({}, before, Vector3::One());
    still.GetTransform().Rotate(speed * host::Time::GetDeltaTime() * kFactor);
    const Quaternion rotation = turned.GetRotation(), wanted = still.GetTransform().GetRotation();
    // Component by component, since rotations compare equal within a tolerance.
    EXPECT_EQ((std::array{rotation.x, rotation.y, rotation.z, rotation.w}),
              (std::array{wanted.x, wanted.y, wanted.z, wanted.w}));
    tree.Release();
    RSceneNodeTree::OnGameStop();
    host::Clock::UseReal();
}

// Scene data is not to be trusted: a speed or factor that makes the turn not a number leaves the node as it stands,
// where turning by it would leave the pose of a renderer without a host object, and its matrix, not a number for good.
TEST(SceneRotateThis, ATurnThatIsNotANumberLeavesTheNodeAsItStands) {
    const bool wasReserving = std::exchange(REngineCore::isReserveHostGo, false);
    for (const auto& [speed, factor] : {std::pair{Vector3(0, 90, 0), std::numeric_limits<float>::quiet_NaN()},
                                        {Vector3(0, std::numeric_limits<float>::infinity(), 0), 1.0f}}) {
        auto data = MakeRef<RSharedSceneData>();
        data->sceneName = "turns_main";
        data->float3Pool = {Vector3(), Vector3::One(), speed};
        data->float4Pool = {Vector4(0, 0, 0, 1)};
        data->renderers = {{.transform = Linked(1, -1)}};
        data->rotateThiss = {{.linkId = 1, .rotationSpeedId = 2, .rotationSpeedRadio = factor}};
        host::Clock::UseManual(1.0 / 60);
        test::StepFrames();
        RGameObject root{"root"};
        RSceneNodeTree tree;
        tree.Initialize(root.GetTransform(), data, nullptr);
        tree.Update();
        RTransform& turned = tree.GetLinkNode(1)->GetGameObject().GetTransform();
        ASSERT_EQ(turned.GetGameObject().GetHostGameObject(), nullptr);
        const Matrix4x4& matrix = turned.GetLocalToWorldMatrix();
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(matrix.GetColumn(column), Matrix4x4::Identity().GetColumn(column))
                << "speed " << speed.y << ", factor " << factor;
        }
        tree.Release();
        RSceneNodeTree::OnGameStop();
        host::Clock::UseReal();
    }
    REngineCore::isReserveHostGo = wasReserving;
}

// Either engine's switch gives every renderer node a host object, though nothing else asks for one.
TEST(NodeTreeRecords, TheBatchRenderersReserveSwitchGivesEveryRendererAHostObject) {
    const bool wasReserving = std::exchange(REngineCore::isReserveHostGo, false);
    for (const bool isReserved : {false, true}) {
        const bool wasBatchReserving = std::exchange(RBatchCore::isReserveHostObject, isReserved);
        auto data = MakeRef<RSharedSceneData>();
        data->sceneName = "reserved_main";
        data->float3Pool = {Vector3(), Vector3::One()};
        data->float4Pool = {Vector4(0, 0, 0, 1)};
        data->renderers = {{.transform = Linked(1, -1)}};
        RGameObject root{"root"};
        RSceneNodeTree tree;
        tree.Initialize(root.GetTransform(), data, nullptr);
        const RGameObject& node = tree.GetLinkNode(1)->GetGameObject();
        EXPECT_EQ(node.GetHostGameObject() != nullptr, isReserved);
        tree.Release();
        RSceneNodeTree::OnGameStop();
        RBatchCore::isReserveHostObject = wasBatchReserving;
    }
    REngineCore::isReserveHostGo = wasReserving;
}

// A renderer node goes back to the pool of what it had, a collider, a host object or neither, and the next scene takes
// each record's node only from the pool of what that record needs: a plain record never takes a node with a host
// object, though one waits.
TEST(NodeTreeRecords, ANextSceneTakesRendererNodesOnlyFromThePoolOfWhatEachRecordNeeds) {
    const bool wasReserving = std::exchange(REngineCore::isReserveHostGo, false);
    const bool wasBatchReserving = std::exchange(RBatchCore::isReserveHostObject, false);
    const auto scene = [](std::initializer_list<std::pair<int16_t, int>> renderers) {
        auto data = MakeRef<RSharedSceneData>();
        data->sceneName = "pools_main";
        data->float3Pool = {Vector3(), Vector3::One()};
        data->float4Pool = {Vector4(0, 0, 0, 1)};
        for (const auto& [linkId, useCollider] : renderers)
            data->renderers.push_back(
                {.transform = Linked(linkId, -1), .useCollider = static_cast<uint8_t>(useCollider)});
        data->needReserveHostGoLinkidSet = {2};
        return data;
    };
    RGameObject root{"root"};
    RSceneNodeTree tree;
    tree.Initialize(root.GetTransform(), scene({{1, 1}, {2, 0}, {3, 0}}), nullptr);
    std::vector<const RSceneRendererNode*> first;
    for (const auto& node : tree.GetRendererNodes()) first.push_back(node.get());
    EXPECT_TRUE(first[1]->HasHostObject()) << "its link is reserved";
    EXPECT_FALSE(first[2]->HasHostObject());
    tree.Release();
    RSceneNodeTree::PoolCounts pools = RSceneNodeTree::GetPoolCounts();
    EXPECT_EQ(std::tuple(pools.colliderRenderers, pools.reserveGoRenderers, pools.renderers), std::tuple(1, 1, 1));

    tree.Initialize(root.GetTransform(), scene({{4, 0}, {5, 0}, {6, 1}}), nullptr);
    const auto next = tree.GetRendererNodes();
    EXPECT_EQ(next[0].get(), first[2]);
    EXPECT_TRUE(std::ranges::find(first, next[1].get()) == first.end()) << "a new one, not the reserved node";
    EXPECT_FALSE(next[1]->HasHostObject());
    EXPECT_EQ(next[2].get(), first[0]);
    pools = RSceneNodeTree::GetPoolCounts();
    EXPECT_EQ(std::tuple(pools.colliderRenderers, pools.reserveGoRenderers, pools.renderers), std::tuple(0, 1, 0));
    tree.Release();
    RSceneNodeTree::OnGameStop();
    RBatchCore::isReserveHostObject = wasBatchReserving;
    REngineCore::isReserveHostGo = wasReserving;
}

// The engine's own switch gives every shim a host object, so the nodes go back to the pool of those that have one; the
// next scene takes them from there rather than making new ones beside them.
TEST(NodeTreeRecords, TheEnginesReserveSwitchReusesItsRendererNodesInTheNextScene) {
    const bool wasReserving = std::exchange(REngineCore::isReserveHostGo, true);
    const bool wasBatchReserving = std::exchange(RBatchCore::isReserveHostObject, false);
    auto data = MakeRef<RSharedSceneData>();
    data->sceneName = "reserved_main";
    data->float3Pool = {Vector3(), Vector3::One()};
    data->float4Pool = {Vector4(0, 0, 0, 1)};
    data->renderers = {{.transform = Linked(1, -1)}};
    RGameObject root{"root"};
    RSceneNodeTree tree;
    tree.Initialize(root.GetTransform(), data, nullptr);
    const RSceneNodeTree::TreeNode* first = tree.GetLinkNode(1);
    ASSERT_NE(first->GetGameObject().GetHostGameObject(), nullptr);
    tree.Release();
    tree.Initialize(root.GetTransform(), data, nullptr);
    EXPECT_EQ(tree.GetLinkNode(1), first);
    const RSceneNodeTree::PoolCounts pools = RSceneNodeTree::GetPoolCounts();
    EXPECT_EQ(pools.renderers + pools.reserveGoRenderers, 0) << "no node is left pooled beside a new one";
    tree.Release();
    RSceneNodeTree::OnGameStop();
    RBatchCore::isReserveHostObject = wasBatchReserving;
    REngineCore::isReserveHostGo = wasReserving;
}

}  // namespace
}  // namespace skiff
