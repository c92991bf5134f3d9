// The effects' own sections of a UI data file (host particle systems, mesh particles and trails), laid out byte by byte
// as the format describes them, apart from the packer, and read through the file's section reader.

#include <gmock/gmock.h>

#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "host/particles/particle_system.h"
#include "host/scene/game_object.h"
#include "pack/byte_writer.h"
#include "support/log_capture.h"
#include "world/effects/host_particle_system.h"
#include "world/effects/mesh_particle_renderer.h"
#include "world/effects/mul_mesh_renderer.h"
#include "world/effects/mul_particle_renderer.h"
#include "world/effects/srp_trail_renderer.h"

namespace skiff {
namespace {

/// A struct of keyed values as both sections hold them: its type, its key count, then per key the key and the value.
void Struct(pack::ByteWriter& out, int type, std::initializer_list<std::pair<int, int>> keys) {
    out.Byte(type).Byte(static_cast<int>(keys.size()));
    for (const auto& [key, value] : keys) out.Byte(key).Int(value);
}

/// A record of modules: the enable bits, the module count, then the struct indices.
void Modules(pack::ByteWriter& out, int enableFlag, std::initializer_list<int> structs) {
    out.Int(enableFlag).Byte(static_cast<int>(structs.size()));
    for (const int index : structs) out.Int(index);
}

/// Reads the section where a file would hold it: between three bytes of the section before and two of the one after.
template <class Pool>
std::unique_ptr<Pool> ReadBetween(const RGUIData& file, const Bytes& section) {
    Bytes bytes(3, 0xEE);
    bytes.insert(bytes.end(), section.begin(), section.end());
    bytes.insert(bytes.end(), 2, 0xEE);
    MemStream stream(bytes);
    std::unique_ptr<IRGUISectionData> read = ReadSection<Pool>(file, stream, 3, static_cast<int>(section.size()));
    return std::unique_ptr<Pool>(static_cast<Pool*>(read.release()));
}

class EffectSections : public testing::Test {
protected:
    EffectSections() {
        file->floatPool = {5, 20, 1.5f};
        file->intPool = {77};
        file->bytePool = {0, 1};
        file->float3Pool = {{1, 2, 3}};
    }

