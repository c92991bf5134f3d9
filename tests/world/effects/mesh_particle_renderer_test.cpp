// The mesh-particle renderer in the real client: a packed record turns a mesh renderer into one particle whose
// clock, rate and modules drive its node and its property block.

#include <gmock/gmock.h>

#include "host/gfx/image.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node_objects.h"
#include "render/components/mesh_filter.h"
#include "render/components/renderer.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "world/effects/effect_stage.h"
#include "world/effects/mesh_particle_renderer.h"

namespace skiff::test {
namespace {

/// "_VertColor" times the cell of the sheet that "_UVAnimationSheet" names.
constexpr std::string_view kCoinShader = R"(
    @shader Test/Coin
    @property _MainTex texture white
    @property _VertColor color 1 1 1 1
    @property _UVAnimationSheet vector 0 0 1 1
    @cull Off
    @queue Transparent
    VARYING vec2 uv;
    @vertex
    uniform vec4 _UVAnimationSheet;
    void main() {
        uv = aTexCoord0.xy / _UVAnimationSheet.zw + _UVAnimationSheet.xy;
        gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0);
    }
    @fragment
    uniform sampler2D _MainTex;
    uniform vec4 _VertColor;
    void main() { fragColor = texture(_MainTex, uv) * _VertColor; }
    @pass Forward
)";

// Sets up all that a coin needs to be drawn, so that a test supplies just the particle's settings.
// `ParticleOf` gives the component that runs the clock, and `RendererOf` the mesh renderer that it
// hides, shows and tints.
class MeshParticles : public EffectStage {
protected:
    MeshParticles() {
        // A sheet of two cells: white, then half grey.
        host::Image sheet(2, 1);
        // The two cells differ in brightness alone, so a pixel tells both which cell was drawn and
        // which tint was applied to it.
        sheet.SetPixel(0, 0, Color32(255, 255, 255));
        sheet.SetPixel(1, 0, Color32(128, 128, 128));
        game.Write("assets/coins/sheet.png", AsText(host::EncodePng(sheet)));
        game.Write("shaders/coin.shader", kCoinShader);
        game.Write("builtin/materials/coin.mat.json",
                   R"({"shader": "Test/Coin", "properties": {"_MainTex": "coins/sheet.png"}})");
        // A square of one unit around the origin, with texture coordinates from 0 to 1. The shader
        // divides these by the sheet's tile counts, which narrows them to a single cell.
        game.Write("assets/meshes/coin.obj",
                   "v -0.5 -0.5 0\nv -0.5 0.5 0\nv 0.5 0.5 0\nv 0.5 -0.5 0\n"
                   "vt 0 0\nvt 0 1\nvt 1 1\nvt 1 0\nf 1/1 2/2 3/3 4/4");
    }

    /// A model whose child "Coin" draws the coin mesh as a particle of these settings.
    void WriteCoin(std::string_view name, std::string_view settings) {
        // The mesh and material items both find their renderer by the name "Coin", so the child
        // has to carry that name. The mesh filter and renderer are left empty because the two
        // attach records fill them.
        WriteModel(name, Format(R"({{
            "MeshAttach": {{"meshes": [{{"renderer": "Coin", "mesh": "meshes/coin.obj"}}]}},
            "MaterialAttach": {{"materials": [{{"renderer": "Coin", "material": "coin.mat"}}]}},
            "children": [{{"name": "Coin", "MeshFilter": {{}}, "MeshRenderer": {{}}, "MeshParticleRenderer": {0}}}]}})",
                                settings));
    }

    static RGUIMeshParticleRenderer& ParticleOf(RGUINode* model) {
        return *model->FindChildNodeByPath("Coin")->GetCom<RGUIMeshParticleRenderer>();
    }
    // Goes through the entity, which gives the renderer in its general form; the model must come
    // from `WriteCoin`, since nothing is checked for null.
    static RGUIRenderer& RendererOf(RGUINode* model) {
        return *model->FindChildNodeByPath("Coin")->GetEntity()->TryGetRendererCom();
    }
};

