#include <algorithm>
#include <functional>
#include <vector>

#include "host/base/format.h"
#include "object/node.h"
#include "render/batch/context.h"
#include "render/batch/draw_culling.h"
#include "render/batch/stage.h"
#include "render/objects/material.h"
#include "render/pipeline/cameras.h"
#include "support/frames.h"
#include "support/graphics.h"

namespace skiff::test {
namespace {

constexpr int kDefault = 0;
/// A layer that no camera of the stage sees.
constexpr int kHidden = 9;

/// Culls for one camera of a frame after another, as the frame's cameras do, with the stage's camera standing in for
/// each in turn.
class BatchCulling : public BatchStage {
protected:
    void SetUp() override { Boot(); }

    /// Whether the camera of `index` in the frame, which sees the layers of `mask`, would draw each renderer.
    std::vector<bool> Cull(int index, int mask, const std::vector<const RGUIRenderer*>& renderers) {
        camera->SetCullingMask(mask);
        // Afresh for each, as a frame in between leaves its own camera current.
        RBatchPipelineContext context;
        context.SetCamera(*camera);
        Cameras::SetCurrentCamera(context);
        context.cameraRenderIndex = index;
        RBatchDrawCulling::UpdateCulling(context);
        const auto& drawn = RBatchDrawCulling::GetDrawRenderers();
        std::vector<bool> isDrawn;
        for (const RGUIRenderer* renderer : renderers)
            isDrawn.push_back(std::ranges::find(drawn, &renderer->batchData) != drawn.end());
        return isDrawn;
    }

    static RGUIMeshRenderer& Hide(RGUIMeshRenderer& renderer) {
        renderer.GetGameObject()->SetLayer(kHidden);
        renderer.batchData.SetLayer(kHidden);
        return renderer;
    }

