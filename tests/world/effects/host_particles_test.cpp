// The particle-system component over the host particle system, in the real client: a packed record configures the
// host system, the component starts it once, and release puts the file's default system back.

#include <gmock/gmock.h>

#include "host/particles/particle_system.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node_objects.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "support/log_capture.h"
#include "world/effects/effect_stage.h"
#include "world/effects/host_particle_system.h"

namespace skiff::test {
namespace {

// Compared exactly with screenshot pixels: opaque red under the SrcAlpha blend replaces the grey
// behind it completely, so no tolerance is needed.
constexpr Color32 kRed(255, 0, 0);

/// 20 a second for a second, 2 units a second straight up, red quads of 0.2 in world space.
constexpr std::string_view kRedFountain = R"({
    "main": {"duration": 1, "startLifetime": 1, "startSpeed": 2, "startSize": 0.2, "startColor": "#FF0000",
             "simulationSpace": "World", "randomSeed": 1},
    "emission": {"rateOverTime": 20},
    "shape": {"shapeType": "Cone", "angle": 0, "radius": 0.0001, "rotation": [-90, 0, 0]},
    "renderer": {"renderMode": "Billboard"}})";

// Each test writes its templates first, then boots, then spawns, and reads both sides of the same
// child: the client's component through `ComOf` and the host system under it through `SystemOf`.
class HostParticles : public EffectStage {
protected:
    explicit HostParticles(bool isBatch = false) : EffectStage({320, 240}, isBatch) {}

    /// A model whose child "Spray" is a host particle system of these settings.
    void WriteSystem(std::string_view name, std::string_view settings, std::string_view position = "[0, 0, 0]") {
        // `settings` goes in as a whole JSON object in place of {0}, so its own braces stay single
        // while those of the surrounding text are doubled for `Format`. The material item finds
        // its renderer by the child's name, so "Spray" has to match in both places and in `ComOf`.
        WriteModel(name, Format(R"({{
            "MaterialAttach": {{"materials": [{{"renderer": "Spray", "material": "effect.mat"}}]}},
            "children": [{{"name": "Spray", "Transform": {{"position": {1}}}, "ParticleSystem": {0}}}]}})",
                                settings, position));
    }

    // The model must have a "Spray" child with the component, since neither lookup is checked
    // before it is dereferenced.
    static RGUIParticleSystem& ComOf(RGUINode* model) {
        return *model->FindChildNodeByPath("Spray")->GetCom<RGUIParticleSystem>();
    }
    static host::ParticleSystem& SystemOf(RGUINode* model) { return *ComOf(model).GetParticleSystem(); }
};

TEST_F(HostParticles, ARecordOfRateTwentyShowsAboutTwentyRedQuadsUpToTwoUnitsAboveTheEmitter) {
    WriteSystem("fountain", kRedFountain, "[0, -1, 0]");
    Boot();
    RGUINode* model = Spawn("fountain");
    host::ParticleSystem& system = SystemOf(model);
    // At 1.5 s the first particles have lived out their second, so the count is steady at 20 a
    // second times 1 s. It also shows that the system loops: had emission ended at its duration of
    // 1 s, just those born after 0.5 s, about 10, would be left.
    StepSeconds(1.5);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_NEAR(system.GetParticleCount(), 20, 2);
    for (const host::Particle& particle : system.GetParticles()) {
        EXPECT_NEAR(particle.position.x, 0, 1e-3f);
        EXPECT_GE(particle.position.y, -1.0f);
        // The emitter is at y = -1 and a particle climbs 2 units in its life, so the highest
        // centre is at 1; the extra 0.05 leaves room for about one frame of movement.
        EXPECT_LE(particle.position.y, 1.05f);
        EXPECT_EQ(particle.color, Color(1, 0, 0));
    }

    const host::Image picture = game.Screenshot("host_particles_fountain");
    int redBelow = 0, redInside = 0, redAbove = 0;
    // Samples the column every 0.05 units from y = -3 to y = 2, well past both ends of the
    // fountain. The camera sees about 4.7 units either way at the origin, so each sample falls
    // inside the picture.
    for (int step = -40; step <= 60; ++step) {
        const float y = -1 + step * 0.05f;
        // The conditional below picks the counter itself, not its value, and adds to it. Quads
        // reach 0.1 beyond their centres, so red may show from -1.1 to about 1.1; the limits -1.15
        // and 1.2 leave a small margin around that.
        const bool isRed = ColorAt(picture, {0, y, 0}) == kRed;
        (y < -1.15f ? redBelow : y > 1.2f ? redAbove : redInside) += isRed ? 1 : 0;
    }
    EXPECT_EQ(redBelow, 0);
    EXPECT_EQ(redAbove, 0);
    // 20 quads of 0.2 spread over 2 units cover most of the column.
    EXPECT_GT(redInside, 20);
    // A unit is about 26 pixels high here, so a quad is about 5 pixels wide and the overlapping
    // column of 2.2 units covers somewhat under 300 pixels. This rules out a line too thin to be
    // made of quads.
    EXPECT_GT(CountPixels(picture, kRed), 200);
}

