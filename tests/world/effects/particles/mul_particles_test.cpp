// The two CPU particle components in the real client: what they emit, how their clocks run, what they draw in
// forward and batch frames, and what they hand back to the library's pools.

#include <gmock/gmock.h>

#include "assets/mesh_pools.h"
#include "core/engine_behaviour.h"
#include "core/system_infos.h"
#include "host/base/format.h"
#include "host/gfx/property_id.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/scene.h"
#include "host/scene/transform.h"
#include "object/create/game_object_pool.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "render/batch/batch_engine.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/gl/gl_engine.h"
#include "render/objects/materials/property_blocks.h"
#include "render/objects/mesh.h"
#include "render/pipeline/particle_calc.h"
#include "support/allocations.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "support/log_capture.h"
#include "ui/canvas/canvas.h"
#include "world/effects/effect_stage.h"
#include "world/effects/mul_mesh_renderer.h"
#include "world/effects/mul_particle_renderer.h"
#include "world/effects/particles/library_pools.h"
#include "world/effects/particles/mesh_particle.h"
#include "world/effects/particles/random_source.h"
#include "world/effects/particles/render_mesh.h"
#include "world/effects/srp_trail_renderer.h"

namespace skiff::test {
namespace {

/// Vertex colours (and "_VertColor", which mesh particles get) blended over what is behind.
constexpr std::string_view kParticleShader = R"(
    @shader Test/Particle
    @property _VertColor color 1 1 1 1
    @blend SrcAlpha OneMinusSrcAlpha
    @zwrite off
    @cull Off
    @queue Transparent
    #include "include/inputs.glsl"
    DYNAMIC_VECTOR(_VertColor)
    VARYING vec4 tint;
    @vertex
    void main() {
        BeginVertex();
        tint = aColor * MATERIAL(_VertColor);
        gl_Position = WorldToClip(ObjectToWorld(aPosition.xyz));
    }
    @fragment
    void main() { fragColor = tint; }
    @pass Forward
)";

/// A unit quad centred on its origin, in the particle vertex format, white.
constexpr std::string_view kQuadMesh = R"({
    "positions": [[-0.5, -0.5, 0], [-0.5, 0.5, 0], [0.5, 0.5, 0], [0.5, -0.5, 0]],
    "colors": [[1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 1]],
    "uv0": [[0, 0], [0, 1], [1, 1], [1, 0]],
    "triangles": [0, 1, 2, 0, 2, 3], "format": "Particle", "readable": true})";

/// At 720 pixels high and 60° of view, a unit at 10 units' distance is 720 / (20 tan 30°) pixels.
constexpr float kPixelsPerUnit = 62.35f;

/// The real client at 1280 × 720, with a 60° camera 10 units before the origin looking along z at grey. A model is
/// the template "models/<name>.prefab": a root that loads the quad into its child "Fx", which carries the system.
class ParticleStage : public EffectStage {
protected:
    // The shader, material and mesh that WriteSystem's models refer to are written here. The
    // client does not start yet: a test or its fixture calls Boot once its models are written as
    // well.
    explicit ParticleStage(bool isBatch = false) : EffectStage({1280, 720}, isBatch, 60), isBatch(isBatch) {
        game.Write("shaders/particle.shader", kParticleShader);
        game.Write("builtin/materials/particle.mat.json", R"({"shader": "Test/Particle"})");
        game.Write("assets/meshes/fx/quad.mesh.json", kQuadMesh);
    }

    /// A model whose "Fx" node carries a component of `kind` with `system`; `extra` are more children of the root.
    void WriteSystem(std::string_view name, std::string_view kind, std::string_view system, std::string_view extra = "",
                     std::string_view mesh = "quad") {
        // Doubled braces are literal ones for Format, while `system` and `extra` go in as
        // arguments and keep their single braces. `extra` follows the closing brace of "Fx"
        // directly, so it must bring its own leading comma.
        WriteModel(name, Format(R"({{
            "MeshAttach": {{"meshes": [{{"renderer": "Fx", "mesh": "meshes/fx/{3}.mesh"}}]}},
            "MaterialAttach": {{"materials": [{{"renderer": "Fx", "material": "particle.mat"}}]}},
            "children": [{{"name": "Fx", "MeshFilter": {{}}, "MeshRenderer": {{}}, "{0}": {1}}}{2}]}})",
                                kind, system, extra, mesh));
    }

    // The model must have a child "Fx" that carries a component of this type, since both lookups
    // are dereferenced at once. Mesh systems have to name their type, as the default is the
    // billboard component.
    template <class System = RGUIMulParticleRendererCPU>
    static System& SystemOf(RGUINode* model) {
        return *model->FindChildNodeByPath("Fx")->GetCom<System>();
    }
    static host::Transform& FxOf(RGUINode* model) {
        return *model->FindChildNodeByPath("Fx")->GetGameObject()->GetTransform();
    }

    /// Steps until the system has its mesh and plays.
    template <class System = RGUIMulParticleRendererCPU>
    static void AwaitPlaying(RGUINode* model) {
        // The mesh arrives some frames after the spawn, so playing cannot be expected at once. A
        // fatal assertion leaves only this helper: a timeout is recorded as a failure, yet the
        // calling test goes on.
        ASSERT_TRUE(StepUntil([&] { return SystemOf<System>(model).IsPlaying(); }));
    }

    /// The box around the pixels that differ from the corner's, as (left, bottom, width, height); all 0 when there
    /// are none.
    static Rect LitBox(const host::Image& picture) {
        // The corner pixel stands for the background, so a test must keep its particles out of
        // that corner.
        const Color32 background = picture.GetPixel(0, 0);
        // The limits start inside out, so the first lit pixel sets all four of them. If none is
        // found, right stays at -1, which is the sign for an empty box.
        int left = picture.width, bottom = picture.height, right = -1, top = -1;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                // A small colour difference still counts as background, so faint rounding in the
                // picture does not widen the box.
                if (ColorDistance(picture.GetPixel(x, y), background) <= 8) continue;
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
        }
        if (right < 0) return {};
        // Both edges are lit pixels themselves, hence the + 1: a box from column 609 to column 670
        // is 62 pixels wide.
        return {static_cast<float>(left), static_cast<float>(bottom), static_cast<float>(right - left + 1),
                static_cast<float>(top - bottom + 1)};
    }

    /// Boots a model whose mesh system emits one particle that lives on, and gives the system's node renderer once it
    /// plays.
    RGUIMeshRenderer* PlayOneMeshParticle() {
        // The renderer given back is what mesh objects take as their source in Init, so tests can
        // bind objects of their own to it while the system itself stays alive.
        WriteSystem("meshes", "MulMeshRendererCPU",
                    R"({"main": {"renderMode": "Billboard", "rateOverTime": 0, "startColor": [1, 1, 1, 1]},
                        "bursts": [{"isLoop": false, "emitCount": 1}], "startSpeed": {"minMaxCurveValue": 0},
                        "startLife": {"minMaxCurveValue": 100}})");
        Boot();
        RGUINode* model = Spawn("meshes");
        AwaitPlaying<RGUIMulMeshRendererCPU>(model);
        StepFrames();
        return model->FindChildNodeByPath("Fx")->GetCom<RGUIMeshRenderer>();
    }

    // Forward and batch runs of the same test get different picture names, so that neither takes
    // the place of the other.
    std::string Picture(std::string_view name) const { return Format("{0}_{1}", name, isBatch ? "batch" : "forward"); }

    bool isBatch;
};

/// The parameter tells whether to use batch drawing.
class MulParticles : public ParticleStage, public testing::WithParamInterface<bool> {
protected:
    // The base needs the drawing way in its constructor, before the stage is set up, so the
    // parameter is read here and not in the test bodies.
    MulParticles() : ParticleStage(GetParam()) {}
};

/// One particle that stays where it is born for a long life, drawn as a camera-facing quad.
constexpr std::string_view kStill = R"({
    "main": {"renderMode": "Billboard", "rateOverTime": 0, "startColor": [1, 1, 1, 1], "runTimeBounds": {"center": [0, 0, 0], "size": [20, 20, 20]}},
    "bursts": [{"isLoop": false, "emitCount": 1}],
    "startSpeed": {"minMaxCurveValue": 0}, "startLife": {"minMaxCurveValue": 100}})";

TEST_P(MulParticles, AUnitQuadTenUnitsBeforeTheCameraIsAbout62PixelsSquareAndFacesTheCameraHoweverTheEmitterTurns) {
    WriteSystem("still", "MulParticleRendererCPU", kStill);
    Boot();
    RGUINode* model = Spawn("still");
    AwaitPlaying(model);
    // Playing only means that the clock runs. These frames let the burst emit its particle and the
    // quad be drawn before the picture is taken.
    StepFrames(3);
    ASSERT_EQ(SystemOf(model).PlayingParticleCount(), 1);
    const Rect box = LitBox(game.Screenshot(Picture("mul_particle_still")));
    EXPECT_NEAR(box.width, kPixelsPerUnit, 2);
    EXPECT_NEAR(box.height, kPixelsPerUnit, 2);
    // The particle is born at the origin, which the camera looks at, so its centre falls on the
    // middle of 1280 × 720.
    EXPECT_NEAR(box.x + box.width / 2, 640, 2);
    EXPECT_NEAR(box.y + box.height / 2, 360, 2);

    // Turned away by 60° about y and tipped by 30° about x, the emitter still shows its quad square on.
    FxOf(model).SetEulerAngles({30, 60, 0});
    StepFrames(2);
    const Rect turned = LitBox(game.Screenshot(Picture("mul_particle_turned")));
    EXPECT_NEAR(turned.width, kPixelsPerUnit, 2);
    EXPECT_NEAR(turned.height, kPixelsPerUnit, 2);
}

TEST_P(MulParticles, MovingTheEmitterCarriesLocalParticlesAlongAndLeavesWorldOnes) {
    // Both models are written in a first loop because the client boots only once, between the two
    // loops. The second loop spawns them one after the other.
    for (const auto& [space, expectedShift] : {std::pair{"Local", 3.0f}, std::pair{"World", 0.0f}}) {
        SCOPED_TRACE(space);
        const std::string name = Format("{0}still", space);
        WriteSystem(name, "MulParticleRendererCPU",
                    Format(R"({{"main": {{"simulationSpace": "{0}", "renderMode": "Billboard", "rateOverTime": 0,
                "startColor": [1, 1, 1, 1], "runTimeBounds": {{"center": [0, 0, 0], "size": [40, 40, 40]}}}},
                "bursts": [{{"isLoop": false, "emitCount": 1}}],
                "startSpeed": {{"minMaxCurveValue": 0}}, "startLife": {{"minMaxCurveValue": 100}}}})",
                           space));
    }
    Boot();
    for (const auto& [space, expectedShift] : {std::pair{"Local", 3.0f}, std::pair{"World", 0.0f}}) {
        SCOPED_TRACE(space);
        RGUINode* model = Spawn(Format("{0}still", space));
        AwaitPlaying(model);
        StepFrames(2);
        // The emitter moves after the particle is born. A local particle is stored relative to the
        // emitter and goes along by 3 × 62.35, about 187 pixels, to column 827; a world particle
        // keeps its place at column 640.
        FxOf(model).SetPosition({3, 0, 0});
        StepFrames(2);
        const Rect box = LitBox(game.Screenshot(Picture(Format("mul_particle_moved_{0}", space))));
        EXPECT_NEAR(box.x + box.width / 2, 640 + expectedShift * kPixelsPerUnit, 3);
        EXPECT_NEAR(box.width, kPixelsPerUnit, 2);
        // The next case must be alone in its picture, since the box would otherwise span the quads
        // of both models. The destruction takes effect in the frames that follow.
        RGUIGameObjects::Destroy(model->GetGameObject());
        StepFrames(2);
    }
}

