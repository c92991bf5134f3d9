// Skinned characters in the real client: the bones that a template links, and the shape they bend, in pixels.

#include "render/components/skinned_mesh_renderer.h"

#include <gmock/gmock.h>

#include "host/base/format.h"
#include "host/gfx/image.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/graphics.h"
#include "support/math_matchers.h"
#include "ui/canvas/canvas.h"

namespace skiff {
namespace {

using test::IsColor;

constexpr Color32 kRed(255, 0, 0);
constexpr Color32 kGrey(64, 64, 64);

/// A bar 4 high and 0.5 wide, standing on y = -2, in rows half a unit apart. The lower bone holds the bottom, the upper
/// one (at y = 0) the top; the rows around the middle are shared, never evenly, so that one bone always leads.
std::string MakeBarMesh() {
    std::string positions, normals, uvs, weights, indices, triangles;
    constexpr int kRows = 9;
    const auto upperWeight = [](float y) {
        return y <= -1 ? 0.0f : y == -0.5f ? 0.2f : y == 0 ? 0.45f : y == 0.5f ? 0.8f : 1.0f;
    };
    for (int row = 0; row < kRows; ++row) {
        const float y = -2 + 0.5f * row;
        const float upper = upperWeight(y);
        for (const float x : {-0.25f, 0.25f}) {
            const std::string_view comma = positions.empty() ? "" : ", ";
            positions += Format("{0}[{1}, {2}, 0]", comma, x, y);
            normals += Format("{0}[0, 0, -1]", comma);
            uvs += Format("{0}[0, 0]", comma);
            weights += Format("{0}[{1}, {2}, 0, 0]", comma, 1 - upper, upper);
            indices += Format("{0}[0, 1, 0, 0]", comma);
        }
        if (row + 1 == kRows) continue;
        const int a = row * 2;
        triangles += Format("{0}{1}, {2}, {3}, {2}, {4}, {3}", triangles.empty() ? "" : ", ", a, a + 2, a + 1, a + 3);
    }
    // Bind poses take the mesh into each bone's space: the lower bone stands at y = -2, the upper one at the origin.
    return Format(R"({{"positions": [{0}], "normals": [{1}], "uv0": [{2}], "boneWeights": [{3}], "boneIndices": [{4}],
        "triangles": [{5}], "bindposes": [[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1],
                                        [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]]}})",
                  positions, normals, uvs, weights, indices, triangles);
}

/// An actor: the bar's renderer, its bones, and a chain of 30 more bones for the bone lists.
std::string MakeActor(std::string_view bones, std::string_view quality) {
    std::string chain = R"({"name": "B0"})";
    for (int i = 1; i < 30; ++i) chain = Format(R"({{"name": "B{0}", "children": [{1}]}})", i, chain);
    return Format(R"({{"name": "Actor",
        "MeshAttach": {{"meshes": [{{"renderer": "Body", "mesh": "meshes/bar.mesh"}}]}},
        "MaterialAttach": {{"materials": [{{"renderer": "Body", "material": "plain.mat"}}], "triggered": []}},
        "children": [
            {{"name": "Body", "SkinnedMeshRenderer": {{"rootBone": "../Lower", "bones": {0}, "quality": "{1}",
              "center": [0, 1, 0], "extent": [3, 3, 1]}}}},
            {{"name": "Lower", "Transform": {{"position": [0, -2, 0]}},
              "children": [{{"name": "Upper", "Transform": {{"position": [0, 2, 0]}}}}]}},
            {2}]}})",
                  bones, quality, chain);
}

