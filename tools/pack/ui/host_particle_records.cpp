/*
 * Packs particle components, whose records are just an index into a section shared by the whole
 * file. WriteParticleSystem and WriteMeshParticleRenderer each fetch their section, walk the
 * module types and turn every listed module into a struct of key and index pairs. The values go to
 * the common value pools, and the index says where; nested curves, gradients and bursts become
 * structs of their own. Equal structs are stored once, while systems and renderers are appended
 * one per component. The host particle section must receive its default system before any other.
 */
#include "pack/ui/host_particle_records.h"

#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "world/effects/host_particle_system.h"
#include "world/effects/mesh_particle_renderer.h"

namespace skiff::pack {
namespace {

using StructType = RGUIParticleSystemCore::StructType;
using Kind = HostParticleKeyKind;

/// The file's host particle data: structs (equal ones once), systems, and sub-emitter links. System 0 is the default
/// system, written when the first record comes.
class HostParticleSection final : public UiValuePools::Section {
public:
    using Pool = RGUIParticleSystemDataPool;

    // Returns the index of an equal struct if there is one, so the result need not be the last
    // entry.
    int AddStruct(SectionStruct<StructType> item) { return structs.Add(pool.structRecords, std::move(item)); }
    // Appends without looking for equals and returns the new index, so the first system added gets
    // 0.
    int AddSystem(int moduleEnableFlag, const std::vector<int>& modules) {
        pool.particleSystemPool.push_back({.moduleEnableFlag = moduleEnableFlag, .moduleIndexs = modules});
        return std::ssize(pool.particleSystemPool) - 1;
    }
    // Returns the new entry's index. Entries added in a row are contiguous, which the sub-emitter
    // keys depend on.
    int AddSubEmitter(float probability, int properties, int linkId, int type) {
        pool.subEmitterPool.push_back({.probability = probability,
                                       .properties = static_cast<uint8_t>(properties),
                                       .linkId = linkId,
                                       .type = static_cast<uint8_t>(type)});
        return std::ssize(pool.subEmitterPool) - 1;
    }
    // Any system at all implies the default one, because WriteParticleSystem puts that in first.
    bool HasDefault() const { return !pool.particleSystemPool.empty(); }

    Bytes Write() const override { return WriteSectionFields(pool); }

private:
    DistinctEntries<SectionStruct<StructType>> structs;
    // Mutable because the const Write passes it to WriteSectionFields.
    mutable Pool pool;
};

/// One struct's keys as they are gathered.
class StructWriter {
public:
    explicit StructWriter(StructType type) : item{.structType = type} {}
    // Keys keep the order in which they come, and one id may be added several times, as bursts and
    // collision planes do. The index is usually a place in a value pool, but it can also be a
    // struct index or a bare link id, depending on the key.
    void Key(int key, int value) { item.keyValues.push_back({.keyId = static_cast<uint8_t>(key), .index = value}); }
    int AddTo(HostParticleSection& section) const { return section.AddStruct(item); }

private:
    SectionStruct<StructType> item;
};

// Writes systems for one component, with that component's record for resolving node paths. It
// keeps references only, so it must not outlive the record or the section.
class HostParticleWriter {
public:
    HostParticleWriter(UiRecord& record, HostParticleSection& section)
        : record(record), pools(record.pools), section(section) {}

    /// Every module type in order, each with every key at the host's creation value.
    void WriteDefaultSystem() {
        // The targets read below come from these two objects, so both have to live until the loop
        // ends.
        const host::ParticleSystemModules modules;
        const Ref<host::ParticleSystemRenderer> renderer = MakeRef<host::ParticleSystemRenderer>();
        std::vector<int> structs;
        for (int t = 0; t < RGUIParticleSystemCore::kModuleTypeCount; ++t) {
            const auto type = static_cast<StructType>(t);
            // No module type is skipped, so position t in the list holds the struct of type t.
            structs.push_back(WriteDefaultStruct(type, HostParticleKeys::GetTarget(modules, renderer.Get(), type)));
        }
        // The flag is 0: the default system lists every module but enables none.
        section.AddSystem(0, structs);
    }