TEST_P(MulParticles, AQuadStretchedAlongAMotionToTheRightIsTwiceAsLongAsItIsWide) {
    // The start speed is 0, so the linear velocity of 1 along x is the only motion and gives the
    // stretch its direction. Without any motion there would be no direction to stretch along.
    WriteSystem("stretched", "MulParticleRendererCPU", R"({
        "main": {"simulationSpace": "World", "renderMode": "StretchBillboard", "lengthScale": 2, "rateOverTime": 0,
                 "startColor": [1, 1, 1, 1], "runTimeBounds": {"center": [0, 0, 0], "size": [40, 40, 40]}},
        "bursts": [{"isLoop": false, "emitCount": 1}], "startSpeed": {"minMaxCurveValue": 0},
        "velocityOverLifeTime": {"linearValueX": 1}, "startLife": {"minMaxCurveValue": 100}})");
    Boot();
    RGUINode* model = Spawn("stretched");
    AwaitPlaying(model);
    StepFrames(3);
    const Rect box = LitBox(game.Screenshot(Picture("mul_particle_stretched")));
    // A length scale of 2 makes the side along the motion 2 × 62.35 = 124.7 pixels and leaves the
    // other at 62.35. The place of the box is not checked, since the particle is moving.
    EXPECT_NEAR(box.width, 2 * kPixelsPerUnit, 3);
    EXPECT_NEAR(box.height, kPixelsPerUnit, 2);
}

TEST_P(MulParticles, ColourOverLifetimeFromWhiteToTransparentRedFadesInThePicture) {
    WriteSystem("fading", "MulParticleRendererCPU", R"({
        "main": {"renderMode": "Billboard", "rateOverTime": 0, "startColor": [1, 1, 1, 1],
                 "runTimeBounds": {"center": [0, 0, 0], "size": [40, 40, 40]}},
        "bursts": [{"isLoop": false, "emitCount": 1}], "startSpeed": {"minMaxCurveValue": 0},
        "startLife": {"minMaxCurveValue": 2},
        "colorOverLifeTime": {"gradientValue": {"colors": [{"color": [1, 1, 1, 1], "time": 0},
                                                           {"color": [1, 0, 0, 1], "time": 1}],
                                                "alphas": [{"alpha": 1, "time": 0}, {"alpha": 0, "time": 1}]}}})");
    Boot();
    RGUINode* model = Spawn("fading");
    AwaitPlaying(model);
    const auto centre = [&](std::string_view name) { return game.Screenshot(Picture(name)).GetPixel(640, 360); };
    StepFrames(6);
    const Color32 young = centre("mul_particle_young");
    // The particle lives for 2 s, so after these 1.4 s it is a little past 0.7 of its life: its
    // tint is then about (1, 0.3, 0.3), with an alpha near 0.3.
    StepSeconds(1.4);
    const Color32 old = centre("mul_particle_old");
    const Color32 background = game.Screenshot().GetPixel(0, 0);
    EXPECT_GT(young.g, 200) << "nearly white";
    // Green fades in the tint while red stays full. The margin of 40 keeps the plain grey behind,
    // where the two channels are alike, from passing for red.
    EXPECT_GT(old.r, old.g + 40) << "redder";
    EXPECT_LT(ColorDistance(old, background), ColorDistance(young, background)) << "and fainter";
}

// Every test of the fixture runs twice, once for each way of drawing. The function replaces the
// parameter's index in the test name with a word.
INSTANTIATE_TEST_SUITE_P(Frames, MulParticles, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Batch" : "Forward"; });

}  // namespace
}  // namespace skiff::test

namespace skiff::test {
namespace {

/// The systems' clocks and emission, in forward frames.
class MulParticleClocks : public ParticleStage {
protected:
    /// A model "fx" of a billboard system with these modules, over a still, long-lived particle.
    void WriteBillboards(std::string_view main, std::string_view modules = "") {
        // `main` goes in behind a comma and must therefore hold at least one key. `modules` goes
        // in right after the lifetime and has to start with a comma of its own, or be empty.
        WriteSystem("fx", "MulParticleRendererCPU",
                    Format(R"({{"main": {{"renderMode": "Billboard", "startColor": [1, 1, 1, 1],
                "runTimeBounds": {{"center": [0, 0, 0], "size": [40, 40, 40]}}, {0}}},
                "startSpeed": {{"minMaxCurveValue": 0}}, "startLife": {{"minMaxCurveValue": 100}}{1}}})",
                           main, modules));
    }
    // Expects a model written under the name "fx", and boots the client, so it is called once in a
    // test and after the writing. Tests that need the model itself, to move the emitter for
    // example, repeat these steps by hand.
    RGUIMulParticleRendererCPU& Play() {
        Boot();
        RGUINode* model = Spawn("fx");
        AwaitPlaying(model);
        return SystemOf(model);
    }
};

TEST_F(MulParticleClocks, TheRateEmitsInTheFirstStepAndNeverMoreThanOneAFrame) {
    WriteBillboards(R"("rateOverTime": 100)");
    RGUIMulParticleRendererCPU& system = Play();
    // The manual clock starts only once the system plays, so the loading before does not depend on
    // it. At 100 particles a second, a step of 1/30 s covers more than three intervals, and a
    // plain rate would give three or four particles in it.
    host::Clock::UseManual(1.0 / 30);
    std::vector<int> counts;
    for (int frame = 0; frame < 5; ++frame) {
        StepFrames();
        counts.push_back(system.PlayingParticleCount());
    }
    // The rate clock does not wait for a first interval: the first step after the start already
    // emits.
    EXPECT_EQ(counts.front(), 1);
    for (size_t i = 1; i < counts.size(); ++i) EXPECT_EQ(counts[i], counts[i - 1] + 1) << "frame " << i;
}

TEST_F(MulParticleClocks, TheClockFollowsTheHostsFramesAndASecondStepInOneTakesNoTime) {
    WriteBillboards(R"("rateOverTime": 0)");
    RGUIMulParticleRendererCPU& system = Play();
    host::Clock::UseManual(0.1);
    StepFrames();
    const float before = system.GetPassTime();
    // Called by hand, the step runs a second time within one host frame. The time passed is
    // measured between host frames, so it is 0 here and the particles do not age twice.
    system.OnLateUpdate();
    EXPECT_EQ(system.GetPassTime(), before) << "the same frame again";
    // A stopped engine counts no frames of its own, yet the host's go on.
    DIZEredor::DisposeEngine();
    StepFrames(3);
    // Three frames of 0.1 s have passed. A clock that counted the engine's frames would have stood
    // still at the earlier value.
    EXPECT_NEAR(system.GetPassTime(), before + 0.3f, 1e-4f);
    // The engine's state is global, so it is put back for whatever runs after this test.
    DIZEredor::StartUpEngine();
}

TEST_F(MulParticleClocks, ALoopingClockWrapsAndTheRateClockWithIt) {
    WriteBillboards(R"("rateOverTime": 0, "duration": 2)");
    RGUIMulParticleRendererCPU& system = Play();
    EXPECT_EQ(system.GetLastEmitTime(), -1000000) << "at rate 0 the rate clock starts far back";
    // Stopping within 0.1 s of the end makes sure that the next step of 0.3 s crosses it. The
    // limit of 200 steps ends the wait if the clock should not advance.
    ASSERT_TRUE(StepUntil([&] { return system.GetPassTime() >= 1.9f; }, 200));
    const float before = system.GetPassTime();
    host::Clock::UseManual(0.3);
    StepFrames();
    // What runs over the end is kept: from 1.9, for example, 1.9 + 0.3 - 2 = 0.2, and not 0.
    EXPECT_NEAR(system.GetPassTime(), before + 0.3f - 2, 1e-4f);
    // The wrap takes the duration off both clocks, -1000000 - 2, so the time since the last
    // emission stays the same across the loop. Numbers of this size are still exact in a float.
    EXPECT_EQ(system.GetLastEmitTime(), -1000002);
}

TEST_F(MulParticleClocks, TheDistanceEmissionGivesAParticleForEachStretchTravelledAndKeepsTheRest) {
    WriteBillboards(R"("particleEmitType": "Distance", "rateOverDistance": 0.5, "rateOverTime": 0)");
    Boot();
    RGUINode* model = Spawn("fx");
    AwaitPlaying(model);
    RGUIMulParticleRendererCPU& system = SystemOf(model);
    StepFrames(2);
    EXPECT_EQ(system.PlayingParticleCount(), 0) << "standing still";
    const Vector3 start = FxOf(model).GetPosition();
    // 1.2 units hold two whole stretches of 0.5, so two particles come in this one step, and the
    // 0.2 left over stays in the move distance.
    FxOf(model).SetPosition(start + Vector3{1.2f, 0, 0});
    StepFrames(1);
    EXPECT_EQ(system.PlayingParticleCount(), 2);
    EXPECT_NEAR(system.GetMoveDistance(), 0.2f, 1e-5f);
    FxOf(model).SetPosition(start + Vector3{1.2f, 0.3f, 0});
    // 0.2 kept from before and 0.3 travelled now make 0.5, exactly one more stretch. The move is
    // along another axis, so it is the length of the way that counts.
    StepFrames(1);
    EXPECT_EQ(system.PlayingParticleCount(), 3) << "the rest and the new way make one stretch";
    EXPECT_NEAR(system.GetMoveDistance(), 0, 1e-5f);
    // With the emitter at rest again, no distance is added and no particle may follow.
    StepFrames(2);
    EXPECT_EQ(system.PlayingParticleCount(), 3);
}

TEST_F(MulParticleClocks, TheRateCurveCountsItsSpacingFromTheLastParticle) {
    // At 10 a second and steps of 0.06 s, a particle every other step: the rate clock restarts at each one, so what a
    // step had left over is not carried to the next.
    WriteBillboards(R"("particleEmitType": "Curve", "rateOverTime": 0)",
                    R"(, "rateOverTime": {"minMaxCurveValue": 10})");
    RGUIMulParticleRendererCPU& system = Play();
    host::Clock::UseManual(0.06);
    std::vector<int> emitted;
    for (int frame = 0; frame < 8; ++frame) {
        const int before = system.PlayingParticleCount();
        StepFrames();
        emitted.push_back(system.PlayingParticleCount() - before);
    }
    // Eight steps of 0.06 s with an emission at 0.12 s each time give four particles. Which of two
    // neighbouring steps emits first is left open, since the system has already played for some
    // time.
    EXPECT_EQ(std::ranges::count(emitted, 1), 4) << testing::PrintToString(emitted);
    // This check tells the restart from a carried remainder. Carried over from a fresh clock, the
    // particles would come in about the steps 2, 4, 5 and 7, which is also four but with two in a
    // row.
    for (size_t i = 1; i < emitted.size(); ++i) EXPECT_FALSE(emitted[i] && emitted[i - 1]) << "step " << i;
}

TEST_F(MulParticleClocks, AFinishedSystemStopsAndHidesOnceItsParticlesAreGone) {
    WriteSystem("fx", "MulParticleRendererCPU", R"({
        "main": {"renderMode": "Billboard", "isLoop": false, "duration": 0.5, "rateOverTime": 10,
                 "startColor": [1, 1, 1, 1], "runTimeBounds": {"center": [0, 0, 0], "size": [40, 40, 40]}},
        "startSpeed": {"minMaxCurveValue": 0}, "startLife": {"minMaxCurveValue": 0.4}})");
    RGUIMulParticleRendererCPU& system = Play();
    const RGUIMeshRenderer& renderer = *system.GetMeshRenderer();
    // The emission ends at 0.5 s, and a particle born shortly before lives until about 0.9 s. At
    // 0.6 s the system is past its duration but must not stop yet.
    StepSeconds(0.6);
    EXPECT_TRUE(system.IsPlaying()) << "its particles still live";
    EXPECT_GT(system.PlayingParticleCount(), 0);
    EXPECT_FALSE(renderer.GetForceRenderingOff());
    // At 1.1 s even the last particle has died. Only then does the system stop, and its renderer
    // is switched off so that the last mesh is not drawn on.
    StepSeconds(0.5);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(system.PlayingParticleCount(), 0);
    EXPECT_TRUE(renderer.GetForceRenderingOff());
}

