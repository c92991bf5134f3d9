/*
 * Turns stored particle settings into calls on a host particle system. `Check` moves the parsed
 * structs into one key/value store shared by all files and validates the values against the file's
 * pools, so that applying them later can index without checks. The component finds its pool when
 * it is read, applies its record when the node tree is linked, and starts playing in the first
 * late update after it is enabled. On release the same module walk runs in reset mode, with the
 * values of the file's first record, so that the host object can go back to its pool.
 */
#include "world/effects/host_particle_system.h"

#include <algorithm>

#include "core/logs.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/scene/game_object.h"
#include "object/com_core.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/objects/converter.h"

namespace skiff {
namespace {

using StructType = RGUIParticleSystemCore::StructType;
using Kind = HostParticleKeyKind;

/// The keys and values of every struct of every file. Slots are never given back.
struct KeyValueStore {
    // The two vectors run in parallel: slot n of this one holds a key, and slot n of `indexsPool`
    // the value that belongs to it. A struct owns a run of neighbouring slots, described by the
    // `index` and `count` of its `KeyValueItem`.
    std::vector<uint8_t> keyIdsPool = std::vector<uint8_t>(RGUIParticleSystemDataPool::kStoreStep);
    std::vector<int32_t> indexsPool = std::vector<int32_t>(RGUIParticleSystemDataPool::kStoreStep);
    int32_t keyValuePoolFreeIndex = 0;

    static KeyValueStore& Get() {
        static KeyValueStore store;
        return store;
    }

