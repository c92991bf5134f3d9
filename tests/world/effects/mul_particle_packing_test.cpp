/*
 * Takes a particle system written as JSON through the packer and back through the client's reader,
 * then checks the values that come out. `Pack` builds a one-template world, packs it to bytes,
 * reads those into `file` and returns the particle section inside it; the tests then have that
 * section fill a `MulParticleSetting` from record 0. The section belongs to `file`, so its
 * reference holds just as long as the fixture keeps that file. The checks concentrate on values
 * that change on the way: ranges, curves, fractions cut to integers, node links and settings left
 * out.
 */
#include "host/base/format.h"
#include "support/game/object_world.h"
#include "world/effects/mul_particle_records.h"
#include "world/effects/particles/library_pools.h"

namespace skiff::test {
namespace {

/// Packs a template whose root carries a particle renderer written from `system`, reads the file back with the
/// client's reader, and fills a setting from the component's system.
class PackedParticles : public testing::Test {
protected:
    // The reference returned points into `file`, so a second call in the same test would replace
    // the file and leave the first result dangling.
    const RGUIMulParticleRendererDataPool& Pack(std::string_view system) {
        // The two children give links something to name. With the root as 0, "Trail" is node 1 and
        // "Sparks" node 2, the numbers that the link checks expect.
        world.AddTemplate("fx.prefab", Format(R"({{"name": "Fx", "MulParticleRendererCPU": {0},
            "children": [{{"name": "Trail"}}, {{"name": "Sparks"}}]}})",
                                              system));
        const std::vector<uint8_t> bytes = world.PackTemplates();
        MemStream stream(bytes);
        file = RGUIData::ReadDataInBuffer(1, "fx", stream);
        const auto* section =
            RGUIMulParticleRendererDataPool::Of(*file, RGUIData::SerializeID::MulParticleRendererPool);
        // An exception, because gtest's fatal assertions return without a value and cannot be used
        // in a function that returns a reference; gtest reports the throw as a failure of the
        // test.
        if (!section) throw std::runtime_error("the file has no particle section");
        return *section;
    }

    ObjectWorld world;
    Ref<RGUIData> file;
};

