/*
 * Checks that a packed section of particle-module records is read into pools and then applied to a
 * MulParticleSetting. A test lists modules as key and index items, MakeSection packs them into
 * bytes, Read parses those bytes against a small RGUIData, and Fill applies the first system's
 * modules to a setting. Indices point into the file's shared pools or into the section's own, so
 * expected values rest on the fixture's numbers and on MakeSection's fixed entries. Bad indices
 * are expected to stop the work at the read, before a setting is touched.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "core/logs.h"
#include "support/log_capture.h"
#include "world/effects/mul_particle_records.h"
#include "world/effects/particles/library_pools.h"

namespace skiff::test {
namespace {

using StructType = RGUIMulParticleRendererCore::StructType;

/// Little-endian bytes of a shared section, written the way the packer lays it out.
class SectionBytes {
public:
    // Appends the object's own bytes with no padding between calls, so T alone fixes the width. A
    // double slipped in for a float would take 8 bytes and shift every field after it. The result
    // is little-endian only on a little-endian host.
    template <class T>
    SectionBytes& Put(T value) {
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    SectionBytes& Byte(int value) { return Put(static_cast<uint8_t>(value)); }

    std::vector<uint8_t> bytes;
};

// The order of the items matters for trails and sub-emitters, where each item has key 0 and only
// its position gives it a meaning.
struct Module {
    StructType type;
    std::vector<SectionKey> items;
};

/// A section of one min-max value (a constant 3) and one colour table, and one system of the given modules.
std::vector<uint8_t> MakeSection(const std::vector<Module>& modules, int moduleCountOverride = -1) {
    // The pools follow in the order the reader takes them: bounds, colour tables, min-max values,
    // modules, systems. Each starts with an int32 count, so one field of the wrong width misreads
    // all that follows.
    SectionBytes out;
    // The bounds are stored as a centre and a full size; sizes 4, 6 and 8 come back as extents 2,
    // 3 and 4.
    out.Put<int32_t>(1).Put(1.0f).Put(2.0f).Put(3.0f).Put(4.0f).Put(6.0f).Put(8.0f);
    out.Put<int32_t>(1).Byte(2).Put(1.0f).Put(0.0f).Put(0.0f).Put(1.0f).Put(0.0f).Put(0.0f).Put(1.0f).Put(1.0f).Byte(1);
    out.Put<int32_t>(1).Byte(0).Put(3.0f).Put(0.0f).Put<int32_t>(0);
    out.Put<int32_t>(static_cast<int32_t>(modules.size()));
    for (const Module& module : modules) {
        out.Byte(static_cast<int>(module.type)).Byte(static_cast<int>(module.items.size()));
        for (const SectionKey& item : module.items) out.Byte(item.keyId).Put(item.index);
    }
    const int count = moduleCountOverride >= 0 ? moduleCountOverride : static_cast<int>(modules.size());
    out.Put<int32_t>(1).Put<int32_t>(0).Byte(count);
    // The indices run 0, 1, 2 whatever the pool holds, so an override of 2 over one module names
    // the missing index 1. With an override of 200 just ten are written, and the declared count
    // reaches past the last byte.
    for (int i = 0; i < std::min<int>(count, 10); ++i) out.Put<int32_t>(i);
    return out.bytes;
}

/// The section as the file's reader reads it from `bytes`.
std::unique_ptr<RGUIMulParticleRendererDataPool> Read(const RGUIData& file, const std::vector<uint8_t>& bytes) {
    MemStream stream(ByteSpan(bytes.data(), bytes.size()));
    std::unique_ptr<IRGUISectionData> read =
        ReadSection<RGUIMulParticleRendererDataPool>(file, stream, 0, static_cast<int>(bytes.size()));
    return std::unique_ptr<RGUIMulParticleRendererDataPool>(
        static_cast<RGUIMulParticleRendererDataPool*>(read.release()));
}

class ParticleRecords : public testing::Test {
protected:
    ParticleRecords() {
        // Items mostly hold indices into these pools, which are easy to confuse with values: byte
        // index 1 holds 0, float index 1 holds 7.5. Entries are shared between tests, so an edit
        // reaches several of them. Appending matters too, as float index 3 must stay out of range
        // for the bad-index case.
        file->bytePool = {1, 0, 2, 1};
        file->intPool = {2, 17, 23, 3, 0};
        file->floatPool = {0.5f, 7.5f, 0.25f};
        file->float2Pool = {{4.7f, 2.2f}};
        file->colorPool = {{1, 0, 0, 1}};
    }

    /// Reads `bytes` as the section and fills a setting from its first system.
    void Fill(const std::vector<uint8_t>& bytes, MulParticleSetting& setting) {
        section = Read(*file, bytes);
        section->SetMulParticleRendererData(setting, 0);
    }

    Ref<RGUIData> file = MakeRef<RGUIData>();
    std::unique_ptr<RGUIMulParticleRendererDataPool> section;
};

// The same index 0 reaches a different pool depending on the key and module. Key 2 of the main
// module reads floats, so index 1 gives the duration 7.5; key 99 matches no field and is passed
// over.
TEST_F(ParticleRecords, ModulesFillTheSettingKeyByKey) {
    MulParticleSetting setting;
    const std::vector<Module> modules{
        // Flag bytes 1, 0 and 2 read true, false and false.
        {StructType::MainModule, {{1, 1}, {12, 2}, {16, 0}, {13, 0}, {15, 0}, {19, 0}, {2, 1}, {99, 0}}},
        {StructType::UVAnimationModule, {{0, 0}, {3, 3}}},
        // CreateData, interval 0.5, CreateData, count 3 give two bursts.
        {StructType::MulBurstsModule, {{2, 2}, {0, 0}, {2, 0}, {0, 0}, {4, 3}}},
        // Trail items (2, 17, 23) give links 17 and 23.
        {StructType::TrailModule, {{0, 2}, {0, 17}, {0, 23}}},
        // A module of an unknown kind is skipped with its message, and later ones still apply.
        {static_cast<StructType>(17), {}},
        {StructType::StartLifeModule, {{0, 0}, {1, 1}}},
    };
    LogCapture log;
    Fill(MakeSection(modules), setting);
    EXPECT_TRUE(log.Has("未实现相关模块，17"));

    // The messages give the stored byte, not its index. A 2 reads as false like 0, so the flag is
    // not a plain test for non-zero.
    EXPECT_FALSE(setting.isLoop) << "byte 0";
    EXPECT_FALSE(setting.forceInvisiblesUpdate) << "byte 2";
    EXPECT_TRUE(setting.disableAutoEmit) << "byte 1";
    EXPECT_EQ(setting.duration, 7.5f);
    EXPECT_TRUE(setting.runTimeBounds.center.Equals({1, 2, 3}));
    EXPECT_TRUE(setting.runTimeBounds.extents.Equals({2, 3, 4}));
    EXPECT_TRUE(setting.startColor.Equals({1, 0, 0, 1}));
    ASSERT_EQ(setting.randomStartColorRGUI.value.size(), 2u);
    EXPECT_TRUE(setting.randomStartColorRGUI.isFixed);

    ASSERT_NE(setting.uvAnimation, nullptr);
    EXPECT_TRUE(setting.uvAnimation->enable);
    // Tiles come from the float pair (4.7, 2.2) and lose their fractions.
    EXPECT_EQ(setting.uvAnimation->tiles, (Vector2Int{4, 2}));
    EXPECT_EQ(setting.uvAnimation->count, 3);

    ASSERT_NE(setting.mulBursts, nullptr);
    // CreateData opens an entry and later keys write to the newest one. The leading interval item
    // has no entry to go to; the first entry keeps the default count 5 and the second the default
    // interval 0.1.
    ASSERT_EQ(setting.mulBursts->burstDatas.size(), 2u) << "the key before the first CreateData is skipped";
    EXPECT_EQ(setting.mulBursts->burstDatas[0].interval, 0.5f);
    EXPECT_EQ(setting.mulBursts->burstDatas[0].emitCount, 5);
    EXPECT_EQ(setting.mulBursts->burstDatas[1].interval, 0.1f);
    EXPECT_EQ(setting.mulBursts->burstDatas[1].emitCount, 3);

    EXPECT_TRUE(setting.enableTrailRenderer);
    // Trail items carry their numbers directly, not as pool indices: 17 and 23 would lie far
    // outside the fixture's five ints.
    EXPECT_EQ(setting.trailRendererLinkIDArray, (std::vector<int32_t>{17, 23}));

    ASSERT_NE(setting.startLife, nullptr);
    EXPECT_EQ(setting.startLife->maxLife, 7.5f);
    EXPECT_EQ(setting.startLife->minMaxCurveValue.minMaxValue.x, 3);
    EXPECT_EQ(setting.mulParticleShape, nullptr) << "a module the system does not name stays none";
}

TEST_F(ParticleRecords, ListsAreCutToTheEntriesPresent) {
    MulParticleSetting setting;
    const std::vector<Module> modules{
        // Trails: a count of 2 with only one link after it.
        {StructType::TrailModule, {{0, 2}, {0, 17}}},
        // Sub-emitters: a count of 3 (int 3) with one whole entry and a partial one.
        {StructType::SubEmitters, {{0, 3}, {0, 3}, {0, 1}, {0, 3}, {0, 2}, {0, 0}, {0, 1}}},
    };
    Fill(MakeSection(modules), setting);
    EXPECT_EQ(setting.trailRendererLinkIDArray, (std::vector<int32_t>{17}));
    ASSERT_NE(setting.subEmitters, nullptr);
    // Four items make an entry: event, link, inherit bits, probability. Indices 3, 1, 3, 2 resolve
    // to byte 1, int 17, int 3 and float 0.25. The two items left over cannot fill a second entry,
    // so the stated count of 3 shrinks to 1.
    ASSERT_EQ(setting.subEmitters->datas.size(), 1u);
    const SubEmittersData& link = *setting.subEmitters->datas[0];
    EXPECT_EQ(link.subEmitterType, SubEmitterEvent::Death);
    EXPECT_EQ(link.objLinkID, 17);
    EXPECT_EQ(link.inherit, 3);
    EXPECT_EQ(link.emitProbability, 0.25f);
    EXPECT_FALSE(link.particleRenderer);

    // A system without a start life gets an empty one: it lives 0 seconds and emits nothing.
    ASSERT_NE(setting.startLife, nullptr);
    EXPECT_EQ(setting.startLife->maxLife, 0);
    EXPECT_EQ(setting.MaxParticleCount(setting.startLife->maxLife), 0);
}

TEST_F(ParticleRecords, AnEmptyTrailModuleAndNoSubEmittersLeaveBothOff) {
    MulParticleSetting setting;
    // The sub-emitter count is int 0, though a whole entry follows it.
    Fill(MakeSection(
             {{StructType::TrailModule, {}}, {StructType::SubEmitters, {{0, 4}, {0, 1}, {0, 1}, {0, 3}, {0, 2}}}}),
         setting);
    EXPECT_FALSE(setting.enableTrailRenderer);
    EXPECT_TRUE(setting.trailRendererLinkIDArray.empty());
    // The count rules over the items: int index 4 holds 0, so the entry after it is ignored, yet
    // the module still exists and is enabled.
    ASSERT_NE(setting.subEmitters, nullptr);
    EXPECT_TRUE(setting.subEmitters->enable);
    EXPECT_TRUE(setting.subEmitters->datas.empty());
}

TEST_F(ParticleRecords, ASubEmitterKeepsTheEventNumberItWasStoredWith) {
    MulParticleSetting setting;
    // Two entries, of events 0 and 2, each of link 17, inherit bits 3 and probability 0.25.
    Fill(MakeSection(
             {{StructType::SubEmitters, {{0, 0}, {0, 1}, {0, 1}, {0, 3}, {0, 2}, {0, 2}, {0, 1}, {0, 3}, {0, 2}}}}),
         setting);
    ASSERT_EQ(setting.subEmitters->datas.size(), 2u);
    EXPECT_EQ(setting.subEmitters->datas[0]->subEmitterType, SubEmitterEvent::Birth);
    // Neither birth nor death, so neither event fires it.
    EXPECT_EQ(ToUnderlying(setting.subEmitters->datas[1]->subEmitterType), 2);
}

TEST_F(ParticleRecords, AMinMaxValueCarriesItsSegmentsAndSystemsFollowEachOther) {
    SectionBytes out;
    out.Put<int32_t>(0).Put<int32_t>(0);
    // A curve of two segments, then a constant of none.
    out.Put<int32_t>(2).Byte(1).Put(0.5f).Put(2.0f).Put<int32_t>(2);
    for (const float value : {0.f, 1.f, 0.f, 0.f, 1.f, 2.f, 0.f, 0.f}) out.Put(value);
    out.Byte(0).Put(9.0f).Put(0.0f).Put<int32_t>(0);
    // Two start-life modules, one on each curve; the first system names none.
    out.Put<int32_t>(2).Byte(8).Byte(1).Byte(0).Put<int32_t>(0).Byte(8).Byte(1).Byte(0).Put<int32_t>(1);
    // The second system lists module 1 before module 0, so the constant 9 is applied first and the
    // curve last. Precedence goes by the system's list, not by the order in the module pool.
    out.Put<int32_t>(2).Put<int32_t>(0).Byte(0).Put<int32_t>(-1).Byte(2).Put<int32_t>(1).Put<int32_t>(0);
    section = Read(*file, out.bytes);
    ASSERT_EQ(section->mulParticlePool.size(), 2u);
    MulParticleSetting setting;
    section->SetMulParticleRendererData(setting, 1);
    ASSERT_NE(setting.startLife, nullptr);
    const ParticleMinMaxCurveValue& life = setting.startLife->minMaxCurveValue;
    EXPECT_EQ(life.mode, ParticleCurveMode::Curve) << "the later module wins";
    EXPECT_EQ(life.minMaxValue, Vector2(0.5f, 2));
    ASSERT_EQ(life.curveValueMinMAX.size(), 2u);
    EXPECT_EQ(life.curveValueMinMAX[1], Vector4(1, 2, 0, 0));
}

TEST_F(ParticleRecords, BadIndicesFailTheFileAndAWrongEndIsLogged) {
    struct Case {
        const char* name;
        std::vector<Module> modules;
    };
    const Case cases[] = {
        {"float index", {{StructType::MainModule, {{2, 3}}}}},
        {"section min-max index", {{StructType::StartLifeModule, {{0, 1}}}}},
        {"sub-emitter count", {{StructType::SubEmitters, {{0, 9}}}}},
        {"sub-emitter probability", {{StructType::SubEmitters, {{0, 3}, {0, 1}, {0, 1}, {0, 3}, {0, 8}}}}},
    };
    for (const Case& c : cases) {
        // Only Read is called, so the indices have to be resolved while the section is parsed.
        // Float index 3 is one past the fixture's three floats, and min-max index 1 is one past
        // the section's single value.
        EXPECT_THROW(Read(*file, MakeSection(c.modules)), ReadError) << c.name;
    }
    // A module index outside the module pool, and a count past the section's end.
    for (const std::vector<uint8_t>& bytes :
         {MakeSection({{StructType::MainModule, {}}}, 2), MakeSection({{StructType::MainModule, {}}}, 200)}) {
        EXPECT_THROW(Read(*file, bytes), ReadError);
    }

    std::vector<uint8_t> longer = MakeSection({{StructType::MainModule, {{2, 1}}}});
    // Three spare bytes leave the reader short of the expected end. Unlike a bad index, this is
    // logged and not thrown.
    longer.resize(longer.size() + 3);
    LogCapture log;
    const auto pool = Read(*file, longer);
    EXPECT_TRUE(log.Has("[RGUIMulParticleRendererDataPool] ReadBuffer，反序列化失败!"));
    EXPECT_EQ(pool->GetRecordCount(), 1) << "what was read stays in use";
}

TEST_F(ParticleRecords, BothSectionsAreReadAlikeByTheirKindsReaders) {
    RGUIMulParticleRendererDataPool::RegisterSections();
    struct Case {
        SerializeID id;
        RGUIDataSections::Reader reader;
    };
    const Case cases[] = {
        {SerializeID::MulParticleRendererPool, &ReadSection<RGUIMulParticleRendererCPUDataPool>},
        {SerializeID::MulMeshRendererPool, &ReadSection<RGUIMulMeshRendererCPUDataPool>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumName(c.id));
        const RGUIDataSections::Reader reader = RGUIDataSections::Find(c.id);
        ASSERT_EQ(reader, c.reader);
        std::vector<uint8_t> bytes = MakeSection({{StructType::StartLifeModule, {{0, 0}}}});
        bytes.resize(bytes.size() + 2);
        MemStream stream(ByteSpan(bytes.data(), bytes.size()));
        // The message is written once a run under its tag, which both sections share.
        WebGLLogs::OnGameStop();
        LogCapture log;
        const std::unique_ptr<IRGUISectionData> read = reader(*file, stream, 0, static_cast<int>(bytes.size()));
        EXPECT_TRUE(log.Has("[RGUIMulParticleRendererDataPool] ReadBuffer，反序列化失败! 0, "));
        const auto& pool = static_cast<const RGUIMulParticleRendererDataPool&>(*read);
        ASSERT_EQ(std::tuple(pool.boundsPool.size(), pool.colorValuePool.size(), pool.minMaxValuePool.size(),
                             pool.structPool.size(), pool.mulParticlePool.size()),
                  std::tuple(1u, 1u, 1u, 1u, 1u));
        EXPECT_EQ(pool.boundsPool[0].ToBounds().extents, Vector3(2, 3, 4));
        EXPECT_EQ(pool.minMaxValuePool[0].minMaxValue.x, 3);
    }
}

TEST_F(ParticleRecords, RefillingGivesThePreviousModulesBack) {
    const std::vector<Module> modules{{StructType::ShapeModule, {{1, 0}}}, {StructType::ShapeModule, {{1, 1}}}};
    const std::vector<uint8_t> bytes = MakeSection(modules);
    // The count is shared beyond this test, so it is measured against what is found here rather
    // than against zero.
    const int before = MulParticleMeshDataPool::GetInUseCount<MulParticleShape>();
    {
        MulParticleSetting setting;
        Fill(bytes, setting);
        ASSERT_NE(setting.mulParticleShape, nullptr);
        EXPECT_EQ(setting.mulParticleShape->emitterRadius, 7.5f) << "the second shape replaces the first";
        EXPECT_TRUE(setting.mulParticleShape->scale.Equals(Vector3::Zero())) << "a record without a scale has none";
        // Two shape modules were applied but just one more shape is in use, so replacing gives the
        // first one back to its pool.
        EXPECT_EQ(MulParticleMeshDataPool::GetInUseCount<MulParticleShape>(), before + 1);
        setting.Clear();
        Fill(bytes, setting);
        EXPECT_EQ(MulParticleMeshDataPool::GetInUseCount<MulParticleShape>(), before + 1);
    }
    // Leaving the scope destroyed the setting, which must return its last shape without a call to
    // Clear.
    EXPECT_EQ(MulParticleMeshDataPool::GetInUseCount<MulParticleShape>(), before);
}

}  // namespace
}  // namespace skiff::test