    /// The modules that the component's source names, and always main, emission, shape and renderer, which are off
    /// unless a record turns them on.
    int WriteSystem(const Source& source) {
        int flag = 0;
        std::vector<int> structs;
        for (int t = 0; t < RGUIParticleSystemCore::kModuleTypeCount; ++t) {
            const auto type = static_cast<StructType>(t);
            // The source is empty when the component does not name the module.
            const Source module = source[HostParticleKeys::GetModuleName(type)];
            const bool isAlwaysListed = type == StructType::MainModule || type == StructType::EmissionModule ||
                                        type == StructType::ShapeModule || type == StructType::RendererModule;
            if (!module && !isAlwaysListed) continue;
            // Bit t stands for module type t, so modules 0 and 2 alone give 1 + 4 = 5. An
            // always-listed module that the component leaves out has no "enabled" field either, so
            // it takes the default of true and its bit is set.
            if (module["enabled"].Bool(true)) flag |= 1 << t;
            // A module left out adds a struct without keys. Such structs are equal for one type,
            // so the file holds just one of them per type.
            structs.push_back(WriteStruct(type, module));
        }
        return section.AddSystem(flag, structs);
    }

private:
    // Reads each key from the host object through the key's reader. A key without a reader, or a
    // call without a target, takes OwnDefault instead. Curve, gradient and burst values come back
    // here for their own structs, so the recursion goes as deep as the values nest.
    int WriteDefaultStruct(StructType type, const void* target) {
        StructWriter out(type);
        for (const HostParticleKey& key : HostParticleKeys::Of(type))
            out.Key(key.key, key.read && target ? WriteValue(key.kind, key.read(target)) : OwnDefault(type, key));
        return out.AddTo(section);
    }

    // Stands in where there is no host value to read. The result is an index like that of
    // WriteValue, not the value itself.
    int OwnDefault(StructType type, const HostParticleKey& key) {
        switch (key.kind) {
            case Kind::Float: return pools.FloatId(type == StructType::LifetimeByEmitterSpeedModule ? 1.0f : 0.0f);
            case Kind::Byte: return pools.ByteId(0);
            // The main module uses -1 because shorts there can hold a link id, as
            // customSimulationSpace does, and link id 0 is the template's root.
            case Kind::Short: return pools.ShortId(type == StructType::MainModule ? -1 : 0);
            case Kind::Int: return pools.IntId(0);
            case Kind::Float3: return pools.Float3Id({0, 0, 0});
            case Kind::Burst: return WriteDefaultStruct(StructType::Burst, &defaultBurst);
            // A link is stored bare and not through a pool; -1 is no node.
            case Kind::Link: return -1;
            default: return 0;
        }
    }

    // Puts a host value into the pool of its kind and returns its index there. Byte and Bool share
    // the byte pool.
    int WriteValue(Kind kind, const HostParticleValue& value) {
        switch (kind) {
            case Kind::Float: return pools.FloatId(value.number);
            case Kind::Byte:
            case Kind::Bool: return pools.ByteId(value.integer);
            case Kind::Short: return pools.ShortId(value.integer);
            case Kind::Int: return pools.IntId(value.integer);
            case Kind::Float2: return pools.Float2Id({value.vector.x, value.vector.y});
            case Kind::Float3: return pools.Float3Id({value.vector.x, value.vector.y, value.vector.z});
            case Kind::Color: return pools.ColorId({value.color.r, value.color.g, value.color.b, value.color.a});
            case Kind::Curve: return pools.CurveId(*value.curve);
            case Kind::Gradient: return pools.GradientId(*value.gradient);
            // The result is a struct index here, not a pool index.
            case Kind::MinMaxCurve: return WriteDefaultStruct(StructType::MinMaxCurve, value.minMaxCurve);
            case Kind::MinMaxGradient: return WriteDefaultStruct(StructType::MinMaxGradient, value.minMaxGradient);
            // These two kinds carry their number directly as the key's index.
            case Kind::Burst:
            case Kind::Link: return value.integer;
        }
        return 0;
    }

