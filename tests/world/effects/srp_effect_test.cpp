// The scene effect: quality levels, the overrides that scripts set, the forced switch-off, the dynamic simulation
// speed and the material gate, in the real client.

#include <gmock/gmock.h>

#include "core/engine_behaviour.h"
#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "host/particles/particle_system.h"
#include "object/data/data.h"
#include "object/entity.h"
#include "pack/byte_writer.h"
#include "render/components/renderer.h"
#include "render/pipeline/pipeline_asset.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "support/log_capture.h"
#include "world/effects/effect_registry.h"
#include "world/effects/effect_stage.h"
#include "world/effects/mesh_particle_renderer.h"
#include "world/effects/srp_effect.h"

namespace skiff::test {
namespace {

using serve::Fault;

/// Four white squares side by side, marked for the quality levels (shown only at `Perfect`, down to `Good`, down to
/// `Normal`, at every level), and a spray of host particles above them.
constexpr std::string_view kFx = R"({
    "SRPEffect": {"renderers": [{"renderer": "Perfect"}, {"renderer": "Good"}, {"renderer": "Normal"},
        {"renderer": "Every"}, {"renderer": "Spray"}]},
    "MeshAttach": {"meshes": [{"renderer": "Perfect", "mesh": "meshes/quad.obj"}, {"renderer": "Good", "mesh": "meshes/quad.obj"},
        {"renderer": "Normal", "mesh": "meshes/quad.obj"}, {"renderer": "Every", "mesh": "meshes/quad.obj"}]},
    "MaterialAttach": {"materials": [{"renderer": "Perfect", "material": "dot0.mat"}, {"renderer": "Good", "material": "dot1.mat"},
        {"renderer": "Normal", "material": "dot2.mat"}, {"renderer": "Every", "material": "dot3.mat"}],
        "triggered": ["dot0.mat", "dot1.mat", "dot2.mat", "dot3.mat"]},
    "children": [
        {"name": "Perfect", "Transform": {"position": [-3, 0, 0], "scale": [0.6, 0.6, 1]}, "MeshFilter": {},
            "MeshRenderer": {"renderingLayerMask": 33}},
        {"name": "Good", "Transform": {"position": [-1, 0, 0], "scale": [0.6, 0.6, 1]}, "MeshFilter": {},
            "MeshRenderer": {"renderingLayerMask": 65}},
        {"name": "Normal", "Transform": {"position": [1, 0, 0], "scale": [0.6, 0.6, 1]}, "MeshFilter": {},
            "MeshRenderer": {"renderingLayerMask": 129}},
        {"name": "Every", "Transform": {"position": [3, 0, 0], "scale": [0.6, 0.6, 1]}, "MeshFilter": {}, "MeshRenderer": {}},
        {"name": "Spray", "Transform": {"position": [0, 2.5, 0]},
            "ParticleSystem": {"emission": {"rateOverTime": 30}, "renderer": {}}}]})";

/// Its texture's middle, opaque.
constexpr std::string_view kDotShader = R"(
    @shader Test/Dot
    @property _MainTex texture black
    @vertex
    void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0); }
    @fragment
    uniform sampler2D _MainTex;
    void main() { fragColor = vec4(texture(_MainTex, vec2(0.5)).rgb, 1.0); }
    @pass Forward
)";

constexpr std::array<std::string_view, 4> kSquares = {"Perfect", "Good", "Normal", "Every"};
constexpr std::array<float, 4> kSquareX = {-3, -1, 1, 3};

