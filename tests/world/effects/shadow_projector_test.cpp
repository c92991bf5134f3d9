// The projected shadow of the real client's forward frames, following its target as a script sets it.

#include <gmock/gmock.h>

#include "host/scene/transform.h"
#include "object/node_objects.h"
#include "render/pipeline/features.h"
#include "render/pipeline/features/shadow_project_feature.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "world/effects/effect_stage.h"
#include "world/effects/projector.h"
#include "world/effects/shadow_projector.h"

namespace skiff::test {
namespace {

// A cube of side 1 centred on the origin, so a box's scale is its size in world units and its
// position is its centre. Face indices count from 1, as OBJ files require.
constexpr std::string_view kBox = R"(v -0.5 -0.5 -0.5
v 0.5 -0.5 -0.5
v 0.5 0.5 -0.5
v -0.5 0.5 -0.5
v -0.5 -0.5 0.5
v 0.5 -0.5 0.5
v 0.5 0.5 0.5
v -0.5 0.5 0.5
f 4 3 2 1
f 5 6 7 8
f 1 2 6 5
f 2 3 7 6
f 3 4 8 7
f 4 1 5 8
)";

// The constructor writes every file the tests share, and each test calls Boot() only afterwards. A
// test that needs more files, such as its own scenes, also writes them before Boot().
class ShadowProjector : public EffectStage {
protected:
    ShadowProjector() {
        game.Write("game.json", R"({"pipeline": {"quality": {"forceMainCameraIntermediate": true}}})");
        game.Write("assets/meshes/box.obj", kBox);
        // Output is plain white with no lighting term, so a darker pixel on the wall can come only
        // from the projected shadow and not from shading.
        game.Write("shaders/plain.shader", R"(
            @shader Test/Plain
            @cull Off
            @vertex
            void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0); }
            @fragment
            void main() { fragColor = vec4(1.0); }
            @pass Forward)");
        game.Write("builtin/materials/white.mat.json", R"({"shader": "Test/Plain"})");
        game.Write("builtin/materials/caster.mat.json", R"({"shader": "Test/Plain"})");
        game.Write("builtin/materials/shadow.mat.json", R"({"shader": "Qel/Projector/Shadow"})");
        // A white wall behind the crate, which only casts.
        WriteBox("wall", "[0, 0, 0.5]", "[8, 8, 1]", 257);
        // The crate spans x 0.5 to 1.5 and z -1.5 to -0.5. That puts it between the projector at z
        // -5 and the wall's near face, which lies at 0.5 - 0.5 = 0.
        WriteBox("crate", "[1, 0, -1]", "[1, 1, 1]", 4);
        // A projector that stands off its target by 3 along the scene's shadow light.
        WriteModel("litshade", R"({"ShadowProjector": {"offset": 3, "shadowCaster": "caster.mat",
            "shadowReceive": "shadow.mat"}, "Projector": {"orthographic": true, "material": "shadow.mat"}})");
        // The two models differ only in `isUIProjector`, so differences between them in the
        // registration test come from that flag. Both stand at x 1, in line with the crate.
        for (const bool isUI : {false, true}) {
            WriteModel(isUI ? "uishade" : "shade", Format(R"({{"Transform": {{"position": [1, 0, -5]}},
            "Projector": {{"orthographic": true, "orthographicSize": 1, "farClipPlane": 20, "material": "shadow.mat"}},
            "ShadowProjector": {{"shadowCaster": "caster.mat", "shadowReceive": "shadow.mat", "rtDimensionSize": "Percent50",
                "isUIProjector": {0}}}}})",
                                                          isUI ? "true" : "false"));
        }
    }

    // `position` and `scale` are pasted into the JSON as they are, so they must be complete arrays
    // such as "[1, 0, -1]". The mesh and the material find their renderer through the child's
    // name, "Body", which has to stay the same in all three places. Doubled braces are literal
    // braces to Format.
    void WriteBox(std::string_view name, std::string_view position, std::string_view scale, int layers) {
        WriteModel(name, Format(R"({{"Transform": {{"position": {0}, "scale": {1}}},
            "MeshAttach": {{"meshes": [{{"renderer": "Body", "mesh": "meshes/box.obj"}}]}},
            "MaterialAttach": {{"materials": [{{"renderer": "Body", "material": "white.mat"}}]}},
            "children": [{{"name": "Body", "MeshFilter": {{}}, "MeshRenderer": {{"renderingLayerMask": {2}}}}}]}})",
                                position, scale, layers));
    }
};

