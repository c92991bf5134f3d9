/*
 * Turns the JSON of a CPU particle system into numbered entries of a shared section. Data goes
 * from the bottom up: values go into pools, a module is a list of (key, index) items that refer to
 * them, a system is a list of module indices, and the component's own record is just the system's
 * number. An entry must be added before whatever refers to it, since adding it is what gives its
 * index. Curves and gradients are sampled here, while packing.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "host/base/numeric.h"
#include "host/math/curve.h"
#include "host/math/gradient.h"
#include "pack/ui/kinds.h"
#include "pack/ui/particle_records.h"
#include "pack/ui/record.h"
#include "pack/ui/value_pools.h"
#include "world/effects/mul_particle_records.h"

namespace skiff::pack {
namespace {

using StructType = RGUIMulParticleRendererCore::StructType;

/// Curves and gradients are sampled this finely: one table read and one multiply-add a lookup at run time.
constexpr int kSampleSegments = 16;

/// Writes a module's items from its JSON object by walking its key list. Only the keys the object has are written,
/// unless the module is written whole, when the others carry the member's value; a key named `alwaysName` is
/// written from the member when the object lacks it.
class KeyWriter {
public:
    // `source`, `pools` and `section` are kept by reference, so the writer must not outlive them.
    // `DescribeKeys` drives it, calling one method for each key with the module's member, whose
    // value is the default.
    KeyWriter(const Source& source, UiValuePools& pools, UiParticleSection& section, bool isWhole,
              std::string_view alwaysName = {})
        : source(source), pools(pools), section(section), isWhole(isWhole), alwaysName(alwaysName) {}

    template <class T>
    void Byte(uint8_t key, std::string_view name, T& member) {
        // An enum may be given by name or by number, and goes through the member; a plain byte is
        // read straight from the JSON or taken from the member. Both are held to 0 to 255 when
        // given as numbers.
        if constexpr (NamedEnum<T>) {
            if (Has(name))
                member =
                    source[name].IsNumber() ? static_cast<T>(source[name].IntIn(0, UINT8_MAX)) : source[name].Enum<T>();
            if (Wanted(name)) Add(key, pools.ByteId(ToUnderlying(member)));
        } else if (Wanted(name)) {
            Add(key, pools.ByteId(Has(name) ? source[name].IntIn(0, UINT8_MAX) : member));
        }
    }
    void Flag(uint8_t key, std::string_view name, bool& member) {
        if (Has(name)) member = source[name].Bool();
        if (Wanted(name)) Add(key, pools.ByteId(member ? 1 : 0));
    }
    void Int(uint8_t key, std::string_view name, int32_t& member) {
        if (Has(name)) member = source[name].Int();
        if (Wanted(name)) Add(key, pools.IntId(member));
    }
    void Float(uint8_t key, std::string_view name, float& member) {
        if (Has(name)) member = source[name].Float();
        if (Wanted(name)) Add(key, pools.FloatId(member));
    }
    // The member holds whole numbers but the pool holds floats, so the JSON value is read as
    // floats and the default is converted.
    void Tiles(uint8_t key, std::string_view name, Vector2Int& member) {
        if (Has(name))
            Add(key, pools.Float2Id(source[name].Floats<2>()));
        else if (isWhole)
            Add(key, pools.Float2Id({static_cast<float>(member.x), static_cast<float>(member.y)}));
    }
    // The default is written for `alwaysName` as well as for a whole module, which is what a shape
    // without a "scale" relies on.
    void Vec3(uint8_t key, std::string_view name, Vector3& member) {
        if (Has(name))
            Add(key, pools.Float3Id(source[name].Floats<3>()));
        else if (Wanted(name))
            Add(key, pools.Float3Id({member.x, member.y, member.z}));
    }
    void Colour(uint8_t key, std::string_view name, Color& member) {
        if (Has(name))
            Add(key, pools.ColorId(source[name].Rgba()));
        else if (isWhole)
            Add(key, pools.ColorId({member.r, member.g, member.b, member.a}));
    }
    // A missing curve gives no item even when the module is written whole: the member is not read,
    // so there is no default to write.
    void Curve(uint8_t key, std::string_view name, const AnimationCurve*&) {
        if (Has(name)) Add(key, pools.CurveId(source[name]));
    }
    // The member is not read here, nor in `Table` and `MinMax`. When a whole module lacks the key,
    // the section gets the absent source and stores its own empty entry: zero bounds, a table
    // without colours or a constant.
    void Bounds(uint8_t key, std::string_view name, skiff::Bounds&) {
        if (Wanted(name)) Add(key, section.BoundsId(source[name]));
    }
    void Table(uint8_t key, std::string_view name, ParticleColorArrayValue&) {
        if (Wanted(name)) Add(key, section.TableId(source[name]));
    }
    void MinMax(uint8_t key, std::string_view name, ParticleMinMaxCurveValue&) {
        if (Wanted(name)) Add(key, section.MinMaxId(source[name]));
    }

    // The index means nothing without the key, which tells the reader which pool it points into.
    void Add(uint8_t key, int index) { items.push_back({key, index}); }

    std::vector<SectionKey> items;

private:
    bool Has(std::string_view name) const { return static_cast<bool>(source[name]); }
    bool Wanted(std::string_view name) const { return isWhole || name == alwaysName || Has(name); }

    const Source& source;
    UiValuePools& pools;
    UiParticleSection& section;
    bool isWhole;
    std::string_view alwaysName;
};

/// The JSON name of each module kind, in the order the modules are applied.
struct ModuleName {
    StructType type;
    std::string_view name;
};
// `AddSystem` walks this table, so the order of the keys in the JSON has no effect on the order of
// the modules. A new module kind needs a row here and a case in `ModuleItems`; without the row its
// JSON is passed over.
constexpr ModuleName kModules[] = {
    {StructType::MainModule, "main"},
    {StructType::ShapeModule, "shape"},
    {StructType::UVAnimationModule, "uvAnimation"},
    {StructType::UV0ZWAnimationModule, "uv0ZWAnimation"},
    {StructType::MulBurstsModule, "bursts"},
    {StructType::StartSizeModule, "startSize"},
    {StructType::StartRotationModule, "startRotation"},
    {StructType::StartSpeedModule, "startSpeed"},
    {StructType::StartLifeModule, "startLife"},
    {StructType::VelocityOverLifeTimeModule, "velocityOverLifeTime"},
    {StructType::SizeOverLifeTimeModule, "sizeOverLifeTime"},
    {StructType::RotationOverLifeTimeModule, "rotationOverLifeTime"},
    {StructType::ColorOverLifeTimeModule, "colorOverLifeTime"},
    {StructType::TrailModule, "trails"},
    {StructType::LimitVelocityOverLifetime, "limitVelocityOverLifetime"},
    {StructType::SubEmitters, "subEmitters"},
    {StructType::RateOverTimeModule, "rateOverTime"},
};

// A default-constructed `Module` supplies the values for keys the JSON lacks, which matter only
// when `isWhole` is set.
template <class Module>
std::vector<SectionKey> KeysOf(const Source& source, UiValuePools& pools, UiParticleSection& section,
                               bool isWhole = false) {
    Module module;
    KeyWriter writer(source, pools, section, isWhole);
    DescribeKeys(writer, module);
    // `items` is a member of a local and not a local itself, so without the move it would be
    // copied.
    return std::move(writer.items);
}

std::vector<SectionKey> BurstItems(const Source& list, UiValuePools& pools, UiParticleSection& section) {
    std::vector<SectionKey> items;
    for (const Source& burst : list.Items()) {
        // Bursts are laid end to end in one list, and this item marks where each begins; its index
        // carries nothing. It is written even for a burst with no keys. Two bursts of 2 and 3 keys
        // give 7 items.
        items.push_back({kBurstCreateDataKey, 0});
        const auto keys = KeysOf<BurstData>(burst, pools, section);
        items.insert(items.end(), keys.begin(), keys.end());
    }
    return items;
}

// The indices here are the values themselves, not pool indices: first the number of paths, then
// the link of each. Two paths give three items, all under key 0, so only their order tells them
// apart.
std::vector<SectionKey> TrailItems(const Source& list, const UiRecord& record) {
    const std::vector<Source> paths = list.Items();
    std::vector<SectionKey> items{{0, static_cast<int32_t>(paths.size())}};
    for (const Source& path : paths) items.push_back({0, record.LinkId(path)});
    return items;
}

// Unlike the trail's, these values all go through the pools. After the count come four items for
// each link, in a fixed order: event, node, inherit, probability. The keys are all 0, so changing
// the order changes the meaning. Two links give 1 + 2 * 4 = 9 items.
std::vector<SectionKey> SubEmitterItems(const Source& list, const UiRecord& record, UiValuePools& pools) {
    const std::vector<Source> links = list.Items();
    std::vector<SectionKey> items{{0, pools.IntId(static_cast<int>(links.size()))}};
    for (const Source& link : links) {
        items.push_back({0, pools.ByteId(ToUnderlying(link["event"].Enum(SubEmitterEvent::Birth)))});
        items.push_back({0, pools.IntId(record.LinkId(link["node"]))});
        items.push_back({0, pools.IntId(link["inherit"].IntIn(0, 15, 0))});
        items.push_back({0, pools.FloatId(link["probability"].Float(1))});
    }
    return items;
}

/// The start life and the rate curve size the system by their greatest value unless the JSON gives it.
void AddGreatest(const Source& module, std::string_view greatestName, uint8_t key, UiValuePools& pools,
                 std::vector<SectionKey>& items) {
    // When the JSON names the value, the module's own keys are relied on to write it, and a second
    // item for it would be a duplicate.
    if (module[greatestName]) return;
    items.push_back({key, pools.FloatId(UiParticleSection::GreatestOf(module["minMaxCurveValue"]))});
}

std::vector<SectionKey> ModuleItems(StructType type, const Source& module, const UiRecord& record,
                                    UiParticleSection& section) {
    UiValuePools& pools = record.pools;
    switch (type) {
        // The main module is the one written whole, so its source may be absent: the defaults then
        // fill it.
        case StructType::MainModule: return KeysOf<MulParticleSetting>(module, pools, section, true);
        case StructType::ShapeModule: {
            // A shape is created with no size: one whose JSON names none is written at the unit size, so that its
            // particles still leave it moving.
            MulParticleShape shape;
            shape.scale = Vector3::One();
            KeyWriter writer(module, pools, section, false, "scale");
            DescribeKeys(writer, shape);
            return std::move(writer.items);
        }
        case StructType::UVAnimationModule: return KeysOf<MulUVAnimation>(module, pools, section);
        case StructType::UV0ZWAnimationModule: return KeysOf<MulUV0ZWAnimation>(module, pools, section);
        case StructType::MulBurstsModule: return BurstItems(module, pools, section);
        case StructType::StartSizeModule: return KeysOf<StartSize>(module, pools, section);
        case StructType::StartRotationModule: return KeysOf<StartRotation>(module, pools, section);
        case StructType::StartSpeedModule: return KeysOf<StartSpeed>(module, pools, section);
        case StructType::StartLifeModule: {
            auto items = KeysOf<StartLife>(module, pools, section);
            // The number passed is the key of the greatest value within this module: 1 for
            // "maxLife" here, 0 for "maxValue" in the rate module. The item goes after those the
            // JSON gave.
            AddGreatest(module, "maxLife", 1, pools, items);
            return items;
        }
        case StructType::VelocityOverLifeTimeModule: return KeysOf<VelocityOverLifeTime>(module, pools, section);
        case StructType::SizeOverLifeTimeModule: return KeysOf<SizeOverLifeTime>(module, pools, section);
        case StructType::RotationOverLifeTimeModule: return KeysOf<RotationOverLifeTime>(module, pools, section);
        case StructType::ColorOverLifeTimeModule: return KeysOf<ColorOverLifeTime>(module, pools, section);
        case StructType::TrailModule: return TrailItems(module, record);
        case StructType::LimitVelocityOverLifetime: return KeysOf<LimitVelocityOverLifetime>(module, pools, section);
        case StructType::SubEmitters: return SubEmitterItems(module, record, pools);
        case StructType::RateOverTimeModule: {
            auto items = KeysOf<RateOverTime>(module, pools, section);
            AddGreatest(module, "maxValue", 0, pools, items);
            return items;
        }
        case StructType::Max: break;
    }
    return {};
}

// Keys keep their JSON order, and fields left out count as 0. A curve without keys is refused, as
// there would be nothing to sample.
AnimationCurve ReadCurve(const Source& keys) {
    AnimationCurve curve;
    for (const Source& key : keys.Items()) {
        curve.keys.push_back({.time = key["time"].Float(0),
                              .value = key["value"].Float(0),
                              .inTangent = key["inTangent"].Float(0),
                              .outTangent = key["outTangent"].Float(0)});
    }
    if (curve.keys.empty()) keys.Fail("has no keys");
    return curve;
}

/// The curve at the segment boundaries k/16.
std::array<float, kSampleSegments + 1> Sample(const AnimationCurve& curve) {
    // Sixteen segments have 17 boundaries, so the loop includes k = 16, the value at time 1. Only
    // times from 0 to 1 are looked at.
    std::array<float, kSampleSegments + 1> values{};
    for (int k = 0; k <= kSampleSegments; ++k) values[k] = curve.Evaluate(static_cast<float>(k) / kSampleSegments);
    return values;
}

/// One or two curves, sampled into segments of (start value, slope).
MulParticleMinMax CurvesOf(const Source& value) {
    const bool isTwo = static_cast<bool>(value["curves"]);
    const std::vector<Source> lists = isTwo ? value["curves"].Items() : std::vector<Source>{value["curve"]};
    // Only the "curves" form can fail this, since the single form always makes a list of one.
    if (lists.size() != (isTwo ? 2u : 1u)) value.Fail("needs two curves");
    const auto first = Sample(ReadCurve(lists[0]));
    const auto second = isTwo ? Sample(ReadCurve(lists[1])) : std::array<float, kSampleSegments + 1>{};
    MulParticleMinMax curves;
    curves.mode = isTwo ? ParticleCurveMode::TwoCurves : ParticleCurveMode::Curve;
    for (int k = 0; k < kSampleSegments; ++k) {
        // The slope is the change over one whole segment, not per unit of time. For a straight
        // curve from 0 to 1, segment 4 holds 0.25 and 0.0625; time 0.27 is 4.32 segments in, and
        // 0.25 + 0.32 * 0.0625 = 0.27. With a single curve the second pair stays 0.
        curves.curveValueMinMAX.push_back({first[k], first[k + 1] - first[k], second[k], second[k + 1] - second[k]});
    }
    return curves;
}

}  // namespace

// A missing center or size counts as zero, so an absent source gives an empty box at the origin.
int UiParticleSection::BoundsId(const Source& source) {
    const auto center = source["center"].Floats<3>({0, 0, 0});
    const auto size = source["size"].Floats<3>({0, 0, 0});
    return bounds.Add(pool.boundsPool,
                      {.center = {center[0], center[1], center[2]}, .size = {size[0], size[1], size[2]}});
}

// An object is a gradient, any other present source is a list of colours, and an absent one gives
// a table without colours.
int UiParticleSection::TableId(const Source& source) {
    MulParticleColorTable table;
    if (source.IsObject()) {
        Gradient gradient;
        gradient.mode = source["mode"].Enum(GradientMode::Blend);
        for (const Source& key : source["colors"].Items()) {
            const auto rgba = key["color"].Rgba();
            gradient.colorKeys.push_back({{rgba[0], rgba[1], rgba[2], rgba[3]}, key["time"].Float(0)});
        }
        for (const Source& key : source["alphas"].Items())
            gradient.alphaKeys.push_back({key["alpha"].Float(1), key["time"].Float(0)});
        // Each step takes the colour at its start, so the last sample is at 15/16; unlike a curve,
        // no entry is kept for time 1.
        for (int k = 0; k < kSampleSegments; ++k)
            table.value.push_back(gradient.Evaluate(static_cast<float>(k) / kSampleSegments));
        table.isFixed = gradient.mode == GradientMode::Fixed;
    } else if (source) {
        for (const Source& color : source.Items()) {
            const auto rgba = color.Rgba();
            table.value.push_back({rgba[0], rgba[1], rgba[2], rgba[3]});
        }
        // A gradient always gives 16 colours, so only a listed table can reach this limit.
        if (table.value.size() > UINT8_MAX) source.Fail("has more than 255 colours");
    }
    return tables.Add(pool.colorValuePool, std::move(table));
}

int UiParticleSection::MinMaxId(const Source& value) {
    MulParticleMinMax entry;
    if (!value) {
        entry.mode = ParticleCurveMode::Constant;
    } else if (value.IsNumber()) {
        entry.mode = ParticleCurveMode::Constant;
        entry.minMaxValue = {value.Float(), 0};
    } else if (value.IsArray()) {
        const auto range = value.Floats<2>();
        entry.mode = ParticleCurveMode::TwoConstants;
        // The range is stored as its start and its width, so [2, 5] becomes {2, 3}. A reversed
        // pair gets a negative width: [5, 2] becomes {5, -3}.
        entry.minMaxValue = {range[0], range[1] - range[0]};
    } else {
        entry = CurvesOf(value);
    }
    return minMaxes.Add(pool.minMaxValuePool, std::move(entry));
}

// Takes the same forms as `MinMaxId`. The larger end of a pair is used whatever its order, so [5,
// 2] gives 5.
float UiParticleSection::GreatestOf(const Source& value) {
    if (!value) return 0;
    if (value.IsNumber()) return value.Float();
    if (value.IsArray()) {
        const auto range = value.Floats<2>();
        return std::max(range[0], range[1]);
    }
    // Starting from the lowest float lets a curve that is negative throughout give its own
    // greatest value instead of 0. Looking at the samples is enough, because the stored segments
    // are straight and so peak at a boundary.
    float greatest = -kFloatMax;
    const bool isTwo = static_cast<bool>(value["curves"]);
    for (const Source& keys : isTwo ? value["curves"].Items() : std::vector<Source>{value["curve"]}) {
        for (const float sample : Sample(ReadCurve(keys))) greatest = std::max(greatest, sample);
    }
    return greatest;
}

int UiParticleSection::AddSystem(const UiRecord& record) {
    SectionModules system;
    for (const ModuleName& module : kModules) {
        const Source source = record.source[module.name];
        // Modules the JSON lacks are left out, except the main one, so every system has at least
        // that module.
        if (!source && module.type != StructType::MainModule) continue;
        std::vector<SectionKey> items = ModuleItems(module.type, source, record, *this);
        // Sub-emitters get here soonest by count: 63 links make 253 items and pass, 64 make 257
        // and fail.
        if (items.size() > UINT8_MAX) source.Fail("has more than 255 items");
        system.moduleIndexs.push_back(
            modules.Add(pool.structPool, {.structType = module.type, .keyValues = std::move(items)}));
    }
    // Since equal entries are stored once, components with identical settings get the same system
    // number.
    return systems.Add(pool.mulParticlePool, std::move(system));
}

namespace {

/// The record's one field is the number of its system, which the packer gives as it writes the section.
template <ComType Kind>
void WriteParticleRecord(UiRecord& record) {
    // The section is fixed by the kind at compile time, so the two kinds share this code but
    // number their systems separately.
    constexpr auto section = MulParticleRendererItem<Kind>::kSection;
    record.out.Int(record.pools.GetSection<UiParticleSection>(section).AddSystem(record));
}

constexpr UiKind kKinds[] = {
    {ComType::MulParticleRendererCPU, WriteParticleRecord<ComType::MulParticleRendererCPU>},
    {ComType::MulMeshRendererCPU, WriteParticleRecord<ComType::MulMeshRendererCPU>},
};

}  // namespace

std::span<const UiKind> ParticleKinds() {
    return kKinds;
}

}  // namespace skiff::pack
