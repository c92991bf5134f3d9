/*
 * Checks the keyed particle records of a UI data file and turns them into a MulParticleSetting. A
 * module is stored as a list of items, each a key and an index into a value pool. DescribeKeys
 * lists a module's keys together with their members, and two visitors use that one list:
 * KeySourceFinder learns which pool an index must fit, KeyApplier copies the value over. Check has
 * to run before SetMulParticleRendererData, because it stores the file pointer and tests the
 * indices that are later used without a test. Bursts, trails and sub-emitters have item layouts of
 * their own, which CheckItems and the setters must read alike.
 */
#include "world/effects/mul_particle_records.h"

#include <algorithm>
#include <optional>

#include "host/base/log.h"
#include "host/base/numeric.h"
#include "world/effects/particles/library_pools.h"

namespace skiff {

namespace {

using StructType = RGUIMulParticleRendererCore::StructType;
using KeySource = RGUIMulParticleRendererCore::KeySource;

/// Walks a key list to find which pool a key's index selects.
class KeySourceFinder {
public:
    explicit KeySourceFinder(uint8_t key) : key(key) {}

    // The member arguments are ignored throughout this class; they are there so that DescribeKeys
    // can call it just as it calls KeyApplier. Which method is called tells the kind of value.
    template <class T>
    void Byte(uint8_t id, std::string_view, T&) {
        Note(id, KeySource::Byte);
    }
    void Flag(uint8_t id, std::string_view, bool&) { Note(id, KeySource::Flag); }
    void Int(uint8_t id, std::string_view, int32_t&) { Note(id, KeySource::Int); }
    void Float(uint8_t id, std::string_view, float&) { Note(id, KeySource::Float); }
    void Tiles(uint8_t id, std::string_view, Vector2Int&) { Note(id, KeySource::Vec2); }
    void Vec3(uint8_t id, std::string_view, Vector3&) { Note(id, KeySource::Vec3); }
    void Colour(uint8_t id, std::string_view, Color&) { Note(id, KeySource::Colour); }
    void Curve(uint8_t id, std::string_view, const AnimationCurve*&) { Note(id, KeySource::Curve); }
    void Bounds(uint8_t id, std::string_view, skiff::Bounds&) { Note(id, KeySource::Bounds); }
    void Table(uint8_t id, std::string_view, ParticleColorArrayValue&) { Note(id, KeySource::Table); }
    void MinMax(uint8_t id, std::string_view, ParticleMinMaxCurveValue&) { Note(id, KeySource::MinMax); }

    // Still empty after the walk when the list does not name the key.
    std::optional<KeySource> found;

private:
    void Note(uint8_t id, KeySource source) {
        if (id == key) found = source;
    }

    uint8_t key;
};

/// Walks a key list and stores the value of the one item whose key it names. Indices were checked when the section
/// was read.
class KeyApplier {
public:
    // Made anew for each item, and keeps references to the file and section, so it must not
    // outlive them.
    KeyApplier(const RGUIData& file, const RGUIMulParticleRendererDataPool& section, SectionKey item)
        : file(file), section(section), item(item) {}