TEST_F(ShadowProjector, ItFollowsItsTargetUntilScriptsTakeItAway) {
    Boot();
    Spawn("wall");
    Spawn("crate");
    RGUINode* shade = Spawn("shade");
    ASSERT_NE(shade->GetCom<RGUIShadowProjector>()->GetProjection(), nullptr);
    // The inspector is shown both materials that the awake took, beside the record's values.
    const RGUIShadowProjector::InspectorInfo info = shade->GetCom<RGUIShadowProjector>()->GetInspectorInfo();
    EXPECT_TRUE(info.shadowCaster && info.shadowReceive && info.shadowCaster != info.shadowReceive);
    // The "shade" record names no offset, so 0 is expected here; "litshade" is the model that sets
    // one.
    EXPECT_EQ(std::tuple(info.isUIProj, info.rtDimensionSize, info.offSet),
              std::tuple(false, RtDimensionSize::Percent50, 0.0f));
    const host::Projector* projector = shade->GetCom<RGUIProjector>()->GetHostProjector();
    ASSERT_NE(projector, nullptr);
    EXPECT_TRUE(projector->orthographic);
    EXPECT_EQ(projector->orthographicSize, 1);
    EXPECT_NE(projector->material, nullptr);
    StepFrames(2);
    // The crate's square of shadow lies on the wall inside the beam; the rest of the beam is untouched.
    const host::Image picture = game.Screenshot("shadow");
    // The wall's near face is at z 0, hence the z of all three sample points. (1, 0) is the centre
    // of the crate's outline, where white drops to about half.
    EXPECT_THAT(ColorAt(picture, {1, 0, 0}), IsColor({128, 128, 128}, 3));
    // This point is 0.8 from the beam's axis both ways: past the crate's half width of 0.5 but
    // within the beam's size of 1. It would darken if the projection shaded its whole square.
    EXPECT_THAT(ColorAt(picture, {1.8f, 0.8f, 0}), IsColor(kWhite));
    EXPECT_THAT(ColorAt(picture, {-1, 0, 0}), IsColor(kWhite));

    // Scripts reach spawned nodes under their model names, and an empty result means that the
    // script ran without an error. The crate moves after SetTarget, so the position expected below
    // proves that the target is followed, not just read once when it is set.
    ASSERT_EQ(game.Run(R"(
        shade:GetComponent(typeof(ShadowProjector)):SetTarget(crate.transform)
        crate.transform.position = Vector3.New(-1, 0, -1))"),
              "");
    StepFrames(2);
    // Without a hero light the shadow direction is zero, so it stands on its target.
    EXPECT_EQ(shade->GetGameObject()->GetTransform()->GetPosition(), Vector3(-1, 0, -1));

    // Clearing the target and moving the crate happen in one script, with no frame between them. A
    // projector that still followed would end at (2, 0, -1) instead of keeping its last place.
    ASSERT_EQ(game.Run(R"(
        shade:GetComponent(typeof(ShadowProjector)):SetTarget(nil)
        crate.transform.position = Vector3.New(2, 0, -1))"),
              "");
    StepFrames();
    EXPECT_EQ(shade->GetGameObject()->GetTransform()->GetPosition(), Vector3(-1, 0, -1));
}

/// The pass events and cameras at which a projection is registered, in the order they run.
std::vector<std::pair<PassEvent, CameraTagFlag>> RegistrationsOf(const IFeature* projection) {
    std::vector<std::pair<PassEvent, CameraTagFlag>> found;
    // Items are matched by the feature's address, and one feature may be listed several times. The
    // list's order is kept because the caller compares the events in sequence; a feature that is
    // not registered gives an empty result.
    for (const Features::FeatureItem& item : Features::Instance().GetFeatureItems()) {
        if (item.feature == projection) found.emplace_back(item.passEvent, item.cameraTagFlag);
    }
    return found;
}