    Ref<RGUIData> file = MakeRef<RGUIData>();
    test::LogCapture log;
};

TEST_F(EffectSections, HostParticleSystemsReadAndReachTheHost) {
    pack::ByteWriter out;
    out.Int(4);
    // Main: duration 5, at most 77 particles, a start lifetime of struct 3, looping.
    Struct(out, 0, {{24, 0}, {15, 0}, {29, 3}, {25, 1}});
    Struct(out, 1, {{1, 1}});
    Struct(out, 2, {});
    // A constant curve of 1.5.
    Struct(out, 23, {{0, 0}, {6, 2}});
    // The default system, then one of emission only.
    out.Int(2);
    Modules(out, 7, {0, 1, 2});
    Modules(out, 2, {0, 1});
    out.Int(1).Float(0.5f).Byte(3).Short(-2).Byte(1);
    const std::unique_ptr<RGUIParticleSystemDataPool> pool = ReadBetween<RGUIParticleSystemDataPool>(*file, out.Take());
    ASSERT_TRUE(pool);
    EXPECT_TRUE(log.GetLines().empty()) << log.GetLines().front();
    EXPECT_EQ(pool->GetRecordCount(), 2);
    ASSERT_EQ(pool->subEmitterPool.size(), 1u);
    const RGUIParticleSystemDataPool::SubEmitterItem& sub = pool->subEmitterPool[0];
    EXPECT_EQ(std::tuple(sub.probability, sub.properties, sub.linkId, sub.type), std::tuple(0.5f, 3, -2, 1));

    const Ref<host::GameObject> object = host::GameObject::Create("Spray");
    host::ParticleSystem& system = *object->AddComponent<host::ParticleSystem>();
    pool->SetParticleSystemData(nullptr, system, system.GetRenderer(), 1);
    EXPECT_EQ(system.main.duration, 5);
    EXPECT_EQ(system.main.maxParticles, 77);
    EXPECT_EQ(system.main.startLifetime.Evaluate(0), 1.5f);
    EXPECT_TRUE(system.main.loop);
    EXPECT_EQ(system.emission.rateOverTime.Evaluate(0), 20);
    EXPECT_TRUE(system.emission.enabled);
    EXPECT_FALSE(system.shape.enabled) << "its bit is clear";
    EXPECT_FALSE(system.GetRenderer()->GetEnabled()) << "its bit is clear";
}

// A module list may name a value struct among its modules: it is passed over, and the modules around it apply.
TEST_F(EffectSections, ValueStructsInAModuleListArePassedOver) {
    pack::ByteWriter out;
    out.Int(3);
    Struct(out, 23, {{0, 0}, {6, 2}});
    Struct(out, 0, {{24, 1}});
    Struct(out, 25, {{0, 0}});
    out.Int(1);
    Modules(out, -1, {0, 1, 2});
    out.Int(0);
    const std::unique_ptr<RGUIParticleSystemDataPool> pool = ReadBetween<RGUIParticleSystemDataPool>(*file, out.Take());
    ASSERT_TRUE(pool) << testing::PrintToString(log.GetLines());
    const Ref<host::GameObject> object = host::GameObject::Create("Spray");
    host::ParticleSystem& system = *object->AddComponent<host::ParticleSystem>();
    pool->SetParticleSystemData(nullptr, system, system.GetRenderer(), 0);
    EXPECT_EQ(system.main.duration, 20);
}

// Keys that the reader treats itself, modules without setters, and the shared store's growth by whole steps.
TEST_F(EffectSections, OwnKeysApplyAndTheSharedStoreGrowsKeepingItsKeys) {
    file->float3Pool.push_back({});
    file->shortPool = {-7};
    pack::ByteWriter out;
    out.Int(6);
    // Main: an emitter velocity of zero. Lifetime by emitter speed: a curve of 1.5, then a constant of 20. Noise,
    // which has no setter, switched on by the flag.
    Struct(out, 0, {{23, 1}});
    Struct(out, 6, {{0, 3}, {1, 1}});
    Struct(out, 14, {{0, 0}});
    Struct(out, 23, {{0, 0}, {6, 2}});
    // The sheet's time mode and mode as floats of 1.5; the renderer's order from the short pool, and its streams.
    Struct(out, 18, {{13, 2}, {14, 2}});
    Struct(out, 22, {{21, 0}, {22, 0}});
    out.Int(1);
    Modules(out, -1, {0, 1, 2, 4, 5});
    out.Int(0);
    const std::unique_ptr<RGUIParticleSystemDataPool> pool = ReadBetween<RGUIParticleSystemDataPool>(*file, out.Take());
    ASSERT_TRUE(pool);
    const Ref<host::GameObject> object = host::GameObject::Create("Spray");
    host::ParticleSystem& system = *object->AddComponent<host::ParticleSystem>();
    system.main.emitterVelocity = {4, 5, 6};
    pool->SetParticleSystemData(nullptr, system, system.GetRenderer(), 0);
    EXPECT_TRUE(system.main.emitterVelocity.Equals({4, 5, 6})) << "a zero velocity leaves the host's";
    EXPECT_EQ(system.lifetimeByEmitterSpeed.curve.Evaluate(0), 20) << "the later constant replaces the curve";
    EXPECT_TRUE(system.lifetimeByEmitterSpeed.enabled);
    EXPECT_TRUE(system.useAutoRandomSeed) << "no stored seed";
    EXPECT_FALSE(system.noise.enabled) << "a module without a setter keeps what the host holds";
    EXPECT_EQ(system.textureSheetAnimation.timeMode, host::ParticleSystemAnimationTimeMode::Speed);
    EXPECT_EQ(system.textureSheetAnimation.mode, host::ParticleSystemAnimationMode::Sprites);
    const host::ParticleSystemRenderer& renderer = *system.GetRenderer();
    EXPECT_EQ(renderer.sortingOrder, -7);
    EXPECT_THAT(renderer.GetActiveVertexStreams(), testing::ElementsAre(0, 1, 3, 4, 32));

    const int size = RGUIParticleSystemDataPool::GetStoreSize();
    const RGUIParticleSystemDataPool::KeyValueItem first{.count = 1, .index = size - 1};
    first.SetKey(0, 9);
    first.SetValue(0, 41);
    const RGUIParticleSystemDataPool::KeyValueItem past{.count = 1, .index = size};
    past.SetKey(0, 7);
    past.SetValue(0, 42);
    EXPECT_EQ(RGUIParticleSystemDataPool::GetStoreSize(), size + RGUIParticleSystemDataPool::kStoreStep);
    EXPECT_EQ(std::tuple(first.GetKey(0), first.GetValue(0), past.GetKey(0), past.GetValue(0)),
              std::tuple(9, 41, 7, 42));
}

// A reset takes the default system's values for the keys of the modules that the record lists, switches those modules
// off, and leaves the renderer off but no longer forced off, so that a pooled system shows once it is used again.
TEST_F(EffectSections, AResetPutsBackTheDefaultValuesAndNoLongerForcesTheRendererOff) {
    pack::ByteWriter out;
    out.Int(5);
    // The default system: velocity inherited at birth, at a constant of 5; emission; the renderer.
    Struct(out, 5, {{0, 0}, {1, 3}, {2, 0}});
    Struct(out, 1, {});
    Struct(out, 22, {});
    Struct(out, 23, {{0, 0}, {6, 2}});
    // Another: the current velocity, at 20.
    Struct(out, 5, {{0, 1}, {2, 1}});
    out.Int(2);
    Modules(out, -1, {0, 1, 2});
    Modules(out, -1, {4, 1, 2});
    out.Int(0);
    const std::unique_ptr<RGUIParticleSystemDataPool> pool = ReadBetween<RGUIParticleSystemDataPool>(*file, out.Take());
    ASSERT_TRUE(pool);
    const Ref<host::GameObject> object = host::GameObject::Create("Spray");
    host::ParticleSystem& system = *object->AddComponent<host::ParticleSystem>();
    host::ParticleSystemRenderer& renderer = *system.GetRenderer();
    pool->SetParticleSystemData(nullptr, system, &renderer, 1);
    ASSERT_EQ(system.inheritVelocity.mode, host::ParticleSystemInheritVelocityMode::Current);
    ASSERT_EQ(system.inheritVelocity.curve.Evaluate(0), 20);
    ASSERT_TRUE(system.inheritVelocity.enabled && system.emission.enabled && renderer.GetEnabled());
    system.emission.bursts.push_back({});
    renderer.forceRenderingOff = true;

    pool->ResetParticleSystemData(system, 0);
    EXPECT_EQ(system.inheritVelocity.mode, host::ParticleSystemInheritVelocityMode::Initial);
    EXPECT_EQ(system.inheritVelocity.curve.Evaluate(0), 5);
    EXPECT_FALSE(system.inheritVelocity.enabled);
    EXPECT_FALSE(system.emission.enabled);
    EXPECT_TRUE(system.emission.bursts.empty());
    EXPECT_FALSE(renderer.GetEnabled());
    EXPECT_FALSE(renderer.forceRenderingOff);
}

TEST_F(EffectSections, MeshParticleRecordsReadAndReachTheRenderer) {
    pack::ByteWriter out;
    out.Int(4);
    // Main: duration 5, looping, starting at (1, 2, 3).
    Struct(out, 0, {{7, 0}, {5, 1}, {1, 0}});
    // Move: by (1, 2, 3); no keys for the scale, which stays off.
    Struct(out, 2, {{1, 0}});
    Struct(out, 4, {});
    // A kind that no module has: reported as the record is applied, and passed over.
    Struct(out, 7, {{1, 0}});
    out.Int(2);
    Modules(out, 0, {});
    Modules(out, 1 << 2, {0, 3, 1, 2});
    const std::unique_ptr<RGUIMeshParticleRendererDataPool> pool =
        ReadBetween<RGUIMeshParticleRendererDataPool>(*file, out.Take());
    ASSERT_TRUE(pool);
    EXPECT_TRUE(log.GetLines().empty()) << log.GetLines().front();
    EXPECT_EQ(pool->GetRecordCount(), 2);

    RGUIMeshParticleRenderer renderer;
    pool->SetMeshParticleRendererData(renderer, 1);
    EXPECT_EQ(log.Count("[RGUIParticleSystemDataPool] SetParticleSystemData失败：未实现相关模块，7"), 1);
    EXPECT_EQ(renderer.duration, 5);
    EXPECT_TRUE(renderer.isLoop);
    EXPECT_EQ(renderer.startLocalPos, Vector3(1, 2, 3));
    ASSERT_TRUE(renderer.moveParticles);
    EXPECT_TRUE(renderer.moveParticles->enable);
    EXPECT_EQ(renderer.moveParticles->moveDistance, Vector3(1, 2, 3));
    ASSERT_TRUE(renderer.scaleParticles);
    EXPECT_FALSE(renderer.scaleParticles->enable);
    renderer.Release();
}

TEST_F(EffectSections, TrailRecordsReadAndReachTheTrail) {
    pack::ByteWriter out;
    out.Int(2);
    // Up to 40 points (the value is the count itself), 1.5 apart; then a struct that sets the life time, later keys
    // overwriting earlier ones.
    Struct(out, 0, {{0, 40}, {1, 2}, {2, 1}});
    Struct(out, 0, {{2, 0}});
    out.Int(2).Byte(0).Byte(2).Int(0).Int(1);
    const std::unique_ptr<RGUISRPTrailRendererDataPool> pool =
        ReadBetween<RGUISRPTrailRendererDataPool>(*file, out.Take());
    ASSERT_TRUE(pool);
    EXPECT_TRUE(log.GetLines().empty()) << log.GetLines().front();
    EXPECT_EQ(pool->GetRecordCount(), 2);
    RGUISRPTrailRenderer trail;
    pool->SetRendererData(trail, 1);
    EXPECT_EQ(std::tuple(trail.maxPoints, trail.minDistance, trail.lifeTime), std::tuple(40, 1.5f, 5.f));
}

TEST_F(EffectSections, TrailStructsOfOtherTypesArePassedOver) {
    pack::ByteWriter out;
    out.Int(3);
    // A main module between two structs of other types, whose keys are not main-module keys and point nowhere.
    Struct(out, 1, {{2, 99}});
    Struct(out, 0, {{0, 12}, {2, 1}});
    Struct(out, 7, {{1, -4}});
    out.Int(1).Byte(3).Int(0).Int(1).Int(2);
    const std::unique_ptr<RGUISRPTrailRendererDataPool> pool =
        ReadBetween<RGUISRPTrailRendererDataPool>(*file, out.Take());
    ASSERT_TRUE(pool);
    EXPECT_TRUE(log.GetLines().empty()) << log.GetLines().front();
    RGUISRPTrailRenderer trail;
    pool->SetRendererData(trail, 0);
    EXPECT_EQ(std::tuple(trail.maxPoints, trail.minDistance, trail.lifeTime), std::tuple(12, 0.f, 20.f));
}

TEST_F(EffectSections, ASectionLongerThanItsPoolsSaysSoAndKeepsWhatItRead) {
    pack::ByteWriter out;
    out.Int(1);
    Struct(out, 0, {{7, 0}});
    out.Int(1);
    Modules(out, 0, {0});
    out.Byte(0);
    const auto pool = ReadBetween<RGUIMeshParticleRendererDataPool>(*file, out.Take());
    EXPECT_TRUE(log.Has("[RGUIMeshParticleRendererDataPool] ReadBuffer，反序列化失败! 3, 25"));
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->GetRecordCount(), 1);