    /// Draws a frame with the stage's camera seeing only the default layer, and counts what it drew.
    int CountDrawn() {
        camera->SetCullingMask(1 << kDefault);
        return CountPixels(ui.Screenshot(), kWhite);
    }
};

// The culling keeps its own copy of each renderer's layer, so that a camera after the first need not read the
// renderers of layers it does not see: the copy follows each way the layer is changed after the renderer joined.
TEST_F(BatchCulling, EveryCameraSeesTheLayerThatARendererHasNow) {
    RGUIMeshRenderer& moved = Add("a", {20, 20});
    moved.GetGameObject()->SetName("Moved");
    RGUIMeshRenderer& still = Add("a", {40, 20});
    // Between them in the slots, so that the walk passes over the moved one with others on both sides.
    RGUIMeshRenderer& hidden = Hide(Add("a", {60, 20}));
    StepFrames(1);
    ASSERT_GE(moved.batchData.cullingSlotIndex, 0);
    const std::vector<const RGUIRenderer*> renderers{&moved, &still, &hidden};

    const struct {
        const char* how;
        std::function<void(int layer)> change;
    } ways[] = {
        {"the renderer's own", [&](int layer) { moved.batchData.SetLayer(layer); }},
        {"its node's, from a script",
         [&](int layer) {
             ASSERT_EQ(ui.Run(Format("OrvelEngine.GameObject.Find('Eye/Moved').layer = {0}", layer)), "");
             ASSERT_EQ(moved.GetGameObject()->GetLayer(), layer);
         }},
    };
    for (const auto& [how, change] : ways) {
        SCOPED_TRACE(how);
        change(kHidden);
        for (const int first : {0, 1}) {
            EXPECT_EQ(Cull(first, 1 << kDefault, renderers), (std::vector{false, true, false}));
            EXPECT_EQ(Cull(1 - first, 1 << kHidden, renderers), (std::vector{true, false, true}));
        }
        EXPECT_EQ(CountDrawn(), 100) << "only the one that stayed is in the frame";

        change(kDefault);
        for (const int first : {0, 1}) {
            EXPECT_EQ(Cull(first, 1 << kDefault, renderers), (std::vector{true, true, false}));
            EXPECT_EQ(Cull(1 - first, 1 << kHidden, renderers), (std::vector{false, false, true}));
        }
        EXPECT_EQ(CountDrawn(), 200);
    }
}

// While no transform moves, the culling tests the copy of each renderer's matrix that it took from the transform;
// a move, or another renderer in the slot, makes it read the transform again.
TEST_F(BatchCulling, AStillFrameTestsTheCopiedPoseUntilAMoveOrAnotherRendererInTheSlot) {
    RGUIMeshRenderer& first = Add("a", {20, 20});
    RGUIMeshRenderer& second = Add("a", {40, 20});
    RGUIMeshRenderer& last = Add("a", {60, 20});
    StepFrames(1);
    const int slot = first.batchData.cullingSlotIndex;
    ASSERT_GE(slot, 0);
    const std::vector<const RGUIRenderer*> renderers{&first, &second, &last};
    EXPECT_EQ(Cull(0, 1 << kDefault, renderers), (std::vector{true, true, true}));
    const Vector3 inView = first.GetTransform()->GetPosition();
    const Vector3 outOfView = inView + Vector3(10 * size.x, 0, 0);
    for (int turn = 0; turn < 2; ++turn) {
        first.GetTransform()->SetPosition(outOfView);
        EXPECT_EQ(Cull(0, 1 << kDefault, renderers), (std::vector{false, true, true}));
        EXPECT_EQ(Cull(1, 1 << kDefault, renderers), (std::vector{false, true, true})) << "still, from the copy";
        first.GetTransform()->SetPosition(inView);
        EXPECT_EQ(Cull(0, 1 << kDefault, renderers), (std::vector{true, true, true}));
    }

    // The last takes the first one's slot, whose copy put it out of view, and nothing moves.
    first.GetTransform()->SetPosition(outOfView);
    EXPECT_EQ(Cull(0, 1 << kDefault, renderers), (std::vector{false, true, true}));
    first.SetIsEnabled(false);
    EXPECT_EQ(Cull(0, 1 << kDefault, renderers), (std::vector{false, true, true}));
    EXPECT_EQ(last.batchData.cullingSlotIndex, slot);
    EXPECT_EQ(CountDrawn(), 200);
}

// What only the first camera of a frame does for renderers that it does not see, and what a later one still does.
TEST_F(BatchCulling, ALaterCameraStillLetsGoOfARendererWhoseNodeStoppedBeingActiveUnheard) {
    RGUIMeshRenderer& seen = Add("a", {20, 20});
    RGUIMeshRenderer& hidden = Hide(Add("a", {40, 20}));
    StepFrames(1);
    ASSERT_GE(hidden.batchData.cullingSlotIndex, 0);

    hidden.batchData.isVisibleInMonitor = true;
    Cull(0, 1 << kDefault, {});
    EXPECT_FALSE(hidden.batchData.isVisibleInMonitor) << "the first camera marks what it does not see";
    hidden.batchData.isVisibleInMonitor = true;
    Cull(1, 1 << kDefault, {});
    EXPECT_TRUE(hidden.batchData.isVisibleInMonitor) << "a later one leaves the mark to the first";

    // Between the cameras of a frame, unheard by its renderer.
    hidden.node->SetActiveState(ActiveState::Disable);
    EXPECT_EQ(Cull(1, 1 << kDefault, {&seen}), std::vector{true});
    EXPECT_LT(hidden.batchData.cullingSlotIndex, 0);
    EXPECT_FALSE(hidden.batchData.isVisibleInMonitor);
}

// The culling knows a renderer's material alive without reading it while no material has changed since its render
// state was taken; each way that a material dies or is replaced under a renderer that was drawn makes it look again.
TEST_F(BatchCulling, ARendererWhoseMaterialIsDestroyedIsNoLongerDrawn) {
    const struct {
        const char* how;
        const char* material;
        bool isCloned;
        std::function<void(RGUIMeshRenderer&, RMaterial& dead)> kill;
    } ways[] = {
        {"its clone is destroyed", "a", true,
         [](RGUIMeshRenderer& renderer, RMaterial&) { renderer.batchData.batchMaterial.material->Destroy(); }},
        {"the shared material that it draws with is destroyed", "b", false,
         [](RGUIMeshRenderer& renderer, RMaterial&) { renderer.batchData.batchMaterial.material->Destroy(); }},
        {"it is given a destroyed one", "a", false,
         [](RGUIMeshRenderer& renderer, RMaterial& dead) {
             renderer.batchData.batchMaterial.SetMaterial(&dead, &renderer, false);
             EXPECT_EQ(renderer.batchData.batchMaterial.material.GetEvenIfDestroyed(), &dead);
         }},
        {"its clone is destroyed and its render state asked after", "a", true,
         [](RGUIMeshRenderer& renderer, RMaterial&) {
             renderer.batchData.batchMaterial.material->Destroy();
             renderer.batchData.batchMaterial.GetRenderQueue();
         }},
    };
    for (const auto& [how, material, isCloned, kill] : ways) {
        SCOPED_TRACE(how);
        RGUIMeshRenderer& renderer = Add(material, {20, 20});
        RGUIMeshRenderer& other = Add("a", {40, 20});
        // Made before the frame, so that its making and its destroy do not move the count after the frame.
        const Ref<RMaterial> dead = MakeRef<RMaterial>(renderer.GetMaterial());
        dead->Destroy();
        if (isCloned) renderer.EnsureUseClonedMaterial();
        StepFrames(1);
        ASSERT_EQ(renderer.batchData.batchMaterial.material->isCloned, isCloned);
        EXPECT_EQ(Cull(0, 1 << kDefault, {&renderer, &other}), (std::vector{true, true}));
        EXPECT_TRUE(renderer.batchData.batchMaterial.HasMaterial());

        kill(renderer, *dead);
        EXPECT_FALSE(renderer.batchData.batchMaterial.HasMaterial());
        EXPECT_EQ(Cull(0, 1 << kDefault, {&renderer, &other}), (std::vector{false, true}));
        EXPECT_EQ(CountDrawn(), 100) << "only the other one is in the frame";
        renderer.node->SetActiveState(ActiveState::Disable);
        other.node->SetActiveState(ActiveState::Disable);
    }
}

}  // namespace
}  // namespace skiff::test
