// The host trail renderer under its component, in the real client's forward frames.

#include <gmock/gmock.h>

#include "host/render/trail_renderer.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "render/components/material_attach.h"
#include "render/components/renderer.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "world/effects/effect_stage.h"
#include "world/effects/host_trail_renderer.h"

namespace skiff::test {
namespace {

// Like the particle fixture, but the child is "Wake" and carries a trail. Tests move the node
// through `WakeOf` and read what the host recorded through `TrailOf`.
class HostTrails : public EffectStage {
protected:
    void WriteWake(std::string_view name, std::string_view settings) {
        WriteModel(name, Format(R"({{
            "MaterialAttach": {{"materials": [{{"renderer": "Wake", "material": "effect.mat"}}]}},
            "children": [{{"name": "Wake", "TrailRenderer": {0}}}]}})",
                                settings));
    }
    // Assumes that the model came from `WriteWake`, as the child and its component are
    // dereferenced unchecked.
    static host::TrailRenderer& TrailOf(RGUINode* model) {
        return *model->FindChildNodeByPath("Wake")->GetCom<RGUITrailRenderer>()->GetHostTrail();
    }
    static host::Transform& WakeOf(RGUINode* model) {
        return *model->FindChildNodeByPath("Wake")->GetGameObject()->GetTransform();
    }
};

TEST_F(HostTrails, BehindANodeMovingAtFiveUnitsASecondALifeOfOneSecondIsFiveUnitsLongAndFades) {
    WriteWake("wake", R"({"time": 1, "minVertexDistance": 0.05, "startWidth": 0.6, "endWidth": 0.6,
        "startColor": [1, 1, 1, 1], "endColor": [1, 1, 1, 0]})");
    Boot();
    RGUINode* model = Spawn("wake");
    constexpr float kStart = -3.5f, kSpeed = 5;
    float x = kStart;
    // Frame 90 is 1.5 s in, so the node ends at x = -3.5 + 7.5 = 4. A life of 1 s then keeps the
    // last 5 units, from 4 back to -1, while the first 2.5 have already expired.
    for (int frame = 0; frame <= 90; ++frame) {
        // Worked out from the frame number instead of added up, so rounding does not build up; the
        // node is moved before the step so that this frame sees the new place.
        x = kStart + kSpeed * frame / 60.0f;
        WakeOf(model).SetPosition({x, 0, 0});
        StepFrames();
    }
    const host::Image picture = game.Screenshot("host_trail");
    // Brightness above the grey, at most 255 - 64 = 191. Alpha falls evenly over 5 units, so 0.3
    // behind the head it is about 0.94, giving 180; at 2.5 it is half, giving 95; at 4.3 it is
    // about 0.14, giving 27.
    const auto brightnessAt = [&](float pointX) { return ColorAt(picture, {pointX, 0, 0}).r - kStageGrey.r; };
    EXPECT_GT(brightnessAt(x - 0.3f), 150);
    EXPECT_GT(brightnessAt(x - 0.3f), brightnessAt(x - 2.5f));
    EXPECT_GT(brightnessAt(x - 2.5f), brightnessAt(x - 4.3f));
    // Past the tail at 5 units, and below it ahead of the head, the picture must be plain
    // background within 2 levels of rounding.
    EXPECT_LE(brightnessAt(x - 5.5f), 2);
    EXPECT_LE(brightnessAt(x + 0.3f), 2);
    // The trail is 0.6 wide, so it reaches 0.3 to each side of the path and a point 0.6 above is
    // clear of it.
    EXPECT_THAT(ColorAt(picture, {x - 1, 0.6f, 0}), IsColor(kStageGrey));
}

