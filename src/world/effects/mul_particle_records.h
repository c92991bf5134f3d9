#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/streams/mem_stream.h"
#include "host/base/enum_names.h"
#include "host/math/geometry.h"
#include "object/data/data.h"
#include "object/data/record_fields.h"
#include "world/effects/particles/emission.h"
#include "world/effects/particles/particle_modules.h"
#include "world/effects/particles/particle_setting.h"
#include "world/effects/particles/shape.h"

/// The records of the two CPU particle components, described once. A component's record is only the number of its
/// system in its file's shared section (13 for particle renderers, 16 for mesh renderers, laid out alike). A system
/// there is a list of modules; a module is a sparse list of (key, index) items, so that a record carries only the
/// settings its effect uses and equal values are stored once. The index of an item names an entry of one of the
/// file's value pools or of the section's own pools (bounds, colour tables, min-max values).
///
/// Each module kind's keys are one field list over a key archive:
///
///     template <class Keys>
///     void DescribeKeys(Keys& k, StartLife& module) {
///         k.MinMax(0, "minMaxCurveValue", module.minMaxCurveValue);
///         k.Float(1, "maxLife", module.maxLife);
///     }
///
/// Each call gives the key id, the name the packer's JSON uses and the member the value lands in; the call's kind
/// names the pool the index selects. The client walks the list twice: once when the section is read, to check each
/// item's index against its pool (a bad one fails the file), and once when a component fills its setting. The
/// packer walks it to write the items from JSON. The bursts, trail and sub-emitter modules are lists, described
/// below their own functions.
namespace skiff {

/// The module kinds of a system, in `MulParticleStructItem::structType`.
struct RGUIMulParticleRendererCore {
    SKIFF_MEMBER_ENUM(StructType, uint8_t, MainModule = 0, ShapeModule = 1, UVAnimationModule = 2,
                      UV0ZWAnimationModule = 3, MulBurstsModule = 4, StartSizeModule = 5, StartRotationModule = 6,
                      StartSpeedModule = 7, StartLifeModule = 8, VelocityOverLifeTimeModule = 9,
                      SizeOverLifeTimeModule = 10, RotationOverLifeTimeModule = 11, ColorOverLifeTimeModule = 12,
                      TrailModule = 13, LimitVelocityOverLifetime = 14, SubEmitters = 15, RateOverTimeModule = 16,
                      Max = 17);
    /// The pool an item's index selects.
    SKIFF_MEMBER_ENUM(KeySource, uint8_t, Byte, Flag, Int, Float, Vec2, Vec3, Colour, Curve, Bounds, Table, MinMax);
};

template <class Keys>
void DescribeKeys(Keys& k, MulParticleSetting& s) {
    k.Byte(0, "simulationSpace", s.simulationSpace);
    k.Flag(1, "isLoop", s.isLoop);
    k.Float(2, "duration", s.duration);
    k.Float(3, "startTime", s.startTime);
    k.Float(4, "startDelay", s.startDelay);
    k.Float(5, "rateOverTime", s.rateOverTime);
    k.Float(6, "lengthScale", s.lengthScale);
    k.Byte(7, "particleEmitType", s.emitType);
    k.Float(8, "rateOverDistance", s.rateOverDistance);
    k.Int(9, "rateOverDistanceMaxCount", s.rateOverDistanceMaxCount);
    k.Byte(10, "renderMode", s.renderMode);
    k.Float(11, "gravity", s.gravity);
    k.Flag(12, "forceInvisiblesUpdate", s.forceInvisiblesUpdate);
    k.Bounds(13, "runTimeBounds", s.runTimeBounds);
    k.Int(14, "sortingOrder", s.sortingOrder);
    k.Colour(15, "startColor", s.startColor);
    k.Flag(16, "disableAutoEmit", s.disableAutoEmit);
    k.Int(17, "limitParticleCount", s.limitParticleCount);
    k.Flag(18, "enableRandomStartColor", s.enableRandomStartColor);
    k.Table(19, "randomStartColor", s.randomStartColorRGUI);
    k.Flag(20, "enableStretchDir", s.enableStretchDir);
    k.Flag(21, "enableUnscaledTime", s.enableUnscaled);
    k.Flag(22, "enableGammaCorrection", s.enableGammaCorrection);
}

template <class Keys>
void DescribeKeys(Keys& k, MulParticleShape& m) {
    k.Byte(0, "shape", m.shape);
    k.Float(1, "emitterRadius", m.emitterRadius);
    k.Float(2, "emitterAngle", m.emitterAngle);
    k.Float(3, "radiusThickness", m.radiusThickness);
    k.Float(4, "arc", m.arc);
    k.Byte(5, "shapeMode", m.shapeMode);
    k.Float(6, "spread", m.spread);
    k.Float(7, "speed", m.speed);
    k.Float(8, "length", m.length);
    k.Vec3(9, "position", m.position);
    k.Vec3(10, "rotation", m.rotation);
    k.Vec3(11, "scale", m.scale);
    k.Flag(12, "enableFixdEmitter", m.enableFixdEmitter);
    k.Int(13, "fixdEmitterRandomSeek", m.fixdEmitterRandomSeek);
    k.Byte(14, "emitFrom", m.emitFrom);
    k.Vec3(15, "radiusThicknessVec3", m.radiusThicknessVec3);
    k.Float(16, "randomizeDirection", m.randomizeDirection);
    k.Float(17, "spherizeDirection", m.spherizeDirection);
    k.Float(18, "randomizePosition", m.randomizePosition);
    k.Float(19, "randomLinearRange", m.randomLinearRange);
}

template <class Keys>
void DescribeKeys(Keys& k, MulUVAnimation& m) {
    /// Two floats, each cut towards zero.
    k.Tiles(0, "tiles", m.tiles);
    k.Byte(1, "animationType", m.animationType);
    k.Curve(2, "lifeCurve", m.lifeCurve);
    k.Int(3, "count", m.count);
    k.Float(4, "cycles", m.cycles);
    k.Flag(5, "enableCurve", m.enableCurve);
}

template <class Keys>
void DescribeKeys(Keys& k, MulUV0ZWAnimation& m) {
    k.Curve(0, "uvZCurve", m.uvZCurve);
    k.Curve(1, "uvWCurve", m.uvWCurve);
}

/// The keys of one burst. Key 0, `CreateData`, starts the next burst and selects nothing; the keys after it fill
/// that burst, so two bursts are CreateData and the first one's keys, then CreateData and the second one's.
template <class Keys>
void DescribeKeys(Keys& k, BurstData& m) {
    k.Flag(1, "isLoop", m.isLoop);
    k.Float(2, "interval", m.interval);
    k.Int(3, "cyclesCount", m.cyclesCount);
    k.Int(4, "emitCount", m.emitCount);
    k.Float(5, "delayTime", m.delayTime);
}
inline constexpr uint8_t kBurstCreateDataKey = 0;

template <class Keys>
void DescribeKeys(Keys& k, StartSize& m) {
    k.Flag(0, "separateAxes", m.separateAxes);
    k.MinMax(1, "minMaxCurveValueX", m.minMaxCurveValueX);
    k.MinMax(2, "minMaxCurveValueY", m.minMaxCurveValueY);
    k.MinMax(3, "minMaxCurveValueZ", m.minMaxCurveValueZ);
    k.Flag(4, "enableFixedRandom", m.enableFixedRandom);
    k.Float(5, "randomLinearRange", m.randomLinearRange);
    k.Int(6, "fixedEmitterRandomSeek", m.fixedEmitterRandomSeek);
}

template <class Keys>
void DescribeKeys(Keys& k, StartRotation& m) {
    k.MinMax(0, "minMaxCurveValueX", m.minMaxCurveValueX);
    k.MinMax(1, "minMaxCurveValueY", m.minMaxCurveValueY);
    k.MinMax(2, "minMaxCurveValueZ", m.minMaxCurveValueZ);
    k.Flag(3, "enableFixedRandom", m.enableFixedRandom);
    k.Float(4, "randomLinearRange", m.randomLinearRange);
    k.Int(5, "fixedEmitterRandomSeek", m.fixedEmitterRandomSeek);
}

template <class Keys>
void DescribeKeys(Keys& k, StartSpeed& m) {
    k.MinMax(0, "minMaxCurveValue", m.minMaxCurveValue);
    k.Flag(1, "enableFixedRandom", m.enableFixedRandom);
    k.Float(2, "randomLinearRange", m.randomLinearRange);
    k.Int(3, "fixedEmitterRandomSeek", m.fixedEmitterRandomSeek);
}

template <class Keys>
void DescribeKeys(Keys& k, StartLife& m) {
    k.MinMax(0, "minMaxCurveValue", m.minMaxCurveValue);
    k.Float(1, "maxLife", m.maxLife);
}

template <class Keys>
void DescribeKeys(Keys& k, VelocityOverLifeTime& m) {
    k.MinMax(0, "linearValueX", m.linearValueX);
    k.MinMax(1, "linearValueY", m.linearValueY);
    k.MinMax(2, "linearValueZ", m.linearValueZ);
    k.MinMax(3, "orbitalValueX", m.orbitalValueX);
    k.MinMax(4, "orbitalValueY", m.orbitalValueY);
    k.MinMax(5, "orbitalValueZ", m.orbitalValueZ);
    k.MinMax(6, "speedModifierValue", m.speedModifierValue);
    k.Flag(7, "enableCorrectCalc", m.enableCorrectCalc);
    k.MinMax(8, "axisValueX", m.axisValueX);
    k.MinMax(9, "axisValueY", m.axisValueY);
    k.MinMax(10, "axisValueZ", m.axisValueZ);
    k.Flag(11, "enableRadial", m.enableRadial);
    k.MinMax(12, "radialValue", m.radialValue);
}

/// Size over lifetime and rotation over lifetime have these keys only; the velocity limit starts with them.
template <class Keys>
void DescribeKeys(Keys& k, OverLifetimeAxes& m) {
    k.Flag(0, "separateAxes", m.separateAxes);
    k.MinMax(1, "minMaxCurveValueX", m.minMaxCurveValueX);
    k.MinMax(2, "minMaxCurveValueY", m.minMaxCurveValueY);
    k.MinMax(3, "minMaxCurveValueZ", m.minMaxCurveValueZ);
}

template <class Keys>
void DescribeKeys(Keys& k, ColorOverLifeTime& m) {
    k.Table(0, "gradientValue", m.gradientValue);
}

template <class Keys>
void DescribeKeys(Keys& k, LimitVelocityOverLifetime& m) {
    DescribeKeys(k, static_cast<OverLifetimeAxes&>(m));
    k.Byte(4, "simulationSpace", m.simulationSpace);
    k.Float(5, "dampen", m.dampen);
    k.MinMax(6, "minMaxCurveValueDrag", m.minMaxCurveValueDrag);
    k.Flag(7, "multipleyBySize", m.multipleyBySize);
    k.Flag(8, "multipleyByVelocity", m.multipleyByVelocity);
}

template <class Keys>
void DescribeKeys(Keys& k, RateOverTime& m) {
    k.Float(0, "maxValue", m.maxValue);
    k.MinMax(1, "minMaxCurveValue", m.minMaxCurveValue);
}

/// The trail module holds N + 1 items: N, then the link ids of the nodes whose trail components the particles take.
/// The sub-emitter module holds 4N + 1: an int-pool index of N, then per sub-emitter its event (byte), the link id
/// of its node (int), its inherit bits (int) and its probability (float). Their key ids are not read.
inline constexpr int kSubEmitterItems = 4;

/// A bounds of the section, as its centre and its size.
struct MulParticleBounds {
    template <class Fields>
    void Describe(Fields& f) {
        f.Floats("center", center);
        f.Floats("size", size);
    }
    skiff::Bounds ToBounds() const { return Bounds::FromCenterSize(center, size); }

