/*
 * Lists the world effect component types with their record writers, and packs trail settings
 * itself. A trail's record holds just an index: its settings become a main module of key and index
 * pairs, which goes into a section shared by the file's trails. Floats, curves, gradients and
 * vectors are pooled first, so that equal trails give equal modules and share one entry.
 */
#include <map>

#include "pack/ui/host_particle_records.h"
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "world/effects/effect_control.h"
#include "world/effects/host_trail_renderer.h"
#include "world/effects/projectile.h"
#include "world/effects/projector.h"
#include "world/effects/shadow_projector.h"
#include "world/effects/srp_effect.h"
#include "world/effects/srp_trail_renderer.h"
#include "world/effects/ui_effect.h"

namespace skiff::pack {
namespace {

using TrailKey = RGUISRPTrailRendererCore::MainModuleKeyID;
using TrailPool = RGUISRPTrailRendererDataPool;

/// The file's trail settings: one main-module struct for each different trail, and for each trail the one struct it
/// is made of.
class TrailSection final : public UiValuePools::Section {
public:
    int Add(TrailPool::StructItem mainModule) {
        // The serialised module is the key, made before the struct is moved away below. The count
        // before the insertion becomes the index, so the first trail gets 0 and the next different
        // one 1.
        const auto [entry, isNew] = ids.try_emplace(WriteSectionFields(mainModule), pool.GetRecordCount());
        if (isNew) {
            pool.structPool.push_back(std::move(mainModule));
            // Both pools grow together, so one number is the index of the struct and of the
            // renderer that uses it.
            pool.renderersPool.push_back({.moduleIndexs = {entry->second}});
        }
        return entry->second;
    }

    Bytes Write() const override { return WriteSectionFields(pool); }

private:
    std::map<Bytes, int> ids;
    // Mutable because Write is const but passes the pool on as a non-const object.
    mutable TrailPool pool;
};

/// {"maxPoints", "minDistance", "lifeTime", "widthCurve", "baseWidth", "colorGradient", "colorSpeed", "uvScrollX",
/// "uvScrollY", "uvScale", "lockRotation", "rotationDamping", "sortingOrder", "textureMode"}: every key is written, so
/// that a trail never takes the zeros of a released one.
void WriteSRPTrailRenderer(UiRecord& record) {
    const Source& source = record.source;
    UiValuePools& pools = record.pools;
    TrailPool::StructItem mainModule{.structType = RGUISRPTrailRendererCore::StructType::MainModule};
    // The index is either a pool id or the plain value, depending on the key: a default maxPoints
    // is stored as 20 itself, a default lifeTime as the id of the float 1.
    const auto key = [&](TrailKey id, int index) {
        mainModule.keyValues.push_back({.keyId = ToUnderlying(id), .index = index});
    };
    // The enumerator's name doubles as the source key, so renaming one changes what is read.
    const auto floatKey = [&](TrailKey id, float fallback) {
        key(id, pools.FloatId(source[EnumName(id)].Float(fallback)));
    };
    constexpr int kDefaultMaxPoints = 20;
    // Keys are added in a fixed order, whatever the order in the source; otherwise equal trails
    // would serialise differently and not be shared.
    key(TrailKey::maxPoints, source["maxPoints"].IntIn(0, INT16_MAX, kDefaultMaxPoints));
    floatKey(TrailKey::minDistance, 0.1f);
    floatKey(TrailKey::lifeTime, 1);
    key(TrailKey::widthCurve, pools.CurveId(source["widthCurve"]));
    floatKey(TrailKey::baseWidth, 1);
    key(TrailKey::colorGradient, pools.GradientId(source["colorGradient"]));
    floatKey(TrailKey::colorSpeed, 0);
    floatKey(TrailKey::uvScrollX, 0);
    floatKey(TrailKey::uvScrollY, 0);
    key(TrailKey::uvScale, pools.Float2Id(source["uvScale"].Floats<2>({1, 1})));
    key(TrailKey::lockRotation, source["lockRotation"].Bool(false) ? 1 : 0);
    floatKey(TrailKey::rotationDamping, 0);
    key(TrailKey::sortingOrder, source["sortingOrder"].IntIn(INT16_MIN, INT16_MAX, 0));
    // Stored as the position of the choice: "Stretch" is 0, "Tile" is 1.
    key(TrailKey::textureMode, source["textureMode"].Choice({"Stretch", "Tile"}, 0));
    // The section is made by the first trail. GetSection casts without a check, so this id must
    // always be used with TrailSection.
    record.out.Int(pools.GetSection<TrailSection>(SerializeID::SRPTrailRendererPool).Add(std::move(mainModule)));
}

// Projectile is listed without a writer of its own.
constexpr UiKind kKinds[] = {
    {ComType::SRPTrailRenderer, WriteSRPTrailRenderer},
    {ComType::ParticleSystem, WriteParticleSystem},
    {ComType::MeshParticleRenderer, WriteMeshParticleRenderer},
    {ComType::TrailRenderer, WriteFields<TrailRendererItem>},
    {ComType::EffectControl, WriteFields<EffectControlItem>},
    {ComType::Projectile},
    {ComType::ProjectileSingle, WriteFields<ProjectileSingleItem>},
    {ComType::Projector, WriteFields<ProjectorItem>},
    {ComType::ShadowProjector, WriteFields<ShadowProjectorItem>},
    {ComType::SRPEffect, WriteFields<SRPEffectItem>},
    {ComType::UIEffect, WriteFields<UIEffectItem>},
};

}  // namespace

std::span<const UiKind> WorldEffectKinds() {
    return kKinds;
}

}  // namespace skiff::pack