class SRPEffects : public EffectStage {
protected:
    SRPEffects() {
        game.Write("assets/meshes/quad.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 1 2 3 4");
        host::Image dot(1, 1);
        dot.SetPixel(0, 0, kWhite);
        game.Write("assets/textures/dot.png", AsText(host::EncodePng(dot)));
        game.Write("shaders/dot.shader", kDotShader);
        // One each: the gate enables and disables materials, not renderers.
        for (int i = 0; i < 4; ++i) {
            game.Write(Format("builtin/materials/dot{0}.mat.json", i),
                       R"({"shader": "Test/Dot", "properties": {"_MainTex": "textures/dot.png"}})");
        }
        WriteModel("fx", kFx);
        WriteModel("copy", kFx);
        // A mesh particle, which takes the effect's speed as its own instead of a host system's.
        WriteModel("coinfx", R"({"SRPEffect": {"renderers": [{"renderer": "Coin"}]}, "children": [{"name": "Coin",
            "MeshFilter": {}, "MeshRenderer": {}, "MeshParticleRenderer": {"main": {"duration": 2, "isLoop": true}}}]})");
    }

    void TearDown() override {
        if (QelRenderPipelineAsset* asset = DIZEredor::GetPipelineAsset()) {
            asset->quality.qualityLevel = SRPQualityLevel::Perfect;
            asset->modulesSetting.webGLEffect = {};
            asset->modulesSetting.effect.useOrder = false;
        }
    }

    static QelRenderPipelineAsset& Asset() { return *DIZEredor::GetPipelineAsset(); }
    RGUISRPEffect& SpawnFx() {
        fx = Spawn("fx");
        EXPECT_EQ(game.Run("srp = fx:GetComponent(typeof(SRPEffect))"), "");
        return *fx->GetCom<RGUISRPEffect>();
    }
    RGUIRenderer& RendererOf(std::string_view name) const {
        return *fx->FindChildNodeByPath(name)->GetEntity()->TryGetRendererCom();
    }
    host::ParticleSystem& Spray() const { return *RendererOf("Spray").GetParticleSystem(); }
    /// Which squares are seen, in the order of `kSquares`, once the squares that should be on have their textures.
    std::vector<bool> Shown(std::string_view picture) {
        using State = RGUISRPEffect::MaterialActiveState;
        const RGUISRPEffect& effect = *fx->GetCom<RGUISRPEffect>();
        EXPECT_TRUE(game.Await([&] {
            const auto states = effect.GetInspectorInfo().materialActiveStates;
            return std::ranges::none_of(states.first(kSquares.size()),
                                        [](State state) { return state == State::EnableAndLoading; });
        }));
        return Seen(picture);
    }
    std::vector<bool> Seen(std::string_view picture) {
        StepFrames(2);
        const host::Image image = game.Screenshot(picture);
        std::vector<bool> shown;
        for (const float x : kSquareX) shown.push_back(ColorAt(image, {x, 0, 0}) == kWhite);
        return shown;
    }

    RGUINode* fx = nullptr;
};

using testing::ElementsAre;

// Items linked to one node: the first takes its renderer (the one added last, its particle system), a further one
// only the first other kind of the renderer kinds, a trail, which it lacks, and so none, though a mesh renderer is
// there. The bounds culling's calls are counted as work and hide a renderer while the criteria ask for screen size.
TEST_F(SRPEffects, ItemsOfOneNodeTryOneOtherRendererKindAndTheCullingCountsItsWork) {
    WriteModel("pair", R"({
        "SRPEffect": {"renderers": [{"renderer": "Both"}, {"renderer": "Both"}, {"renderer": "Lone"},
            {"renderer": "Lone"}]},
        "children": [
            {"name": "Both", "MeshFilter": {}, "MeshRenderer": {}, "ParticleSystem": {"renderer": {}}},
            {"name": "Lone", "MeshFilter": {}, "MeshRenderer": {}}]})");
    Boot();
    RGUINode* pair = Spawn("pair");
    ASSERT_NE(pair, nullptr);
    RGUISRPEffect& effect = *pair->GetCom<RGUISRPEffect>();
    const auto items = effect.GetInspectorInfo().cullingRendererList;
    ASSERT_EQ(items.size(), 4u);
    const RGUINode* both = pair->FindChildNodeByPath("Both");
    const RGUINode* lone = pair->FindChildNodeByPath("Lone");
    EXPECT_EQ(items[0].renderer.Get(), both->GetCom(ComType::ParticleSystem));
    EXPECT_EQ(items[1].renderer.Get(), nullptr);
    EXPECT_EQ(items[2].renderer.Get(), lone->GetCom(ComType::MeshRenderer));
    EXPECT_EQ(items[3].renderer.Get(), nullptr) << "no particle system, the one other kind tried";

    EXPECT_EQ(effect.OnCullingInvoke(false, 4), RGUISRPEffect::kSkippedWork);
    EXPECT_EQ(effect.OnCullingInvoke(false, 3), RGUISRPEffect::kSkippedWork);
    const int culled = 1 << ToUnderlying(RGUIRenderer::RenderingReason::Culling);
    RGUIRenderer& renderer = *items[2].renderer.Get();
    effect.SetOverrideCalcRenderingFlag(ToUnderlying(RGUISRPEffect::CalcRenderingFlag::ScreenSize));
    EXPECT_EQ(effect.OnCullingInvoke(false, 2), RGUISRPEffect::kRendererWork);
    EXPECT_TRUE(renderer.GetForceRenderingOffFlag() & culled);
    EXPECT_EQ(effect.OnCullingInvoke(true, 2), RGUISRPEffect::kRendererWork);
    EXPECT_FALSE(renderer.GetForceRenderingOffFlag() & culled);
}