TEST_F(MulParticleClocks, AStartDelayKeepsTheSystemHiddenUntilItHasPassed) {
    WriteBillboards(R"("rateOverTime": 10, "startDelay": 0.5)");
    Boot();
    RGUINode* model = Spawn("fx");
    RGUIMulParticleRendererCPU& system = SystemOf(model);
    // A waiting system is not playing, so the usual helper would not return before the delay is
    // over. The ready mesh data marks the moment from which the delay can be watched.
    ASSERT_TRUE(StepUntil([&] { return system.GetIsInitData(); }));
    EXPECT_EQ(system.GetPlayState(), ParticlePlayState::Waiting);
    StepSeconds(0.4);
    EXPECT_EQ(system.GetPlayState(), ParticlePlayState::Waiting);
    EXPECT_TRUE(system.GetMeshRenderer()->GetForceRenderingOff());
    EXPECT_EQ(system.PlayingParticleCount(), 0);
    // 0.4 + 0.2 = 0.6 s passes the delay of 0.5 s. Until then the renderer was held off and no
    // particle was born, though the rate is 10 a second.
    StepSeconds(0.2);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_FALSE(system.GetMeshRenderer()->GetForceRenderingOff());
}

TEST_F(MulParticleClocks, AMeshThatCannotBeParticlesIsToldWithTheNodesDebugNameAndNeverPlays) {
    std::string mesh(kQuadMesh);
    // The 16 characters replaced are the key, the colon, the space and the value true. The rest of
    // the quad stays as it is, so being unreadable is the one difference from a mesh that plays.
    mesh.replace(mesh.find(R"("readable": true)"), 16, R"("readable": false)");
    game.Write("assets/meshes/fx/sealed.mesh.json", mesh);
    WriteSystem("fx", "MulParticleRendererCPU", R"({
        "main": {"renderMode": "Billboard", "rateOverTime": 10, "startColor": [1, 1, 1, 1],
                 "runTimeBounds": {"center": [0, 0, 0], "size": [40, 40, 40]}},
        "startLife": {"minMaxCurveValue": 100}})",
                "", "sealed");
    Boot();
    // The capture begins before the spawn, because the message is written while the mesh is being
    // taken over, some frames later.
    LogCapture log;
    RGUINode* model = Spawn("fx");
    RGUIMulParticleRendererCPU& system = SystemOf(model);
    // The mesh itself does arrive, so this wait ends. What stays away is the particle data made
    // from it, and without that data the system never leaves its idle state.
    ASSERT_TRUE(StepUntil([&] { return system.GetIsMeshLoad(); }));
    StepFrames(3);
    EXPECT_FALSE(system.GetIsInitData());
    EXPECT_FALSE(system.IsPlaying());
    const std::string debugName = system.GetNode()->GetDebugName();
    EXPECT_THAT(debugName, testing::StartsWith("abName="));
    EXPECT_TRUE(log.Has(Format("[MulParticleMeshData] CheckParticleMeshVaild失败，未开启readable {0}, ", debugName)))
        << "the node's debug name comes first";
}

TEST_F(MulParticleClocks, ASystemOfThreeThousandVerticesOrMoreIsWarnedOfAndPlaysAllTheSame) {
    // Four quads side by side: 16 vertices a particle.
    std::string positions, colors, uvs, triangles;
    for (int quad = 0; quad < 4; ++quad) {
        const float x = static_cast<float>(quad);
        positions += Format("[{0}, 0, 0], [{0}, 1, 0], [{1}, 1, 0], [{1}, 0, 0],", x, x + 0.5f);
        colors += "[1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 1],";
        uvs += "[0, 0], [0, 1], [1, 1], [1, 0],";
        // Each quad's indices start behind the four vertices of the one before: the second quad
        // uses 4 to 7.
        const int first = 4 * quad;
        triangles += Format("{0}, {1}, {2}, {0}, {2}, {3},", first, first + 1, first + 2, first + 3);
    }
    // Each loop pass appended a comma after its entry, and JSON allows none before the closing
    // bracket.
    for (std::string* list : {&positions, &colors, &uvs, &triangles}) list->pop_back();
    game.Write("assets/meshes/fx/four.mesh.json",
               Format(R"({{"positions": [{0}], "colors": [{1}], "uv0": [{2}], "triangles": [{3}],
                           "format": "Particle", "readable": true}})",
                      positions, colors, uvs, triangles));
    // Outside the studio's network only the system's own line is written, not the render mesh's.
    const bool wasInsideNetWork = std::exchange(SystemInfos::s_isInsideNetWork, false);
    // 200 × 16 = 3200 is warned of, 187 × 16 = 2992 is not.
    for (const int capacity : {200, 187}) {
        WriteSystem(Format("fx{0}", capacity), "MulParticleRendererCPU",
                    Format(R"({{"main": {{"renderMode": "Billboard", "rateOverTime": 0, "startColor": [1, 1, 1, 1],
                                 "runTimeBounds": {{"center": [0, 0, 0], "size": [40, 40, 40]}}}},
                                "bursts": [{{"isLoop": false, "emitCount": {0}}}],
                                "startLife": {{"minMaxCurveValue": 100}}}})",
                           capacity),
                    "", "four");
    }
    Boot();
    for (const int capacity : {200, 187}) {
        // A capture for each system, so that a warning about the first cannot be taken for one
        // about the second.
        LogCapture log;
        RGUINode* model = Spawn(Format("fx{0}", capacity));
        AwaitPlaying(model);
        const RGUIMulParticleRendererCPU& system = SystemOf(model);
        // At rate 0 the single burst alone sets the capacity, which makes the vertex total exact:
        // 200 × 16 = 3200 and 187 × 16 = 2992.
        ASSERT_EQ(system.GetMaxParticleCount(), capacity);
        const std::string warning = Format(
            "[MulParticleData] 顶点总数超过3000，建议不要使用多粒子系统制作：{0}, Fx, 粒子:{1}, 顶点:16, 总数:{2}",
            model->GetEntity()->GetAssetName(), capacity, 16 * capacity);
        EXPECT_EQ(log.Has(warning), capacity == 200) << capacity;
        // Besides the full line, its fixed part is looked for alone. For 187 particles this rules
        // out a warning whose names or numbers merely differ from the expected text.
        EXPECT_EQ(log.Has("顶点总数超过3000"), capacity == 200) << capacity;
    }
    // The flag is static and would otherwise stay changed for the tests that follow.
    SystemInfos::s_isInsideNetWork = wasInsideNetWork;
}

TEST_F(MulParticleClocks, AStopNamesTheTemplateOfASubEmitterWithoutASystemAndStopsAllTheSame) {
    // "Plain" has no particle component, so the entry's renderer stays none.
    WriteSystem("fx", "MulParticleRendererCPU", R"({
        "main": {"renderMode": "Billboard", "rateOverTime": 10, "startColor": [1, 1, 1, 1],
                 "runTimeBounds": {"center": [0, 0, 0], "size": [40, 40, 40]}},
        "startSpeed": {"minMaxCurveValue": 0}, "startLife": {"minMaxCurveValue": 100},
        "subEmitters": [{"event": "Death", "node": "/Plain", "inherit": 0, "probability": 1}]})",
                R"(, {"name": "Plain"})");
    RGUIMulParticleRendererCPU& system = Play();
    ASSERT_NE(system.GetSetting().subEmitters, nullptr);
    // The entry is kept although its node has no system, so whatever walks the links has to deal
    // with a missing renderer.
    ASSERT_EQ(system.GetSetting().subEmitters->datas.size(), 1u);
    StepFrames();
    // A particle must be alive before the stop, or the empty list at the end would prove nothing.
    ASSERT_GT(system.PlayingParticleCount(), 0);
    LogCapture log;
    system.StopParticle();
    const RGUIEntity& entity = *system.GetNode()->GetEntity();
    EXPECT_TRUE(log.Has(Format("多粒子[RGUIMulParticleRendererCPU]  子发射器为空 : {0}  {1}", entity.GetAbName(),
                               entity.GetAssetName())));
    // Were the name empty, the expected line above would match a message that names nothing.
    EXPECT_FALSE(entity.GetAbName().empty());
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(system.PlayingParticleCount(), 0);
    EXPECT_TRUE(system.GetMeshRenderer()->GetForceRenderingOff());
}

TEST_F(MulParticleClocks, ADyingParticleMakesItsDeathLinksEmitTheFirstBurstsCountOnlyWhereThereAreBursts) {
    // A format string with three gaps: the rate, the lifetime and further modules. It holds the
    // fields of a node without the outer braces, so that a name can be put before them.
    const std::string system = R"("MeshFilter": {{}}, "MeshRenderer": {{}}, "MulParticleRendererCPU": {{
        "main": {{"renderMode": "Billboard", "startColor": [1, 1, 1, 1], "rateOverTime": {0},
                 "runTimeBounds": {{"center": [0, 0, 0], "size": [40, 40, 40]}}}},
        "startSpeed": {{"minMaxCurveValue": 0}}, "startLife": {{"minMaxCurveValue": {1}}}{2}}})";
    const std::string links = R"(, "subEmitters": [
        {"event": "Death", "node": "/Sparks", "inherit": 0, "probability": 0},
        {"event": "Death", "node": "/Embers", "inherit": 0, "probability": 0}])";
    // The sparks' own bursts wait far longer than the test runs, so whatever they emit comes from the deaths.
    const std::string bursts = R"(, "bursts": [{"isLoop": false, "emitCount": 3, "delayTime": 1000},
                                             {"isLoop": false, "emitCount": 5, "delayTime": 1000}])";
    std::string meshes, materials, children;
    // All three nodes need a mesh and a material of their own, as each carries a system. The comma
    // goes before every entry but the first, which keeps both lists valid without trimming.
    for (const std::string_view name : {"Fx", "Sparks", "Embers"}) {
        meshes += Format(R"({0}{{"renderer": "{1}", "mesh": "meshes/fx/quad.mesh"}})", meshes.empty() ? "" : ",", name);
        materials +=
            Format(R"({0}{{"renderer": "{1}", "material": "particle.mat"}})", materials.empty() ? "" : ",", name);
    }
    children = Format(R"({{"name": "Fx", {0}}}, {{"name": "Sparks", {1}}}, {{"name": "Embers", {2}}})",
                      Format(system, 10, 0.25f, links), Format(system, 0, 100, bursts), Format(system, 0, 100, ""));
    WriteModel("fx", Format(R"({{"MeshAttach": {{"meshes": [{0}]}}, "MaterialAttach": {{"materials": [{1}]}},
                                "children": [{2}]}})",
                            meshes, materials, children));
    RGUIMulParticleRendererCPU& main = Play();
    // The linked systems sit beside "Fx" under the same root, so the lookup starts at its parent.
    RGUINode* model = main.GetNode()->parent;
    const auto systemOf = [&](std::string_view name) {
        return model->FindChildNodeByPath(name)->GetCom<RGUIMulParticleRendererCPU>();
    };
    RGUIMulParticleRendererCPU &sparks = *systemOf("Sparks"), &embers = *systemOf("Embers");
    // Play waits for the main system alone. The linked ones load by themselves and could miss the
    // first deaths if they were not ready.
    ASSERT_TRUE(StepUntil([&] { return sparks.IsPlaying() && embers.IsPlaying(); }));
    ASSERT_EQ(sparks.PlayingParticleCount(), 0);
    host::Clock::UseManual(1.0 / 30);
    // One main particle each 0.1 s, each living 0.25 s; every death gives the sparks a whole first burst, until
    // they are full.
    ASSERT_EQ(sparks.GetMaxParticleCount(), 8);
    std::vector<int> counts{0};
    for (int frame = 0; frame < 30 && counts.back() < 8; ++frame) {
        StepFrames();
        // Only changes are noted, so the frames between two deaths do not matter and the list
        // shows the size of each step.
        if (sparks.PlayingParticleCount() != counts.back()) counts.push_back(sparks.PlayingParticleCount());
        EXPECT_EQ(embers.PlayingParticleCount(), 0) << "frame " << frame;
    }
    // Each death gives 3, the count of the first burst, and not the 8 of both. The third finds 8 -
    // 6 = 2 free records and fills just those. The embers have no burst, so their link gives
    // nothing.
    EXPECT_EQ(counts, (std::vector<int>{0, 3, 6, 8})) << "the probability plays no part in a death";
}