    // Unlike the default struct, this one holds only the keys that the JSON names.
    int WriteStruct(StructType type, const Source& module) {
        StructWriter out(type);
        if (module) {
            for (const HostParticleKey& key : HostParticleKeys::Of(type)) {
                const Source field = module[key.name];
                // A key without an apply function is not a plain setting, so it is left to
                // WriteOwnKeys.
                if (field && key.apply) out.Key(key.key, ReadValue(key, field));
            }
            WriteOwnKeys(type, module, out);
        }
        return out.AddTo(section);
    }

    /// The keys that are not plain settings: links, bursts, the seed.
    void WriteOwnKeys(StructType type, const Source& module, StructWriter& out) {
        // The key ids below are literal and must agree with the key tables of their module types.
        switch (type) {
            case StructType::MainModule:
                if (const Source seed = module["randomSeed"]) out.Key(44, pools.IntId(seed.Int()));
                if (const Source velocity = module["emitterVelocity"]) {
                    const auto v = velocity.Floats<3>();
                    out.Key(23, pools.Float3Id({v[0], v[1], v[2]}));
                }
                if (const Source space = module["customSimulationSpace"])
                    out.Key(10, pools.ShortId(record.LinkId(space)));
                break;
            case StructType::EmissionModule:
                if (const Source bursts = module["bursts"]) {
                    const std::vector<Source> items = bursts.Items();
                    // The count goes to the byte pool, so it stops at 255.
                    out.Key(4, pools.ByteId(std::min<int>(std::ssize(items), UINT8_MAX)));
                    // Key 5 is repeated, once for each burst in the order of the JSON, and its
                    // index is the burst's struct.
                    for (const Source& burst : items) out.Key(5, WriteBurst(burst));
                }
                break;
            case StructType::CollisionModule:
                // Each plane adds another key 22 with the link id itself as the index, whereas
                // customSimulationSpace stores its link id in the short pool.
                if (const Source planes = module["planes"])
                    for (const Source& plane : planes.Items()) out.Key(22, record.LinkId(plane));
                break;
            case StructType::SubEmittersModule:
                if (const Source list = module["list"]) {
                    const std::vector<Source> items = list.Items();
                    // The module stores a range: the index of its first sub-emitter and their
                    // count. If the section already holds 4 and the list has 3, they become 4, 5
                    // and 6, key 0 leads to 4 and key 1 to 3.
                    int first = -1;
                    for (const Source& item : items) {
                        const int index = section.AddSubEmitter(
                            item["probability"].Float(1),
                            static_cast<int>(
                                item["properties"].Enum(host::ParticleSystemSubEmitterProperties::InheritNothing)),
                            record.LinkId(item["node"]),
                            static_cast<int>(item["type"].Enum(host::ParticleSystemSubEmitterType::Birth)));
                        if (first < 0) first = index;
                    }
                    // An empty list leaves first at -1; it is written as 0, with a count of 0.
                    out.Key(0, pools.IntId(std::max(first, 0)));
                    out.Key(1, pools.ByteId(std::min<int>(std::ssize(items), UINT8_MAX)));
                }
                break;
            case StructType::TextureSheetAnimationModule:
                // Both modes are enum values that go through the float pool, so they are converted
                // to float first.
                if (const Source mode = module["timeMode"])
                    out.Key(13, pools.FloatId(
                                    static_cast<float>(mode.Enum(host::ParticleSystemAnimationTimeMode::Lifetime))));
                if (const Source mode = module["mode"])
                    out.Key(14, pools.FloatId(static_cast<float>(mode.Enum(host::ParticleSystemAnimationMode::Grid))));
                break;
            case StructType::RendererModule:
                if (const Source order = module["sortingOrder"])
                    out.Key(21, pools.ShortId(order.IntIn(INT16_MIN, INT16_MAX)));
                // Written only when true. The pooled value is 0 in any case, so it is the key's
                // presence that tells.
                if (module["customVertexStream"].Bool(false)) out.Key(22, pools.IntId(0));
                break;
            default: break;
        }
    }