// Culled by its size alone, a spray is never stopped: it is paused when its culling mode asks for that (a looping
// automatic one, or one that always pauses), else it runs on, and it plays again once it is seen.
TEST_F(SRPEffects, ASprayCulledBySizePausesOnlyWhenItsCullingModeAsksAndPlaysAgainWhenSeen) {
    using Mode = host::ParticleSystemCullingMode;
    const struct {
        Mode mode;
        bool loop;
        bool isPaused;
    } cases[] = {{Mode::Automatic, true, true},
                 {Mode::Automatic, false, false},
                 {Mode::Pause, false, true},
                 {Mode::PauseAndCatchup, true, false},
                 {Mode::AlwaysSimulate, true, false}};
    Boot();
    RGUISRPEffect& effect = SpawnFx();
    StepFrames(2);
    effect.SetOverrideCalcRenderingFlag(ToUnderlying(RGUISRPEffect::CalcRenderingFlag::ScreenSize));
    for (const auto& c : cases) {
        SCOPED_TRACE(Format("culling mode {0}, loop {1}", ToUnderlying(c.mode), c.loop));
        host::ParticleSystem& spray = Spray();
        spray.main.cullingMode = c.mode;
        spray.main.loop = c.loop;
        ASSERT_TRUE(spray.IsEmitting());
        EXPECT_EQ(effect.OnCullingInvoke(false, 4), RGUISRPEffect::kRendererWork);
        EXPECT_EQ(spray.IsPaused(), c.isPaused);
        EXPECT_TRUE(spray.IsEmitting()) << "stopped";
        EXPECT_EQ(effect.OnCullingInvoke(true, 4), RGUISRPEffect::kRendererWork);
        EXPECT_TRUE(spray.IsEmitting());
        EXPECT_FALSE(spray.IsPaused());
    }
}

TEST_F(SRPEffects, QualityOneWithBiasOneHidesTheRenderersMarkedForBetterLevels) {
    Boot();
    Asset().quality.qualityLevel = SRPQualityLevel::Good;
    Asset().modulesSetting.webGLEffect.qualityLodBias = 1;
    RGUISRPEffect& effect = SpawnFx();
    EXPECT_EQ(effect.GetQualityLevel(), 2);
    EXPECT_THAT(Shown("srp_effect_quality"), ElementsAre(false, false, true, true));
    EXPECT_TRUE(Spray().IsPlaying());

    // Bias 3 on quality 3 still gives level 3, the lowest; the same level again changes nothing.
    Asset().modulesSetting.webGLEffect.qualityLodBias = 3;
    EXPECT_EQ(effect.SetQualityLevel(3), 5 * RGUISRPEffect::kRendererWork);
    EXPECT_EQ(effect.GetQualityLevel(), 3);
    EXPECT_EQ(effect.SetQualityLevel(3), 0);
    EXPECT_THAT(Shown("srp_effect_quality_low"), ElementsAre(false, false, false, true));
}