// A system that is its own birth link reaches itself when it stops its links, and stops once.
TEST_F(MulParticleClocks, ASystemLinkedToItselfStopsOnce) {
    WriteBillboards(R"("rateOverTime": 10)",
                    R"(, "subEmitters": [{"event": "Birth", "node": "/Fx", "inherit": 0, "probability": 0}])");
    RGUIMulParticleRendererCPU& system = Play();
    // Confirms that the link really resolved to the system itself; otherwise the stop below would
    // not come back to it.
    ASSERT_EQ(system.GetSetting().subEmitters->datas.front()->particleRenderer.Get(), &system);
    StepFrames();
    ASSERT_GT(system.PlayingParticleCount(), 0);
    // The stop follows its birth link and arrives at this same system again. That the call returns
    // at all shows that the second arrival ends the chain.
    system.StopParticle();
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(system.PlayingParticleCount(), 0);
    EXPECT_TRUE(system.GetMeshRenderer()->GetForceRenderingOff());
}

TEST_F(MulParticleClocks, ABornParticleDrivesItsBirthLinksBurstsWithoutTheirDelayAndAStopStopsTheLinkedSystem) {
    // The two gaps are the list of bursts and further modules, so the main and the linked system
    // differ in nothing else.
    const std::string system = R"("MeshFilter": {{}}, "MeshRenderer": {{}}, "MulParticleRendererCPU": {{
        "main": {{"renderMode": "Billboard", "startColor": [1, 1, 1, 1], "rateOverTime": 0,
                 "runTimeBounds": {{"center": [0, 0, 0], "size": [40, 40, 40]}}}},
        "startSpeed": {{"minMaxCurveValue": 0}}, "startLife": {{"minMaxCurveValue": 100}}, "bursts": [{0}]{1}}})";
    // One main particle; the linked system's own burst waits far longer than the test runs.
    const std::string main =
        Format(system, R"({"isLoop": false, "emitCount": 1})",
               R"(, "subEmitters": [{"event": "Birth", "node": "/Trail", "inherit": 0, "probability": 0}])");
    const std::string trail =
        Format(system, R"({"isLoop": true, "interval": 0.1, "emitCount": 2, "delayTime": 1000})", "");
    WriteModel("fx", Format(R"({{
        "MeshAttach": {{"meshes": [{{"renderer": "Fx", "mesh": "meshes/fx/quad.mesh"}},
                                   {{"renderer": "Trail", "mesh": "meshes/fx/quad.mesh"}}]}},
        "MaterialAttach": {{"materials": [{{"renderer": "Fx", "material": "particle.mat"}},
                                          {{"renderer": "Trail", "material": "particle.mat"}}]}},
        "children": [{{"name": "Fx", {0}}}, {{"name": "Trail", {1}}}]}})",
                            main, trail));
    RGUIMulParticleRendererCPU& fx = Play();
    RGUIMulParticleRendererCPU& linked =
        *fx.GetNode()->parent->FindChildNodeByPath("Trail")->GetCom<RGUIMulParticleRendererCPU>();
    // The linked system must be ready and the single main particle born before the clock is taken
    // over, since the bursts run on that particle's life.
    ASSERT_TRUE(StepUntil([&] { return linked.IsPlaying() && fx.PlayingParticleCount() == 1; }));
    // Steps of half a burst interval, so that some frames emit and others do not, and a burst in
    // every frame would show up as too many particles.
    host::Clock::UseManual(0.05);
    // Bursts take no probability draw, and the particle's own burst state starts without the delay: two particles
    // every 0.1 s of the particle's life.
    std::vector<int> counts;
    for (int frame = 0; frame < 8; ++frame) {
        StepFrames();
        counts.push_back(linked.PlayingParticleCount());
    }
    // Eight steps of 0.05 s make 0.4 s, room for four bursts of two. A burst that waited for its
    // own delay of 1000 s would leave this at 0.
    EXPECT_EQ(counts.back(), 8);
    // A burst comes whole or not at all here, so no frame may show an odd number.
    for (const int count : counts) EXPECT_EQ(count % 2, 0);
    EXPECT_EQ(fx.PlayingParticleCount(), 1);

    // Only the main system is told to stop. The linked one has to follow through the birth link
    // and lose its particles too, although its own burst is still waiting.
    fx.StopParticle();
    EXPECT_FALSE(linked.IsPlaying());
    EXPECT_EQ(linked.PlayingParticleCount(), 0);
}

TEST_F(MulParticleClocks, ABurstOfFiveWithTwoFreeRecordsEmitsTwo) {
    WriteBillboards(R"("rateOverTime": 0)", R"(, "bursts": [{"isLoop": false, "emitCount": 5, "delayTime": 0.5}])");
    RGUIMulParticleRendererCPU& system = Play();
    // With no rate, the one burst of 5 gives the pool its size.
    EXPECT_EQ(system.GetMaxParticleCount(), 5);
    SubParticleData parent;
    // Takes three records the way a link of another system does. They count as playing from then
    // on, which leaves two free for the burst.
    for (int i = 0; i < 3; ++i) ASSERT_NE(system.PopSubParticle(parent), nullptr);
    // 0.6 s passes the burst's delay of 0.5 s. The burst wants five and stops quietly at the two
    // records left, so the count ends at 3 + 2 = 5.
    StepSeconds(0.6);
    EXPECT_EQ(system.PlayingParticleCount(), 5);
    EXPECT_EQ(system.PopSubParticle(parent), nullptr) << "full";
}

// A node destroyed at the end of a frame's update waits for the next frame's release, and a system linked to it still
// steps in the late phase between: its mesh data has gone back to the pool by then, so it gives none.
TEST_F(MulParticleClocks, ADestroyedSystemGivesNoParticleToALinkBeforeItIsReleased) {
    // The burst only serves to give the system free records; its delay of 100 s keeps it from
    // emitting during the test.
    WriteBillboards(R"("rateOverTime": 0)", R"(, "bursts": [{"isLoop": false, "emitCount": 5, "delayTime": 100}])");
    RGUIMulParticleRendererCPU& system = Play();
    SubParticleData parent;
    ASSERT_NE(system.PopSubParticle(parent), nullptr) << "while it plays";
    RGUIGameObjects::Destroy(system.GetGameObject());
    // The destroy step is called by hand, without the rest of the frame. That leaves the component
    // in the state between its destruction and its release, where a linked system can still reach
    // it.
    RGUINodeTree::UpdateDestroyNodes();
    ASSERT_FALSE(system.GetIsInitData());
    // The same null as for a full system, so a caller needs one check for both cases.
    EXPECT_EQ(system.PopSubParticle(parent), nullptr);
    EXPECT_EQ(system.PlayingParticleCount(), 0);
}

TEST_F(MulParticleClocks, ThreeTrailsGoToTheFirstThreeParticlesLastFirst) {
    std::string trails;
    for (int i = 0; i < 3; ++i) {
        // Each trail is a sibling of "Fx" with a renderer of its own. The system names them with
        // paths that first lead up to the common root.
        trails += Format(R"(, {{"name": "T{0}", "MeshFilter": {{}}, "MeshRenderer": {{}},
            "SRPTrailRenderer": {{"maxPoints": 8, "lifeTime": 1}}}})",
                         i);
    }
    WriteSystem("fx", "MulParticleRendererCPU", R"({
        "main": {"renderMode": "Billboard", "rateOverTime": 100, "startColor": [1, 1, 1, 1],
                 "runTimeBounds": {"center": [0, 0, 0], "size": [40, 40, 40]}},
        "startLife": {"minMaxCurveValue": 100}, "trails": ["../T0", "../T1", "../T2"]})",
                trails);
    RGUIMulParticleRendererCPU& system = Play();
    // The rate gives one particle a frame, so the particles come in a known order, and there are
    // two more of them than there are trails.
    ASSERT_TRUE(StepUntil([&] { return system.PlayingParticleCount() >= 5; }));
    std::vector<int> trailIds;
    for (const SubParticleData* particle : system.GetPlayingList()) trailIds.push_back(particle->trailID);
    // The wait may end with more than five particles. The later ones are cut off, so that the list
    // below has a fixed length.
    trailIds.resize(5);
    // Trails are handed out from the end of the list, so the first particle gets number 2. Once
    // none is left, a particle gets -1 for no trail.
    EXPECT_THAT(trailIds, testing::ElementsAre(2, 1, 0, -1, -1));
    // Each trail rides on its particle, switched on.
    const SubParticleData& first = *system.GetPlayingList()[0];
    // The lookup uses 2 because that is the number the first particle was given.
    const RGUISRPTrailRenderer& trail = *system.GetTrailRenderer(2);
    EXPECT_TRUE(trail.IsEnabled());
    EXPECT_LT(Distance(trail.GetTransform()->GetPosition(), first.pos), 1e-4f);
}

TEST_F(MulParticleClocks, TrailsSwitchedOnWithoutALinkCountAsOnAndHandOutNone) {
    WriteBillboards(R"("rateOverTime": 100)", R"(, "trails": [])");
    RGUIMulParticleRendererCPU& system = Play();
    // The module counts as on because the key is there, even with an empty list. Each birth then
    // asks for a trail and has to cope with there being none.
    EXPECT_TRUE(system.GetEnableFuncs()[ParticleModule::kTrails]);
    ASSERT_TRUE(StepUntil([&] { return system.PlayingParticleCount() >= 2; }));
    for (const SubParticleData* particle : system.GetPlayingList()) EXPECT_EQ(particle->trailID, -1);
}

TEST_F(MulParticleClocks, FixedSeeksStartTheirCursorsWithinTheTables) {
    WriteSystem("fx", "MulParticleRendererCPU", R"({
        "main": {"renderMode": "Billboard", "rateOverTime": 0, "startColor": [1, 1, 1, 1],
                 "runTimeBounds": {"center": [0, 0, 0], "size": [40, 40, 40]}},
        "shape": {"enableFixdEmitter": true, "fixdEmitterRandomSeek": 600},
        "startSize": {"enableFixedRandom": true, "fixedEmitterRandomSeek": -5},
        "startRotation": {"enableFixedRandom": true, "fixedEmitterRandomSeek": 1024},
        "startSpeed": {"minMaxCurveValue": 0, "enableFixedRandom": true, "fixedEmitterRandomSeek": 1000000},
        "startLife": {"minMaxCurveValue": 100}})");
    // The rate is 0 and there are no bursts, so no particle has drawn a number yet and the cursors
    // still stand where the start put them.
    const MulParticleSetting& setting = Play().GetSetting();
    // The tables have 512 entries, and each seek is brought into 0 to 511: 600 - 512 = 88, -5 +
    // 512 = 507, and 1024 gives 0. The remainder operator of C++ alone would leave -5 negative, an
    // index before the table.
    EXPECT_EQ(setting.fixedPosEmitterRandomIndex, 88);
    EXPECT_EQ(setting.fixedSizeEmitterRandomIndex, 507);
    EXPECT_EQ(setting.fixedRotEmitterRandomIndex, 0);
    EXPECT_EQ(setting.fixedSpeedEmitterRandomIndex, 1000000 % 512);
}