TEST_F(HostTrails, TheRecordReachesTheHostTrailWhichAJumpOfTenUnitsKeepsAndALongerOneClears) {
    WriteWake("wake", R"({"time": 10, "minVertexDistance": 0.1, "startWidth": 0.4, "endWidth": 0.1,
        "textureMode": "Tile", "numCapVertices": 3, "startColor": [1, 0, 0, 1]})");
    Boot();
    RGUINode* model = Spawn("wake");
    host::TrailRenderer& trail = TrailOf(model);
    EXPECT_EQ(trail.time, 10);
    EXPECT_EQ(trail.minVertexDistance, 0.1f);
    EXPECT_EQ(trail.startWidth, 0.4f);
    EXPECT_EQ(trail.endWidth, 0.1f);
    EXPECT_EQ(trail.textureMode, host::LineTextureMode::Tile);
    EXPECT_EQ(trail.numCapVertices, 3);
    EXPECT_EQ(trail.startColor, Color(1, 0, 0, 1));
    EXPECT_TRUE(trail.emitting);
    // Steps of 0.5 exceed the least vertex distance of 0.1, so each frame leaves a point, and a
    // life of 10 s lets none expire during the test.
    for (int frame = 1; frame <= 5; ++frame) {
        WakeOf(model).SetPosition({frame * 0.5f, 0, 0});
        StepFrames();
    }
    const int before = trail.GetPositionCount();
    ASSERT_GE(before, 4);
    // Exactly 10 units, from 2.5 to 12.5: the limit itself still counts as movement and adds one
    // point.
    WakeOf(model).SetPosition({2.5f + 10, 0, 0});
    StepFrames();
    EXPECT_EQ(trail.GetPositionCount(), before + 1);
    // From 12.5 to 23 is 10.5 units, just over the limit, so the old points go and one is left.
    WakeOf(model).SetPosition({12.5f + 10.5f, 0, 0});
    StepFrames();
    EXPECT_EQ(trail.GetPositionCount(), 1);
}

// Items linked to one node: the first takes its renderer (the particle system, added last), the next the first other
// renderer kind, its trail; on a node without a trail the next one gets none, though the node has a particle system.
TEST_F(HostTrails, AMaterialItemOnTheSameNodeAsTheOneBeforeTakesItsTrail) {
    // Each node is named by two items in a row, as what an item gets depends on the one before it.
    // "Both" has a second renderer to give and "Lone" has none.
    WriteModel("sparks", R"({
        "MaterialAttach": {"materials": [{"renderer": "Both", "material": "effect.mat"},
            {"renderer": "Both", "material": "effect.mat"}, {"renderer": "Lone", "material": "effect.mat"},
            {"renderer": "Lone", "material": "effect.mat"}]},
        "children": [
            {"name": "Both", "TrailRenderer": {}, "ParticleSystem": {"renderer": {}}},
            {"name": "Lone", "ParticleSystem": {"renderer": {}}}]})");
    Boot();
    RGUINode* model = Spawn("sparks");
    ASSERT_NE(model, nullptr);
    RGUIMaterialAttach::InspectorInfo info;
    model->GetCom<RGUIMaterialAttach>()->GetInspectorInfo(info);
    ASSERT_EQ(info.renderers.size(), 4u);
    const RGUINode* both = model->FindChildNodeByPath("Both");
    const RGUINode* lone = model->FindChildNodeByPath("Lone");
    EXPECT_EQ(info.renderers[0].renderer, both->GetCom(ComType::ParticleSystem));
    EXPECT_EQ(info.renderers[1].renderer, both->GetCom(ComType::TrailRenderer));
    EXPECT_EQ(info.renderers[2].renderer, lone->GetCom(ComType::ParticleSystem));
    // The second item on "Lone" must end with nothing; handing it the particle system again would
    // give one renderer to two items.
    EXPECT_EQ(info.renderers[3].renderer, nullptr);
    // The comparison with the trail above would also pass if both sides were null, so this makes
    // sure that a trail was really found.
    EXPECT_NE(info.renderers[1].renderer, nullptr);
    EXPECT_NE(info.renderers[1].renderer->GetSharedMaterial(), nullptr) << "the trail got its material";
}

}  // namespace
}  // namespace skiff::test