    Vector3 center;
    Vector3 size;
};

/// A colour table of the section: a uint8 count of colours, then whether it steps rather than blends.
struct MulParticleColorTable : ParticleColorArrayValue {
    template <class Fields>
    void Describe(Fields& f) {
        f.Array("colors", value, fields::Width::Byte);
        f.Bool("isFixed", isFixed);
    }
};

/// A min-max value of the section: its mode, its two constants and an int32 count of curve segments.
struct MulParticleMinMax : ParticleMinMaxCurveValue {
    template <class Fields>
    void Describe(Fields& f) {
        f.Byte("mode", mode);
        f.Floats("constants", minMaxValue);
        f.Array("segments", curveValueMinMAX, fields::Width::Int);
    }
};

/// The shared section of one file, read once with it and never changed after. Every component of the file that
/// names a system fills its own setting from here: the module objects are its own, the curves stay the file's.
///
/// A module is a struct of (key, index) items whose type is its kind; a system lists its modules, in the order they
/// are applied, and a flag word that nothing reads.
class RGUIMulParticleRendererDataPool final : public IRGUISectionData {
public:
    using StructType = RGUIMulParticleRendererCore::StructType;
    using Module = SectionStruct<StructType>;

    static constexpr std::string_view kTag = "RGUIMulParticleRendererDataPool";