    template <class T>
    static void Grow(std::vector<T>& pool, int slot) {
        // A slot past the end grows the vector to the slot plus a whole step, so that writing
        // slots in ascending order resizes only once in many writes. The new slots are zero.
        if (slot >= std::ssize(pool))
            pool.resize(static_cast<std::size_t>(slot) + RGUIParticleSystemDataPool::kStoreStep);
    }
};

/// Below this, an emitter velocity counts as none and leaves the host's own.
constexpr float kLeastEmitterVelocity = 9.99999944e-11f;
/// The offset that turns a stored seed into the host's.
constexpr uint32_t kSeedOffset = 2147483647u;
/// Set when a record lists a sub-emitter module, so that the reader knows not to replace its keys.
constexpr int kSubEmitterFirstKey = 0;
constexpr int kSubEmitterCountKey = 1;

// The vertex streams that the renderer offers: position, normal, colour, UV and the first custom stream's xy.
constexpr int32_t kVertexStreams[] = {0, 1, 3, 4, 32};

// The keys that the reader treats itself.
namespace main_key {
constexpr int customSimulationSpace = 10;
constexpr int emitterVelocity = 23;
constexpr int randomSeed = 44;
}  // namespace main_key
namespace emission_key {
constexpr int burstCount = 4;
constexpr int burstIndex = 5;
}  // namespace emission_key
namespace shape_key {
constexpr int mesh = 38;
}
namespace lifetime_key {
constexpr int curveMultiplier = 1;
}
namespace collision_key {
constexpr int planeIndex = 22;
}
namespace sheet_key {
constexpr int timeMode = 13;
constexpr int mode = 14;
}  // namespace sheet_key
namespace renderer_key {
constexpr int sortingOrder = 21;
constexpr int customVertexStream = 22;
}  // namespace renderer_key

// Module types are numbered below `kModuleTypeCount`. Callers test this before they use the type
// as a shift into the enable flag or as an index into `defaultModuleItems`, which has exactly that
// many entries.
bool IsModule(StructType type) {
    return ToUnderlying(type) < RGUIParticleSystemCore::kModuleTypeCount;
}

// Null when there is no node, as in a reset, or when the link leads to no node.
host::Transform* LinkedTransform(const RGUINode* node, int linkId) {
    const RGUINode* linked = node ? node->GetLinkEntityNode(linkId) : nullptr;
    return linked ? linked->transform : nullptr;
}

}  // namespace

// Const although it writes: the item holds only the position of its run, and the pairs themselves
// live in the shared store.
void RGUIParticleSystemDataPool::KeyValueItem::SetKey(int keyIndex, uint8_t key) const {
    KeyValueStore& store = KeyValueStore::Get();
    KeyValueStore::Grow(store.keyIdsPool, index + keyIndex);
    store.keyIdsPool[index + keyIndex] = key;
}

// Nothing is checked or grown here, so `keyIndex` has to be below `count` and the slot must have
// been written by `Check` before.
uint8_t RGUIParticleSystemDataPool::KeyValueItem::GetKey(int keyIndex) const {
    return KeyValueStore::Get().keyIdsPool[index + keyIndex];
}

void RGUIParticleSystemDataPool::KeyValueItem::SetValue(int valueIndex, int32_t value) const {
    KeyValueStore& store = KeyValueStore::Get();
    KeyValueStore::Grow(store.indexsPool, index + valueIndex);
    store.indexsPool[index + valueIndex] = value;
}

int32_t RGUIParticleSystemDataPool::KeyValueItem::GetValue(int valueIndex) const {
    return KeyValueStore::Get().indexsPool[index + valueIndex];
}

// The allocated size, which grows in steps and so usually runs ahead of `GetStoreFreeIndex`, the
// number of slots handed out.
int RGUIParticleSystemDataPool::GetStoreSize() {
    return static_cast<int>(KeyValueStore::Get().indexsPool.size());
}

int RGUIParticleSystemDataPool::GetStoreFreeIndex() {
    return KeyValueStore::Get().keyValuePoolFreeIndex;
}

RGUIParticleSystemDataPool::RGUIParticleSystemDataPool(const RGUIData& rguiData)
    : vertexStreams(std::begin(kVertexStreams), std::end(kVertexStreams)), rguiData(&rguiData) {}

// Works in two passes. The first gives every struct its run of slots and copies its pairs; the
// second checks the values, which needs the types of all structs. With the free index at 120 and
// two structs of 3 and 2 pairs, the first takes slots 120 to 122, the second 123 and 124, and the
// next file starts at 125.
void RGUIParticleSystemDataPool::Check(const RGUIData&) {
    KeyValueStore& store = KeyValueStore::Get();
    keyValues.resize(structRecords.size());
    for (std::size_t s = 0; s < structRecords.size(); ++s) {
        const SectionStruct<StructType>& record = structRecords[s];
        KeyValueItem& item = keyValues[s];
        item.structType = static_cast<StructType>(
            MemStream::CheckIndex(ToUnderlying(record.structType), ToUnderlying(StructType::Max), "StructType"));
        item.count = static_cast<int32_t>(record.keyValues.size());
        item.index = store.keyValuePoolFreeIndex;
        // The run is reserved before its pairs are written. The index is shared by all files, so a
        // later file's structs never overlap these.
        store.keyValuePoolFreeIndex += item.count;
        for (int k = 0; k < item.count; ++k) {
            item.SetKey(k, record.keyValues[k].keyId);
            item.SetValue(k, record.keyValues[k].index);
        }
    }
    structRecords = {};
    // Structs may point at later ones, so values are checked once all are known.
    for (const KeyValueItem& item : keyValues)
        for (int k = 0; k < item.count; ++k) CheckValue(item, k);
    // A value struct in a module list is no module: it is passed over where the modules are applied.
    for (const ParticleSystemItem& system : particleSystemPool) {
        for (const int32_t index : system.moduleIndexs)
            MemStream::CheckIndex(index, keyValues.size(), "ParticleSystemStructPool");
    }
}

void RGUIParticleSystemDataPool::CheckValue(const KeyValueItem& item, int keyIndex) const {
    const HostParticleKey* key = HostParticleKeys::Find(item.structType, item.GetKey(keyIndex));
    // A key without a description needs no check here, because `ApplyKeys` and `SetModule` pass
    // over such keys as well.
    if (!key) return;
    const RGUIData& file = *rguiData;
    const int32_t value = item.GetValue(keyIndex);
    const auto checkStruct = [&](StructType wanted, std::string_view what) {
        MemStream::CheckIndex(value, keyValues.size(), what);
        // The type matters as much as the index. `ApplyKeys` hands its target to the key functions
        // as an untyped pointer and picks those functions by the struct's own type, so a burst
        // struct behind a curve value would write burst fields into a `MinMaxCurve`.
        if (keyValues[value].structType != wanted) throw ReadError(Format("{0} {1} is not a {2}", what, value, wanted));
    };
    // Keys that name no pool entry: the reader takes their numbers as they stand, or ignores them.
    if (!key->apply) {
        // The checks have to agree with the pools that `SetModule`, `ApplyOwnKey` and
        // `SetSubEmittersModule` read for the same keys. Whoever makes one of them read another
        // pool has to change the check here too.
        switch (item.structType) {
            case StructType::MainModule:
                if (key->key == main_key::customSimulationSpace)
                    MemStream::CheckIndex(value, file.shortPool.size(), "shortPool");
                else if (key->key == main_key::emitterVelocity)
                    MemStream::CheckIndex(value, file.float3Pool.size(), "float3Pool");
                else if (key->key == main_key::randomSeed)
                    MemStream::CheckIndex(value, file.intPool.size(), "intPool");
                return;
            case StructType::EmissionModule:
                if (key->key == emission_key::burstCount)
                    MemStream::CheckIndex(value, file.bytePool.size(), "bytePool");
                // A burst key holds the index of a struct, not of a pool entry; `SetModule` later
                // passes it to `GetBurst`.
                if (key->key == emission_key::burstIndex) checkStruct(StructType::Burst, "Burst");
                return;
            case StructType::LifetimeByEmitterSpeedModule:
            case StructType::TextureSheetAnimationModule:
                if (key->kind == Kind::Float) MemStream::CheckIndex(value, file.floatPool.size(), "floatPool");
                return;
            case StructType::SubEmittersModule:
                if (key->key == kSubEmitterFirstKey) MemStream::CheckIndex(value, file.intPool.size(), "intPool");
                if (key->key == kSubEmitterCountKey) MemStream::CheckIndex(value, file.bytePool.size(), "bytePool");
                return;
            case StructType::RendererModule:
                if (key->key == renderer_key::sortingOrder)
                    MemStream::CheckIndex(value, file.shortPool.size(), "shortPool");
                return;
            // Among these are the collision plane, whose value is a link id looked up in the node
            // tree, and the shape's mesh, whose value is not read at all.
            default: return;
        }
    }
    switch (key->kind) {
        case Kind::Float: MemStream::CheckIndex(value, file.floatPool.size(), "floatPool"); break;
        case Kind::Byte:
        case Kind::Bool: MemStream::CheckIndex(value, file.bytePool.size(), "bytePool"); break;
        case Kind::Short: MemStream::CheckIndex(value, file.shortPool.size(), "shortPool"); break;
        case Kind::Int: MemStream::CheckIndex(value, file.intPool.size(), "intPool"); break;
        case Kind::Float2: MemStream::CheckIndex(value, file.float2Pool.size(), "float2Pool"); break;
        case Kind::Float3: MemStream::CheckIndex(value, file.float3Pool.size(), "float3Pool"); break;
        case Kind::Color: MemStream::CheckIndex(value, file.colorPool.size(), "colorPool"); break;
        case Kind::Curve: MemStream::CheckIndex(value, file.animationCurvePool.size(), "animationCurvePool"); break;
        case Kind::Gradient: MemStream::CheckIndex(value, file.gradientPool.size(), "gradientPool"); break;
        case Kind::MinMaxCurve: checkStruct(StructType::MinMaxCurve, "MinMaxCurve"); break;
        case Kind::MinMaxGradient: checkStruct(StructType::MinMaxGradient, "MinMaxGradient"); break;
        case Kind::Burst: checkStruct(StructType::Burst, "Burst"); break;
        // A link id names a node, not a pool entry, so there is no size to hold it against.
        case Kind::Link: break;
    }
}

void RGUIParticleSystemDataPool::SetParticleSystemData(const RGUINode* node, host::ParticleSystem& system,
                                                       host::ParticleSystemRenderer* renderer, int dataId) const {
    if (dataId < 0 || dataId >= GetRecordCount()) return;
    const int flag = particleSystemPool[dataId].moduleEnableFlag;
    // One bit per module type, the lowest for type 0: a flag of 5, binary 101, has types 0 and 2
    // on and type 1 off.
    const auto isOn = [&](StructType type) { return (flag >> ToUnderlying(type) & 1) != 0; };
    // `UpdateAllModule` visits only the modules that the record lists. One that is switched off
    // and not listed would keep the state of the host object, so these three are turned off up
    // front.
    if (!isOn(StructType::EmissionModule)) system.emission.enabled = false;
    if (!isOn(StructType::ShapeModule)) system.shape.enabled = false;
    if (!isOn(StructType::RendererModule) && renderer) renderer->SetEnabled(false);
    UpdateAllModule(node, system, dataId, false);
}

void RGUIParticleSystemDataPool::ResetParticleSystemData(host::ParticleSystem& system, int dataId) const {
    // Has to come before the walk: in a reset `SetModule` takes its values from these defaults and
    // leaves a module's keys alone when there are none.
    TryInitDefaultParticleSystemData();
    system.Stop(true);
    // Without a node no link resolves, so a reset cannot tie the host object to the tree it is
    // leaving.
    UpdateAllModule(nullptr, system, dataId, true);
}

void RGUIParticleSystemDataPool::ReportEnd(int offset, int size) const {
    WebGLLogs::LogError(WebGLLogType::Error_One,
                        Format("[{0}] UnSerialize，反序列化失败! {1}, {2}", kTag, offset, size), kTag);
}

// Builds, once per pool and at the first reset, a table per module type from the file's first
// record. The tables are indexed by key rather than by position, so that a reset can look up the
// default of whatever key it meets. Three pairs of key and value, (0, 7), (2, 4) and (1, 9),
// become the table 7, 9, 4. The entries are still indexes into the file's pools, not the settings
// themselves.
void RGUIParticleSystemDataPool::TryInitDefaultParticleSystemData() const {
    if (hasDefaults || particleSystemPool.empty()) return;
    hasDefaults = true;
    defaultModuleItems.resize(RGUIParticleSystemCore::kModuleTypeCount);
    for (const int32_t index : particleSystemPool[0].moduleIndexs) {
        const KeyValueItem& item = keyValues[index];
        // A value struct would index past the end of `defaultModuleItems`.
        if (!IsModule(item.structType)) continue;
        std::vector<int32_t>& values = defaultModuleItems[ToUnderlying(item.structType)].indexs;
        values.assign(item.count, 0);
        for (int k = 0; k < item.count; ++k) {
            const int key = item.GetKey(k);
            if (key < item.count) values[key] = item.GetValue(k);
        }
    }
}

// Shared by applying and resetting. An index outside the records does nothing, and modules are
// handled in the order in which the record lists them.
void RGUIParticleSystemDataPool::UpdateAllModule(const RGUINode* node, host::ParticleSystem& system, int dataId,
                                                 bool isReset) const {
    if (dataId < 0 || dataId >= GetRecordCount()) return;
    const ParticleSystemItem& record = particleSystemPool[dataId];
    for (const int32_t index : record.moduleIndexs) {
        const KeyValueItem& item = keyValues[index];
        if (!IsModule(item.structType)) continue;
        const bool isEnabled = (record.moduleEnableFlag >> ToUnderlying(item.structType) & 1) != 0;
        switch (item.structType) {
            // Switches only: those modules keep whatever the host object holds.
            case StructType::NoiseModule:
            case StructType::TriggerModule:
            case StructType::LightsModule:
            case StructType::TrailModule: break;
            case StructType::SubEmittersModule: SetSubEmittersModule(node, system, item, isEnabled, isReset); break;
            default: SetModule(node, system, item, isEnabled, isReset); break;
        }
    }
}

// Turns a stored index into the value that a key function takes. `curve` and `gradient` are
// storage lent by the caller: the result only points at them, so they must live until the key
// function has run, and the next call may overwrite them. Plain curves and gradients are pointed
// at inside the file's own pools. The indexes are trusted to have passed `CheckValue`.
HostParticleValue RGUIParticleSystemDataPool::Resolve(HostParticleKeyKind kind, int32_t value, host::MinMaxCurve& curve,
                                                      host::MinMaxGradient& gradient) const {
    const RGUIData& file = *rguiData;
    HostParticleValue resolved;
    switch (kind) {
        case Kind::Float: resolved.number = file.floatPool[value]; break;
        case Kind::Byte:
        case Kind::Bool: resolved.integer = file.bytePool[value]; break;
        case Kind::Short: resolved.integer = file.shortPool[value]; break;
        case Kind::Int: resolved.integer = file.intPool[value]; break;
        case Kind::Float2: resolved.vector = {file.float2Pool[value].x, file.float2Pool[value].y, 0}; break;
        case Kind::Float3: resolved.vector = file.float3Pool[value]; break;
        case Kind::Color: resolved.color = file.colorPool[value]; break;
        case Kind::Curve: resolved.curve = &file.animationCurvePool[value]; break;
        case Kind::Gradient: resolved.gradient = &file.gradientPool[value]; break;
        case Kind::MinMaxCurve:
            curve = GetMinMaxCurve(value);
            resolved.minMaxCurve = &curve;
            break;
        case Kind::MinMaxGradient:
            gradient = GetMinMaxGradient(value);
            resolved.minMaxGradient = &gradient;
            break;
        case Kind::Burst:
        case Kind::Link: resolved.integer = value; break;
    }
    return resolved;
}

// Fills one value struct. Keys without an `apply` function are skipped here, as only `SetModule`
// gives them a meaning. `Resolve` can come back to this method through `GetMinMaxCurve` or
// `GetMinMaxGradient` when a key's value is itself a struct; the two locals belong to one call, so
// a nested call does not disturb the outer one.
void RGUIParticleSystemDataPool::ApplyKeys(void* target, const KeyValueItem& item) const {
    host::MinMaxCurve curve;
    host::MinMaxGradient gradient;
    for (int k = 0; k < item.count; ++k) {
        const HostParticleKey* key = HostParticleKeys::Find(item.structType, item.GetKey(k));
        if (key && key->apply) key->apply(target, Resolve(key->kind, item.GetValue(k), curve, gradient));
    }
}

host::MinMaxCurve RGUIParticleSystemDataPool::GetMinMaxCurve(int structIndex) const {
    // Values start from all zeros, not from the host's creation values.
    host::MinMaxCurve value;
    value.curveMultiplier = 0;
    ApplyKeys(&value, keyValues[structIndex]);
    return value;
}

host::MinMaxGradient RGUIParticleSystemDataPool::GetMinMaxGradient(int structIndex) const {
    host::MinMaxGradient value;
    // A struct that lists only one of the colours leaves the other clear.
    value.colorMin = value.colorMax = Color::Clear();
    ApplyKeys(&value, keyValues[structIndex]);
    return value;
}

host::Burst RGUIParticleSystemDataPool::GetBurst(int structIndex) const {
    // Fields that the struct does not list stay at zero, including the probability and the cycle
    // count.
    host::Burst value{.time = 0, .count = 0, .cycleCount = 0, .repeatInterval = 0, .probability = 0};
    // Its count too starts from all zeros, as the min-max values do.
    value.count.curveMultiplier = 0;
    ApplyKeys(&value, keyValues[structIndex]);
    return value;
}

// Applies one module in three steps: the enable switch, then the keys, then what can be settled
// only once all keys are known, namely the seed and the bursts. In a reset the module ends up
// switched off, the item only says which keys to visit, and the values come from the defaults.
void RGUIParticleSystemDataPool::SetModule(const RGUINode* node, host::ParticleSystem& system, const KeyValueItem& item,
                                           bool isEnabled, bool isReset) const {
    const StructType type = item.structType;
    host::ParticleSystemRenderer* renderer = system.GetRenderer();
    if (type == StructType::RendererModule) {
        if (!renderer) return;
        renderer->SetEnabled(isEnabled && !isReset);
        if (isReset) renderer->forceRenderingOff = false;
    } else if (bool* enabled = HostParticleKeys::GetEnabled(system, type)) {
        *enabled = isEnabled && !isReset;
    }
    void* target = HostParticleKeys::GetTarget(system, renderer, type);
    // The switch above is set first, so it takes effect even for a module that has no target for
    // keys.
    if (!target) return;

    const std::vector<int32_t>* defaults = isReset && ToUnderlying(type) < std::ssize(defaultModuleItems)
                                               ? &defaultModuleItems[ToUnderlying(type)].indexs
                                               : nullptr;
    if (isReset && !defaults) return;
    // `burstIndexes` is a scratch list of the pool: `ApplyOwnKey` fills it while the keys are
    // walked, and the end of this method uses it up. Clearing it here keeps indexes of an earlier
    // use from mixing in.
    if (type == StructType::EmissionModule) burstIndexes.clear();
    // Planes are transforms of the node tree of the last use; a new record or a reset starts from none.
    if (type == StructType::CollisionModule) system.collision.planes.clear();
    bool hasSeed = false;
    int burstCount = 0;
    host::MinMaxCurve curve;
    host::MinMaxGradient gradient;
    for (int k = 0; k < item.count; ++k) {
        const int keyId = item.GetKey(k);
        int32_t value = item.GetValue(k);
        if (defaults) {
            // A key beyond what the default system holds keeps the host's value.
            if (keyId >= std::ssize(*defaults)) continue;
            // If the item holds key 2 with value 40 and the default table is 7, 9, 4, the value
            // used is 4. It is read from the same kind of pool as the 40 would be, since the key
            // decides the pool.
            value = (*defaults)[keyId];
        }
        const HostParticleKey* key = HostParticleKeys::Find(type, keyId);
        if (!key) continue;
        // Keys with a function of their own are done here; the rest need the node, the file or
        // several keys together and go on to `ApplyOwnKey`.
        if (key->apply) {
            key->apply(target, Resolve(key->kind, value, curve, gradient));
            continue;
        }
        // The mere presence of the key means a fixed seed, whatever its value. A module without it
        // returns to automatic seeds below, so that a reused host object does not keep the fixed
        // seed of its last user.
        if (type == StructType::MainModule && keyId == main_key::randomSeed) hasSeed = true;
        if (type == StructType::EmissionModule && keyId == emission_key::burstCount)
            burstCount = rguiData->bytePool[value];
        ApplyOwnKey(node, system, type, keyId, value, isReset);
    }
    if (type == StructType::MainModule && !hasSeed) system.useAutoRandomSeed = true;
    if (type == StructType::EmissionModule) {
        std::vector<host::Burst>& bursts = system.emission.bursts;
        bursts.clear();
        if (!isReset) {
            // The count and the burst indexes are separate keys that may come in any order, so
            // bursts are built only after the loop. The smaller number wins: a count of 3 with two
            // indexes gives two bursts, and a count of 1 with two indexes only the first.
            const int count = std::min<int>(burstCount, std::ssize(burstIndexes));
            for (int i = 0; i < count; ++i) bursts.push_back(GetBurst(burstIndexes[i]));
        }
        burstIndexes.clear();
    }
}

// Handles the keys that `HostParticleKeys` describes without a function. The result tells whether
// the module type is one handled here, not whether the key was used, and `SetModule` does not look
// at it.
bool RGUIParticleSystemDataPool::ApplyOwnKey(const RGUINode* node, host::ParticleSystem& system, StructType type,
                                             int key, int32_t value, bool isReset) const {
    const RGUIData& file = *rguiData;
    switch (type) {
        case StructType::MainModule:
            if (key == main_key::customSimulationSpace) {
                // The link id is stored in the short pool, unlike that of a collision plane, where
                // the value is the link id itself. The reset clears the reference, since the
                // transform belongs to the node tree of the last use.
                system.main.customSimulationSpace = isReset ? nullptr : LinkedTransform(node, file.shortPool[value]);
            } else if (key == main_key::emitterVelocity) {
                const Vector3 velocity = file.float3Pool[value];
                // The limit is compared with the squared length, so velocities shorter than about
                // 0.00001 are passed over.
                if (SqrMagnitude(velocity) >= kLeastEmitterVelocity) system.main.emitterVelocity = velocity;
            } else if (key == main_key::randomSeed) {
                system.useAutoRandomSeed = false;
                // The sum is unsigned and wraps round, so every stored number gives a valid seed:
                // 0 becomes 2147483647, 1 becomes 2147483648, and -2147483647 becomes 0.
                system.randomSeed = static_cast<uint32_t>(file.intPool[value]) + kSeedOffset;
            }
            return true;
        case StructType::EmissionModule:
            if (key == emission_key::burstIndex) burstIndexes.push_back(value);
            return true;
        case StructType::ShapeModule:
            // Object references are not stored: the shape lets go of them.
            if (key == shape_key::mesh) system.shape.mesh = nullptr;
            return true;
        case StructType::LifetimeByEmitterSpeedModule:
            if (key == lifetime_key::curveMultiplier) system.lifetimeByEmitterSpeed.curve = file.floatPool[value];
            return true;
        case StructType::CollisionModule:
            if (key == collision_key::planeIndex && !isReset) {
                // A plane whose link leads nowhere is left out, so later planes move up in the
                // list.
                if (host::Transform* plane = LinkedTransform(node, value)) system.collision.planes.push_back(plane);
            }
            return true;
        case StructType::TextureSheetAnimationModule:
            // Both modes of this module are stored as floats and cut to whole numbers before the
            // cast: 1.0 selects the mode numbered 1.
            if (key == sheet_key::timeMode)
                system.textureSheetAnimation.timeMode =
                    static_cast<host::ParticleSystemAnimationTimeMode>(static_cast<int>(file.floatPool[value]));
            if (key == sheet_key::mode)
                system.textureSheetAnimation.mode =
                    static_cast<host::ParticleSystemAnimationMode>(static_cast<int>(file.floatPool[value]));
            return true;
        case StructType::RendererModule:
            if (host::ParticleSystemRenderer* renderer = system.GetRenderer()) {
                if (key == renderer_key::sortingOrder) renderer->sortingOrder = file.shortPool[value];
                // The stored value is not used: listing the key is enough to select the fixed set
                // from `kVertexStreams`.
                if (key == renderer_key::customVertexStream) renderer->SetActiveVertexStreams(vertexStreams);
            }
            return true;
        default: return false;
    }
}

// The keys give a range in the file's sub-emitter pool rather than settings to apply one by one.
// The entries in that range name their particle systems by link id, so nothing is added without a
// node.
void RGUIParticleSystemDataPool::SetSubEmittersModule(const RGUINode* node, host::ParticleSystem& system,
                                                      const KeyValueItem& item, bool isEnabled, bool isReset) const {
    system.subEmitters.enabled = isEnabled && !isReset;
    std::vector<host::ParticleSubEmitter>& subEmitters = system.subEmitters.subEmitters;
    if (isReset) {
        for (int i = 0; i < kMaxResetSubEmitters && !subEmitters.empty(); ++i) subEmitters.erase(subEmitters.begin());
        return;
    }
    if (!node) return;
    int first = 0;
    int count = 0;
    for (int k = 0; k < item.count; ++k) {
        if (item.GetKey(k) == kSubEmitterFirstKey) first = rguiData->intPool[item.GetValue(k)];
        if (item.GetKey(k) == kSubEmitterCountKey) count = rguiData->bytePool[item.GetValue(k)];
    }
    // The sum is made in 64 bits, as `first` may be any int, and the range is cut to the pool.
    // With `first` 4, `count` 3 and a pool of 6, entries 4 and 5 are used; with `first` -1 and
    // `count` 3, entries 0 and 1.
    const int end = std::min<int64_t>(static_cast<int64_t>(first) + count, std::ssize(subEmitterPool));
    for (int i = std::max(first, 0); i < end; ++i) {
        const SubEmitterItem& entry = subEmitterPool[i];
        const RGUINode* linked = node->GetLinkEntityNode(entry.linkId);
        auto* com = linked ? dynamic_cast<RGUIParticleSystem*>(linked->GetCom(ComType::ParticleSystem)) : nullptr;
        // The linked component has its host system only after it has been read, which is why
        // records are applied when the tree is linked and not while it is being read.
        if (!com || !com->GetParticleSystem()) continue;
        subEmitters.push_back({.system = com->GetParticleSystem(),
                               .type = static_cast<host::ParticleSystemSubEmitterType>(entry.type),
                               .properties = static_cast<host::ParticleSystemSubEmitterProperties>(entry.properties),
                               .probability = entry.probability});
    }
}

void RGUIParticleSystem::TakeHostSystem() {
    // A pooled game object may still carry the particle system of an earlier use, which is then
    // taken over instead of adding a second one.
    particleSystem = GetGameObject()->GetOrAddComponent<host::ParticleSystem>();
    renderer = particleSystem->GetRenderer();
}

void RGUIParticleSystem::Release() {
    RGUIRenderer::Release();
    dataId = 0;
    // Has to run before the pointers below are cleared. It walks the file's first record, not the
    // one that this component used.
    if (dataPool && particleSystem) dataPool->ResetParticleSystemData(*particleSystem, 0);
    if (hasLateUpdate) RGUIRunners::RemoveLateUpdate(this);
    particleSystem = nullptr;
    dataPool = nullptr;
    dataFile = nullptr;
    waitPlay = false;
    hasLateUpdate = false;
}

// Without stored data `dataPool` is not set here, so linking stops the host system but applies no
// record.
void RGUIParticleSystem::NoneReadInPool() {
    RGUIRenderer::NoneReadInPool();
    TakeHostSystem();
    if (renderer) renderer->renderingLayerMask = 1;
    SetRenderingLayerMask(1);
}

void RGUIParticleSystem::ReadInPool(int index) {
    RGUIRenderer::ReadInPool(index);
    dataId = RGUIParticleSystemComDataPool::GetItem(*this, index).dataId;
    dataFile = rguiData;
    dataPool =
        rguiData ? rguiData->GetSectionData<RGUIParticleSystemDataPool>(SerializeID::ParticleSystemPool) : nullptr;
    TakeHostSystem();
}

// Runs once the links of the node can be followed, which the simulation space, the collision
// planes and the sub-emitters need. The host system is stopped before its settings change and
// stays stopped until `OnLateUpdate` plays it.
void RGUIParticleSystem::OnLinkInNodeTree() {
    if (!particleSystem) return;
    particleSystem->Stop(true);
    // Without a record there is nothing to apply, but the effect is still one that has to be remade.
    if (dataPool) dataPool->SetParticleSystemData(GetNode(), *particleSystem, particleSystem->GetRenderer(), dataId);
    if (RGUICore::IsBatchDrawing()) {
        const RGUIEntity* entity = GetNode() ? GetNode()->GetEntity() : nullptr;
        // An empty tag makes the text its own key, so each template is reported once.
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format("不要再使用宿主粒子系统！通知美术重制!:{0}, {1}", entity ? entity->GetAbName() : "",
                                   entity ? entity->GetAssetName() : ""));
    }
}