    template <class T>
    void Byte(uint8_t id, std::string_view, T& member) {
        // The byte is cast as stored, without a test that T has such a value.
        if (id == item.keyId) member = static_cast<T>(file.bytePool[item.index]);
    }
    void Flag(uint8_t id, std::string_view, bool& member) {
        // Only a stored 1 switches the flag on; a 2 reads as false.
        if (id == item.keyId) member = file.bytePool[item.index] == 1;
    }
    void Int(uint8_t id, std::string_view, int32_t& member) {
        if (id == item.keyId) member = file.intPool[item.index];
    }
    void Float(uint8_t id, std::string_view, float& member) {
        if (id == item.keyId) member = file.floatPool[item.index];
    }
    void Tiles(uint8_t id, std::string_view, Vector2Int& member) {
        if (id != item.keyId) return;
        const Vector2& value = file.float2Pool[item.index];
        // Tile counts are stored as a pair of floats and converted one by one: (4.0, 2.0) becomes
        // {4, 2}.
        member = {ToInt32(value.x), ToInt32(value.y)};
    }
    void Vec3(uint8_t id, std::string_view, Vector3& member) {
        if (id == item.keyId) member = file.float3Pool[item.index];
    }
    void Colour(uint8_t id, std::string_view, Color& member) {
        if (id == item.keyId) member = file.colorPool[item.index];
    }
    void Curve(uint8_t id, std::string_view, const AnimationCurve*& member) {
        // Keeps a pointer into the file's pool, not a copy, so the file must stay loaded and its
        // curve pool unmoved for as long as the setting is used.
        if (id == item.keyId) member = &file.animationCurvePool[item.index];
    }
    void Bounds(uint8_t id, std::string_view, skiff::Bounds& member) {
        // Bounds, colour tables and min-max curves come from the section's own pools, unlike the
        // plain values above, so PoolSize has to take their sizes from the section too.
        if (id == item.keyId) member = section.boundsPool[item.index].ToBounds();
    }
    void Table(uint8_t id, std::string_view, ParticleColorArrayValue& member) {
        if (id == item.keyId) member = section.colorValuePool[item.index];
    }
    void MinMax(uint8_t id, std::string_view, ParticleMinMaxCurveValue& member) {
        if (id == item.keyId) member = section.minMaxValuePool[item.index];
    }

private:
    const RGUIData& file;
    const RGUIMulParticleRendererDataPool& section;
    SectionKey item;
};

/// Calls `visit` with a default module of the kind, for the walks that need only the list.
template <class Visit>
bool WithModuleOf(StructType type, Visit&& visit) {
    switch (type) {
        // The main module's keys describe the setting itself, so a whole MulParticleSetting stands
        // in as the default here.
        case StructType::MainModule: {
            MulParticleSetting setting;
            visit(setting);
            return true;
        }
        case StructType::ShapeModule: return visit(MulParticleShape{}), true;
        case StructType::UVAnimationModule: return visit(MulUVAnimation{}), true;
        case StructType::UV0ZWAnimationModule: return visit(MulUV0ZWAnimation{}), true;
        // The keys in a bursts module belong to single bursts, so the list walked is that of
        // BurstData and not of MulBursts.
        case StructType::MulBurstsModule: return visit(BurstData{}), true;
        case StructType::StartSizeModule: return visit(StartSize{}), true;
        case StructType::StartRotationModule: return visit(StartRotation{}), true;
        case StructType::StartSpeedModule: return visit(StartSpeed{}), true;
        case StructType::StartLifeModule: return visit(StartLife{}), true;
        case StructType::VelocityOverLifeTimeModule: return visit(VelocityOverLifeTime{}), true;
        case StructType::SizeOverLifeTimeModule: return visit(SizeOverLifeTime{}), true;
        case StructType::RotationOverLifeTimeModule: return visit(RotationOverLifeTime{}), true;
        case StructType::ColorOverLifeTimeModule: return visit(ColorOverLifeTime{}), true;
        case StructType::LimitVelocityOverLifetime: return visit(LimitVelocityOverLifetime{}), true;
        case StructType::RateOverTimeModule: return visit(RateOverTime{}), true;
        // Reached by unknown type numbers, and it would be by trails and sub-emitters, which have
        // no key list; CheckItems handles those two before it gets here. Without a visit the
        // finder stays empty, so no index is tested.
        default: return false;
    }
}

// Must name the same pool for each source as the matching KeyApplier method reads; if the two
// differ, an index is tested against the wrong size.
size_t PoolSize(const RGUIData& file, const RGUIMulParticleRendererDataPool& section, KeySource source) {
    switch (source) {
        case KeySource::Byte:
        case KeySource::Flag: return file.bytePool.size();
        case KeySource::Int: return file.intPool.size();
        case KeySource::Float: return file.floatPool.size();
        case KeySource::Vec2: return file.float2Pool.size();
        case KeySource::Vec3: return file.float3Pool.size();
        case KeySource::Colour: return file.colorPool.size();
        case KeySource::Curve: return file.animationCurvePool.size();
        case KeySource::Bounds: return section.boundsPool.size();
        case KeySource::Table: return section.colorValuePool.size();
        case KeySource::MinMax: return section.minMaxValuePool.size();
    }
    return 0;
}

template <class Module>
void Apply(const RGUIData& file, const RGUIMulParticleRendererDataPool& section, std::span<const SectionKey> items,
           Module& module) {
    // Walks the module's whole key list once per item. An item with an unknown key changes
    // nothing, a repeated key overwrites the earlier value, and a member that no item names keeps
    // what it had.
    for (const SectionKey& item : items) {
        KeyApplier applier(file, section, item);
        DescribeKeys(applier, module);
    }
}

/// Takes a fresh module from its pool into `slot`, switched on where the module has a switch, and fills it.
template <class Module>
void SetModule(const RGUIData& file, const RGUIMulParticleRendererDataPool& section, std::span<const SectionKey> items,
               Module*& slot) {
    // Gives back the module already in the slot, so a record that lists the same kind twice ends
    // with the later one alone.
    MulParticleMeshDataPool::Release(slot);
    slot = MulParticleMeshDataPool::Get<Module>();
    // Decided at compile time, as not every module type has the member. It is set before the items
    // are applied, so an item naming the switch has the last word.
    if constexpr (requires { slot->enable; }) slot->enable = true;
    Apply(file, section, items, *slot);
}

// The items form one flat sequence in which a create key opens a burst and the keys after it fill
// that burst. Create, a, b, create, a gives two bursts, the first with two values set and the
// second with one.
void SetMulBurstsModule(const RGUIData& file, const RGUIMulParticleRendererDataPool& section,
                        std::span<const SectionKey> items, MulParticleSetting& setting) {
    MulParticleMeshDataPool::Release(setting.mulBursts);
    MulBursts& bursts = *(setting.mulBursts = MulParticleMeshDataPool::GetMulBursts());
    bursts.enable = true;
    // An object from the pool may still hold the bursts of its last use.
    bursts.burstDatas.clear();
    for (const SectionKey& item : items) {
        if (item.keyId == kBurstCreateDataKey) {
            // Only the key matters here; the item's index is not read, which is why CheckItems
            // passes over it.
            bursts.burstDatas.emplace_back();
        } else if (!bursts.burstDatas.empty()) {
            // A key before the first CreateData has no burst to fill.
            KeyApplier applier(file, section, item);
            DescribeKeys(applier, bursts.burstDatas.back());
        }
    }
}

void SetTrailModule(std::span<const SectionKey> items, MulParticleSetting& setting) {
    // The first item's index is itself the number of link ids, and each later item's index is one
    // id. With 4 items and a first index of 5, the count is cut to 3; a negative one becomes 0. An
    // empty list has to leave first, since items[0] is read next and the upper bound would be -1.
    if (items.empty()) return;
    // A count beyond the items present is cut to the whole entries there.
    const auto count = std::clamp<int64_t>(items[0].index, 0, std::ssize(items) - 1);
    // Set even when the count comes out as 0.
    setting.enableTrailRenderer = true;
    setting.trailRendererLinkIDArray.resize(static_cast<size_t>(count));
    for (int64_t j = 0; j < count; ++j) setting.trailRendererLinkIDArray[j] = items[j + 1].index;
}

void SetSubEmitters(const RGUIData& file, std::span<const SectionKey> items, MulParticleSetting& setting) {
    MulParticleMeshDataPool::Release(setting.subEmitters);
    SubEmitters& subEmitters = *(setting.subEmitters = MulParticleMeshDataPool::GetSubEmitters());
    subEmitters.enable = true;
    // The module is then switched on but gains no entries.
    if (items.empty()) return;
    // The first item leads to the count, and each entry after it takes four items. With 10 items
    // there are (10 - 1) / 4 = 2 whole entries, so a stored count of 3 is cut to 2. Unlike in a
    // trail, the count is looked up in the int pool.
    const int64_t whole = (std::ssize(items) - 1) / kSubEmitterItems;
    const int64_t count = std::clamp<int64_t>(file.intPool[items[0].index], 0, whole);
    for (int64_t j = 0; j < count; ++j) {
        const SectionKey* entry = &items[1 + j * kSubEmitterItems];
        SubEmittersData* data = MulParticleMeshDataPool::GetSubEmittersData();
        // The stored number as it is: an event other than birth and death fires at neither.
        data->subEmitterType = static_cast<SubEmitterEvent>(file.bytePool[entry[0].index]);
        data->objLinkID = file.intPool[entry[1].index];
        data->inherit = file.intPool[entry[2].index];
        data->emitProbability = file.floatPool[entry[3].index];
        subEmitters.datas.push_back(data);
    }
}

}  // namespace

// Tests each item against the pool that its setter will read, so a change to a setter's layout
// needs the same change here. It uses the file pointer, which Check stores first.
void RGUIMulParticleRendererDataPool::CheckItems(const Module& module) const {
    const auto check = [&](const SectionKey& item, KeySource source) {
        MemStream::CheckIndex(item.index, PoolSize(*file, *this, source), EnumName(source));
    };
    switch (module.structType) {
        case StructType::TrailModule: return;  // Link ids, not indices.
        case StructType::SubEmitters: {
            // The pools of one entry's items in stored order: event type, link id, inherit and
            // probability, as SetSubEmitters reads them.
            static constexpr KeySource kEntry[kSubEmitterItems] = {KeySource::Byte, KeySource::Int, KeySource::Int,
                                                                   KeySource::Float};
            if (module.keyValues.empty()) return;
            check(module.keyValues[0], KeySource::Int);
            // With 10 items, 9 / 4 * 4 = 8, so items 1 to 8 are tested and the loop ends at 9.
            for (size_t i = 1; i < module.keyValues.size(); ++i) {
                // The items of a last, partial entry are never read.
                if ((module.keyValues.size() - 1) / kSubEmitterItems * kSubEmitterItems < i) break;
                // Item 0 is the count, hence the shift by one: item 5 gives (5 - 1) % 4 = 0 and
                // starts the second entry with its byte.
                check(module.keyValues[i], kEntry[(i - 1) % kSubEmitterItems]);
            }
            return;
        }
        default: break;
    }
    for (const SectionKey& item : module.keyValues) {
        if (module.structType == StructType::MulBurstsModule && item.keyId == kBurstCreateDataKey) continue;
        KeySourceFinder finder(item.keyId);
        // The return value is not needed, because a type without a key list leaves the finder
        // empty and the item is passed over below.
        WithModuleOf(module.structType, [&](auto&& defaults) { DescribeKeys(finder, defaults); });
        // A key that the list does not name is skipped when applied, so its index selects nothing.
        if (finder.found) check(item, *finder.found);
    }
}

void RGUIMulParticleRendererDataPool::Check(const RGUIData& owner) {
    // Stored before anything is tested, because CheckItems takes the pool sizes through it;
    // SetMulParticleRendererData reads values through it later, so the file must outlive this
    // section.
    file = &owner;
    for (const SectionModules& system : mulParticlePool) {
        for (const int32_t index : system.moduleIndexs) MemStream::CheckIndex(index, structPool.size(), "structPool");
    }
    // Covers every struct, including those that no system lists.
    for (const Module& module : structPool) CheckItems(module);
}

// Applies the record's modules in their stored order. Modules that the record does not list are
// left as they are in the setting, apart from the start life filled in at the end.
void RGUIMulParticleRendererDataPool::SetMulParticleRendererData(MulParticleSetting& setting, int data) const {
    for (const int32_t index : mulParticlePool[data].moduleIndexs) {
        const Module& module = structPool[index];
        const std::span<const SectionKey> items = module.keyValues;
        switch (module.structType) {
            // Written straight into the setting with no pooled object, so main values without an
            // item keep what the setting already holds.
            case StructType::MainModule: Apply(*file, *this, items, setting); break;
            case StructType::ShapeModule: SetModule(*file, *this, items, setting.mulParticleShape); break;
            case StructType::UVAnimationModule: SetModule(*file, *this, items, setting.uvAnimation); break;
            case StructType::UV0ZWAnimationModule: SetModule(*file, *this, items, setting.uv0ZWAnimation); break;
            case StructType::MulBurstsModule: SetMulBurstsModule(*file, *this, items, setting); break;
            case StructType::StartSizeModule: SetModule(*file, *this, items, setting.startSize); break;
            case StructType::StartRotationModule: SetModule(*file, *this, items, setting.startRotation); break;
            case StructType::StartSpeedModule: SetModule(*file, *this, items, setting.startSpeed); break;
            case StructType::StartLifeModule: SetModule(*file, *this, items, setting.startLife); break;
            case StructType::VelocityOverLifeTimeModule:
                SetModule(*file, *this, items, setting.velocityOverLifeTime);
                break;
            case StructType::SizeOverLifeTimeModule: SetModule(*file, *this, items, setting.sizeOverLifeTime); break;
            case StructType::RotationOverLifeTimeModule:
                SetModule(*file, *this, items, setting.rotationOverLifeTime);
                break;
            case StructType::ColorOverLifeTimeModule: SetModule(*file, *this, items, setting.colorOverLifeTime); break;
            case StructType::TrailModule: SetTrailModule(items, setting); break;
            case StructType::LimitVelocityOverLifetime:
                SetModule(*file, *this, items, setting.limitVelocityOverLifetime);
                break;
            case StructType::SubEmitters: SetSubEmitters(*file, items, setting); break;
            case StructType::RateOverTimeModule: SetModule(*file, *this, items, setting.rateOverTimeCurve); break;
            default:
                // An unknown type is logged and skipped, and the modules after it are still
                // applied.
                Log::Error("[RGUIMulParticleSystemDataPool] SetParticleSystemData失败：未实现相关模块，{0}",
                           static_cast<int>(module.structType));
                break;
        }
    }
    // Every system needs a life: one without lives 0 seconds and emits nothing.
    if (!setting.startLife) setting.startLife = MulParticleMeshDataPool::GetStartLife();
}

// The result can be null; RGUIMulMeshRendererCPU::ReadInPool tests for that before using it.
const RGUIMulParticleRendererDataPool* RGUIMulParticleRendererDataPool::Of(const RGUIData& file,
                                                                           RGUIData::SerializeID section) {
    return file.GetSectionData<RGUIMulParticleRendererDataPool>(section);
}

// Each renderer kind has its own section number and reader, so the same dataId in the two sections
// names different records.
void RGUIMulParticleRendererDataPool::RegisterSections() {
    RGUIDataSections::Register(RGUIData::SerializeID::MulParticleRendererPool,
                               &ReadSection<RGUIMulParticleRendererCPUDataPool>);
    RGUIDataSections::Register(RGUIData::SerializeID::MulMeshRendererPool,
                               &ReadSection<RGUIMulMeshRendererCPUDataPool>);
}

}  // namespace skiff