// Wild values from a template play, emit within the 16-bit cap and never hang a frame.
TEST_F(MulParticleClocks, WildSettingsPlayWithinTheCapAndNeverHang) {
    struct Case {
        const char* name;
        std::string_view main;
        std::string_view modules;
    };
    // The order counts: the checks at the end pick the cases 5, 8 and 14 by position, and the
    // frame loop moves the last model, which must be the distance case. A new case therefore goes
    // before it only if those numbers are changed as well.
    const Case cases[] = {
        {"duration 0", R"("duration": 0, "rateOverTime": 10)", ""},
        {"negative duration", R"("duration": -1, "rateOverTime": 10)", ""},
        {"not looping, duration 0", R"("isLoop": false, "duration": 0, "rateOverTime": 10)", ""},
        {"lifetime 0", R"("rateOverTime": 10)", R"(, "startLife": {"minMaxCurveValue": 0})"},
        {"rate 0", R"("rateOverTime": 0)", ""},
        {"rate 1e30", R"("rateOverTime": 1e30)", ""},
        {"burst interval 0", R"("rateOverTime": 0)", R"(, "bursts": [{"interval": 0, "emitCount": 5}])"},
        {"negative counts", R"("rateOverTime": 0, "limitParticleCount": -1)",
         R"(, "bursts": [{"interval": 0.1, "emitCount": -5, "cyclesCount": -3}])"},
        {"huge burst", R"("rateOverTime": 0)", R"(, "bursts": [{"interval": 0.01, "emitCount": 2000000000}])"},
        {"tiles 0", R"("rateOverTime": 10)", R"(, "uvAnimation": {"tiles": [0, 0], "count": 0})"},
        {"spread 0", R"("rateOverTime": 30)", R"(, "shape": {"shape": "Circle", "shapeMode": "Loop", "spread": 0})"},
        {"spread 5", R"("rateOverTime": 30)", R"(, "shape": {"shape": "Edge", "shapeMode": "Pingpong", "spread": 5})"},
        {"seek -5", R"("rateOverTime": 30)",
         R"(, "shape": {"enableFixdEmitter": true, "fixdEmitterRandomSeek": -5},
             "startSize": {"enableFixedRandom": true, "fixedEmitterRandomSeek": -5})"},
        {"seek 10^6", R"("rateOverTime": 30)",
         R"(, "shape": {"enableFixdEmitter": true, "fixdEmitterRandomSeek": 1000000},
             "startSpeed": {"enableFixedRandom": true, "fixedEmitterRandomSeek": 1000000})"},
        {"distance 1e-9", R"("particleEmitType": "Distance", "rateOverDistance": 1e-9, "rateOverTime": 0)", ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        WriteSystem(Format("wild{0}", i), "MulParticleRendererCPU",
                    Format(R"({{"main": {{"renderMode": "Billboard", "startColor": [1, 1, 1, 1],
                "runTimeBounds": {{"center": [0, 0, 0], "size": [40, 40, 40]}}, {0}}},
                "startSpeed": {{"minMaxCurveValue": 0}}, "startLife": {{"minMaxCurveValue": 2}}{1}}})",
                           cases[i].main, cases[i].modules));
    }
    Boot();
    std::vector<RGUINode*> models;
    for (std::size_t i = 0; i < std::size(cases); ++i) models.push_back(Spawn(Format("wild{0}", i)));
    // Waits for the mesh and not for playing, since a system that does not loop and has no
    // duration may already have ended when it is asked.
    ASSERT_TRUE(StepUntil(
        [&] { return std::ranges::all_of(models, [](RGUINode* model) { return SystemOf(model).GetIsMeshLoad(); }); }));
    // 45 frames of 1/30 s give 1.5 s, so a loop of no duration, an interval of 0 or a count in the
    // billions would be met many times over.
    host::Clock::UseManual(1.0 / 30);
    for (int frame = 0; frame < 45; ++frame) {
        // The distance case moves 3 units a frame: 3e9 particles asked for, which must not be counted out.
        FxOf(models.back()).SetPosition({frame * 3.0f, 0, 0});
        StepFrames();
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const RGUIMulParticleRendererCPU& system = SystemOf(models[i]);
        EXPECT_GE(system.GetMaxParticleCount(), 0);
        EXPECT_LE(system.GetMaxParticleCount(), kMaxParticleCapacity);
        // A negative limit must not turn into a negative capacity, nor may the number of living
        // particles exceed what was allotted.
        EXPECT_LE(system.PlayingParticleCount(), std::max(system.GetMaxParticleCount(), 0));
        // A system that never came to draw may have no render mesh, so its size is looked at only
        // where there is one.
        if (const MulParticleRenderMesh* mesh = system.GetRenderMesh()) {
            EXPECT_LE(mesh->vertexCount, kMaxParticleCapacity);
        }
    }
    // Values that emit at all still emit: a huge rate gives one a frame, a huge burst what the cap allows.
    EXPECT_GT(SystemOf(models[5]).PlayingParticleCount(), 0);
    EXPECT_GT(SystemOf(models[8]).PlayingParticleCount(), 0);
    EXPECT_GT(SystemOf(models[14]).PlayingParticleCount(), 0);
}

/// FNV-1a over the vertices that the render mesh holds for the particles drawn this frame.
uint64_t HashOfDrawnVertices(const MulParticleRenderMesh& mesh) {
    uint64_t hash = 14695981039346656037u;
    // Particles drawn × vertices of one particle × floats of one vertex. Only that much of the
    // buffer belongs to this frame, so the hash stops there.
    const auto floats = static_cast<std::size_t>(mesh.updateParticleCount) *
                        static_cast<std::size_t>(mesh.vertexCount) * static_cast<std::size_t>(mesh.dataStride);
    const auto* bytes = reinterpret_cast<const unsigned char*>(mesh.dataPosPtr);
    // Works on the bytes and not on the float values, so a difference in the last bit changes the
    // hash, and so does a 0 that became -0.
    for (std::size_t i = 0; i < floats * sizeof(float); ++i) hash = (hash ^ bytes[i]) * 1099511628211u;
    return hash;
}

TEST_F(MulParticleClocks, SeededSystemsWriteTheSameVertexBitsFrameByFrame) {
    // Every value a frame gives a particle reaches its vertices: positions, colours and sheet cells are held here to
    // the bit over 120 frames, for world and local systems of the modules that games turn on most.
    struct Case {
        // The hash covers all frames of a case. The mesh and the emitter's scale have defaults, so
        // only the cases that leave the plain quad or the unit scale name them.
        const char* name;
        std::string_view system;
        uint64_t hash;
        std::string_view mesh = "quad";
        /// The emitter's own scale, a mirror where negative.
        Vector3 scale = Vector3::One();
    };
    // All systems draw from one shared random sequence, in the order in which they step. Adding,
    // removing or moving a case can therefore change the hashes of the others as well.
    const Case cases[] = {
        {"world sparks", R"({"main": {"simulationSpace": "World", "renderMode": "Billboard", "isLoop": true,
            "rateOverTime": 0, "gravity": 9.8, "startColor": [1, 1, 1, 1], "runTimeBounds": {"center": [0, 0, 0], "size": [10, 10, 10]}},
            "shape": {"shape": "Cone", "emitterAngle": 20, "radiusThickness": 1, "arc": 360, "emitterRadius": 0.05},
            "bursts": [{"isLoop": true, "interval": 0.02, "emitCount": 10}], "startSpeed": {"minMaxCurveValue": 5},
            "startSize": {"minMaxCurveValueZ": 0.3}, "startLife": {"minMaxCurveValue": 1},
            "sizeOverLifeTime": {"minMaxCurveValueZ": {"curve": [{"time": 0, "value": 1}, {"time": 1, "value": 0}]}},
            "colorOverLifeTime": {"gradientValue": {"colors": [{"color": [1, 1, 0, 1], "time": 0}, {"color": [1, 0, 0, 1], "time": 1}],
                                                    "alphas": [{"alpha": 1, "time": 0}, {"alpha": 0, "time": 1}]}}})",
         0xfc23c41d39cccc81},
        {"local swirl", R"({"main": {"renderMode": "Billboard", "isLoop": true, "rateOverTime": 40, "gravity": 2,
            "startColor": [0.5, 0.8, 1, 1], "runTimeBounds": {"center": [0, 0, 0], "size": [20, 20, 20]}},
            "shape": {"shape": "Sphere", "emitterRadius": 1, "radiusThickness": 1, "arc": 360},
            "startSpeed": {"minMaxCurveValue": 2}, "startLife": {"minMaxCurveValue": 1.5},
            "startRotation": {"minMaxCurveValueZ": 30},
            "velocityOverLifeTime": {"linearValueX": 1, "orbitalValueY": 45, "speedModifierValue": 1},
            "rotationOverLifeTime": {"minMaxCurveValueZ": 90},
            "limitVelocityOverLifetime": {"minMaxCurveValueX": 1, "minMaxCurveValueY": 1, "minMaxCurveValueZ": 1, "dampen": 0.5}})",
         0x1d82bc808cd9513b},
        {"stretched sheet", R"({"main": {"simulationSpace": "World", "renderMode": "StretchBillboard", "lengthScale": 2,
            "isLoop": true, "rateOverTime": 30, "startColor": [1, 1, 1, 1], "runTimeBounds": {"center": [0, 0, 0], "size": [20, 20, 20]}},
            "shape": {"shape": "Circle", "emitterRadius": 0.5, "radiusThickness": 1, "arc": 360},
            "startSpeed": {"minMaxCurveValue": 3}, "startLife": {"minMaxCurveValue": 1},
            "uvAnimation": {"tiles": [2, 2], "count": 4, "cycles": 1}})",
         0xecc1dcd3e4f6318c},
        // A mesh of its own, off centre and without colours, so that every vertex takes the tint alone.
        {"tinted plain mesh", R"({"main": {"simulationSpace": "World", "renderMode": "Billboard", "isLoop": true,
            "rateOverTime": 40, "startColor": [0.9, 0.4, 0.2, 0.7], "runTimeBounds": {"center": [0, 0, 0], "size": [20, 20, 20]}},
            "shape": {"shape": "Sphere", "emitterRadius": 1, "radiusThickness": 1, "arc": 360},
            "startSpeed": {"minMaxCurveValue": 1.5}, "startLife": {"minMaxCurveValue": 1.2}, "startSize": {"minMaxCurveValueZ": 0.7}})",
         0xdd12445f6c9d5c0f, "plain"},
        {"world radial limited", R"({"main": {"simulationSpace": "World", "renderMode": "Billboard", "isLoop": true,
            "rateOverTime": 40, "startColor": [1, 1, 1, 1], "runTimeBounds": {"center": [0, 0, 0], "size": [20, 20, 20]}},
            "shape": {"shape": "Sphere", "emitterRadius": 1, "radiusThickness": 1, "arc": 360},
            "startSpeed": {"minMaxCurveValue": 2}, "startLife": {"minMaxCurveValue": 1.5},
            "velocityOverLifeTime": {"linearValueY": 0.5, "orbitalValueX": 30, "axisValueZ": 25, "enableRadial": true,
                                     "radialValue": -0.8, "speedModifierValue": 1.2},
            "limitVelocityOverLifetime": {"minMaxCurveValueX": 1.5, "minMaxCurveValueY": 1.5, "minMaxCurveValueZ": 1.5, "dampen": 0.3}})",
         0x688438be439d569d},
        // A mirrored emitter, whose drawn scale is not positive: its particles take the general frame.
        {"mirrored world",
         R"({"main": {"simulationSpace": "World", "renderMode": "Billboard", "isLoop": true,
            "rateOverTime": 40, "gravity": 1, "startColor": [1, 1, 1, 1], "runTimeBounds": {"center": [0, 0, 0], "size": [20, 20, 20]}},
            "shape": {"shape": "Circle", "emitterRadius": 0.5, "radiusThickness": 1, "arc": 360},
            "startSpeed": {"minMaxCurveValue": 2}, "startLife": {"minMaxCurveValue": 1},
            "sizeOverLifeTime": {"minMaxCurveValueZ": {"curve": [{"time": 0, "value": 1}, {"time": 1, "value": 0}]}}})",
         0xcf7203ffd56b5a1d,
         "quad",
         {-1.5f, 1, 1}},
    };
    // Five vertices at uneven places with differing depths, so that a swapped axis or a missed
    // offset changes the result. The list of colours is left out on purpose of the tinted case.
    game.Write("assets/meshes/fx/plain.mesh.json", R"({
        "positions": [[-0.3, -0.7, 0.1], [-0.6, 0.45, 0], [0.35, 0.55, -0.2], [0.5, -0.25, 0.05], [0.1, 0.1, 0.3]],
        "uv0": [[0, 0], [0, 1], [1, 1], [1, 0], [0.5, 0.5]],
        "triangles": [0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4], "format": "Particle", "readable": true})");
    for (std::size_t i = 0; i < std::size(cases); ++i)
        WriteSystem(Format("seeded{0}", i), "MulParticleRendererCPU", cases[i].system, "", cases[i].mesh);
    Boot();
    std::vector<RGUINode*> models;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        models.push_back(Spawn(Format("seeded{0}", i)));
        // The scale is set right after the spawn, before the system plays, so no frame of the
        // measured run sees another one.
        FxOf(models.back()).SetLocalScale(cases[i].scale);
    }
    ASSERT_TRUE(StepUntil(
        [&] { return std::ranges::all_of(models, [](RGUINode* model) { return SystemOf(model).IsPlaying(); }); }));
    // The systems started as their meshes came, on the real clock: all of them play again from here, from the start
    // of the shared random sequence, on a clock of fixed frames.
    host::Clock::UseManual(1.0 / 60);
    // The index goes back before the systems are started, so that numbers drawn at the start of a
    // play belong to the repeatable sequence too.
    GPUParticleCore::SetRandomNumberIndex(0);
    for (RGUINode* model : models) SystemOf(model).PlayParticle();
    std::vector<uint64_t> hashes(std::size(cases), 14695981039346656037u);
    for (int frame = 0; frame < 120; ++frame) {
        // The emitters turn and move, so that the frames differ.
        for (RGUINode* model : models) {
            FxOf(model).SetPosition({0.05f * frame, 0, 0});
            FxOf(model).SetEulerAngles({0, 0, 1.5f * frame});
        }
        StepFrames();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const MulParticleRenderMesh& mesh = *SystemOf(models[i]).GetRenderMesh();
            // Each frame's hash is folded into the running one, so the order of the frames counts.
            // The final value cannot tell which frame differed, only which case.
            hashes[i] = (hashes[i] ^ HashOfDrawnVertices(mesh)) * 1099511628211u;
        }
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // An empty buffer hashes to a steady value as well. This makes sure that there were
        // particles behind the number.
        EXPECT_GT(SystemOf(models[i]).PlayingParticleCount(), 10);
        // On a mismatch the message gives the computed hash in hexadecimal, the form in which the
        // table holds it.
        EXPECT_EQ(hashes[i], cases[i].hash) << Format("{0:#x}", hashes[i]);
    }
}
}  // namespace
}  // namespace skiff::test