TEST_F(SRPEffects, ScriptsOverrideTheLevelAndTheCriteriaAndBadLevelsBreakNothing) {
    Boot();
    RGUISRPEffect& effect = SpawnFx();
    // Level 0 at the first enable makes no flag lists: everything shows.
    EXPECT_FALSE(effect.HasRenderingFlags());
    EXPECT_THAT(Shown("srp_effect_perfect"), ElementsAre(true, true, true, true));
    RendererOf("Spray").SetRenderingLayerMask(0x41);

    ASSERT_EQ(game.Run("srp:SetOverrideQualityLevel(2)"), "");
    EXPECT_THAT(Shown("srp_effect_override_2"), ElementsAre(false, false, true, true));
    EXPECT_FALSE(Spray().IsEmitting());
    // A later quality level is stored but changes nothing while the override stands.
    EXPECT_EQ(effect.SetQualityLevel(0), 0);
    EXPECT_THAT(Shown("srp_effect_override_kept"), ElementsAre(false, false, true, true));

    ASSERT_EQ(game.Run("srp:SetOverrideCalcRenderingFlag(0)"), "");
    EXPECT_THAT(Shown("srp_effect_all_criteria_off"), ElementsAre(true, true, true, true));
    ASSERT_EQ(game.Run("srp:SetOverrideCalcRenderingFlag(-1)"), "");
    EXPECT_THAT(Shown("srp_effect_criteria_back"), ElementsAre(false, false, true, true));

    ASSERT_EQ(game.Run("srp:SetOverrideQualityLevel(100)"), "");
    EXPECT_EQ(effect.GetOverrideQualityLevel(), 100);
    EXPECT_THAT(Shown("srp_effect_override_100"), ElementsAre(false, false, false, true));
    ASSERT_EQ(game.Run("srp:SetOverrideQualityLevel(-7)"), "");
    EXPECT_THAT(Shown("srp_effect_override_minus_7"), ElementsAre(true, true, true, true));
    EXPECT_NE(game.Run("srp:SetOverrideQualityLevel('high')"), "");
}

TEST_F(SRPEffects, AForcedSwitchOffHidesAndStopsAnEnabledEffectAndIsOnlyStoredOnADisabledOne) {
    Boot();
    RGUISRPEffect& effect = SpawnFx();
    StepFrames(2);
    ASSERT_TRUE(Spray().IsEmitting());
    effect.SetForceRendereringOff(true);
    EXPECT_THAT(Shown("srp_effect_forced_off"), ElementsAre(false, false, false, false));
    EXPECT_FALSE(Spray().IsEmitting());
    effect.SetForceRendereringOff(false);
    EXPECT_THAT(Shown("srp_effect_forced_on"), ElementsAre(true, true, true, true));

    fx->SetGoActive(false);
    StepFrames();
    effect.SetForceRendereringOff(true);
    EXPECT_TRUE(HasAny(effect.GetUsingCalcRenderingFlag(), RGUISRPEffect::CalcRenderingFlag::ForceRenderingOff));
    constexpr int kCullingBit = 1 << ToUnderlying(RendererVisibles::RenderingReason::Culling);
    EXPECT_EQ(RendererOf("Every").GetForceRenderingOffFlag() & kCullingBit, 0);
}