void RGUIParticleSystem::OnAwakeInNodeTree() {
    RGUIRenderer::OnAwakeInNodeTree();
    waitPlay = true;
}

void RGUIParticleSystem::OnEnableInNodeTree() {
    RGUIRenderer::OnEnableInNodeTree();
    // `waitPlay` is set on awake and cleared once the system has played, so enabling again later
    // does not restart it from here. The second test keeps the component from being added to the
    // runner twice.
    if (!waitPlay || hasLateUpdate) return;
    RGUIRunners::AddLateUpdate(this, 0);
    hasLateUpdate = true;
}

void RGUIParticleSystem::OnDisableInNodeTree() {
    RGUIRenderer::OnDisableInNodeTree();
    if (!hasLateUpdate) return;
    RGUIRunners::RemoveLateUpdate(this);
    // `waitPlay` is left as it is: a component disabled before its first late update is added
    // again at the next enable and plays then.
    hasLateUpdate = false;
}

// Runs once per awake: it plays and then takes itself off the runner. Starting here rather than on
// enable puts the start after the settings have been applied.
void RGUIParticleSystem::OnLateUpdate() {
    if (particleSystem) particleSystem->Play();
    RGUIRunners::RemoveLateUpdate(this);
    waitPlay = false;
    hasLateUpdate = false;
}

void RGUIParticleSystem::SetParticleRendererMesh(RMesh* mesh) {
    // Does nothing while no host system is held, that is before reading and after `Release`.
    if (host::ParticleSystemRenderer* hostRenderer = particleSystem ? particleSystem->GetRenderer() : nullptr)
        hostRenderer->SetRendererMesh(RObjectConverter::ConverToHost(mesh));
}

}  // namespace skiff