    // The host particle data names its reader otherwise.
    pack::ByteWriter host;
    host.Int(0);
    host.Int(1);
    Modules(host, 0, {});
    host.Int(0).Byte(0);
    const auto systems = ReadBetween<RGUIParticleSystemDataPool>(*file, host.Take());
    EXPECT_TRUE(log.Has("[RGUIParticleSystemDataPool] UnSerialize，反序列化失败! 3, 18"));
    ASSERT_TRUE(systems);
    EXPECT_EQ(systems->GetRecordCount(), 1);
}

TEST_F(EffectSections, TrailComponentRecordsAreJudgedByTheirLengths) {
    // Each component record is its length, then its fields; a trail's record is one int, its settings' entry. The
    // trail pool steps to each record's end before it checks the section's, so only lengths that do not add up to the
    // section are damage; a pool of the same fields without that rule also wants the last record's fields to end it.
    struct Case {
        std::string_view name;
        std::initializer_list<int> lastRecord;  // length, then int fields
        int bytesAfter = 0;                     // bytes past the last record's fields
        int sectionChange = 0;                  // the size given, against the bytes laid out
        bool isTrailDamage = false;
        bool isOtherDamage = false;
    };
    const Case cases[] = {
        {"exact", {4, 0}, 0, 0, false, false},
        {"last record longer than its field", {6, 0}, 2, 0, false, true},
        {"length past the section", {6, 0}, 2, -2, true, false},
        {"section past the last length", {4, 0}, 0, 3, true, true},
        {"field past its record", {2, 0}, 0, -2, true, true},
    };
    for (const Case& c : cases) {
        pack::ByteWriter out;
        out.Int(4).Int(1);
        for (const int value : c.lastRecord) out.Int(value);
        for (int i = 0; i < c.bytesAfter; ++i) out.Byte(0xAB);
        const Bytes bytes = out.Take();
        const int size = static_cast<int>(bytes.size()) + c.sectionChange;
        const auto read = [&](IRGUIComDataPool& pool) {
            WebGLLogs::OnGameStop();
            log.Clear();
            MemStream stream(bytes);
            pool.ReadBuffer(*file, 2, stream, 0, size);
            return log.Has("ReadBuffer，反序列化失败!");
        };
        RGUISRPTrailRendererComDataPool trails;
        EXPECT_EQ(read(trails), c.isTrailDamage) << c.name;
        ASSERT_EQ(trails.GetCount(), 2) << c.name;
        EXPECT_EQ(trails.GetItem(0).dataId, 1) << c.name;
        RGUIMeshParticleRendererComDataPool meshes;
        EXPECT_EQ(read(meshes), c.isOtherDamage) << c.name;
    }
}

// The particle kinds whose record is one entry number judge the section by where their last field ends: lengths that
// add up to the section's end do not pass a record with bytes past its field. The message names the kind's pool and
// gives where the lengths end, the section's size and the count; the records read stay.
TEST_F(EffectSections, ParticleComponentRecordsThatMissTheSectionEndNameTheirPool) {
    RGUIMulParticleRendererCPUComDataPool particles;
    RGUIMulMeshRendererCPUComDataPool meshes;
    RGUIParticleSystemComDataPool hosts;
    const std::pair<IRGUIComDataPool*, std::string_view> cases[] = {
        {&particles, "[RGUIMulParticleRendererComDataPool] ReadBuffer，反序列化失败! 20, 18, 个数：2"},
        {&meshes, "[RGUIMulMeshRendererComDataPool] ReadBuffer，反序列化失败! 20, 18, 个数：2"},
        {&hosts, "[RGUIParticleSystemComDataPool] ReadBuffer，反序列化失败! 20, 18, 个数：2"},
    };
    for (const auto& [pool, message] : cases) {
        // Two records at offset 2, the second two bytes longer than its entry number; the lengths end the section.
        pack::ByteWriter out;
        out.Byte(0xEE).Byte(0xEE).Int(4).Int(1).Int(6).Int(0).Byte(0xAB).Byte(0xAB);
        const Bytes bytes = out.Take();
        WebGLLogs::OnGameStop();
        log.Clear();
        MemStream stream(bytes);
        pool->ReadBuffer(*file, 2, stream, 2, 18);
        EXPECT_TRUE(log.Has(message)) << message << testing::PrintToString(log.GetLines());
        EXPECT_EQ(pool->GetCount(), 2) << message;
    }
    EXPECT_EQ(std::tuple(particles.GetItem(0).dataId, meshes.GetItem(0).dataId, hosts.GetItem(0).dataId),
              std::tuple(1, 1, 1));
}

}  // namespace
}  // namespace skiff