    // Writes all five keys even if the JSON leaves them out, with the defaults of time 0, one
    // cycle, an interval of 0.01 and probability 1.
    int WriteBurst(const Source& burst) {
        StructWriter out(StructType::Burst);
        out.Key(0, pools.FloatId(burst["time"].Float(0)));
        out.Key(3, pools.IntId(burst["cycleCount"].Int(1)));
        out.Key(4, pools.FloatId(burst["repeatInterval"].Float(0.01f)));
        out.Key(5, pools.FloatId(burst["probability"].Float(1)));
        out.Key(6, WriteMinMaxCurve(burst["count"]));
        return out.AddTo(section);
    }

    // The JSON counterpart of WriteValue: it checks the field against the key's kind, pools the
    // value and returns the index. Both must put a kind into the same pool, or defaults and
    // written values would be read differently.
    int ReadValue(const HostParticleKey& key, const Source& field) {
        switch (key.kind) {
            case Kind::Float: return pools.FloatId(field.Float());
            case Kind::Bool: return pools.ByteId(field.Bool() ? 1 : 0);
            case Kind::Byte: {
                // A byte may be given as a number from 0 to 255 or, if the key describes an enum,
                // by the name of a value. A string for a key without an enum goes to IntIn like a
                // number.
                if (!field.IsString() || !key.describe) return pools.ByteId(field.IntIn(0, UINT8_MAX));
                const std::optional<int64_t> value = key.describe()->Parse(field.String());
                if (!value) field.Fail("\"" + field.String() + "\" is not one of its values");
                return pools.ByteId(*value);
            }
            case Kind::Short: return pools.ShortId(field.IntIn(INT16_MIN, INT16_MAX));
            case Kind::Int: return pools.IntId(field.Int());
            case Kind::Float2: return pools.Float2Id(field.Floats<2>());
            case Kind::Float3: return pools.Float3Id(field.Floats<3>());
            case Kind::Color: return pools.ColorId(field.Rgba());
            case Kind::Curve: return pools.CurveId(field);
            case Kind::Gradient: return pools.GradientId(field);
            case Kind::MinMaxCurve: return WriteMinMaxCurve(field);
            case Kind::MinMaxGradient: return WriteMinMaxGradient(field);
            case Kind::Burst:
            case Kind::Link: return field.Int();
        }
        return 0;
    }

    /// A number, [min, max], {"curve": curve, "multiplier"} or {"curves": [min, max], "multiplier"}.
    int WriteMinMaxCurve(const Source& value) {
        // Key 0 holds the mode, which decides what other keys are written. The form of the JSON
        // picks the mode.
        StructWriter out(StructType::MinMaxCurve);
        using Mode = host::ParticleSystemCurveMode;
        if (value.IsNumber()) {
            out.Key(0, pools.ByteId(ToUnderlying(Mode::Constant)));
            out.Key(4, pools.FloatId(value.Float()));
        } else if (value.IsArray()) {
            const auto bounds = value.Floats<2>();
            out.Key(0, pools.ByteId(ToUnderlying(Mode::TwoConstants)));
            // Key 4 holds the upper bound as well as a single constant, so the order is swapped:
            // [2, 5] puts 2 under key 5 and 5 under key 4.
            out.Key(5, pools.FloatId(bounds[0]));
            out.Key(4, pools.FloatId(bounds[1]));
        } else if (const Source curves = value["curves"]) {
            const std::vector<Source> items = curves.Items();
            if (items.size() != 2) curves.Fail("wants two curves");
            out.Key(0, pools.ByteId(ToUnderlying(Mode::TwoCurves)));
            out.Key(1, pools.FloatId(value["multiplier"].Float(1)));
            // The same swap as for constants: the minimum goes under key 3, and the maximum under
            // key 2, where a single curve goes too.
            out.Key(3, pools.CurveId(items[0]));
            out.Key(2, pools.CurveId(items[1]));
        } else {
            // Whatever is not a number, an array or an object with "curves" is taken as a single
            // curve.
            out.Key(0, pools.ByteId(ToUnderlying(Mode::Curve)));
            out.Key(1, pools.FloatId(value["multiplier"].Float(1)));
            out.Key(2, pools.CurveId(value["curve"]));
        }
        return out.AddTo(section);
    }

