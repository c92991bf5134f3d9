/*
 * Shows two identical rich labels and checks that they share one mesh, that rebuilding the font
 * atlas leaves the picture pixel for pixel the same, and that text set from a script reaches that
 * mesh.
 */
#include "labels.h"

namespace skiff::test {
namespace {

TEST(Text, RichLabelsShareAMeshSurviveAnAtlasRebuildAndFollowScripts) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "A", "Text": {"text": "Hi <color=#ff0000><b>世界</b></color>, 你好 wrap", "fontSize": 22}},
        {"name": "B", "Text": {"text": "Hi <color=#ff0000><b>世界</b></color>, 你好 wrap", "fontSize": 22}}]})");
    RGUIText* text = ui.Get<RGUIText>("A");
    EXPECT_EQ(text->graphicMesh, ui.Get<RGUIText>("B")->graphicMesh);
    const host::Image before = ui.Screenshot("text_rich");
    EXPECT_GT(CountNear(before, kRed), 100);

    text->GetFont()->RebuildAtlas();
    EXPECT_TRUE(ui.Screenshot().rgba == before.rgba);

    EXPECT_EQ(ui.Run("label = Find('A'):GetComponent(typeof(OrvelEngine.UI.Text)) label.text = '波'"), "");
    StepFrames(1);
    // One character makes one quad, hence four vertices.
    EXPECT_EQ(text->graphicMesh->vertexCount, 4);
    // The target does not fit in 32 bits.
    EXPECT_EQ(ui.Run("label:DoNumberTo(0, 5000000000, 0.1)"), "");
    StepSeconds(0.3f);
    EXPECT_EQ(ui.Eval("label.text"), "5000000000");

    ui.Restart();
    ui.ShowDefined("view");
    EXPECT_TRUE(ui.Screenshot().rgba == before.rgba);
}

}  // namespace
}  // namespace skiff::test