namespace skiff::test {
namespace {

/// The mesh variant in batch frames: a burst of still particles, each a mesh object of its own.
class MulMeshParticles : public ParticleStage {
protected:
    // These tests run in batch frames. The mesh tests that need forward frames use the base stage
    // directly.
    MulMeshParticles() : ParticleStage(true) {}

    RGUIMulMeshRendererCPU& Play(int count, std::string_view extra = "", std::string_view renderMode = "Billboard",
                                 float speed = 0) {
        // `extra` follows the lifetime directly and must start with a comma if it is not empty.
        // The model is kept in the fixture, so that tests can reach the node after this returns
        // the system.
        WriteSystem("meshes", "MulMeshRendererCPU",
                    Format(R"({{"main": {{"renderMode": "{2}", "rateOverTime": 0, "startColor": [1, 1, 1, 1]}},
                "bursts": [{{"isLoop": false, "emitCount": {0}}}], "startSpeed": {{"minMaxCurveValue": {3}}},
                "startLife": {{"minMaxCurveValue": 100}}{1}}})",
                           count, extra, renderMode, speed));
        Boot();
        model = Spawn("meshes");
        AwaitPlaying<RGUIMulMeshRendererCPU>(model);
        // The first frames after the start give the burst time to emit and its objects time to be
        // placed and seen by the camera.
        StepFrames(2);
        return SystemOf<RGUIMulMeshRendererCPU>(model);
    }
    RGUIMeshRenderer& NodeRenderer() const { return *model->FindChildNodeByPath("Fx")->GetCom<RGUIMeshRenderer>(); }
    static std::vector<RGUIMulMeshParticle*> ObjectsOf(const RGUIMulMeshRendererCPU& system) {
        // The objects stand in the order of the playing list, one entry for each particle, and
        // remain owned by their particles.
        std::vector<RGUIMulMeshParticle*> objects;
        for (const SubParticleData* particle : system.GetPlayingList())
            objects.push_back(particle->rguiMulMeshParticle);
        return objects;
    }

    RGUINode* model = nullptr;
};

TEST_F(MulMeshParticles, EachParticleIsABatchDrawnRendererOfItsOwnAndTheNodesOwnNeverDraws) {
    // The pool is shared by all tests in the process, so counts are compared with what was in use
    // before and not with 0.
    const int objectsBefore = MulParticleMeshDataPool::GetMulMeshParticleInUseCount();
    RGUIMulMeshRendererCPU& system = Play(200);
    ASSERT_EQ(system.PlayingParticleCount(), 200);
    EXPECT_EQ(MulParticleMeshDataPool::GetMulMeshParticleInUseCount() - objectsBefore, 200);
    int drawn = 0;
    for (RGUIMulMeshParticle* object : ObjectsOf(system)) {
        ASSERT_NE(object, nullptr);
        // The condition adds 1 or 0. An object counts when the camera sees it and nothing holds
        // its drawing off.
        drawn += object->GetMeshRenderer()->IsVisible() && !object->GetMeshRenderer()->GetForceRenderingOff();
    }
    EXPECT_EQ(drawn, 200);
    // The node's renderer only lends its settings to the objects. If it drew too, there would be
    // one quad more, at the emitter.
    EXPECT_TRUE(NodeRenderer().GetForceRenderingOff());
    const Rect box = LitBox(game.Screenshot("mul_mesh_particles_batch"));
    // All 200 particles rest at the same point, so together they look like a single quad of 62
    // pixels.
    EXPECT_NEAR(box.width, kPixelsPerUnit, 2);
    EXPECT_NEAR(box.height, kPixelsPerUnit, 2);

    // Stopped, the objects go back to their pool hidden.
    system.StopParticle();
    // The objects return within the stop call itself. The picture is taken two frames later, when
    // the hidden renderers have left the drawing.
    EXPECT_EQ(MulParticleMeshDataPool::GetMulMeshParticleInUseCount(), objectsBefore);
    StepFrames(2);
    EXPECT_EQ(LitBox(game.Screenshot()).width, 0);
}

TEST_F(MulMeshParticles, ASecondReleaseOfAnObjectIsLoggedAndIgnoredEvenAfterAnother) {
    Play(1);
    RGUIMulMeshParticle* first = MulParticleMeshDataPool::GetRGUIMulMeshParticle();
    RGUIMulMeshParticle* second = MulParticleMeshDataPool::GetRGUIMulMeshParticle();
    const int inUse = MulParticleMeshDataPool::GetMulMeshParticleInUseCount();
    const int pooled = MulParticleMeshDataPool::GetMulMeshParticlePooledCount();
    MulParticleMeshDataPool::Release(first);
    // The second object is released on top of the first. A check that compared only with the
    // object released last would miss the repeated release below.
    MulParticleMeshDataPool::Release(second);
    {
        LogCapture log;
        MulParticleMeshDataPool::Release(first);
        EXPECT_TRUE(log.Has("Internal error. Trying to destroy object that is already released to pool."));
    }
    // Two objects came back, not three: the repeated release changed neither count.
    EXPECT_EQ(MulParticleMeshDataPool::GetMulMeshParticlePooledCount(), pooled + 2);
    EXPECT_EQ(MulParticleMeshDataPool::GetMulMeshParticleInUseCount(), inUse - 2);
    // Two are taken at once because an object that lay in the pool twice would be handed out both
    // times.
    RGUIMulMeshParticle* again = MulParticleMeshDataPool::GetRGUIMulMeshParticle();
    RGUIMulMeshParticle* another = MulParticleMeshDataPool::GetRGUIMulMeshParticle();
    EXPECT_NE(again, another) << "one object never gets two users";
    MulParticleMeshDataPool::Release(again);
    MulParticleMeshDataPool::Release(another);
}

TEST_F(MulMeshParticles, ALocalParticleOfAMirroredEmitterIsMirroredInTheWorld) {
    RGUIMulMeshRendererCPU& system = Play(1);
    // Only x is mirrored, and its size differs from the other axes, so both the sign and the place
    // of the factor can be seen.
    model->FindChildNodeByPath("Fx")->GetGameObject()->GetTransform()->SetLocalScale({-2, 1, 1});
    StepFrames();
    ASSERT_EQ(system.PlayingParticleCount(), 1);
    // The object's scale is the lossy scale of the emitter's matrix times the particle's: its x takes the sign of
    // the mirror, so that with its rotation it gives that matrix again.
    const Vector3 scale = ObjectsOf(system)[0]->GetNode()->GetGameObject()->GetTransform()->GetLocalScale();
    EXPECT_NEAR(scale.x, -2, 1e-5f);
    EXPECT_NEAR(scale.y, 1, 1e-5f);
    EXPECT_NEAR(scale.z, 1, 1e-5f);
}

TEST_F(MulMeshParticles, AVelocityAlignedLocalParticleGoingStraightUpTakesRightForItsUp) {
    RGUIMulMeshRendererCPU& system = Play(1, "", "VelocityDirBillboard", 1);
    ASSERT_EQ(system.PlayingParticleCount(), 1);
    // Without a shape the particle rises along +y: its frame's z runs along the motion, its y along (1, 0, 0) in
    // place of the world's up, and its x along their cross product, where turning z onto the motion would leave x.
    const host::Transform& object = *ObjectsOf(system)[0]->GetNode()->GetGameObject()->GetTransform();
    const Quaternion emitter = model->FindChildNodeByPath("Fx")->GetGameObject()->GetTransform()->GetRotation();
    // The particle is local, so the emitter's own turn is taken off first. What remains is the
    // turn from the particle's frame alone.
    const Quaternion turn = emitter.Inverse() * object.GetRotation();
    EXPECT_LT(Distance(turn * Vector3::Forward(), Vector3::Up()), 1e-4f);
    EXPECT_LT(Distance(turn * Vector3::Up(), Vector3::Right()), 1e-4f);
    // The three axes form one frame: y × z = (1, 0, 0) × (0, 1, 0) = (0, 0, 1), which is where x
    // has to point.
    EXPECT_LT(Distance(turn * Vector3::Right(), Vector3::Forward()), 1e-4f);
}

TEST_F(MulMeshParticles, AStretchedParticleAtRestIsAPointLocallyAndNothingInTheWorld) {
    // One still particle each, on emitters scaled by 2: the local one is floored to 0.001 a side before the emitter's
    // matrix, the world one is handed over at zero.
    for (const std::string_view space : {"Local", "World"}) {
        WriteSystem(Format("{0}", space), "MulMeshRendererCPU",
                    Format(R"({{"main": {{"simulationSpace": "{0}", "renderMode": "StretchBillboard",
                "rateOverTime": 0, "startColor": [1, 1, 1, 1]}}, "bursts": [{{"isLoop": false, "emitCount": 1}}],
                "startSpeed": {{"minMaxCurveValue": 0}}, "startLife": {{"minMaxCurveValue": 100}}}})",
                           space));
    }
    Boot();
    // The floor of 0.001 times the emitter's scale of 2 gives 0.002 for the local particle. The
    // world particle gets no floor, so its scale is exactly 0.
    for (const auto& [space, side] : {std::pair("Local", 0.002f), std::pair("World", 0.0f)}) {
        SCOPED_TRACE(space);
        RGUINode* system = Spawn(space);
        // The emitter is scaled before the particle is born, so its first placement already uses
        // the factor.
        FxOf(system).SetLocalScale({2, 2, 2});
        AwaitPlaying<RGUIMulMeshRendererCPU>(system);
        StepFrames(2);
        const std::vector<RGUIMulMeshParticle*> objects = ObjectsOf(SystemOf<RGUIMulMeshRendererCPU>(system));
        ASSERT_EQ(objects.size(), 1u);
        const Vector3 scale = objects[0]->GetNode()->GetGameObject()->GetTransform()->GetLocalScale();
        EXPECT_NEAR(scale.x, side, 1e-6f);
        EXPECT_NEAR(scale.y, side, 1e-6f);
        EXPECT_NEAR(scale.z, side, 1e-6f);
    }
}

TEST_F(MulMeshParticles, AnObjectWhoseNodeWasLostTakesItsNextRotationOnTheNewNode) {
    // The system is there only for its node renderer, which the object below takes as its source.
    Play(1);
    RGUIMulMeshParticle* object = MulParticleMeshDataPool::GetRGUIMulMeshParticle();
    const Quaternion turn = Quaternion::Euler(0, 0, 90);
    // Init ties the object to a renderer and has to come first, since SetParticleData writes to
    // the node that the binding provides.
    object->Init(&NodeRenderer(), 0, 1, 0, nullptr, 0);
    object->SetParticleData({1, 2, 3}, turn, Vector3::One(), Color(1, 1, 1, 1), {}, {});
    // The root goes with every node under it, as at a game stop; the next binding makes the object a new node.
    RGUIMulMeshParticle::DestoryMulMeshRoot();
    StepFrames(2);
    object->Init(&NodeRenderer(), 0, 1, 0, nullptr, 0);
    // The same values as before. An object that still remembered them as sent would skip the calls
    // and leave its new node unturned.
    object->SetParticleData({1, 2, 3}, turn, Vector3::One(), Color(1, 1, 1, 1), {}, {});
    const Quaternion rotation = object->GetNode()->GetGameObject()->GetTransform()->GetRotation();
    // A quaternion and its negative are the same rotation, so the absolute value of the product is
    // compared with 1.
    EXPECT_GT(std::abs(Dot(rotation.ToVector4(), turn.ToVector4())), 0.99999f);
    MulParticleMeshDataPool::Release(object);
}

