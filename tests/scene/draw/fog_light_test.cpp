/*
 * Checks where a scene's height fog and character light values end up on each of three roads: in
 * the host's shader globals, in the rows of the global buffer, or in both. `Start` picks the road,
 * loads a scene from JSON and draws two frames, after which the tests compare `Global` and `Row`
 * with the numbers of the record. Host globals outlive a game, so a test about a value that must
 * not arrive, or must be replaced, first writes a known one. Later tests follow the probe
 * texture's load and release and the fog's keyword.
 */
#include "assets/sprites/texture_pools.h"
#include "host/gfx/command_buffer.h"
#include "host/gfx/graphics.h"
#include "host/gfx/image.h"
#include "host/gfx/property_block.h"
#include "host/render/render_context.h"
#include "loading/database.h"
#include "render/batch/batch_core.h"
#include "render/batch/global_buffers.h"
#include "render/objects/texture_object.h"
#include "scene/data/scene_data.h"
#include "scene/draw/character_light.h"
#include "scene/draw/height_fog.h"
#include "scene/nodes/renderer_node.h"
#include "scene/scene_engine.h"
#include "scene_draw_fixture.h"
#include "support/graphics.h"
#include "support/math_matchers.h"

namespace skiff::test {
namespace {

// The numbers within each record differ from one another, so a value that lands in the wrong
// component shows.
constexpr std::string_view kHarbour = R"({
    "id": 1001,
    "heightFog": {"color": [0.2, 0.4, 0.6, 1], "density": 0.5, "rate": 0.25, "heightStart": 1, "heightEnd": 9,
                  "heightRate": 2, "depthStart": 5, "depthEnd": 80, "depthRate": 3},
    "characterLight": {"intensity": 1.5, "ambientColor": [0.1, 0.7, 0.3, 1], "reflectColor": [0.9, 0.8, 0.7, 1],
                       "passEvent": 1, "cameraTag": 8}
})";

// Packed from `kHarbour` as density, rate, heightRate, depthRate.
const Vector4 kParam1{0.5f, 0.25f, 2, 3};
// Packed as heightStart, heightEnd, depthStart, depthEnd.
const Vector4 kParam2{1, 9, 5, 80};
const Vector4 kAmbient{0.1f, 0.7f, 0.3f, 1};

Vector4 Global(std::string_view name) {
    return host::ShaderGlobals::Get().GetVector(host::PropertyToId(name));
}

Vector4 Row(RBatchGlobalBuffers::PropertyIndex index) {
    return RBatchGlobalBuffers::GetRow(index);
}

class FogAndLight : public SceneDrawTest {
protected:
    // The road is chosen and the scene written before the load that depends on them. Two frames
    // are drawn before it returns, so the tests read what drawing has already published.
    void Start(Road road, std::string_view scene = kHarbour) {
        UseRoad(road);
        game.Write("scenes/harbour_main.scene.json", scene);
        Load("harbour_main");
        MakeCamera();
        game.Screenshot();
        game.Screenshot();
    }
    // The slot decides the part's type, so the cast is unchecked. Call it only after `Start`, with
    // a scene that has a `heightFog` record.
    RSceneHeightFog& Fog() { return *static_cast<RSceneHeightFog*>(Shown().GetPart(RScenePartSlot::HeightFog)); }
    RSceneCharacterLight& Light() {
        return *static_cast<RSceneCharacterLight*>(Shown().GetPart(RScenePartSlot::CharacterLight));
    }
};