    /// A colour, [colour, colour], {"gradient"}, {"gradients": [min, max]} or {"randomColor": gradient}.
    int WriteMinMaxGradient(const Source& value) {
        StructWriter out(StructType::MinMaxGradient);
        using Mode = host::ParticleSystemGradientMode;
        // An array can be one colour or two, and its first element decides: [1, 0, 0, 1] starts
        // with a number and is a colour, [[1, 0, 0, 1], [0, 0, 1, 1]] is a pair. The emptiness
        // test protects the look at element 0; an empty array then fails the check for two
        // colours.
        if (value.IsString() || (value.IsArray() && !value.Items().empty() && value.Items()[0].IsNumber())) {
            out.Key(0, pools.ByteId(ToUnderlying(Mode::Color)));
            out.Key(3, pools.ColorId(value.Rgba()));
        } else if (value.IsArray()) {
            const std::vector<Source> items = value.Items();
            if (items.size() != 2) value.Fail("wants two colours");
            out.Key(0, pools.ByteId(ToUnderlying(Mode::TwoColors)));
            // The first colour goes under key 4 and the second under key 3, the key of a single
            // colour.
            out.Key(4, pools.ColorId(items[0].Rgba()));
            out.Key(3, pools.ColorId(items[1].Rgba()));
        } else if (const Source gradients = value["gradients"]) {
            const std::vector<Source> items = gradients.Items();
            if (items.size() != 2) gradients.Fail("wants two gradients");
            out.Key(0, pools.ByteId(ToUnderlying(Mode::TwoGradients)));
            // The first gradient goes under key 2 and the second under key 1, which the random and
            // single forms also use.
            out.Key(2, pools.GradientId(items[0]));
            out.Key(1, pools.GradientId(items[1]));
        } else if (const Source random = value["randomColor"]) {
            out.Key(0, pools.ByteId(ToUnderlying(Mode::RandomColor)));
            out.Key(1, pools.GradientId(random));
        } else {
            out.Key(0, pools.ByteId(ToUnderlying(Mode::Gradient)));
            out.Key(1, pools.GradientId(value["gradient"]));
        }
        return out.AddTo(section);
    }

    UiRecord& record;
    UiValuePools& pools;
    HostParticleSection& section;
    // The host's burst as constructed, which OwnDefault reads for the default values of a burst
    // struct.
    const host::Burst defaultBurst;
};

/// The file's mesh-particle data: structs (equal ones once) and, for each renderer, the structs it lists.
class MeshParticleSection final : public UiValuePools::Section {
public:
    using Pool = RGUIMeshParticleRendererDataPool;