TEST_F(MulMeshParticles, AnObjectNamesTheTemplateOfItsSystemButIsNoNodeOfIt) {
    RGUIMulMeshRendererCPU& system = Play(1);
    const RGUIEntity& source = *NodeRenderer().node->GetEntity();
    // Makes sure that the source has a real id; otherwise the equality below could hold between
    // two empty entities.
    ASSERT_GE(source.GetRguiDataId(), 0);
    for (RGUIMulMeshParticle* object : ObjectsOf(system)) {
        const RGUIEntity& entity = *object->GetNode()->GetEntity();
        EXPECT_EQ(entity.GetAbName(), source.GetAbName());
        EXPECT_EQ(entity.GetAssetName(), source.GetAssetName());
        EXPECT_EQ(entity.GetRguiDataId(), source.GetRguiDataId());
        EXPECT_EQ(entity.GetTreeId(), source.GetTreeId());
        EXPECT_EQ(entity.goName, source.goName);
        // It has no place in the template, and so no block of the file.
        EXPECT_EQ(entity.linkId, -1);
        EXPECT_EQ(entity.GetComblockId(), 0);
    }
}

TEST_F(MulMeshParticles, TheSharedRootSurvivesSceneLoads) {
    // The system stops first, so its object is back in the pool before the root goes.
    Play(1).StopParticle();
    // A new root of a node made afresh, not one taken from the node pool, whose root survives loads itself.
    RGUIMulMeshParticle::DestoryMulMeshRoot();
    std::vector<host::GameObject*> pooled;
    // Takes every pooled object that has nothing but a transform, so that the new root cannot come
    // from the pool. They are held until the root exists and destroyed only afterwards.
    while (host::GameObject* object = RGUIGameObjectPool::TryGetGoInPool(ComponentTypeMask(ComType::Transform)))
        pooled.push_back(object);
    const host::Transform* root = RGUIMulMeshParticle::MulMeshRoot();
    for (host::GameObject* object : pooled) RGUIGameObjects::Destroy(object);
    // Roots in the persistent scene are the ones that a scene load leaves alone, so the root's
    // place there stands for surviving a load.
    const auto kept = host::Scene::GetRoots(host::SceneKind::Persistent);
    EXPECT_TRUE(std::ranges::any_of(kept, [&](const auto& object) { return object->GetTransform() == root; }));
}

TEST_F(MulMeshParticles, ARecordGoesBackToItsPoolWithItsObject) {
    Play(1);
    const int inUse = MulParticleMeshDataPool::GetMulMeshParticleInUseCount();
    SubParticleData* record = MulParticleMeshDataPool::GetSubParticleData();
    record->rguiMulMeshParticle = MulParticleMeshDataPool::GetRGUIMulMeshParticle();
    const ParticleModuleSwitches switches{};
    // Points at a local variable here, just as a living particle points at the switches of its
    // system. The release must drop the pointer, since a pooled record can outlive what it points
    // at.
    record->enableFuncs = &switches;
    record->pos = {1, 2, 3};
    record->particleID = 7;
    MulParticleMeshDataPool::ReleaseSubParticleData(record);
    EXPECT_EQ(record->rguiMulMeshParticle, nullptr);
    // The count was read before the object was taken, so equality means one out and one back.
    EXPECT_EQ(MulParticleMeshDataPool::GetMulMeshParticleInUseCount(), inUse) << "the object went back with it";

    // The next record handed out is the one released, without its switches and with the rest as it was, for the
    // start step to write over.
    SubParticleData* again = MulParticleMeshDataPool::GetSubParticleData();
    EXPECT_EQ(again, record);
    EXPECT_EQ(again->enableFuncs, nullptr);
    EXPECT_EQ(again->pos, Vector3(1, 2, 3));
    EXPECT_EQ(again->particleID, 7);
    MulParticleMeshDataPool::ReleaseSubParticleData(again);
}

TEST_F(MulMeshParticles, OnALayerThatNoCameraRendersParticlesDoNotAgeButTheRendererStateStillReachesThem) {
    RGUIMulMeshRendererCPU& system = Play(3);
    const float age = system.GetPlayingList()[0]->passTime;
    StepFrames();
    // First shows that the age does grow from frame to frame; without this, the standing age below
    // would prove nothing.
    EXPECT_GT(system.GetPlayingList()[0]->passTime, age);

    model->FindChildNodeByPath("Fx")->GetGameObject()->SetLayer(5);
    // The first frame after the change may still count the particles as seen. The age is read once
    // that has settled.
    StepFrames(2);
    const float culledAge = system.GetPlayingList()[0]->passTime;
    // Set while the particles are culled. The sorting order must reach the objects all the same,
    // or they would come back into view with an old one.
    NodeRenderer().SetSortingOrder(7);
    StepFrames(2);
    EXPECT_EQ(system.GetPlayingList()[0]->passTime, culledAge);
    for (RGUIMulMeshParticle* object : ObjectsOf(system)) {
        EXPECT_EQ(object->GetMeshRenderer()->GetSortingOrder(), 7);
        EXPECT_EQ(object->GetNode()->GetGameObject()->GetLayer(), 5);
    }
}

TEST_F(MulMeshParticles, TheStepThatStopsTheSystemStillTakesTheRenderersLayer) {
    WriteSystem("ending", "MulMeshRendererCPU", R"({
        "main": {"renderMode": "Billboard", "isLoop": false, "duration": 1, "rateOverTime": 0,
                 "startColor": [1, 1, 1, 1]},
        "bursts": [{"isLoop": false, "emitCount": 1}], "startSpeed": {"minMaxCurveValue": 0},
        "startLife": {"minMaxCurveValue": 0.1}})");
    Boot();
    model = Spawn("ending");
    RGUIMulMeshRendererCPU& system = SystemOf<RGUIMulMeshRendererCPU>(model);
    AwaitPlaying<RGUIMulMeshRendererCPU>(model);
    host::Clock::UseManual(0.25);
    // The node goes to the UI effect layer just before the step that ends the system.
    ASSERT_TRUE(StepUntil([&] { return system.GetPassTime() + 0.25f > 1; }));
    ASSERT_TRUE(system.IsPlaying());
    // The layer changes just before the last step. The system takes the renderer's layer during a
    // step, so this one is its last chance to see the new value.
    model->FindChildNodeByPath("Fx")->GetGameObject()->SetLayer(ParticleCalc::Instance().uiEffect1Layer);
    StepFrames();
    ASSERT_FALSE(system.IsPlaying());
    // A post type is taken only on the UI effect layer. Had the ending step skipped the layer, the
    // system would still think itself on the default one and stay at 0.
    NodeRenderer().SetPostType(1);
    EXPECT_EQ(system.GetPostType(), 1) << "kept for the particles of the next play";
}

TEST_F(MulMeshParticles, ClipRectAndPostTypeReachTheObjectsOnlyOnTheUIEffectLayer) {
    RGUIMulMeshRendererCPU& system = Play(2);
    NodeRenderer().SetPostType(1);
    NodeRenderer().SetMulMeshPropertyClipRect(1, 2, 3, 4);
    // Both setters were called, yet the system keeps its defaults, because the node is on the
    // default layer.
    EXPECT_EQ(system.GetPostType(), 0) << "on the default layer nothing changes";
    EXPECT_TRUE(system.GetClipRect().Equals({}));

    RGUIGameObjects::Destroy(model->GetGameObject());
    StepFrames(2);
    const int uiLayer = ParticleCalc::Instance().uiEffect1Layer;
    model = Spawn("meshes");
    // The layer is set before the system plays, so the first step already finds the node on the UI
    // layer.
    model->FindChildNodeByPath("Fx")->GetGameObject()->SetLayer(uiLayer);
    RGUIMulMeshRendererCPU& onUI = SystemOf<RGUIMulMeshRendererCPU>(model);
    AwaitPlaying<RGUIMulMeshRendererCPU>(model);
    StepFrames();
    NodeRenderer().SetPostType(1);
    NodeRenderer().SetMulMeshPropertyClipRect(1, 2, 3, 4);
    EXPECT_EQ(onUI.GetPostType(), 1);
    EXPECT_TRUE(onUI.GetClipRect().Equals({1, 2, 3, 4}));
}

// In forward frames the node renderer's own property block is where a UI model or effect puts the clip rectangle and
// post effect; the system takes them from there.
TEST_F(ParticleStage, InForwardFramesTheBlockOfTheNodeRendererPassesClipAndPostTypeOn) {
    WriteSystem("meshes", "MulMeshRendererCPU",
                R"({"main": {"renderMode": "Billboard", "rateOverTime": 0, "startColor": [1, 1, 1, 1]},
                    "bursts": [{"isLoop": false, "emitCount": 2}], "startSpeed": {"minMaxCurveValue": 0},
                    "startLife": {"minMaxCurveValue": 100}})");
    Boot();
    RGUINode* model = Spawn("meshes");
    RGUINode* fx = model->FindChildNodeByPath("Fx");
    fx->GetGameObject()->SetLayer(ParticleCalc::Instance().uiEffect1Layer);
    RGUIMulMeshRendererCPU& system = SystemOf<RGUIMulMeshRendererCPU>(model);
    AwaitPlaying<RGUIMulMeshRendererCPU>(model);
    StepFrames();
    RGUIMeshRenderer* renderer = fx->GetCom<RGUIMeshRenderer>();
    // Values put into a renderer's block are passed on only for a renderer that serves a mesh
    // system, so this is checked before the setters are tried.
    ASSERT_TRUE(renderer->IsMulMeshRenderer());
    const int clipRectId = host::PropertyToId("_ClipRect"), postTypeId = host::PropertyToId("_PostEffectType");
    RGUIMaterialPropertyBlocks::SetPropertyBlockVector(renderer, clipRectId, {1, 2, 3, 4});
    RGUIMaterialPropertyBlocks::SetPropertyBlockInt(renderer, postTypeId, 1);
    EXPECT_TRUE(system.GetClipRect().Equals({1, 2, 3, 4}));
    EXPECT_EQ(system.GetPostType(), 1);
    RGUIMaterialPropertyBlocks::SetPropertyBlockColor(renderer, clipRectId, Color(5, 6, 7, 8));
    EXPECT_TRUE(system.GetClipRect().Equals({1, 2, 3, 4})) << "only a vector is a clip rectangle";
    // The 2 does not reach the system, which keeps the 1 from before and is not reset to 0.
    RGUIMaterialPropertyBlocks::SetPropertyBlockInt(renderer, postTypeId, 2);
    EXPECT_EQ(system.GetPostType(), 1) << "only the clip type and none go on";
}