TEST_F(FogAndLight, ForwardFramesWithTheBatchRendererOffRegisterBoth) {
    const host::PropertyId culling = host::PropertyToId("_SceneCullingParam");
    // A marker that no earlier game would leave: finding the engine's value in its place proves
    // that this game's frames wrote it.
    host::ShaderGlobals::Get().SetVector(culling, Vector4(7, 7, 7, 7));
    Start(Road::Forward);
    EXPECT_EQ(Global("_SceneCullingParam"), RSceneEngine::GetShaderCullingParam()) << "set by the forward renderer";
    EXPECT_TRUE(Fog().IsRegistered());
    EXPECT_TRUE(Light().GetFeature().IsRegistered());
    EXPECT_EQ(Global("_HightFogParam1"), kParam1);
    EXPECT_EQ(Global("_HightFogParam2"), kParam2);
    EXPECT_EQ(Global("_FogHightColor"), Vector4(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(Global("_CharAmibentColor"), kAmbient);
    EXPECT_EQ(Global("_CharParams0"), Vector4(1.5f, 0, 0, 0));
    EXPECT_EQ(Row(RBatchGlobalBuffers::HightFogParam1), kParam1) << "the global buffer hears them on every road";
    EXPECT_EQ(Row(RBatchGlobalBuffers::CharAmibentColor), kAmbient);
}

// With the batch renderer open but the frames still forward, the two parts differ: the light goes
// to the host globals, the fog only to the rows. The fog's absence is read from `IsRegistered`,
// because its globals may still hold an earlier test's values.
TEST_F(FogAndLight, ForwardFramesUnderAnOpenBatchRendererRegisterOnlyTheCharacterLight) {
    Start(Road::BatchOpen);
    EXPECT_FALSE(Fog().IsRegistered()) << "the fog reaches only the global buffer";
    EXPECT_TRUE(Light().GetFeature().IsRegistered());
    EXPECT_EQ(Global("_CharAmibentColor"), kAmbient);
    EXPECT_EQ(Row(RBatchGlobalBuffers::HightFogParam1), kParam1);
    EXPECT_EQ(Row(RBatchGlobalBuffers::HightFogParam2), kParam2);
}

TEST_F(FogAndLight, WholeBatchFramesTakeBothThroughTheScenesHooks) {
    Start(Road::BatchFrames);
    EXPECT_FALSE(Fog().IsRegistered());
    EXPECT_FALSE(Light().GetFeature().IsRegistered());
    EXPECT_EQ(Row(RBatchGlobalBuffers::HightFogParam1), kParam1);
    EXPECT_EQ(Row(RBatchGlobalBuffers::FogHightColor), Vector4(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(Row(RBatchGlobalBuffers::CharAmibentColor), kAmbient);
    EXPECT_EQ(Row(RBatchGlobalBuffers::CharReflectColor), Vector4(0.9f, 0.8f, 0.7f, 1));
    EXPECT_EQ(Row(RBatchGlobalBuffers::CharParams0), Vector4(1.5f, 0, 0, 0));

    // The culling parameter goes to the shared rows only; the host's own global is the forward renderer's to set.
    // Without a buffer, the rows reach the shaders as globals of the same names.
    if (RBatchCore::batchBufferType == BatchBufferType::NoneBuffer) return;
    // The marker must survive the next frame while the row takes the engine's value; that tells
    // the two destinations apart.
    const host::PropertyId culling = host::PropertyToId("_SceneCullingParam");
    host::ShaderGlobals::Get().SetVector(culling, Vector4(7, 7, 7, 7));
    game.Screenshot();
    EXPECT_EQ(Row(RBatchGlobalBuffers::SceneCullingParam), RSceneEngine::GetShaderCullingParam());
    EXPECT_EQ(Global("_SceneCullingParam"), Vector4(7, 7, 7, 7));
}

/// What the cameras of each frame ran of "SetHeightfog", with the commands in each: "[tag fog3 fog0 ]".
class FogTrace {
public:
    // The observer and both listeners capture `this`, so the object must stay where it was made
    // until its destructor has taken them away. The observer hears every command buffer and keeps
    // only those of the one name.
    FogTrace() {
        host::Graphics::SetCommandBufferObserver([this](const host::CommandBuffer& commands) {
            if (commands.GetName() == "SetHeightfog") trace += Format("fog{0} ", commands.GetCommandCount());
        });
        begin = host::RenderPipeline::OnBeginCamera().Add(
            [this](host::Camera& camera) { trace += Format("[{0} ", camera.GetTag()); });
        end = host::RenderPipeline::OnEndCamera().Add([this](host::Camera&) { trace += "] "; });
    }
    // Without this, later frames would call into a dead object. The observer is cleared, not put
    // back to an earlier one.
    ~FogTrace() {
        host::Graphics::SetCommandBufferObserver({});
        host::RenderPipeline::OnBeginCamera().Remove(begin);
        host::RenderPipeline::OnEndCamera().Remove(end);
    }
    // Empties the trace as it returns it, so each call gives only the frames since the last.
    std::string Take() { return std::exchange(trace, {}); }

private:
    std::string trace;
    ListenerKey begin, end;
};

TEST_F(FogAndLight, SetHeightfogRunsAtEveryBeginAndEndOfTheCamerasItServes) {
    Start(Road::Forward);
    FogTrace fog;
    // `Start` has already drawn two frames, so the values are set by now and the buffers run with
    // 0 commands: two runs a frame for the main camera.
    game.Screenshot();
    game.Screenshot();
    // The boot's UI camera comes after the main one, and the fog serves the main camera only.
    EXPECT_EQ(fog.Take(), "[MainCamera fog0 fog0 ] [UICamera ] [MainCamera fog0 fog0 ] [UICamera ] ")
        << "empty, with nothing to set again";
    // The fog was active already, yet activating it again makes it send its values once more: one
    // run with 3 commands, ahead of the usual two empty ones.
    Fog().SetActive(true);
    game.Screenshot();
    EXPECT_EQ(fog.Take(), "[MainCamera fog3 fog0 fog0 ] [UICamera ] ") << "the values first, once, when they changed";
}

/// A quad whose colour is the character light's ambient colour, read where each road puts it.
class CharacterLightRoads : public FogAndLight, public ::testing::WithParamInterface<SceneDrawTest::Road> {};

TEST_P(CharacterLightRoads, AMaterialColouredByTheAmbientColourShowsTheRecordsColour) {
    // The row's index is formatted in from the enum, so the shader follows if the rows are
    // reordered. Because the text passes through `Format`, the shader's own braces are doubled.
    game.Write("shaders/char_ambient.shader", Format(R"(
        @shader Test/CharAmbient
        #include "include/surface.glsl"
        #if defined(BATCH) && defined(HAS_ROWS)
        #define CHAR_AMBIENT GLOBAL_ROW({0})
        #else
        uniform vec4 _CharAmibentColor;
        #define CHAR_AMBIENT _CharAmibentColor
        #endif
        @pass Forward
        @vertex
        void main() {{ PlaceSurface(); }}
        @fragment
        void main() {{ fragColor = vec4(CHAR_AMBIENT.rgb, 1.0); }}
        #include "include/surface_passes.glsl")",
                                                     static_cast<int>(RBatchGlobalBuffers::CharAmibentColor)));
    game.Write("materials/char_ambient.mat.json", R"({"shader": "Test/CharAmbient"})");
    // The triangles are listed in both windings, so the board shows from either side.
    game.Write("assets/scenes/mesh/board.mesh.json", R"({"positions": [[-4, -4, 0], [-4, 4, 0], [4, -4, 0], [4, 4, 0]],
        "triangles": [0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1]})");
    // The colour lies off every channel's ends, so that a missing or default value shows.
    Start(GetParam(), R"({"id": 1001, "characterLight": {"ambientColor": [0.2, 0.6, 0.4, 1], "cameraTag": 8,
        "passEvent": 1}, "renderers": [{"mesh": "scenes/mesh/board.mesh", "material": "char_ambient.mat",
        "position": [0, 2, 0], "cullingDistance": "CullNone", "priority": "High"}]})");
    const RSceneRendererNode& board = *Shown().GetNodeTree().GetRendererNodes().front();
    // The mesh loads over several frames; the node has bounds to give only once it is there, and a
    // picture taken sooner could miss the board.
    ASSERT_TRUE(game.Await([&] { return board.TryGetBounds().has_value(); }));
    game.Screenshot();
    const host::Image picture = game.Screenshot(Format("char_ambient_{0}", static_cast<int>(GetParam())));
    // The record's 0.2, 0.6 and 0.4 times 255 give 51, 153 and 102, with 3 of leeway for rounding.
    EXPECT_THAT(picture.GetPixel(picture.width / 2, picture.height / 2), IsColor(Color32{51, 153, 102, 255}, 3));
}

INSTANTIATE_TEST_SUITE_P(Roads, CharacterLightRoads,
                         ::testing::Values(SceneDrawTest::Road::Forward, SceneDrawTest::Road::BatchOpen,
                                           SceneDrawTest::Road::BatchFrames));

struct TagAndPass {
    int cameraTag;
    int passEvent;
    // Whether the colour is expected to reach the host global.
    bool isRun;
};

class CharacterLightTags : public FogAndLight, public ::testing::WithParamInterface<TagAndPass> {};

TEST_P(CharacterLightTags, RegisterAnySixteenBitValueAndRunForWhatMatches) {
    const TagAndPass& c = GetParam();
    // Host globals outlive a game; an earlier one may have left the colour there.
    host::ShaderGlobals::Get().SetVector(host::PropertyToId("_CharAmibentColor"), {});
    Start(Road::Forward, Format(R"({{"id": 1001, "characterLight": {{"ambientColor": [1, 0, 0, 1], "cameraTag": {0},
                                   "passEvent": {1}}}}})",
                                c.cameraTag, c.passEvent));
    EXPECT_EQ(Global("_CharAmibentColor"), c.isRun ? Vector4(1, 0, 0, 1) : Vector4());
}