    template <class Fields>
    void Describe(Fields& f) {
        f.List("bounds", boundsPool, fields::Width::Int);
        f.List("colorTables", colorValuePool, fields::Width::Int);
        f.List("minMaxValues", minMaxValuePool, fields::Width::Int);
        f.List("modules", structPool, fields::Width::Int);
        f.List("systems", mulParticlePool, fields::Width::Int);
    }
    /// Checks each system's modules against the module pool and each item's index against the pool it selects, which
    /// throws ReadError and fails the file.
    void Check(const RGUIData& owner);

    /// Pours system `data` into `setting`, one setter per module, with module objects from the library's pools.
    /// `data` must be below `GetRecordCount()`, as the component records' checks make it.
    void SetMulParticleRendererData(MulParticleSetting& setting, int data) const;

    int GetRecordCount() const { return static_cast<int>(mulParticlePool.size()); }
    const SectionModules& GetSystem(int data) const { return mulParticlePool[data]; }

    /// The section of a file, or null when it has none.
    static const RGUIMulParticleRendererDataPool* Of(const RGUIData& file, RGUIData::SerializeID section);
    /// Lets the UI data reader read sections 13 and 16.
    static void RegisterSections();

    std::vector<MulParticleBounds> boundsPool;
    std::vector<MulParticleColorTable> colorValuePool;
    std::vector<MulParticleMinMax> minMaxValuePool;
    std::vector<Module> structPool;
    std::vector<SectionModules> mulParticlePool;

private:
    void CheckItems(const Module& module) const;

    const RGUIData* file = nullptr;
};

/// The two sections share one layout and one reader; each kind's name is kept for the section it reads.
using RGUIMulParticleRendererCPUDataPool = RGUIMulParticleRendererDataPool;
using RGUIMulMeshRendererCPUDataPool = RGUIMulParticleRendererDataPool;

/// The record of a component of either kind: the number of its system in the section of its kind.
template <ComType Kind>
struct MulParticleRendererItem {
    using Section = RGUIMulParticleRendererDataPool;
    static constexpr std::string_view kPoolName = Kind == ComType::MulParticleRendererCPU
                                                      ? "RGUIMulParticleRendererComDataPool"
                                                      : "RGUIMulMeshRendererComDataPool";
    static constexpr RGUIData::SerializeID kSection = Kind == ComType::MulParticleRendererCPU
                                                          ? RGUIData::SerializeID::MulParticleRendererPool
                                                          : RGUIData::SerializeID::MulMeshRendererPool;

    template <class Fields>
    void Describe(Fields& f) {
        f.Int("dataId", dataId);
    }

    int32_t dataId = 0;
};

}  // namespace skiff