TEST_F(HostParticles, TheRecordReachesTheHostAndReleaseBringsBackTheDefaultSystem) {
    WriteSystem("fountain", kRedFountain);
    // Names few settings on purpose, so that the checks on `plain` below can tell a value from the
    // record from one that was left out.
    WriteSystem("plain", R"({"main": {"duration": 3}, "emission": {"rateOverTime": 5,
        "bursts": [{"time": 0.5, "count": 7}]}, "renderer": {}})");
    Boot();
    RGUINode* model = Spawn("fountain");
    host::ParticleSystem& system = SystemOf(model);
    EXPECT_EQ(system.main.duration, 1);
    EXPECT_EQ(system.main.startSpeed.Evaluate(0), 2);
    EXPECT_EQ(system.main.simulationSpace, host::ParticleSystemSimulationSpace::World);
    EXPECT_EQ(system.emission.rateOverTime.Evaluate(0), 20);
    // A stored seed of 1, offset as the format says; without one the host seeds itself.
    EXPECT_FALSE(system.useAutoRandomSeed);
    // The stored 1 comes out 2147483647 higher, at 2147483648, which no longer fits a signed
    // 32-bit integer; hence the unsigned literal.
    EXPECT_EQ(system.randomSeed, 2147483648u);

    RGUINode* plain = Spawn("plain");
    host::ParticleSystem& other = SystemOf(plain);
    EXPECT_TRUE(other.useAutoRandomSeed);
    ASSERT_EQ(other.emission.bursts.size(), 1u);
    EXPECT_EQ(other.emission.bursts[0].time, 0.5f);
    EXPECT_EQ(other.emission.bursts[0].count.Evaluate(0), 7);
    // Main, emission, shape and renderer are always on unless a record says otherwise; other modules only when listed.
    EXPECT_TRUE(other.shape.enabled);
    // Compared with a freshly made module instead of a named shape, so the check follows the
    // host's own default.
    EXPECT_EQ(other.shape.shapeType, host::ParticleShapeModule{}.shapeType);
    EXPECT_FALSE(other.velocityOverLifetime.enabled);
    EXPECT_TRUE(other.GetRenderer()->GetEnabled());

    // Lets about six particles out, so that the count of 0 after release proves that they were
    // cleared.
    StepSeconds(0.3);
    EXPECT_GT(system.GetParticleCount(), 0);
    // Taken before the destroy, because the checks below read the host system after its model is
    // gone; without the reference nothing here would keep it alive.
    Ref<host::ParticleSystem> held = &system;
    RGUIGameObjects::Destroy(model->GetGameObject());
    StepFrames();
    ASSERT_TRUE(held);
    const host::ParticleSystemModules defaults;
    EXPECT_EQ(held->GetParticleCount(), 0);
    EXPECT_TRUE(held->IsStopped());
    EXPECT_EQ(held->main.duration, defaults.main.duration);
    EXPECT_EQ(held->main.startSpeed.Evaluate(0), defaults.main.startSpeed.Evaluate(0));
    EXPECT_EQ(held->main.simulationSpace, defaults.main.simulationSpace);
    // The released state differs from that of a record which leaves modules out: `plain` above has
    // its shape and renderer on, while a released system has emission, shape and renderer off.
    EXPECT_FALSE(held->emission.enabled);
    EXPECT_FALSE(held->shape.enabled);
    EXPECT_TRUE(held->emission.bursts.empty());
    EXPECT_FALSE(held->GetRenderer()->GetEnabled());
}