// The tag acts as a set of bits. The main camera's is 8: -1 has every bit set and so includes it,
// while 0 has none and -32768 only the top one of sixteen. Tag 8 with pass 300 matches the camera
// but no pass that runs.
INSTANTIATE_TEST_SUITE_P(Records, CharacterLightTags,
                         ::testing::Values(TagAndPass{8, 1, true}, TagAndPass{0, 1, false}, TagAndPass{8, 300, false},
                                           TagAndPass{-1, 2, true}, TagAndPass{-32768, 1, false}));

TEST_F(FogAndLight, AnInactiveCharacterLightPublishesNothingUntilItIsActiveAgain) {
    Start(Road::Forward);
    Light().SetActive(false);
    // The frames of `Start` have already published the colour to both places. Blanking them after
    // the light is inactive means that any colour found later was published anew.
    host::ShaderGlobals::Get().SetVector(host::PropertyToId("_CharAmibentColor"), {});
    RBatchGlobalBuffers::SetCharAmibentColor({});
    game.Screenshot();
    EXPECT_EQ(Global("_CharAmibentColor"), Vector4());
    EXPECT_EQ(Row(RBatchGlobalBuffers::CharAmibentColor), Vector4());
    Light().SetActive(true);
    game.Screenshot();
    EXPECT_EQ(Global("_CharAmibentColor"), kAmbient);
}

