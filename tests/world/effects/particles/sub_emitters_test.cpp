#include "world/effects/particles/sub_emitters.h"

#include <array>

#include "world/effects/particles/library_pools.h"
#include "world/effects/particles/particle_setting.h"
#include "world/effects/particles/random_source.h"

namespace skiff::test {
namespace {

/// A linked system that counts what it is asked for, up to a capacity.
class CountingSystem final : public Pooled, public IParticleRenderer {
public:
    SubParticleData* PopSubParticle(SubParticleData& parent) override {
        if (popped >= capacity) return nullptr;
        ++popped;
        lastInherit = parent.inherit;
        return &born;
    }
    void PopSubParticleDeath(SubParticleData&) override { ++deaths; }
    MulParticleSetting& GetSetting() override { return setting; }
    bool EnableBursts() const override { return bursts; }
    int32_t PlayingParticleCount() const override { return popped; }
    void StopParticle() override { playing = false; }
    bool IsPlaying() const override { return playing; }
    Pooled& GetPooledOwner() override { return *this; }

    MulParticleSetting setting;
    SubParticleData born;
    bool bursts = false;
    bool playing = true;
    int32_t capacity = 1000;
    int32_t popped = 0;
    int32_t deaths = 0;
    int32_t lastInherit = 0;
};

/// One main particle with one Birth link into `linked`.
struct Link {
    explicit Link(CountingSystem& linked, float probability = 1, int32_t inherit = 0) {
        data.particleRenderer = &linked;
        data.emitProbability = probability;
        data.inherit = inherit;
        emitter = MulParticleMeshDataPool::GetMainParticleSubEmitter();
        emitter->Init(mainSetting, particle, main, data);
    }
    ~Link() { MulParticleMeshDataPool::Release(emitter); }

    CountingSystem main;
    MulParticleSetting mainSetting;
    SubParticleData particle;
    SubEmittersData data;
    MainParticleSubEmitter* emitter = nullptr;
};

TEST(ParticleSubEmitters, RateGivesAtMostOneParticleAFrame) {
    CountingSystem linked;
    linked.setting.rateOverTime = 100;
    Link link(linked, 1, SubEmitterInherit::kColor);
    for (int frame = 0; frame < 10; ++frame) link.emitter->Update(1.0f / 30);
    EXPECT_EQ(linked.popped, 10);
    EXPECT_EQ(linked.lastInherit, SubEmitterInherit::kColor);
    EXPECT_EQ(link.particle.inherit, SubEmitterInherit::kColor);

    // A linked system that is not playing emits nothing, and its clock stands still.
    linked.playing = false;
    const float clock = link.emitter->GetPassTime();
    link.emitter->Update(1.0f / 30);
    EXPECT_EQ(linked.popped, 10);
    EXPECT_EQ(link.emitter->GetPassTime(), clock);
}

TEST(ParticleSubEmitters, DistanceEmitsWholeStepsAndKeepsTheRest) {
    CountingSystem linked;
    linked.setting.emitType = ParticleEmitType::Distance;
    linked.setting.rateOverDistance = 0.5f;
    Link link(linked);
    link.particle.pos = {1.2f, 0, 0};
    link.emitter->Update(0.1f);
    EXPECT_EQ(linked.popped, 2);
    EXPECT_NEAR(link.emitter->GetMoveDistance(), 0.2f, 1e-6f);

    // The quotient is a float's: a move of 1 at steps of 0.1 is ten whole steps, where a double's 9.99... is nine.
    CountingSystem tenths;
    tenths.setting.emitType = ParticleEmitType::Distance;
    tenths.setting.rateOverDistance = 0.1f;
    Link whole(tenths);
    whole.particle.pos = {1, 0, 0};
    whole.emitter->Update(0.1f);
    EXPECT_EQ(tenths.popped, 10);
    EXPECT_EQ(whole.emitter->GetMoveDistance(), 0);

    // A step so small that the count passes int32 stops at the first particle the system cannot give.
    CountingSystem tiny;
    tiny.setting.emitType = ParticleEmitType::Distance;
    tiny.setting.rateOverDistance = 1e-9f;
    tiny.capacity = 7;
    Link far(tiny);
    far.particle.pos = {1e9f, 0, 0};
    far.emitter->Update(0.1f);
    EXPECT_EQ(tiny.popped, 7);
}

TEST(ParticleSubEmitters, BurstsIgnoreProbabilityAndDelay) {
    CountingSystem linked;
    linked.setting.rateOverTime = 100;
    linked.bursts = true;
    linked.setting.mulBursts = MulParticleMeshDataPool::GetMulBursts();
    BurstData burst;
    burst.delayTime = 1;
    burst.interval = 0.1f;
    burst.emitCount = 3;
    linked.setting.mulBursts->burstDatas = {burst};
    Link link(linked, 0);
    link.emitter->Update(0.05f);
    EXPECT_EQ(linked.popped, 0) << "probability 0 stops the rate";
    link.emitter->Update(0.05f);
    EXPECT_EQ(linked.popped, 3) << "the first burst comes one interval after the birth, without the delay";
}

TEST(ParticleSubEmitters, LoopingClockWrapsAndMovesTheLastEmission) {
    CountingSystem linked;
    linked.setting.duration = 2;
    linked.setting.rateOverTime = 1;
    Link link(linked);
    link.emitter->Update(1.9f);
    EXPECT_EQ(link.emitter->GetLastEmitTime(), 1.9f);
    link.emitter->Update(0.3f);
    EXPECT_NEAR(link.emitter->GetPassTime(), 0.2f, 1e-5f);
    EXPECT_NEAR(link.emitter->GetLastEmitTime(), -0.1f, 1e-5f);

    // A looping system of no length has no loop to wrap into: its clock runs on, and its rate keeps emitting.
    CountingSystem endless;
    endless.setting.duration = 0;
    endless.setting.rateOverTime = 10;
    Link still(endless);
    for (int frame = 0; frame < 3; ++frame) still.emitter->Update(0.2f);
    EXPECT_EQ(endless.popped, 3);
    EXPECT_NEAR(still.emitter->GetPassTime(), 0.6f, 1e-5f);
}

TEST(ParticleSubEmitters, FirstFrameStepsNothingAndDeathDropsEveryEntryOfItsParticle) {
    CountingSystem main;
    CountingSystem linked;
    linked.setting.rateOverTime = 100;
    MulParticleSetting mainSetting;
    SubEmittersData data;
    data.particleRenderer = &linked;
    SubParticleData first;
    SubParticleData second;
    const int inUse = MulParticleMeshDataPool::GetInUseCount<MainParticleSubEmitter>();

    MainParticleSubEmitters* emitters = MulParticleMeshDataPool::GetMainParticleSubEmitters();
    for (SubParticleData* particle : {&first, &first, &second}) {
        MainParticleSubEmitter* entry = MulParticleMeshDataPool::GetMainParticleSubEmitter();
        entry->Init(mainSetting, *particle, main, data);
        emitters->Add(entry);
    }
    emitters->Update(0.1f);
    EXPECT_EQ(linked.popped, 0);
    emitters->Update(0.1f);
    EXPECT_EQ(linked.popped, 3);

    emitters->ReleaseSubEmitter(first);
    EXPECT_EQ(emitters->Count(), 1);
    EXPECT_EQ(MulParticleMeshDataPool::GetInUseCount<MainParticleSubEmitter>(), inUse + 1);
    emitters->Clear();
    EXPECT_EQ(MulParticleMeshDataPool::GetInUseCount<MainParticleSubEmitter>(), inUse);
    MulParticleMeshDataPool::Release(emitters);
}

TEST(ParticleSubEmitters, AClearedModuleGivesItsLinksBackAndTheirsAreEmptiedButTheirNodeIdsKept) {
    CountingSystem linked;
    const int inUse = MulParticleMeshDataPool::GetInUseCount<SubEmittersData>();
    SubEmitters module;
    module.enable = true;
    SubEmittersData* link = MulParticleMeshDataPool::GetSubEmittersData();
    *link = {SubEmitterEvent::Death, SubEmitterInherit::kSize, 0.25f, &linked, 42};
    module.datas.push_back(link);
    module.Clear();
    EXPECT_TRUE(module.datas.empty());
    EXPECT_EQ(MulParticleMeshDataPool::GetInUseCount<SubEmittersData>(), inUse);
    // Only the links are the module's to give back; its switch is the reader's, which sets it on every read.
    EXPECT_TRUE(module.enable);
    EXPECT_EQ(std::tuple(link->subEmitterType, link->inherit, link->emitProbability, bool(link->particleRenderer),
                         link->objLinkID),
              std::tuple(SubEmitterEvent::Birth, 0, 1.0f, false, 42));
}

/// A system linked to itself: each particle it starts gets a Birth sub-emitter of its own, in the same list.
class SelfLinkedSystem final : public Pooled, public IParticleRenderer {
public:
    SelfLinkedSystem() {
        link.particleRenderer = this;
        setting.rateOverTime = 100;
    }
    ~SelfLinkedSystem() {
        emitters->Clear();
        MulParticleMeshDataPool::Release(emitters);
    }