TEST_F(SRPEffects, WithoutAMainCameraASceneEffectSlowsItsParticlesUntilScriptsSwitchTheSpeedOff) {
    Boot();
    Asset().quality.qualityLevel = SRPQualityLevel::Good;
    Asset().modulesSetting.webGLEffect.useDynaimcSimulationSpeed = true;
    RGUISRPEffect& effect = SpawnFx();
    const RGUIMeshParticleRenderer& coin =
        *Spawn("coinfx")->FindChildNodeByPath("Coin")->GetCom<RGUIMeshParticleRenderer>();
    StepFrames(2);
    EXPECT_EQ(effect.GetSimulationSpeed(), 1);
    EXPECT_EQ(Spray().main.simulationSpeed, 1);
    EXPECT_EQ(coin.simulationSpeed, 1);

    ASSERT_EQ(game.Run("eye:SetActive(false)"), "");
    StepFrames(3);
    EXPECT_FLOAT_EQ(Spray().main.simulationSpeed, RGUISRPEffect::kUnwatchedSimulationSpeed);
    EXPECT_FLOAT_EQ(coin.simulationSpeed, RGUISRPEffect::kUnwatchedSimulationSpeed);
    ASSERT_EQ(game.Run("LuaCall.SetIsDynamicSimulationSpeedOff(true)"), "");
    StepFrames();
    EXPECT_EQ(Spray().main.simulationSpeed, 1);
    ASSERT_EQ(game.Run("LuaCall.SetIsDynamicSimulationSpeedOff(false)"), "");
    StepFrames();
    EXPECT_FLOAT_EQ(Spray().main.simulationSpeed, RGUISRPEffect::kUnwatchedSimulationSpeed);

    // An effect used in the UI runs at 1 whatever the cameras.
    effect.SetAssetMaskFlag(AssetMaskFlag::UI);
    StepFrames();
    EXPECT_EQ(Spray().main.simulationSpeed, 1);
}

TEST_F(SRPEffects, ARendererStaysHiddenUntilItsTexturesArrive) {
    Boot();
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "textures"});
    RGUISRPEffect& effect = SpawnFx();
    StepFrames(5);
    EXPECT_THAT(Seen("srp_effect_textures_held"), ElementsAre(false, false, false, false));
    EXPECT_EQ(effect.GetInspectorInfo().materialActiveStates[0], RGUISRPEffect::MaterialActiveState::EnableAndLoading);
    game.GetServer().ClearFaults();
    ASSERT_TRUE(game.Await([&] {
        return effect.GetInspectorInfo().materialActiveStates[3] == RGUISRPEffect::MaterialActiveState::EnableAndLoaded;
    }));
    EXPECT_THAT(Shown("srp_effect_textures_arrived"), ElementsAre(true, true, true, true));
}

TEST_F(SRPEffects, ARendererWhoseTexturesFailStaysHiddenAndIsLoggedOnce) {
    Boot();
    game.GetServer().AddFault({.kind = Fault::Kind::Reply, .match = "textures", .status = 404});
    LogCapture logs;
    RGUISRPEffect& effect = SpawnFx();
    ASSERT_TRUE(game.Await([&] {
        const auto states = effect.GetInspectorInfo().materialActiveStates;
        return states.size() >= kSquares.size() &&
               std::ranges::all_of(states.first(kSquares.size()), [](RGUISRPEffect::MaterialActiveState state) {
                   return state == RGUISRPEffect::MaterialActiveState::Failed;
               });
    }));
    StepFrames(5);
    EXPECT_THAT(Seen("srp_effect_textures_failed"), ElementsAre(false, false, false, false));
    // Told under the material's name, once for the four materials of one shader, naming the first renderer; the
    // failed items are not visited again.
    EXPECT_EQ(logs.Count("材质球贴图加载失败"), 1);
    EXPECT_EQ(logs.Count("材质球贴图加载失败 Test/Dot rendererName:Perfect"), 1);
}