TEST_F(HostParticles, ASystemStartsOnceAtTheFirstLateUpdateAfterItsNodeIsEnabled) {
    WriteSystem("fountain", kRedFountain);
    Boot();
    RGUINode* model = Spawn("fountain");
    RGUIParticleSystem& com = ComOf(model);
    host::ParticleSystem& system = SystemOf(model);
    StepFrames();
    EXPECT_TRUE(system.IsPlaying());
    // The waiting flag falls once the component has started the system, and this is what keeps a
    // later enable from starting it again.
    EXPECT_FALSE(com.IsWaitingToPlay());

    // Stopped by hand, it stays stopped through a disable and an enable.
    system.Stop(true);
    // Goes through the Lua global that `Spawn` left under the template's name. `Run` gives back an
    // empty text when the script raised no error, so the assertion also catches a wrong path.
    ASSERT_EQ(game.Run("fountain.transform:Find('Spray').gameObject:SetActive(false)"), "");
    StepFrames();
    ASSERT_EQ(game.Run("fountain.transform:Find('Spray').gameObject:SetActive(true)"), "");
    // Several frames, so that a start delayed by a frame or two would still be caught.
    StepFrames(3);
    EXPECT_FALSE(system.IsPlaying());

    // Disabled before its first late update, a fresh one waits; enabled again, it starts at the next one.
    ASSERT_EQ(game.Run(R"(late = nil; GameObjects.Create("models", "fountain.prefab", false,
        function(id, go) late = go; go.transform:Find('Spray').gameObject:SetActive(false) end, LoadPriority.High))"),
              "");
    // The callback has switched the child off by the time `late` is set, so the component has had
    // no late update while enabled.
    ASSERT_TRUE(game.AwaitLua("late"));
    StepFrames(3);
    RGUINode* lateModel = RGUINodeTree::GetNodeInGo(host::GameObject::Find(game.Eval("late.name")));
    host::ParticleSystem& lateSystem = SystemOf(lateModel);
    EXPECT_FALSE(lateSystem.IsPlaying());
    // Tells this case from the stopped one above: neither system plays, but here the start is
    // still owed and the next enable pays it.
    EXPECT_TRUE(ComOf(lateModel).IsWaitingToPlay());
    ASSERT_EQ(game.Run("late.transform:Find('Spray').gameObject:SetActive(true)"), "");
    StepFrames();
    EXPECT_TRUE(lateSystem.IsPlaying());
}

// Links of a record name nodes of the same template: a sub-emitter, a collision plane and a custom simulation space
// all reach the host, and release takes them away again, sub-emitters no more than fifteen.
TEST_F(HostParticles, LinkedNodesReachTheHostAndReleaseTakesThemAway) {
    // Link paths start at the node that carries the system, so "../Floor" climbs from "Spray" to
    // the root and down to its sibling. "Sparks" comes after "Spray" in the list, so the link
    // points at a node that the template names later.
    WriteModel("linked", R"({
        "MaterialAttach": {"materials": [{"renderer": "Spray", "material": "effect.mat"},
                                         {"renderer": "Sparks", "material": "effect.mat"}]},
        "children": [
            {"name": "Spray", "ParticleSystem": {"main": {"customSimulationSpace": "../Floor"},
                "collision": {"planes": ["../Floor"]},
                "subEmitters": {"list": [{"node": "../Sparks", "type": "Death", "probability": 0.5}]}}},
            {"name": "Sparks", "ParticleSystem": {}},
            {"name": "Floor", "Transform": {"position": [0, -2, 0]}}]})");
    Boot();
    RGUINode* model = Spawn("linked");
    host::ParticleSystem& system = SystemOf(model);
    host::Transform* floor = model->FindChildNodeByPath("Floor")->transform;
    host::ParticleSystem* sparks =
        model->FindChildNodeByPath("Sparks")->GetCom<RGUIParticleSystem>()->GetParticleSystem();
    // Compared by address: the link has to reach this model's own floor, not merely some transform
    // at the same place.
    EXPECT_EQ(system.main.customSimulationSpace.Get(), floor);
    ASSERT_EQ(system.collision.planes.size(), 1u);
    EXPECT_EQ(system.collision.planes[0].Get(), floor);
    EXPECT_TRUE(system.subEmitters.enabled);
    ASSERT_EQ(system.subEmitters.subEmitters.size(), 1u);
    const host::ParticleSubEmitter& link = system.subEmitters.subEmitters[0];
    EXPECT_EQ(link.system.Get(), sparks);
    EXPECT_EQ(link.type, host::ParticleSystemSubEmitterType::Death);
    EXPECT_EQ(link.probability, 0.5f);

    // Twenty more, added by hand: a reset takes fifteen, from the front.
    for (int i = 0; i < 20; ++i) system.subEmitters.subEmitters.push_back({.system = sparks, .probability = 0.25f});
    Ref<host::ParticleSystem> held = &system;
    RGUIGameObjects::Destroy(model->GetGameObject());
    StepFrames();
    EXPECT_EQ(held->main.customSimulationSpace.Get(), nullptr);
    EXPECT_TRUE(held->collision.planes.empty());
    EXPECT_FALSE(held->collision.enabled);
    EXPECT_FALSE(held->subEmitters.enabled);
    // One link from the record and twenty added make 21, and 21 - 15 leaves 6. The first survivor
    // has probability 0.25, not the record's 0.5, which shows that the removal began at the front.
    ASSERT_EQ(held->subEmitters.subEmitters.size(), 6u);
    EXPECT_EQ(held->subEmitters.subEmitters[0].probability, 0.25f);
}