TEST_F(FogAndLight, TheProbeTextureComesWithTheBaseAssetsReachesTheShadersAndGoesBackWithTheScene) {
    host::Image image(4, 4);
    const Bytes png = host::EncodePng(image);
    game.Write("assets/scenes/charlight/probe.png", std::string(reinterpret_cast<const char*>(png.data()), png.size()));
    // A scene without a character light; loading it replaces the first scene and so makes that one
    // give its probe back.
    game.Write("scenes/bare_main.scene.json", R"({"id": 1002})");
    Start(Road::Forward, R"({"id": 1001, "characterLight": {"intensity": 1.5, "passEvent": 1, "cameraTag": 8,
        "probeTexture": "scenes/charlight/probe.png"}})");
    EXPECT_EQ(Light().GetLoadState(), RSceneAssetLoadState::LoadSucc) << "before the scene was entered";
    const RTexture2D* probe = Light().GetFeature().reflectionProbe;
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(host::ShaderGlobals::Get().GetTexture(host::PropertyToId("_CharRelectionTex")), probe->GetHostTexture());
    // The texture pool counts references by bundle and asset name, so the record's id is turned
    // into that pair. Both are copied into strings, to be used again after the scene has changed.
    const auto path = WebGLDatabase::GuidToPath(Shown().GetSceneData()->characterLight.probeTexGuidStrID, true);
    ASSERT_TRUE(path);
    const std::string bundle(path->abName), asset(path->assetName);
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount(bundle, asset), 1);
    Load("bare_main");
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount(bundle, asset), 0) << "given back with its scene";
}

// The load is reported before the feature takes its probe; a callback that releases the scene leaves it none.
TEST_F(FogAndLight, TheProbeReachesTheFeatureAfterTheLoadIsReported) {
    host::Image image(4, 4);
    const Bytes png = host::EncodePng(image);
    game.Write("assets/scenes/charlight/probe.png", std::string(reinterpret_cast<const char*>(png.data()), png.size()));
    Start(Road::Forward, R"({"id": 1001, "characterLight": {"intensity": 1.5, "passEvent": 1, "cameraTag": 8,
        "probeTexture": "scenes/charlight/probe.png"}})");
    RSceneCharacterLight& light = Light();
    for (const bool isReleasedInCallback : {false, true}) {
        SCOPED_TRACE(isReleasedInCallback ? "released in the callback" : "kept");
        // Takes the light back to its state before loading, so each round starts without a probe,
        // whatever the round before left.
        light.Release();
        light.Initialize(Shown());
        int calls = 0;
        const RTexture2D* probeInCallback = nullptr;
        light.LoadProbeAsset([&](bool isDone) {
            EXPECT_TRUE(isDone);
            ++calls;
            // Read inside the callback, where the feature must not have the probe yet. Releasing
            // here tests that the later hand-over notices and leaves the feature empty.
            probeInCallback = light.GetFeature().reflectionProbe;
            if (isReleasedInCallback) light.Release();
        });
        // The callback writes to locals of this round, so the loop waits for it, for at most 20
        // frames.
        for (int frame = 0; frame < 20 && calls == 0; ++frame) game.Screenshot();
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(probeInCallback, nullptr);
        EXPECT_EQ(light.GetFeature().reflectionProbe == nullptr, isReleasedInCallback);
    }
}

TEST_F(FogAndLight, AFogThatLeavesUnderTheForwardRendererTurnsTheGlobalKeywordOff) {
    Start(Road::Forward);
    // Turned on by hand, so the last check sees a change and not a keyword that was never on.
    host::ShaderGlobals::Get().SetKeyword(host::PropertyToId("ENABLE_HEIGHT_FOG"), true);
    EXPECT_TRUE(Fog().IsEnable());
    Shown().Release();
    EXPECT_FALSE(host::ShaderGlobals::Get().IsKeywordEnabled("ENABLE_HEIGHT_FOG"));
}

}  // namespace
}  // namespace skiff::test