TEST_F(SRPEffects, TheRegistryRaisesEachTemplatesOrdersByItsOwnOffsetAndWrapsAt30000) {
    Boot();
    Asset().modulesSetting.effect.useOrder = true;
    RGUISRPEffect& first = SpawnFx();
    EXPECT_TRUE(RGUIEffects::Contains(&first));
    EXPECT_EQ(RendererOf("Every").GetSortingOrder(), 0);
    EXPECT_EQ(RGUIEffects::GetCurOrderOffset(), 5);
    RGUINode* firstNode = fx;
    RGUISRPEffect& second = SpawnFx();
    // One template, one offset; the running offset still grows by each instance's renderers.
    EXPECT_EQ(RendererOf("Every").GetSortingOrder(), 0);
    EXPECT_EQ(RGUIEffects::GetCurOrderOffset(), 10);
    EXPECT_THAT(RGUIEffects::GetActiveEffects(), ElementsAre(&first, &second));

    firstNode->SetGoActive(false);
    StepFrames();
    EXPECT_THAT(RGUIEffects::GetActiveEffects(), ElementsAre(&second));
    EXPECT_EQ(first.effectsActiveSlotIndex, -1);
    EXPECT_EQ(second.effectsActiveSlotIndex, 0);

    RGUIEffects::SetCurOrderOffset(29995);
    fx = Spawn("copy");
    EXPECT_EQ(RendererOf("Every").GetSortingOrder(), 29995);
    EXPECT_EQ(RGUIEffects::GetCurOrderOffset(), RGUIEffects::kMinOrderOffset);
}

// Laid out by hand: length, asset mask, culling flags, near, screen size, item count, then link id and size per item.
// The authored overdraw that may follow is read only when the record holds it.
TEST(SRPEffectRecords, ReadFieldByFieldWithOrWithoutTheOverdrawAfterTheItems) {
    pack::ByteWriter records;
    records.Int(11 + 12).Byte(2).Byte(5).Float(1.5f).Float(0.25f).Byte(2).Short(3).Float(0.5f).Short(-1).Float(2);
    records.Int(11).Byte(1).Byte(0).Float(0).Float(0).Byte(0);
    records.Int(11 + 4).Byte(4).Byte(1).Float(0).Float(0).Byte(0).Int(12);
    const Bytes bytes = records.Take();
    WebGLLogs::OnGameStop();
    test::LogCapture log;
    RGUISRPEffectComDataPool pool;
    MemStream stream(bytes);
    pool.ReadBuffer(*MakeRef<RGUIData>(), 3, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 3);
    EXPECT_FALSE(log.Has("ReadBuffer"));

    const SRPEffectItem& first = pool.GetItem(0);
    EXPECT_EQ(first.assetMask, 2);
    EXPECT_EQ(first.cullingFlag, 5);
    EXPECT_EQ(first.cullingNear, 1.5f);
    EXPECT_EQ(first.screenSizeCulling, 0.25f);
    ASSERT_EQ(first.cullingRendererList.size(), 2u);
    EXPECT_EQ(first.cullingRendererList[0].rendererLinkId, 3);
    EXPECT_EQ(first.cullingRendererList[0].size, 0.5f);
    EXPECT_EQ(first.cullingRendererList[1].rendererLinkId, -1);
    EXPECT_EQ(first.cullingRendererList[1].size, 2);
    EXPECT_EQ(first.overdraw, 0);
    EXPECT_EQ(pool.GetItem(1).assetMask, 1);
    EXPECT_TRUE(pool.GetItem(1).cullingRendererList.empty());
    EXPECT_EQ(pool.GetItem(1).overdraw, 0);
    EXPECT_EQ(pool.GetItem(2).assetMask, 4);
    EXPECT_EQ(pool.GetItem(2).overdraw, 12);

    // The reader steps to each record's end before it checks the section's: a last record may hold bytes past its
    // fields, but not fields past its length.
    for (const auto& [length, isSound] : {std::pair(11 + 2, true), {10, false}}) {
        pack::ByteWriter last;
        last.Int(length).Byte(1).Byte(0).Float(0).Float(0).Byte(0);
        for (int i = 11; i < length; ++i) last.Byte(0);
        const Bytes lastBytes = last.Take();
        WebGLLogs::OnGameStop();
        log.Clear();
        RGUISRPEffectComDataPool lastPool;
        MemStream lastStream(lastBytes);
        lastPool.ReadBuffer(*MakeRef<RGUIData>(), 1, lastStream, 0, static_cast<int>(lastBytes.size()));
        EXPECT_EQ(log.Has("[RGUISRPEffectComDataPool] ReadBuffer，反序列化失败!"), !isSound) << length;
    }
}

}  // namespace
}  // namespace skiff::test