TEST_F(MeshParticles, TheClockStartsAtTheRemainderAndAOnceOnlyParticleEndsHidden) {
    // A start time of 5 with a duration of 2 leaves a remainder of 1, so one second is still to
    // play.
    WriteCoin("coin", R"({"main": {"duration": 2, "startTime": 5, "isLocal": true}})");
    Boot();
    RGUINode* model = Spawn("coin");
    RGUIMeshParticleRenderer& particle = ParticleOf(model);
    // Spawning took a frame or two.
    EXPECT_NEAR(particle.GetPassTime(), 1, 2.5 * kFrameSeconds);
    EXPECT_EQ(particle.GetPlayState(), ParticlePlayState::Playing);
    // From 1 the clock would reach 2.5, past the duration. It has to stop at exactly 2 instead of
    // running over or wrapping to 0.5.
    StepSeconds(1.5);
    EXPECT_EQ(particle.GetPlayState(), ParticlePlayState::Stop);
    EXPECT_FLOAT_EQ(particle.GetPassTime(), 2);
    EXPECT_TRUE(RendererOf(model).GetForceRenderingOff());
}

TEST_F(MeshParticles, ItWaitsHiddenThroughItsDelayAndALoopingOneWrapsItsClock) {
    WriteCoin("coin", R"({"main": {"duration": 1, "startDelay": 0.5, "isLoop": true, "isLocal": true,
        "forceInvisiblesUpdate": true}})");
    Boot();
    RGUINode* model = Spawn("coin");
    RGUIMeshParticleRenderer& particle = ParticleOf(model);
    EXPECT_EQ(particle.GetPlayState(), ParticlePlayState::Waiting);
    EXPECT_TRUE(RendererOf(model).GetForceRenderingOff());

    // After the delay of 0.5 s about 0.1 s of play remains, plus the frames that spawning took,
    // which is why the upper limit is 0.2.
    StepSeconds(0.6);
    EXPECT_EQ(particle.GetPlayState(), ParticlePlayState::Playing);
    EXPECT_FALSE(RendererOf(model).GetForceRenderingOff());
    const float played = particle.GetPassTime();
    EXPECT_GT(played, 0);
    EXPECT_LT(played, 0.2);

    // One whole duration later it is back where it was.
    StepSeconds(1);
    EXPECT_EQ(particle.GetPlayState(), ParticlePlayState::Playing);
    // The step of 1 s equals the duration, so the wrapped clock returns to its old reading; one
    // and a half frames allow for where the step boundaries fall.
    EXPECT_NEAR(particle.GetPassTime(), played, 1.5 * kFrameSeconds);
}

TEST_F(MeshParticles, TheSimulationSpeedSetsHowOftenItSteps) {
    // A duration of 100 s keeps the particle from ending during either round, which would stop the
    // steps for another reason.
    WriteCoin("coin", R"({"main": {"duration": 100, "isLocal": true, "forceInvisiblesUpdate": true}})");
    Boot();
    RGUIMeshParticleRenderer& particle = ParticleOf(Spawn("coin"));
    // In one second of 60 frames, half speed gives 30 steps and speed 0 gives at most the first.
    // The lower limits are one less: 29 and 0.
    for (const auto& [speed, most] : {std::pair(0.5f, 30), {0.0f, 1}}) {
        // Starts the count afresh; otherwise the 30 steps of the first round would break the limit
        // of 1 in the second.
        particle.PlayParticle();
        particle.simulationSpeed = speed;
        StepSeconds(1);
        EXPECT_LE(particle.GetStepCount(), most) << speed;
        EXPECT_GE(particle.GetStepCount(), most - 1) << speed;
    }
}

TEST_F(MeshParticles, WithTheAxisLockedTheModulesLeaveTheTransformAlone) {
    WriteCoin("coin", R"({"main": {"duration": 1, "isLoop": true, "isLocal": true, "startLocalPos": [1, 0, 0],
        "enableLockAxisRot": true}, "move": {"type": "TargetDistance", "moveDistance": [0, 3, 0]}})");
    Boot();
    RGUINode* model = Spawn("coin");
    host::Transform& coin = *model->FindChildNodeByPath("Coin")->GetGameObject()->GetTransform();
    StepSeconds(0.5);
    // Exactly zero, although the record asks for a start at x = 1 and a move of 3 along y: neither
    // the start position nor the move may touch the node.
    EXPECT_EQ(coin.GetLocalPosition(), Vector3{});
}