    SubParticleData* PopSubParticle(SubParticleData&) override {
        if (popped == std::ssize(particles)) return nullptr;
        SubParticleData& born = particles[popped++];
        MainParticleSubEmitter* entry = MulParticleMeshDataPool::GetMainParticleSubEmitter();
        entry->Init(setting, born, *this, link);
        emitters->Add(entry);
        return &born;
    }
    void PopSubParticleDeath(SubParticleData&) override {}
    MulParticleSetting& GetSetting() override { return setting; }
    bool EnableBursts() const override { return false; }
    int32_t PlayingParticleCount() const override { return popped; }
    void StopParticle() override {}
    bool IsPlaying() const override { return true; }
    Pooled& GetPooledOwner() override { return *this; }

    MulParticleSetting setting;
    SubEmittersData link;
    MainParticleSubEmitters* emitters = MulParticleMeshDataPool::GetMainParticleSubEmitters();
    std::array<SubParticleData, 5> particles;
    int32_t popped = 0;
};

TEST(ParticleSubEmitters, AnEntryAddedWhileTheListIsSteppedIsSteppedInTheSameWalk) {
    SelfLinkedSystem system;
    SubParticleData first;
    system.PopSubParticle(first);
    system.emitters->Update(0.1f);
    ASSERT_EQ(system.popped, 1) << "the first frame steps nothing";
    // The first entry starts a particle whose new entry emits at once, and so on until the system is full.
    system.emitters->Update(0.1f);
    EXPECT_EQ(system.popped, 5);
    EXPECT_EQ(system.emitters->Count(), 5);
}

TEST(ParticleSubEmitters, AReleasedLinkedSystemIsNeverReached) {
    CountingSystem linked;
    linked.setting.rateOverTime = 100;
    Link link(linked);
    link.emitter->Update(0.1f);
    EXPECT_EQ(linked.popped, 1);
    // Its component went back to its pool: the next user of that slot must not get this particle's births.
    linked.EndUse();
    linked.BeginUse();
    link.emitter->Update(0.1f);
    EXPECT_EQ(linked.popped, 1);
    EXPECT_FALSE(link.data.particleRenderer);
}

}  // namespace
}  // namespace skiff::test
