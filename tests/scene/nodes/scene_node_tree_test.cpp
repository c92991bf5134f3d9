#include <gmock/gmock.h>

#include "host/loop/time.h"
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

}  // namespace
}  // namespace skiff