class SkinnedPixels : public testing::Test {
protected:
    SkinnedPixels() {
        ui.Set("isUseRBatch", "false").Set("isUseRBatchDraw", "false");
        ui.Write("shaders/plain.shader", std::string(test::kPlainShader) + "@cull off\n");
        ui.Write("builtin/materials/plain.mat.json",
                 R"({"shader": "Test/Plain", "properties": {"_Color": "#ff0000"}})");
        ui.Write("assets/meshes/bar.mesh.json", MakeBarMesh());
        ui.Define("eye", R"({"name": "Eye", "Transform": {"position": [0, 0, -8]}, "Camera": {"tag": "MainCamera",
            "clearFlags": "SolidColor", "backgroundColor": "#404040", "depth": -1}})");
        ui.Define("smooth", MakeActor(R"(["../Lower", "../Lower/Upper"])", "Bone4"));
        ui.Define("crease", MakeActor(R"(["../Lower", "../Lower/Upper"])", "Bone1"));
        ui.Define("chain", MakeActor(R"(["../B29", "../B29/B28", "../B29/B28/B27"])", "Auto"));
        ui.Define("lit", R"({"name": "Lit", "children": [{"name": "Body", "SkinnedMeshRenderer": {
            "reflectionProbeUsage": "BlendProbesAndSkybox", "renderingLayerMask": 6, "quality": "Bone2",
            "center": [1, 2, 3], "extent": [4, 5, 6]}}]})");
        ui.Define("off",
                  R"({"name": "Off", "children": [{"name": "Body", "SkinnedMeshRenderer": {"enabled": false}}]})");
        ui.Define("rooted", R"({"name": "Rooted", "children": [
            {"name": "Body", "SkinnedMeshRenderer": {"rootBone": "../Hip", "bones": []}}, {"name": "Hip"}]})");
        ui.Show("{}");
        RGUICanvas::baseViewCamera->SetClearFlags(host::CameraClearFlags::Depth);
        ui.Instantiate("eye");
    }

    RGUINode* Place(std::string_view name) {
        RGUINode* actor = ui.Instantiate(name);
        EXPECT_TRUE(ui.Await([&] { return test::ColorDistance(test::ReadPixel(160, 100), kRed) <= 2; })) << name;
        return actor;
    }

    static void TurnUpper(RGUINode* actor, float degrees) {
        actor->FindChildNodeByPath("Lower/Upper")->transform->SetLocalRotation(Quaternion::Euler(0, 0, degrees));
    }

    /// Red pixels of one row, from the left.
    static std::vector<int> RedColumns(const host::Image& picture, int row) {
        std::vector<int> columns;
        for (int x = 0; x < picture.width; ++x) {
            if (test::ColorDistance(picture.GetPixel(x, row), kRed) <= 8) columns.push_back(x);
        }
        return columns;
    }

    test::Ui ui;
};

// The camera sees 4.62 units above and below the middle of a 240-pixel-high picture.
constexpr int kUpperRow = 159;  // y = 1.5
constexpr int kLowerRow = 81;   // y = -1.5
constexpr int kMiddleRow = 120;
constexpr int kLeftOfBar = 121;  // x = -1.5

TEST_F(SkinnedPixels, TurningTheUpperBoneBendsTheUpperHalfOnly) {
    RGUINode* actor = Place("smooth");
    const host::Image straight = ui.Screenshot("skinned_straight");
    EXPECT_THAT(straight.GetPixel(160, kUpperRow), IsColor(kRed));
    EXPECT_THAT(straight.GetPixel(kLeftOfBar, kMiddleRow), IsColor(kGrey));

    TurnUpper(actor, 90);
    const host::Image bent = ui.Screenshot("skinned_bent_bone4");
    EXPECT_THAT(bent.GetPixel(160, kUpperRow), IsColor(kGrey)) << "the top turned away";
    EXPECT_THAT(bent.GetPixel(kLeftOfBar, kMiddleRow), IsColor(kRed)) << "and lies to the left";
    EXPECT_THAT(bent.GetPixel(160, kLowerRow), IsColor(kRed)) << "the lower half stays";
    EXPECT_EQ(RedColumns(bent, kLowerRow), RedColumns(straight, kLowerRow));

    // The bones moved once, so the vertices were skinned once more, however many cameras look.
    auto* host = actor->FindChildNodeByPath("Body")->GetCom<RGUISkinnedMeshRenderer>()->GetSkinnedMeshRenderer();
    const int skins = host->GetSkinCount();
    test::StepFrames(3);
    EXPECT_EQ(host->GetSkinCount(), skins) << "still bones need no skinning";
}