TEST_F(ShadowProjector, ItJoinsItsCamerasFramesBeforeTheirEarlyDrawsAndAgainLaterUntilDisabled) {
    Boot();
    const struct {
        std::string_view model;
        CameraTagFlag cameras;
        PassEvent second;
    } cases[] = {{"shade", CameraTagFlag::MainCamera, PassEvent::AfterRenderingOpaques},
                 {"uishade", CameraTagFlag::UICamera, PassEvent::BeforeRenderingTransparents}};
    // Shades from earlier passes are left alive, so the feature list can hold their entries too.
    // Filtering by this pass's projection keeps them out of the comparison.
    for (const auto& [model, cameras, second] : cases) {
        SCOPED_TRACE(model);
        RGUINode* shade = Spawn(model);
        // The same pointer is used for all three checks. The last one therefore passes only if
        // enabling registers this very projection again; a newly made one would not be found.
        const ZQShadowProject* projection = shade->GetCom<RGUIShadowProjector>()->GetProjection();
        ASSERT_NE(projection, nullptr);
        EXPECT_THAT(RegistrationsOf(projection),
                    testing::ElementsAre(testing::Pair(PassEvent::BeforeEarlyDrawPass, cameras),
                                         testing::Pair(second, cameras)));
        // A frame is stepped after each switch, before the list is read, so the test does not
        // require registrations to change within the SetActive call itself.
        shade->GetGameObject()->SetActive(false);
        StepFrames();
        EXPECT_THAT(RegistrationsOf(projection), testing::IsEmpty());
        shade->GetGameObject()->SetActive(true);
        StepFrames();
        EXPECT_EQ(RegistrationsOf(projection).size(), 2u) << "back when enabled again";
    }
}

TEST_F(ShadowProjector, ATargetReleasedFirstIsDropped) {
    Boot();
    RGUINode* crate = Spawn("crate");
    RGUINode* shade = Spawn("shade");
    ASSERT_EQ(game.Run("shade:GetComponent(typeof(ShadowProjector)):SetTarget(crate.transform)"), "");
    StepFrames();
    // Moving from its authored z of -5 to the crate's -1 shows that the projector really was
    // following. Without this check, the unchanged position at the end would prove nothing about
    // dropping the target.
    EXPECT_EQ(shade->GetGameObject()->GetTransform()->GetPosition(), Vector3(1, 0, -1));
    host::Transform* held = crate->GetGameObject()->GetTransform();
    RGUIGameObjects::Destroy(crate->GetGameObject());
    StepFrames(5);
    held->SetPosition({3, 3, 3});
    StepFrames();
    // With no offset in "shade", a projector still tied to the old transform would now stand at
    // (3, 3, 3).
    EXPECT_EQ(shade->GetGameObject()->GetTransform()->GetPosition(), Vector3(1, 0, -1));
}

TEST_F(ShadowProjector, ItStandsOffItsTargetAlongTheHeroLightTurnedInItsOwnSpaceByTheShadowLightRotation) {
    // The hero light looks straight down; turned by 90 degrees about its own up axis it looks along +x, where the
    // same turn about the world's up axis would leave it looking down.
    const auto scene = [](int id, std::string_view turn) {
        // `turn` goes in as raw JSON, so it must be a bracketed array. The light is the same in
        // both scenes, which leaves the turn as the only cause of a different stand-off.
        return Format(R"({{"id": {0}, "shadowLightRotation": {1},
            "lights": [{{"rotation": [90, 0, 0], "type": "Directional"}}]}})",
                      id, turn);
    };
    game.Write("scenes/turned_main.scene.json", scene(3001, "[0, 90, 0]"));
    game.Write("scenes/plain_main.scene.json", scene(3002, "[0, 0, 0]"));
    Boot();
    // The expected values are the light's direction times the offset of 3. Turned: forward +z
    // yawed by 90 degrees is +x, which the light's pitch about x leaves alone, giving (3, 0, 0).
    // Plain: the pitch of 90 degrees takes +z to -y, giving (0, -3, 0).
    const std::pair<std::string_view, Vector3> cases[] = {{"turned_main", {3, 0, 0}}, {"plain_main", {0, -3, 0}}};
    for (const auto& [name, standOff] : cases) {
        SCOPED_TRACE(name);
        // `loaded` is cleared first because the second pass would otherwise still see the first
        // scene's result, and the wait below would end before the new scene is in.
        ASSERT_EQ(game.Run(Format("loaded = nil; RSceneLoads.LoadScene('{0}', function(ok) loaded = ok end)", name)),
                  "");
        ASSERT_TRUE(game.AwaitLua("loaded ~= nil"));
        RGUINode* crate = Spawn("crate");
        RGUINode* shade = Spawn("litshade");
        ASSERT_EQ(game.Run("litshade:GetComponent(typeof(ShadowProjector)):SetTarget(crate.transform)"), "");
        StepFrames();
        // Subtracting the crate's authored position leaves just the stand-off.
        const Vector3 position = shade->GetGameObject()->GetTransform()->GetPosition() - Vector3(1, 0, -1);
        // A tolerance is needed because the sine and cosine of 90 degrees are not exact in
        // floating point.
        EXPECT_NEAR(position.x, standOff.x, 1e-4f);
        EXPECT_NEAR(position.y, standOff.y, 1e-4f);
        EXPECT_NEAR(position.z, standOff.z, 1e-4f);
        // Both nodes are removed so that the next scene starts with a fresh pair. The projector
        // goes before its target here, the reverse of the order in ATargetReleasedFirstIsDropped.
        RGUIGameObjects::Destroy(shade->GetGameObject());
        RGUIGameObjects::Destroy(crate->GetGameObject());
        StepFrames();
    }
}