// Runs the same fixture with both batch settings on, the mode in which the component logs its
// request to remake the effect.
class HostParticlesInBatchFrames : public HostParticles {
protected:
    HostParticlesInBatchFrames() : HostParticles(true) {}
};

TEST_F(HostParticlesInBatchFrames, ALinkAsksOncePerTemplateForTheEffectToBeRemadeAndStillPlaysIt) {
    WriteSystem("fountain", kRedFountain);
    Boot();
    // Starts after `Boot` and before the first spawn, so it holds the lines of both spawns and
    // nothing from start-up.
    LogCapture log;
    RGUINode* model = Spawn("fountain");
    Spawn("fountain");
    StepFrames();
    const RGUIEntity& entity = *model->GetEntity();
    // The text asks, in Chinese, to stop using the host particle system and have the art remade,
    // and ends with the entity's two names. Both spawns share those names, so a count of one
    // proves that the second stayed silent.
    const std::string remake =
        Format("不要再使用宿主粒子系统！通知美术重制!:{0}, {1}", entity.GetAbName(), entity.GetAssetName());
    EXPECT_THAT(log.GetLines(), testing::Contains(testing::HasSubstr(remake)).Times(1));
    // With an empty name the expected text would still match a log line that names nothing, so
    // this is checked separately.
    EXPECT_FALSE(entity.GetAbName().empty());
    EXPECT_TRUE(SystemOf(model).IsPlaying());
    RGUIParticleSystem& com = ComOf(model);
    EXPECT_EQ(com.GetComponent(), com.GetParticleSystem());
    EXPECT_TRUE(com.IsEffectRenderer());
}

TEST_F(HostParticlesInBatchFrames, ASystemWithoutARecordIsAlsoAskedToBeRemadeAndStillPlays) {
    Boot();
    // Built straight from host objects, with no template and so no packed record; `CreateNodes`
    // then has to find the host system and put a component over it.
    host::GameObject* object = host::GameObject::Create("loose");
    host::ParticleSystem& system = *object->AddComponent<host::ParticleSystem>();
    LogCapture log;
    RGUINode* node = RGUINodeTree::CreateNodes(object);
    StepFrames();
    ASSERT_NE(node, nullptr);
    const RGUIParticleSystem* com = node->GetCom<RGUIParticleSystem>();
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(com->GetParticleSystem(), &system);
    // Matches just the fixed start of the message, as there is no template here whose names could
    // follow it.
    EXPECT_THAT(log.GetLines(), testing::Contains(testing::HasSubstr("不要再使用宿主粒子系统！通知美术重制!:")));
    EXPECT_TRUE(system.IsPlaying());
}

// Each number would be ruinous if taken literally: 1e30 a second is still more than 1e28 in one
// frame, and a repeat interval of 0 never moves a burst's time forward. With a life of 100 s
// nothing dies in five frames, so the count must stand exactly at the host's cap, below the
// billion the record allows.
TEST_F(HostParticles, HugeCountsAndRatesNeitherHangNorExhaustMemory) {
    WriteSystem("flood", R"({"main": {"maxParticles": 1000000000, "startLifetime": 100},
        "emission": {"rateOverTime": 1e30, "bursts": [{"time": 0, "count": 30000, "cycleCount": 0,
        "repeatInterval": 0}]}, "renderer": {}})");
    Boot();
    host::ParticleSystem& system = SystemOf(Spawn("flood"));
    StepFrames(5);
    EXPECT_EQ(system.GetParticleCount(), host::ParticleSystem::kParticleCap);
}

}  // namespace
}  // namespace skiff::test