// A parked object may next serve a system off the UI layers, which never sets the clip rectangle or post effect: it
// must not keep those of the UI system that it last served.
TEST_F(ParticleStage, APooledMeshObjectForgetsTheClipAndPostTypeOfTheSystemItLastServed) {
    RGUIMeshRenderer* source = PlayOneMeshParticle();
    const int clipRectId = host::PropertyToId("_ClipRect"), postTypeId = host::PropertyToId("_PostEffectType");
    const int colorId = host::PropertyToId("_VertColor");
    RGUIMulMeshParticle* object = MulParticleMeshDataPool::GetRGUIMulMeshParticle();
    const auto bind = [&] {
        // The same binding and the same values both times. The frame at the end is needed because
        // a block reaches the renderer only when a frame begins.
        object->Init(source, 0, 1, 0, nullptr, 0);
        object->SetParticleData({}, Quaternion::Identity(), {1, 1, 1}, Color(1, 1, 1, 1), {1, 1, 0, 0}, {});
        StepFrames();
    };
    const auto block = [&]() -> const host::PropertyBlock& {
        return object->GetNode()->GetGameObject()->GetComponent<host::MeshRenderer>()->GetPropertyBlock();
    };
    bind();
    object->SetClipRect({1, 2, 3, 4});
    object->SetPostEffectType(1);
    StepFrames();
    // Both values must have arrived before the release, or their absence afterwards would say
    // nothing.
    ASSERT_TRUE(block().HasProperty(clipRectId));
    ASSERT_TRUE(block().HasProperty(postTypeId));

    MulParticleMeshDataPool::Release(object);
    // The pool gives out the object released last, so the very object that served the UI system is
    // tested again.
    ASSERT_EQ(MulParticleMeshDataPool::GetRGUIMulMeshParticle(), object);
    bind();
    EXPECT_FALSE(block().HasProperty(clipRectId));
    EXPECT_FALSE(block().HasProperty(postTypeId));
    EXPECT_TRUE(block().HasProperty(colorId)) << "the particle's own values are sent again";
    MulParticleMeshDataPool::Release(object);
}

// The object skips every transform call whose value it last set, so a value put there behind its back stays; a rotation
// whose quaternion only changes sign is written again. An unseen object still moves, but its shader values wait,
// except right after a binding.
TEST_F(ParticleStage, AMeshObjectWritesOnlyWhatChangedAndItsShaderValuesWaitWhileUnseen) {
    RGUIMeshRenderer* source = PlayOneMeshParticle();
    RGUIMulMeshParticle* object = MulParticleMeshDataPool::GetRGUIMulMeshParticle();
    host::Transform& transform = *object->GetNode()->GetGameObject()->GetTransform();
    // Shared blocks reach the renderer as a frame begins.
    const auto color = [&] {
        StepFrames();
        const host::PropertyBlock& block =
            object->GetNode()->GetGameObject()->GetComponent<host::MeshRenderer>()->GetPropertyBlock();
        return block.GetVector(host::PropertyToId("_VertColor"));
    };
    // Turns by 40° about z, which gives w = cos 20°, a positive number. The flipped one has the
    // same rotation with all four signs changed.
    const Quaternion turned = Quaternion::AngleAxis(40, Vector3::Forward());
    const Quaternion flipped(-turned.x, -turned.y, -turned.z, -turned.w);
    // Far off every camera, so that it is never seen.
    const Vector3 away(100000, 0, 0);
    object->Init(source, 0, 1, 0, nullptr, 0);
    ASSERT_FALSE(object->GetMeshRenderer()->IsVisible());
    object->SetParticleData(away, turned, {2, 2, 2}, Color(1, 1, 1, 1), {1, 1, 0, 0}, {});
    EXPECT_GT(color().y, 0) << "sent while unseen, right after the binding";
    EXPECT_EQ(transform.GetPosition(), away);

    // These values are put in behind the object's back. If they are still there after the next
    // call, the object has skipped the write.
    transform.SetLocalPosition({5, 5, 5});
    transform.SetLocalScale({3, 3, 3});
    object->SetParticleData(away, flipped, {2, 2, 2}, Color(0, 0, 0, 1), {1, 1, 0, 0}, {});
    EXPECT_EQ(transform.GetLocalPosition(), Vector3(5, 5, 5)) << "the same position is not written again";
    EXPECT_EQ(transform.GetLocalScale(), Vector3(3, 3, 3)) << "nor the same scale";
    EXPECT_LT(transform.GetLocalRotation().w, 0) << "a quaternion of the other sign is written";
    EXPECT_GT(color().y, 0) << "unseen: the new colour waits";
    ASSERT_FALSE(object->GetMeshRenderer()->IsVisible());

    // The position differs from the one last given by 1, so it is written and replaces the value
    // put in by hand.
    object->SetParticleData(away + Vector3(1, 0, 0), flipped, {2, 2, 2}, Color(0, 0, 0, 1), {1, 1, 0, 0}, {});
    EXPECT_EQ(transform.GetLocalPosition(), away + Vector3(1, 0, 0)) << "an unseen object still moves";
    MulParticleMeshDataPool::Release(object);
}

TEST_F(ParticleStage, AFreshMeshObjectSendsOnlyTheShaderValuesThatLeaveTheirRest) {
    RGUIMeshRenderer* source = PlayOneMeshParticle();
    // Made here and not taken from the pool, because a pooled object may remember values it sent
    // for another particle.
    RGUIMulMeshParticle object;
    const auto block = [&]() -> const host::PropertyBlock& {
        StepFrames();
        return object.GetNode()->GetGameObject()->GetComponent<host::MeshRenderer>()->GetPropertyBlock();
    };
    const int sheetId = host::PropertyToId("_UVAnimationSheet"), uvId = host::PropertyToId("_UV0_ZW");
    object.Init(source, 0, 1, 0, nullptr, 0);
    // The sheet cell and the extra coordinates are zero, the same as what the object starts with,
    // so neither is sent. The colour is not at its start value and is.
    object.SetParticleData({}, Quaternion::Identity(), {1, 1, 1}, Color(1, 1, 1, 1), {}, {});
    EXPECT_TRUE(block().HasProperty(host::PropertyToId("_VertColor")));
    EXPECT_FALSE(block().HasProperty(sheetId)) << "a zero cell is what a fresh object last sent";
    EXPECT_FALSE(block().HasProperty(uvId));

    // Unseen (it has no mesh), so only a binding lets the new values out.
    object.Init(source, 0, 1, 0, nullptr, 0);
    object.SetParticleData({}, Quaternion::Identity(), {1, 1, 1}, Color(1, 1, 1, 1), {1, 1, 0, 0}, {0.5f, 0, 0, 0});
    EXPECT_EQ(block().GetVector(sheetId), Vector4(1, 1, 0, 0));
    EXPECT_EQ(block().GetVector(uvId), Vector4(0.5f, 0, 0, 0));
    // This object never goes through the pool, so the test itself has to let go of what it holds
    // before it leaves scope.
    object.Clear();
}

TEST_F(ParticleStage, AWarmReplayAllocatesNothingAndTwoSystemsOfOneMeshShareItsData) {
    WriteSystem("fx", "MulParticleRendererCPU", R"({
        "main": {"renderMode": "Billboard", "rateOverTime": 30, "startColor": [1, 1, 1, 1],
                 "runTimeBounds": {"center": [0, 0, 0], "size": [40, 40, 40]}},
        "bursts": [{"emitCount": 3, "interval": 0.2}], "sizeOverLifeTime": {"minMaxCurveValueZ": [1, 2]},
        "colorOverLifeTime": {"gradientValue": [[1, 1, 1, 1], [1, 0, 0, 0]]}, "uvAnimation": {"tiles": [2, 2]},
        "startLife": {"minMaxCurveValue": 1}})");
    Boot();
    // The number of shared mesh data is compared with this one later, as other data may already
    // exist.
    const int meshDatasBefore = MulParticleMeshDataPool::GetMeshDataCount();
    RGUINode* first = Spawn("fx");
    AwaitPlaying(first);
    RGUIMulParticleRendererCPU& system = SystemOf(first);
    // The system's own steps, frame by frame, apart from the drawing around them; the bytes go the direct way,
    // which sends nothing, since the driver takes memory of its own for each upload.
    RGUIRunners::RemoveLateUpdate(&system);
    host::Clock::UseManual(1.0 / 30);
    int allocations = 0;
    const auto play = [&] {
        // Starts again at 0 in every run, so the value checked at the end is that of the last run
        // alone.
        allocations = 0;
        RGLEngine::isUseRGLEngine = true;
        allocations += CountAllocations([&] {
            system.StopParticle();
            system.PlayParticle();
        });
        // 90 frames of 1/30 s are 3 s. With lives of 1 s, particles are born and die many times,
        // so records go round through the pools within the counted run.
        for (int frame = 0; frame < 90; ++frame) {
            // The switch is off while the stage draws its frame and on only for the counted step,
            // so the direct way is used for the system's upload and nothing else.
            RGLEngine::isUseRGLEngine = false;
            StepFrames();
            RGLEngine::isUseRGLEngine = true;
            allocations += CountAllocations([&] { system.OnLateUpdate(); });
        }
        RGLEngine::isUseRGLEngine = false;
    };
    // The first run fills the pools and lets the lists grow to their full size. The later ones
    // must get by with that memory.
    play();
    ASSERT_GT(system.PlayingParticleCount(), 10);
    play();
    play();
    EXPECT_EQ(allocations, 0);
    // Puts the system back among the runners with its usual priority, so the rest of the test
    // steps it normally again.
    RGUIRunners::AddLateUpdate(&system, RGUIMulParticleSystemCPU::kLateUpdatePriority);

    // The mesh data holds one reference of the mesh pool for all its users, and gives it back with the last.
    const std::string abName = system.GetSetting().abName, assetName = system.GetSetting().assetName;
    const int refsWithOne = MeshPools::Instance().pools.GetRefCount(abName, assetName);
    RGUINode* second = Spawn("fx");
    AwaitPlaying(second);
    // A second system of the same mesh adds no entry of its own: one more than at the start, the
    // same as with one system. The users are counted inside the shared data.
    EXPECT_EQ(MulParticleMeshDataPool::GetMeshDataCount(), meshDatasBefore + 1);
    EXPECT_EQ(SystemOf(second).GetMeshData(), system.GetMeshData());
    EXPECT_EQ(system.GetMeshData()->counter, 2);
    RGUIGameObjects::Destroy(second->GetGameObject());
    StepFrames(3);
    EXPECT_EQ(MulParticleMeshDataPool::GetMeshDataCount(), meshDatasBefore + 1) << "the first instance still has it";
    RGUIGameObjects::Destroy(first->GetGameObject());
    StepFrames(3);
    EXPECT_EQ(MulParticleMeshDataPool::GetMeshDataCount(), meshDatasBefore);
    // One living instance stood for two references, that of its mesh attach and that of the shared
    // data, so the count falls by two once both instances are gone.
    EXPECT_EQ(MeshPools::Instance().pools.GetRefCount(abName, assetName), refsWithOne - 2)
        << "the two mesh attaches' references and the mesh data's are all back";
}

}  // namespace
}  // namespace skiff::test

namespace skiff::test {
namespace {

// A mesh that is not the one the mesh pools hold under the names is logged, and the pool's mesh is used instead.
TEST_F(ParticleStage, AMeshOtherThanThePoolsIsLoggedAndThePoolsMeshServes) {
    WriteSystem("fx", "MulParticleRendererCPU", R"({
        "main": {"renderMode": "Billboard", "rateOverTime": 10, "startColor": [1, 1, 1, 1],
                 "runTimeBounds": {"center": [0, 0, 0], "size": [40, 40, 40]}},
        "startLife": {"minMaxCurveValue": 1}})");
    Boot();
    RGUINode* model = Spawn("fx");
    AwaitPlaying(model);
    RGUIMulParticleRendererCPU& system = SystemOf(model);
    MulParticleMeshData* shared = system.GetMeshData();
    ASSERT_NE(shared, nullptr);
    const std::string abName = system.GetSetting().abName, assetName = system.GetSetting().assetName;
    // The count is taken with one system alive, so it can be compared after the lookup below.
    const int refs = MeshPools::Instance().pools.GetRefCount(abName, assetName);

    LogCapture log;
    // A new, empty mesh is offered under the names of the real one. The names decide, so the call
    // does not fail but gives the data made from the pool's mesh.
    MulParticleMeshData* other = MulParticleMeshDataPool::GetMeshData(MakeRef<RMesh>(), abName, assetName);
    EXPECT_TRUE(log.Has(Format("[MulParticleMeshDataPool] BigBug!!! mesh不一致, {0}, {1}", abName, assetName)));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->baseMesh, shared->baseMesh);
    // The lookup counts as one more user, so it is released like any other. The system's own use
    // then remains as the single one.
    MulParticleMeshDataPool::Release(other);
    EXPECT_EQ(MeshPools::Instance().pools.GetRefCount(abName, assetName), refs) << "the lookup's reference is back";
    EXPECT_EQ(shared->counter, 1);
}

}  // namespace
}  // namespace skiff::test