    // Works like its host particle counterpart: an equal struct gives back the index it already
    // has.
    int AddStruct(Pool::StructItem item) { return structs.Add(pool.structPool, std::move(item)); }
    // Renderers are not merged, so each component gets an index of its own.
    int AddRecord(Pool::MeshParticleItem record) {
        pool.meshParticlePool.push_back(std::move(record));
        return pool.GetRecordCount() - 1;
    }
    Bytes Write() const override { return WriteSectionFields(pool); }

private:
    DistinctEntries<Pool::StructItem> structs;
    mutable Pool pool;
};

/// The names of a mesh-particle byte setting's values; null for a plain number.
const EnumInfo* MeshParticleEnum(RGUIMeshParticleRendererCore::StructType type, std::string_view name) {
    using Type = RGUIMeshParticleRendererCore::StructType;
    // The same key name means a different enum in each module, so the struct type has to choose.
    if (name == "type") {
        switch (type) {
            case Type::ColorGradientModule: return &DescribeEnum(ColorGradientType{});
            case Type::MoveModule: return &DescribeEnum(MoveType{});
            case Type::RotationModule: return &DescribeEnum(ParticleRotationType{});
            case Type::ScaleModule: return &DescribeEnum(ParticleScaleType{});
            default: return nullptr;
        }
    }
    if (name == "squareMoveDir") return &DescribeEnum(SquareMoveDir{});
    if (name == "rotAxis") return &DescribeEnum(RGUIMeshParticleRendererCore::RotAxis{});
    return nullptr;
}

// Pools one setting and returns its index, as ReadValue does for host particles, but with the
// kinds and names of the mesh renderer's own key tables.
int WriteMeshParticleValue(UiValuePools& pools, RGUIMeshParticleRendererCore::StructType type,
                           const RGUIMeshParticleRendererCore::Key& key, const Source& field) {
    using ValueKind = RGUIMeshParticleRendererCore::ValueKind;
    switch (key.kind) {
        case ValueKind::Float: return pools.FloatId(field.Float());
        case ValueKind::Bool: return pools.ByteId(field.Bool() ? 1 : 0);
        case ValueKind::Byte: {
            const EnumInfo* names = MeshParticleEnum(type, key.name);
            // A number is accepted even where names exist; a name is looked up only if the setting
            // has an enum.
            if (!field.IsString() || !names) return pools.ByteId(field.IntIn(0, UINT8_MAX));
            const std::optional<int64_t> value = names->Parse(field.String());
            if (!value) field.Fail("\"" + field.String() + "\" is not one of its values");
            return pools.ByteId(*value);
        }
        case ValueKind::Int: return pools.IntId(field.Int());
        case ValueKind::Float2: return pools.Float2Id(field.Floats<2>());
        case ValueKind::Float3: return pools.Float3Id(field.Floats<3>());
        case ValueKind::Float4: return pools.Float4Id(field.Floats<4>());
        case ValueKind::Color: return pools.ColorId(field.Rgba());
        case ValueKind::Curve: return pools.CurveId(field);
        case ValueKind::Gradient: return pools.GradientId(field);
        case ValueKind::None: return 0;
    }
    return 0;
}

}  // namespace

void WriteMeshParticleRenderer(UiRecord& record) {
    using Core = RGUIMeshParticleRendererCore;
    // The section is shared by all templates of the file, so equal structs merge across components
    // too.
    auto& section = record.pools.GetSection<MeshParticleSection>(SerializeID::MeshParticleRendererPool);
    MeshParticleSection::Pool::MeshParticleItem renderer;
    for (int t = 0; t < ToUnderlying(Core::StructType::Max); ++t) {
        const auto type = static_cast<Core::StructType>(t);
        const Source module = record.source[Core::GetModuleName(type)];
        // The main module is listed even when the component does not name it; its struct then has
        // no keys.
        if (!module && type != Core::StructType::MainModule) continue;
        // Bit t enables module type t. A main module that is left out counts as enabled, since its
        // missing field defaults to true.
        if (module["enabled"].Bool(true)) renderer.moduleEnableFlag |= 1 << t;
        MeshParticleSection::Pool::StructItem entry{.structType = type};
        const std::span<const Core::Key> table = Core::GetKeys(type);
        for (int k = 0; k < std::ssize(table); ++k) {
            if (const Source field = module[table[k].name]) {
                // The key id is the key's position in the table, so reordering the table changes
                // what packed files mean.
                entry.keyValues.push_back({.keyId = static_cast<uint8_t>(k),
                                           .index = WriteMeshParticleValue(record.pools, type, table[k], field)});
            }
        }
        renderer.moduleIndexs.push_back(section.AddStruct(std::move(entry)));
    }
    // The component's own record is this one index; everything else lies in the section.
    record.out.Int(section.AddRecord(std::move(renderer)));
}

void WriteParticleSystem(UiRecord& record) {
    auto& section = record.pools.GetSection<HostParticleSection>(SerializeID::ParticleSystemPool);
    HostParticleWriter writer(record, section);
    // Has to run before WriteSystem, so that the default gets index 0. In a new file the first
    // component is then system 1 and the second is 2.
    if (!section.HasDefault()) writer.WriteDefaultSystem();
    record.out.Int(writer.WriteSystem(record.source));
}

}  // namespace skiff::pack