TEST_F(PackedParticles, TheReaderGetsBackWhatThePackerWrote) {
    const RGUIMulParticleRendererDataPool& section = Pack(R"({
        "main": {"duration": 3, "isLoop": false, "simulationSpace": "World", "renderMode": "Billboard",
                 "startColor": [1, 0.5, 0, 1], "runTimeBounds": {"center": [0, 1, 0], "size": [4, 4, 4]}},
        "shape": {"shape": "Cone", "emitterAngle": 20, "emitterRadius": 0.5},
        "uvAnimation": {"tiles": [4.7, 2.2], "count": 8, "cycles": 1},
        "bursts": [{"interval": 0.5}, {"emitCount": 3}],
        "startLife": {"minMaxCurveValue": [0.5, 2]},
        "sizeOverLifeTime": {"minMaxCurveValueZ": {"curve": [{"time": 0, "value": 1, "outTangent": -1},
                                                              {"time": 1, "value": 0, "inTangent": -1}]}},
        "colorOverLifeTime": {"gradientValue": {"colors": [{"color": [1, 1, 1, 1], "time": 0},
                                                           {"color": [1, 0, 0, 1], "time": 1}],
                                                "alphas": [{"alpha": 1, "time": 0}, {"alpha": 0, "time": 1}]}},
        "trails": ["Trail", "Sparks"],
        "subEmitters": [{"event": "Death", "node": "Sparks", "inherit": 1, "probability": 0.5}]})");
    // Fatal, since everything below reads record 0.
    ASSERT_EQ(section.GetRecordCount(), 1);
    MulParticleSetting setting;
    section.SetMulParticleRendererData(setting, 0);

    EXPECT_EQ(setting.duration, 3);
    EXPECT_FALSE(setting.isLoop);
    EXPECT_EQ(setting.simulationSpace, SimulationSpace::World);
    EXPECT_EQ(setting.renderMode, MulParticleRenderMode::Billboard);
    EXPECT_TRUE(setting.startColor.Equals({1, 0.5f, 0, 1}));
    EXPECT_EQ(setting.rateOverTime, 5) << "the main module is written whole, with its creation values";
    // Bounds are written as centre and full size but held as half sizes, so 4 becomes 2.
    EXPECT_TRUE(setting.runTimeBounds.extents.Equals({2, 2, 2}));

    ASSERT_NE(setting.mulParticleShape, nullptr);
    EXPECT_EQ(setting.mulParticleShape->shape, ShapeType::Cone);
    EXPECT_EQ(setting.mulParticleShape->emitterAngle, 20);
    EXPECT_TRUE(setting.mulParticleShape->scale.Equals(Vector3::One()))
        << "a shape that names no scale keeps its size, so that its particles leave it moving";
    ASSERT_NE(setting.uvAnimation, nullptr);
    // Tile counts are whole numbers and the fraction is cut off, not rounded: 4.7 becomes 4, where
    // rounding would give 5.
    EXPECT_EQ(setting.uvAnimation->tiles, (Vector2Int{4, 2}));

    ASSERT_NE(setting.mulBursts, nullptr);
    ASSERT_EQ(setting.mulBursts->burstDatas.size(), 2u);
    EXPECT_EQ(setting.mulBursts->burstDatas[0].interval, 0.5f);
    // Each burst names one of its two settings and the other takes its creation value: a count of
    // 5 here, and an interval of 0.1 in the second burst.
    EXPECT_EQ(setting.mulBursts->burstDatas[0].emitCount, 5);
    EXPECT_EQ(setting.mulBursts->burstDatas[1].interval, 0.1f);
    EXPECT_EQ(setting.mulBursts->burstDatas[1].emitCount, 3);

    // A range is stored as its least value and span; the life's greatest value sizes the system.
    ASSERT_NE(setting.startLife, nullptr);
    EXPECT_EQ(setting.startLife->minMaxCurveValue.mode, ParticleCurveMode::TwoConstants);
    // The range 0.5 to 2 becomes the pair (0.5, 1.5), where 1.5 is the span 2 - 0.5. Reading the
    // second number as the maximum would shorten the longest life, which the next check holds at
    // 2.
    EXPECT_TRUE(setting.startLife->minMaxCurveValue.minMaxValue.Equals({0.5f, 1.5f}));
    EXPECT_EQ(setting.startLife->maxLife, 2);

    // Curves are sampled into 16 segments, gradients into 16 colours.
    ASSERT_NE(setting.sizeOverLifeTime, nullptr);
    const ParticleMinMaxCurveValue& size = setting.sizeOverLifeTime->minMaxCurveValueZ;
    EXPECT_EQ(size.curveValueMinMAX.size(), 16u);
    EXPECT_NEAR(size.EvaluateCurve(0.25f), 0.75f, 1e-3f);
    ASSERT_NE(setting.colorOverLifeTime, nullptr);
    EXPECT_EQ(setting.colorOverLifeTime->gradientValue.value.size(), 16u);
    // Halfway from white to red, green is 0.5. Alpha has its own keys, from 1 to 0, and is checked
    // separately because the two lists are merged into one row of colours.
    EXPECT_NEAR(setting.colorOverLifeTime->GetColor(0.5f).g, 0.5f, 1e-3f);
    EXPECT_NEAR(setting.colorOverLifeTime->GetColor(0.5f).a, 0.5f, 1e-3f);

    EXPECT_TRUE(setting.enableTrailRenderer);
    // Names have become node numbers in the order the record lists them; the sub-emitter below
    // names "Sparks" too and must get the same 2.
    EXPECT_EQ(setting.trailRendererLinkIDArray, (std::vector<int32_t>{1, 2}));
    ASSERT_NE(setting.subEmitters, nullptr);
    ASSERT_EQ(setting.subEmitters->datas.size(), 1u);
    EXPECT_EQ(setting.subEmitters->datas[0]->subEmitterType, SubEmitterEvent::Death);
    EXPECT_EQ(setting.subEmitters->datas[0]->objLinkID, 2);
    EXPECT_EQ(setting.subEmitters->datas[0]->inherit, 1);
    EXPECT_EQ(setting.subEmitters->datas[0]->emitProbability, 0.5f);
}

TEST_F(PackedParticles, EqualSystemsShareTheirEntries) {
    const RGUIMulParticleRendererDataPool& section = Pack(R"({"startLife": {"minMaxCurveValue": 1}})");
    EXPECT_EQ(section.GetRecordCount(), 1);
    EXPECT_EQ(section.structPool.size(), 2u) << "the main module and the life";
    MulParticleSetting setting;
    section.SetMulParticleRendererData(setting, 0);
    EXPECT_EQ(setting.startLife->maxLife, 1);
    // A plain number is a range of no width, so the greatest life is 1. With the creation rate of
    // 5 a second, at most 5 * 1 = 5 particles are alive at once.
    EXPECT_EQ(setting.MaxParticleCount(setting.startLife->maxLife), 5);
}

}  // namespace
}  // namespace skiff::test