/// Forward frames give the record to the node's host projector; batch frames have none, and the component keeps it.
class ProjectorRecord : public EffectStage, public testing::WithParamInterface<bool> {
protected:
    // GetParam() may be called this early because googletest sets the parameter before it
    // constructs the fixture. True selects batch frames.
    ProjectorRecord() : EffectStage({320, 240}, GetParam()) {
        // These are the inner fields without their braces, so that "lit" can append a material to
        // the same values that "bare" uses alone.
        constexpr std::string_view kBeam = R"("orthographic": true, "orthographicSize": 2, "nearClipPlane": 0.5,
            "farClipPlane": 30, "fieldOfView": 40, "aspectRatio": 2, "ignoreLayers": 6)";
        WriteModel("bare", Format(R"({{"Projector": {{{0}}}}})", kBeam));
        WriteModel("lit", Format(R"({{"Projector": {{{0}, "material": "effect.mat"}}}})", kBeam));
    }
};

TEST_P(ProjectorRecord, TheRecordReachesTheBeamAndOnlyAMaterialIdAboveZeroSetsAMaterial) {
    Boot();
    for (const std::string_view model : {"bare", "lit"}) {
        SCOPED_TRACE(model);
        const bool isLit = model == "lit";
        const RGUIProjector& projector = *Spawn(model)->GetCom<RGUIProjector>();
        const host::Projector* host = projector.GetHostProjector();
        // Batch frames have no host projector to inspect, so the record is read back from the
        // component and the host checks below are skipped.
        if (GetParam()) {
            EXPECT_EQ(projector.GetMaterial() != nullptr, isLit);
            ASSERT_EQ(host, nullptr);
            const ProjectorItem& settings = projector.GetSettings();
            EXPECT_EQ(
                std::tuple(settings.orthographic, settings.orthographicSize, settings.nearClipPlane,
                           settings.farClipPlane, settings.fieldOfView, settings.aspectRatio, settings.ignoreLayers),
                std::tuple(true, 2.0f, 0.5f, 30.0f, 40.0f, 2.0f, 6));
            continue;
        }
        ASSERT_NE(host, nullptr);
        EXPECT_TRUE(host->GetEnabled());
        EXPECT_EQ(std::tuple(host->orthographic, host->orthographicSize, host->nearClipPlane, host->farClipPlane,
                             host->fieldOfView, host->aspectRatio, host->ignoreLayers),
                  std::tuple(true, 2.0f, 0.5f, 30.0f, 40.0f, 2.0f, 6));
        // "bare" names no material and must leave the host's empty; "lit" names one and must fill
        // it.
        EXPECT_EQ(host->material != nullptr, isLit);
        // The component's own values, its material among them, stay the defaults while the host projector holds
        // the record's.
        EXPECT_EQ(projector.GetSettings().farClipPlane, 100);
        EXPECT_EQ(projector.GetMaterial(), nullptr);
    }
}

// Bool() yields false and then true; the generator gives the runs readable names in place of
// indices.
INSTANTIATE_TEST_SUITE_P(Frames, ProjectorRecord, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Batch" : "Forward"; });

}  // namespace
}  // namespace skiff::test