TEST_F(SkinnedPixels, OneBoneAVertexCreasesTheBendWhereFourBlendIt) {
    RGUINode* smooth = Place("smooth");
    TurnUpper(smooth, 90);
    const host::Image blended = ui.Screenshot("skinned_bone4");
    smooth->SetGoActive(false);
    RGUINode* crease = Place("crease");
    TurnUpper(crease, 90);
    const host::Image creased = ui.Screenshot("skinned_bone1");
    // Just above the joint the shared rows split: with one bone each, the row at y = 0 stays upright while the row
    // above it goes wholly with the upper bone, so the inner corner is filled less than the blend fills it.
    int blendedRed = 0, creasedRed = 0;
    for (int row = 115; row < 135; ++row) {
        blendedRed += static_cast<int>(RedColumns(blended, row).size());
        creasedRed += static_cast<int>(RedColumns(creased, row).size());
    }
    EXPECT_NE(blendedRed, creasedRed);
}

TEST_F(SkinnedPixels, BonesAreEachInstancesOwnAndAMissingBoneKeepsTheBindShape) {
    RGUINode* first = ui.Instantiate("chain");
    RGUINode* second = ui.Instantiate("chain");
    test::StepFrames(2);
    for (RGUINode* actor : {first, second}) {
        const auto* renderer = actor->FindChildNodeByPath("Body")->GetCom<RGUISkinnedMeshRenderer>();
        const std::vector<host::Transform*> bones = renderer->GetBones();
        ASSERT_EQ(bones.size(), 3u);
        EXPECT_EQ(bones[0], actor->FindChildNodeByPath("B29")->transform);
        EXPECT_EQ(bones[2], actor->FindChildNodeByPath("B29/B28/B27")->transform);
        EXPECT_EQ(renderer->GetSkinnedMeshRenderer()->GetRootBone(), actor->FindChildNodeByPath("Lower")->transform);
    }

    // A bone that the list does not reach skins with the renderer's own transform.
    first->SetGoActive(false);
    second->SetGoActive(false);
    RGUINode* actor = Place("smooth");
    auto* host = actor->FindChildNodeByPath("Body")->GetCom<RGUISkinnedMeshRenderer>()->GetSkinnedMeshRenderer();
    host::Transform* lower = actor->FindChildNodeByPath("Lower")->transform;
    host->SetBones(std::vector{lower});
    TurnUpper(actor, 90);
    const host::Image picture = ui.Screenshot("skinned_short_list");
    EXPECT_THAT(picture.GetPixel(160, kUpperRow), IsColor(kRed)) << "the top has no bone, so it keeps its shape";
    EXPECT_THAT(picture.GetPixel(kLeftOfBar, kMiddleRow), IsColor(kGrey));

    // A destroyed bone does the same.
    host::GameObject* loose = host::GameObject::Create("Loose");
    loose->GetTransform()->SetRotation(Quaternion::Euler(0, 0, 90));
    host->SetBones(std::vector{lower, loose->GetTransform()});
    EXPECT_THAT(ui.Screenshot().GetPixel(kLeftOfBar, kMiddleRow), IsColor(kRed));
    loose->Destroy();
    const host::Image afterDestroy = ui.Screenshot("skinned_destroyed_bone");
    EXPECT_EQ(host->GetBones()[1], nullptr);
    EXPECT_THAT(afterDestroy.GetPixel(160, kUpperRow), IsColor(kRed));
}

