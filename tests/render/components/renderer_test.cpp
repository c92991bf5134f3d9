// The renderer base in the real client: the private clone that it makes and gives back, when it may share the
// keyword-combined pass, and what it answers from its batch state once the batch renderer strips host renderers.

#include "object/node_tree.h"
#include "render/batch/stage.h"

namespace skiff::test {
namespace {

// Puts renderers on a batch stage and checks their materials, their batch flags and the answers
// they give without a host renderer. Each test boots the stage before it adds a renderer. Clones
// are followed through MaterialDatas, which lists them by the shared material they came from, so a
// list of one or none shows whether a clone is out or back. What depends on drawing, such as
// visibility, is read only after a frame was drawn.
TEST_F(BatchStage, ARendererMakesOneCloneOnlyFromASharedMaterialAndGivesItBackOnce) {
    Boot();
    RGUIRenderer& renderer = Add("a", size / 2);
    RMaterial* shared = renderer.GetSharedMaterial();
    RMaterial* clone = renderer.GetMaterial();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, shared);
    EXPECT_EQ(renderer.GetMaterial(), clone);
    EXPECT_EQ(renderer.GetSharedMaterial(), shared) << "reading the clone does not put it to use";
    ASSERT_EQ(MaterialDatas::TryGetClonedMaterials(shared).size(), 1u);

    // Now the clone takes the shared material's place, and the original stays readable on its own,
    // which is what the return below goes back to.
    renderer.EnsureUseClonedMaterial();
    EXPECT_EQ(renderer.GetSharedMaterial(), clone);
    EXPECT_EQ(renderer.GetOrignalSharedMaterial(), shared);
    renderer.ResumeUseSharedMaterial();
    EXPECT_EQ(renderer.GetSharedMaterial(), shared);
    EXPECT_TRUE(MaterialDatas::TryGetClonedMaterials(shared).empty()) << "given back";
    // Nothing is given back twice, and without a shared material there is nothing to clone.
    renderer.SetSharedMaterial(shared);
    renderer.SetSharedMaterial(nullptr);
    EXPECT_EQ(renderer.GetMaterial(), nullptr);
    EXPECT_FALSE(ui.log.Has("ReleaseClonedMaterial"));
    EXPECT_TRUE(MaterialDatas::TryGetClonedMaterials(shared).empty());
}

TEST_F(BatchStage, OnlyARendererMeasuredSmallerThanAFifthOfTheScreenMayCombineKeywords) {
    Boot();
    RGUIRenderer& renderer = Add("a", size / 2);
    // The limit is strict: 0.1999 may combine and 0.2 may not. A size of 0 counts as not yet
    // measured, so it is refused although it is below the limit.
    const struct {
        bool isAllowed;
        float screenSize;
        bool isCombined;
    } cases[] = {
        {true, 0.1999f, true}, {true, 0.2f, false}, {true, 0, false}, {false, 0.1f, false}, {true, 0.1f, true}};
    // One renderer runs through the cases in order, so each also has to overwrite the last answer.
    // The final two differ only in the permission, at size 0.1, and the flag goes from false to
    // true.
    for (const auto& [isAllowed, screenSize, isCombined] : cases) {
        renderer.SetMaterialCanKeywordCombined(isAllowed);
        renderer.SetRendererScreenSize(screenSize);
        EXPECT_EQ(renderer.batchData.isKeywordCombined, isCombined) << isAllowed << " " << screenSize;
    }
    // The last case left the flag true at size 0.1. No new size follows here, so the permission
    // setter has to update the flag itself.
    renderer.SetMaterialCanKeywordCombined(false);
    EXPECT_FALSE(renderer.batchData.isKeywordCombined) << "a withdrawn permission counts at once";
}

TEST_F(BatchStage, ARendererBackFromItsPoolKeepsNothingOfItsLastUse) {
    Boot();
    RGUIMeshRenderer& renderer = Add("a", size / 2);
    RMaterial* shared = renderer.GetSharedMaterial();
    // From here on the renderer gets a value unlike the fresh one for each property checked after
    // reuse, for example order 7 against 0 and layer mask 4 against 1.
    renderer.SetSortingOrder(7);
    renderer.SetRenderingLayerMask(4);
    renderer.SetForceRenderingOff(true, RendererVisibles::RenderingReason::Anim);
    renderer.EnsureUseClonedMaterial();
    renderer.SetMaterialCanKeywordCombined(true);
    renderer.SetRendererScreenSize(0.1f);
    DrawFrame();
    ASSERT_EQ(MaterialDatas::TryGetClonedMaterials(shared).size(), 1u);

    ASSERT_TRUE(RGUINodeTree::DestroyNodes(renderer.GetGameObject()));
    StepFrames(2);
    EXPECT_TRUE(MaterialDatas::TryGetClonedMaterials(shared).empty()) << "its clone went back";
    RGUIMeshRenderer& again = Add("b", size / 2);
    // Has to hold before the rest means anything: a different object would show fresh values
    // without any reset.
    ASSERT_EQ(&again, &renderer) << "the pool hands the same component out again";
    EXPECT_EQ(again.GetSortingOrder(), 0);
    EXPECT_EQ(again.GetRenderingLayerMask(), 1u);
    EXPECT_EQ(again.GetForceRenderingOffFlag(), 0);
    EXPECT_EQ(again.GetOrignalSharedMaterial(), Material("b"));
    EXPECT_NE(again.GetMaterial(), nullptr) << "a clone of its new material";
    // Permission is granted again but no size is set. Had the old 0.1 survived the pool, the flag
    // would turn true here.
    again.SetMaterialCanKeywordCombined(true);
    EXPECT_FALSE(again.batchData.isKeywordCombined) << "not measured since";
}

TEST_F(BatchStage, AStrippedRendererAnswersFromItsBatchState) {
    Boot();
    RGUIRenderer& renderer = Add("a", {100, 50});
    ASSERT_TRUE(RGUIRenderer::IsStripped());
    EXPECT_EQ(renderer.GetComponent(), nullptr);
    EXPECT_EQ(renderer.GetSortingLayerName(), "Unknown");
    EXPECT_FALSE(renderer.CheckRendererIsNull()) << "its node stands";

    // The mesh's box, carried into the world by the node: placed at (100, 50) and ten times larger.
    EXPECT_EQ(renderer.GetBounds(), Bounds({100, 50, 0}, {5, 5, 0}));
    renderer.GetMeshFilter()->SetSharedMesh(nullptr);
    EXPECT_EQ(renderer.GetBounds(), Bounds()) << "without a mesh, a zero box at the origin";

    using enum RendererVisibles::RenderingReason;
    // Two reasons are set, so that clearing the whole flag is seen to drop both and not just the
    // latest.
    renderer.SetForceRenderingOff(true, Anim);
    renderer.SetForceRenderingOff(true, Mesh);
    EXPECT_TRUE(renderer.GetForceRenderingOff());
    renderer.SetForceRenderingOffFlag(0);
    EXPECT_FALSE(renderer.GetForceRenderingOff()) << "every reason at once";

    // Visible as the last frame's culling found it.
    renderer.GetMeshFilter()->SetSharedMesh(square.Get());
    // The mesh taken away above is back by now, and a frame has to be drawn before visibility is
    // asked for.
    DrawFrame();
    EXPECT_TRUE(renderer.IsVisible());
    renderer.GetTransform()->SetPosition({-1000, -1000, 0});
    // Moving the node does not settle the answer by itself; this frame's culling finds it far
    // outside the view.
    DrawFrame();
    EXPECT_FALSE(renderer.IsVisible());
}

}  // namespace
}  // namespace skiff::test