TEST_F(MeshParticles, WithTheAxisLockedAnAxisBeyondZTurnsNothing) {
    // Both templates have to be written before `Boot`, so this loop prepares them and the second
    // one spawns them. Axis 2 is z, the last real axis, and 5 stands for a stored value out of
    // range.
    for (const auto& [axis, turns] : {std::pair(2, true), {5, false}}) {
        const std::string name = Format("coin{0}", axis);
        WriteCoin(name, Format(R"({{"main": {{"duration": 1, "isLoop": true, "isLocal": true,
            "forceInvisiblesUpdate": true, "enableLockAxisRot": true, "rotAxis": {0}}}}})",
                               axis));
    }
    Boot();
    for (const auto& [axis, turns] : {std::pair(2, true), {5, false}}) {
        RGUINode* model = Spawn(Format("coin{0}", axis));
        host::Transform& coin = *model->FindChildNodeByPath("Coin")->GetGameObject()->GetTransform();
        // Moves the coin off the camera's axis, which runs through the origin, so that the
        // direction from coin to camera has x and y parts as well.
        coin.SetPosition({3, 2, 0});
        StepSeconds(0.3);
        // One check for both rows: with axis 2 the rotation must differ from the identity, and
        // with 5 it must still equal it.
        EXPECT_EQ(coin.GetRotation().Equals(Quaternion::Identity()), !turns) << axis;
        RGUIGameObjects::Destroy(model->GetGameObject());
        StepFrames(2);
    }
}

TEST_F(MeshParticles, ACoinMovesTurnsScalesRecoloursAndStepsItsSheetInPixels) {
    WriteCoin("coin", R"({
        "main": {"duration": 1, "isLocal": true, "color": "#FF8000", "forceInvisiblesUpdate": true},
        "move": {"type": "TargetDistance", "moveDistance": [3, 0, 0]},
        "rotation": {"type": "TargetEuler", "axesVelocity": [0, 0, 90]},
        "scale": {"type": "TargetScale", "scaleTarget": [2, 2, 2]},
        "colorGradient": {"gradient": {"colors": [{"color": "#FFFFFF", "time": 0}, {"color": "#00FFFF", "time": 1}]}},
        "uvAnimation": {"tiles": [2, 1], "count": 3, "cycles": 1,
                        "lifeCurve": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}}})");
    Boot();
    RGUINode* model = Spawn("coin");
    host::Transform& coin = *model->FindChildNodeByPath("Coin")->GetGameObject()->GetTransform();
    RGUIMeshParticleRenderer& particle = ParticleOf(model);
    // The mesh may arrive some frames after the spawn, and until then there is nothing to
    // photograph.
    ASSERT_TRUE(StepUntil([&] { return RendererOf(model).GetMeshFilter()->GetSharedMesh() != nullptr; }));
    // Restarts the clock now that the mesh is there, so the times below count from here and not
    // from the spawn.
    particle.PlayParticle();
    StepSeconds(0.3);
    // Read before the screenshot and kept, because the coin has moved on by the time the early
    // picture is examined.
    const Vector3 earlyPosition = coin.GetPosition();
    const host::Image early = game.Screenshot("mesh_particle_coin_early");
    StepSeconds(0.6);
    const host::Image late = game.Screenshot("mesh_particle_coin_late");

    // About 0.9 of the way through: x is near 3 * 0.9 = 2.7, scale near 1 + 0.9 = 1.9 and the turn
    // near 90 * 0.9 = 81 degrees. Each limit lies a little below its value to allow for a few
    // frames.
    EXPECT_GT(coin.GetLocalPosition().x, 2.5f);
    EXPECT_GT(coin.GetLocalScale().x, 1.8f);
    EXPECT_GT(coin.GetLocalEulerAngles().z, 75.0f);
    // Early: the white cell, orange going towards cyan, a third of the way along. Late: the grey cell, tinted by a
    // colour gone nearly to cyan's green, farther right, larger and turned; nothing is left at the origin.
    EXPECT_NEAR(earlyPosition.x, 0.9f, 0.1f);
    const Color32 atStart = ColorAt(early, earlyPosition);
    // At 0.3 the gradient's red has fallen to 0.7 while green stays 1. Times the start colour
    // (255, 128, 0) this gives (178, 128, 0), and the white cell leaves it unchanged.
    EXPECT_THAT(atStart, IsColor(Color32(178, 128, 0), 16));
    const Color32 atEnd = ColorAt(late, coin.GetPosition());
    // At 0.9 red is 255 * 0.1, about 25, and the half-grey cell brings it to about 13; green is
    // 128 halved, 64. The white cell would give 128 and fail the next check.
    EXPECT_LT(atEnd.r, 40);
    EXPECT_NEAR(atEnd.g, 64, 16);
    EXPECT_THAT(ColorAt(late, {0, 0, 0}), IsColor(kStageGrey));
}

}  // namespace
}  // namespace skiff::test