TEST_F(SkinnedPixels, ScriptsReachTheHostRenderer) {
    Place("smooth")->GetGameObject()->SetName("Actor");
    EXPECT_EQ(ui.Run(R"(
        local body = OrvelEngine.GameObject.Find("GameRoot/UILayer/Actor/Body")
        skinned = body:GetComponent(typeof(OrvelEngine.SkinnedMeshRenderer))
        quality = tostring(skinned.quality)
        boneCount = #skinned.bones
        rootName = skinned.rootBone.gameObject.name
        skinned.quality = OrvelEngine.SkinQuality.Bone2)"),
              "");
    EXPECT_EQ(ui.Eval("quality"), "Bone4");
    EXPECT_EQ(ui.Eval("boneCount"), "2");
    EXPECT_EQ(ui.Eval("rootName"), "Lower");
    EXPECT_EQ(ui.Eval("tostring(skinned.quality)"), "Bone2");
}

// A body given back to its pool lets its mesh go: the host renderer that waits for the next body draws none.
TEST_F(SkinnedPixels, AReleasedBodyLeavesItsHostRendererWithoutAMesh) {
    RGUINode* actor = Place("smooth");
    const Ref<host::SkinnedMeshRenderer> host(
        actor->FindChildNodeByPath("Body")->GetCom<RGUISkinnedMeshRenderer>()->GetSkinnedMeshRenderer());
    ASSERT_NE(host->GetSharedMesh(), nullptr);
    RGUIGameObjects::Destroy(actor->GetGameObject());
    // The body's release lets go of it within a few frames, long before the mesh's pool would unload it.
    for (int frame = 0; frame < 30 && host && host->GetSharedMesh(); ++frame) test::StepFrames(1);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->GetSharedMesh(), nullptr);
}

// The record's probe, layer and bounds settings go to the host renderer itself, with light probes always off, and the
// host renderer is on as the record says.
TEST_F(SkinnedPixels, TheRecordSetsTheHostRenderersProbesLayersAndBounds) {
    const auto* host =
        ui.Instantiate("lit")->FindChildNodeByPath("Body")->GetCom<RGUISkinnedMeshRenderer>()->GetSkinnedMeshRenderer();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->GetEnabled());
    const auto* off =
        ui.Instantiate("off")->FindChildNodeByPath("Body")->GetCom<RGUISkinnedMeshRenderer>()->GetSkinnedMeshRenderer();
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->GetEnabled());
    EXPECT_EQ(host->reflectionProbeUsage, host::ReflectionProbeUsage::BlendProbesAndSkybox);
    EXPECT_EQ(host->lightProbeUsage, host::LightProbeUsage::Off);
    EXPECT_EQ(host->renderingLayerMask, 6u);
    EXPECT_EQ(host->GetQuality(), host::SkinQuality::Bone2);
    EXPECT_EQ(host->GetLocalBounds(), (Bounds{{1, 2, 3}, {4, 5, 6}}));
}

// A record without bones still names the root bone; a renderer added at run time has the host's defaults.
TEST_F(SkinnedPixels, ARendererWithoutBonesKeepsItsRootBoneAndOneWithoutARecordHasTheDefaults) {
    RGUINode* rooted = ui.Instantiate("rooted");
    const auto* host = rooted->FindChildNodeByPath("Body")->GetCom<RGUISkinnedMeshRenderer>()->GetSkinnedMeshRenderer();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->GetBones().empty());
    EXPECT_EQ(host->GetRootBone(), rooted->FindChildNodeByPath("Hip")->transform);

    auto* added = rooted->FindChildNodeByPath("Hip")->GetOrAddCom<RGUISkinnedMeshRenderer>();
    const host::SkinnedMeshRenderer* fresh = added->GetSkinnedMeshRenderer();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->GetEnabled());
    EXPECT_EQ(fresh->reflectionProbeUsage, host::ReflectionProbeUsage::Simple);
    EXPECT_EQ(fresh->lightProbeUsage, host::LightProbeUsage::Off);
    EXPECT_EQ(fresh->renderingLayerMask, 1u);
    EXPECT_EQ(fresh->GetQuality(), host::SkinQuality::Auto);
    EXPECT_EQ(fresh->GetLocalBounds(), Bounds{});
}

}  // namespace
}  // namespace skiff
