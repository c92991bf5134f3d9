/*
 * Describes the numbered settings of particle system modules, curves, gradients and bursts in one
 * compile-time table, so that code holding only a struct type and a key number can read or write
 * the matching C++ member. The `Keys` templates turn a member pointer into a table entry with
 * type-erased accessors, and those pass data through a `HostParticleValue`. `MakeIndex` then
 * records where the entries of a struct type begin, and a compile-time check of the numbering lets
 * `Find` use the key as a plain offset. To apply a setting, a caller takes an entry from `Find` or
 * `Of`, gets the object from `GetTarget` for the same struct type, and hands that object to the
 * entry's function. The on/off flags are not part of the table and are reached through
 * `GetEnabled`. All table data is constant, so the lookups share no changing state.
 */
#include "world/effects/particle_system_keys.h"

#include <array>
#include <type_traits>

namespace skiff {
namespace {

using Kind = HostParticleKeyKind;
using Type = RGUIParticleSystemCore::StructType;
using Value = HostParticleValue;

// Derives the kind of a setting from the C++ type of its member, so changing a member's type in a
// module also changes the kind its key announces. Different types may share a kind: `int` and
// `uint32_t` are both `Int`, and an enum is `Byte` whatever its underlying size. Code that looks
// only at the kind therefore cannot tell an enum from a `uint8_t`; the entry's `describe` function
// can do that for named enums.
template <class Field>
constexpr Kind KindOf() {
    // The tests are exact type matches, so a type such as `double` or `int64_t` matches none of
    // them and ends in the `static_assert`. Its condition depends on `Field`, which delays the
    // failure until that last branch is really instantiated for some type. A new type of setting
    // needs a branch here and matching ones in `Assign` and `ValueOf`, which have no such final
    // check and would silently do nothing for it.
    if constexpr (std::is_same_v<Field, bool>)
        return Kind::Bool;
    else if constexpr (std::is_same_v<Field, float>)
        return Kind::Float;
    else if constexpr (std::is_same_v<Field, int>)
        return Kind::Int;
    else if constexpr (std::is_same_v<Field, uint32_t>)
        return Kind::Int;
    else if constexpr (std::is_same_v<Field, int16_t>)
        return Kind::Short;
    else if constexpr (std::is_same_v<Field, uint8_t> || std::is_enum_v<Field>)
        return Kind::Byte;
    else if constexpr (std::is_same_v<Field, Vector2>)
        return Kind::Float2;
    else if constexpr (std::is_same_v<Field, Vector3>)
        return Kind::Float3;
    else if constexpr (std::is_same_v<Field, Color>)
        return Kind::Color;
    else if constexpr (std::is_same_v<Field, AnimationCurve>)
        return Kind::Curve;
    else if constexpr (std::is_same_v<Field, Gradient>)
        return Kind::Gradient;
    else if constexpr (std::is_same_v<Field, host::MinMaxCurve>)
        return Kind::MinMaxCurve;
    else if constexpr (std::is_same_v<Field, host::MinMaxGradient>)
        return Kind::MinMaxGradient;
    else
        static_assert(sizeof(Field) == 0, "a setting of a kind that files cannot hold");
}

// Stores a value in a member, choosing which part of `value` to read from the member's type alone.
// The value's kind is not checked, so the caller must have filled the part that belongs to the
// key's kind. Curves and gradients arrive by pointer; the member is assigned from what the pointer
// refers to, and the pointer itself is not kept. A null pointer resets the member to a
// default-constructed object.
template <class Field>
void Assign(Field& field, const Value& value) {
    // `bool` has to come before the integral branch because it is an integral type too. Here only
    // exactly 1 means true, so 2 gives false, whereas the cast further down would turn 2 into
    // true. That cast has no range check: 300 stored in a `uint8_t` becomes 44, and 70000 in an
    // `int16_t` becomes 4464. A `Vector2` takes x and y and drops z, so (1, 2, 5) is stored as (1,
    // 2).
    if constexpr (std::is_same_v<Field, bool>)
        field = value.integer == 1;
    else if constexpr (std::is_same_v<Field, float>)
        field = value.number;
    else if constexpr (std::is_integral_v<Field> || std::is_enum_v<Field>)
        field = static_cast<Field>(value.integer);
    else if constexpr (std::is_same_v<Field, Vector2>)
        field = {value.vector.x, value.vector.y};
    else if constexpr (std::is_same_v<Field, Vector3>)
        field = value.vector;
    else if constexpr (std::is_same_v<Field, Color>)
        field = value.color;
    else if constexpr (std::is_same_v<Field, AnimationCurve>)
        field = value.curve ? *value.curve : AnimationCurve{};
    else if constexpr (std::is_same_v<Field, Gradient>)
        field = value.gradient ? *value.gradient : Gradient{};
    else if constexpr (std::is_same_v<Field, host::MinMaxCurve>)
        field = value.minMaxCurve ? *value.minMaxCurve : Field{};
    else if constexpr (std::is_same_v<Field, host::MinMaxGradient>)
        field = value.minMaxGradient ? *value.minMaxGradient : Field{};
}

// The reverse of `Assign`: it fills the one part of the value that belongs to the member's type.
// For curves and gradients the result holds a pointer into the object being read, not a copy. Such
// a value must not outlive that object, and a later change of the member shows through it.
template <class Field>
Value ValueOf(const Field& field) {
    // Only one part is written below, so a reader has to pick the part by the key's kind and leave
    // the others alone.
    Value value;
    // A `uint32_t` above the signed range goes out as a negative number and comes back unchanged
    // through the cast in `Assign`: 0xFFFFFFFF is handed out as -1 and stored again as 0xFFFFFFFF.
    // A `Vector2` travels in the three-part vector with z set to 0.
    if constexpr (std::is_same_v<Field, bool>)
        value.integer = field ? 1 : 0;
    else if constexpr (std::is_same_v<Field, float>)
        value.number = field;
    else if constexpr (std::is_integral_v<Field> || std::is_enum_v<Field>)
        value.integer = static_cast<int32_t>(field);
    else if constexpr (std::is_same_v<Field, Vector2>)
        value.vector = {field.x, field.y, 0};
    else if constexpr (std::is_same_v<Field, Vector3>)
        value.vector = field;
    else if constexpr (std::is_same_v<Field, Color>)
        value.color = field;
    else if constexpr (std::is_same_v<Field, AnimationCurve>)
        value.curve = &field;
    else if constexpr (std::is_same_v<Field, Gradient>)
        value.gradient = &field;
    else if constexpr (std::is_same_v<Field, host::MinMaxCurve>)
        value.minMaxCurve = &field;
    else if constexpr (std::is_same_v<Field, host::MinMaxGradient>)
        value.minMaxGradient = &field;
    return value;
}

// Declared without a body on purpose of the language rule it gives: anything but a pointer to a
// data member finds no matching definition and stops the build.
template <class Member>
struct FieldOf;
// Takes the declared type of the member out of a member pointer, so for `&Burst::time` it yields
// the type of `time`. `Class` is deduced and then dropped. It need not be the struct named in the
// table, because a pointer to an inherited member carries the base class as its class.
template <class Class, class Field>
struct FieldOf<Field Class::*> {
    using Type = Field;
};

// Builds table entries for one struct type, tying the C++ type `Target` to the `structType` it is
// listed under. The entries take `void*` and cast it straight to `Target`, so the pointer passed
// in must refer to a `Target` object; nothing checks this at run time. Settings without a plain
// member, such as a burst's `minCount` and `maxCount`, have their entries spelled out in the
// table, where they go through the setter and getter and narrow the integer to 16 bits.
template <class Target, Type structType>
struct Keys {
    /// A plain setting.
    template <auto member>
    static constexpr HostParticleKey Field(uint8_t key, std::string_view name) {
        using F = typename FieldOf<decltype(member)>::Type;
        // Stays null unless the member's type is a named enum, so callers have to test it before
        // calling.
        const EnumInfo* (*describe)() = nullptr;
        // `F{}` serves only to select the `DescribeEnum` overload by type; its value is not the
        // current setting. The `if constexpr` keeps the call from being compiled for types that
        // have no such overload.
        if constexpr (NamedEnum<F>) describe = [] { return &DescribeEnum(F{}); };
        // The member pointer is a template argument, so the lambdas capture nothing and convert to
        // ordinary function pointers. This is what allows the table to be `constexpr`; a captured
        // member pointer would rule out the conversion. Key and name are passed separately from
        // the member, so two keys can lead to one member: in `MinMaxCurve`, key 4 `constantMax`
        // and key 6 `constant` both read and write `constantMax`, and the later write wins.
        return {structType,
                key,
                KindOf<F>(),
                name,
                [](void* target, const Value& value) { Assign(static_cast<Target*>(target)->*member, value); },
                [](const void* target) { return ValueOf(static_cast<const Target*>(target)->*member); },
                describe};
    }
    /// The `…Multiplier` form of a min-max setting.
    template <auto member>
    static constexpr HostParticleKey Multiplier(uint8_t key, std::string_view name) {
        // The kind is fixed to `Float` instead of being derived, since the member is a whole curve
        // while the key carries one number. The plain key and its multiplier key work on the same
        // member, as keys 27 and 28 of the main module do with `startDelay`. The order of writes
        // therefore matters: the plain key assigns the entire member, so a multiplier written
        // before it is lost.
        return {structType,
                key,
                Kind::Float,
                name,
                [](void* target, const Value& value) {
                    (static_cast<Target*>(target)->*member).SetMultiplier(value.number);
                },
                [](const void* target) {
                    // Only `number` is filled, in line with the `Float` kind of the entry.
                    Value value;
                    value.number = (static_cast<const Target*>(target)->*member).GetMultiplier();
                    return value;
                }};
    }
    /// A key that the reader treats on its own, or ignores.
    static constexpr HostParticleKey Own(uint8_t key, Kind kind, std::string_view name) {
        // Both accessors are null, so code that walks the table must test them before calling. The
        // entry still has to exist: it gives the key's kind and name, and it fills the key's place
        // in the numbering. Dropping `randomSeed`, for instance, would only shorten the main
        // module's run, but dropping `burstCount`, key 4 of the emission module, would leave a gap
        // that `AreKeysInOrder` rejects.
        return {structType, key, kind, name, nullptr, nullptr};
    }
};

using Main = host::ParticleMainModule;
using Emission = host::ParticleEmissionModule;
using Shape = host::ParticleShapeModule;
using Velocity = host::ParticleVelocityOverLifetimeModule;
using Limit = host::ParticleLimitVelocityOverLifetimeModule;
using Inherit = host::ParticleInheritVelocityModule;
using LifetimeBySpeed = host::ParticleLifetimeByEmitterSpeedModule;
using Force = host::ParticleForceOverLifetimeModule;
using ColorOverLifetime = host::ParticleColorOverLifetimeModule;
using Size = host::ParticleSizeOverLifetimeModule;
using SizeBySpeed = host::ParticleSizeBySpeedModule;
using Rotation = host::ParticleRotationOverLifetimeModule;
using RotationBySpeed = host::ParticleRotationBySpeedModule;
using External = host::ParticleExternalForcesModule;
using Collision = host::ParticleCollisionModule;
using Sheet = host::ParticleTextureSheetAnimationModule;
using Custom = host::ParticleCustomDataModule;
using Renderer = host::ParticleSystemRenderer;
using Curve = host::MinMaxCurve;
using Grad = host::MinMaxGradient;
using Burst = host::Burst;

using MainKeys = Keys<Main, Type::MainModule>;
using EmissionKeys = Keys<Emission, Type::EmissionModule>;
using ShapeKeys = Keys<Shape, Type::ShapeModule>;
using VelocityKeys = Keys<Velocity, Type::VelocityOverLifetimeModule>;
using LimitKeys = Keys<Limit, Type::LimitVelocityOverLifetimeModule>;
using InheritKeys = Keys<Inherit, Type::InheritVelocityModule>;
using LifetimeKeys = Keys<LifetimeBySpeed, Type::LifetimeByEmitterSpeedModule>;
using ForceKeys = Keys<Force, Type::ForceOverLifetimeModule>;
using ColorKeys = Keys<ColorOverLifetime, Type::ColorOverLifetimeModule>;
using SizeKeys = Keys<Size, Type::SizeOverLifetimeModule>;
using SizeBySpeedKeys = Keys<SizeBySpeed, Type::SizeBySpeedModule>;
using RotationKeys = Keys<Rotation, Type::RotationOverLifetimeModule>;
using RotationBySpeedKeys = Keys<RotationBySpeed, Type::RotationBySpeedModule>;
using ExternalKeys = Keys<External, Type::ExternalForcesModule>;
using CollisionKeys = Keys<Collision, Type::CollisionModule>;
using SubEmitterKeys = Keys<host::ParticleSubEmittersModule, Type::SubEmittersModule>;
using SheetKeys = Keys<Sheet, Type::TextureSheetAnimationModule>;
using CustomKeys = Keys<Custom, Type::CustomDataModule>;
using RendererKeys = Keys<Renderer, Type::RendererModule>;
using CurveKeys = Keys<Curve, Type::MinMaxCurve>;
using GradientKeys = Keys<Grad, Type::MinMaxGradient>;
using BurstKeys = Keys<Burst, Type::Burst>;

// clang-format off
constexpr HostParticleKey kKeys[] = {
    MainKeys::Multiplier<&Main::startRotationX>(0, "startRotationXMultiplier"),
    MainKeys::Field<&Main::startRotationY>(1, "startRotationY"),
    MainKeys::Multiplier<&Main::startRotationY>(2, "startRotationYMultiplier"),
    MainKeys::Field<&Main::startRotationZ>(3, "startRotationZ"),
    MainKeys::Own(4, Kind::Float, "startRotationZMultiplier"),
    MainKeys::Field<&Main::flipRotation>(5, "flipRotation"),
    MainKeys::Field<&Main::startColor>(6, "startColor"),
    MainKeys::Field<&Main::gravityModifier>(7, "gravityModifier"),
    MainKeys::Multiplier<&Main::gravityModifier>(8, "gravityModifierMultiplier"),
    MainKeys::Field<&Main::simulationSpace>(9, "simulationSpace"),
    MainKeys::Own(10, Kind::Short, "customSimulationSpace"),
    MainKeys::Field<&Main::simulationSpeed>(11, "simulationSpeed"),
    MainKeys::Field<&Main::useUnscaledTime>(12, "useUnscaledTime"),
    MainKeys::Field<&Main::scalingMode>(13, "scalingMode"),
    MainKeys::Field<&Main::playOnAwake>(14, "playOnAwake"),
    MainKeys::Field<&Main::maxParticles>(15, "maxParticles"),
    MainKeys::Field<&Main::emitterVelocityMode>(16, "emitterVelocityMode"),
    MainKeys::Field<&Main::stopAction>(17, "stopAction"),
    MainKeys::Field<&Main::ringBufferMode>(18, "ringBufferMode"),
    MainKeys::Field<&Main::startRotationX>(19, "startRotationX"),
    MainKeys::Field<&Main::ringBufferLoopRange>(20, "ringBufferLoopRange"),
    MainKeys::Multiplier<&Main::startRotation>(21, "startRotationMultiplier"),
    MainKeys::Field<&Main::startRotation3D>(22, "startRotation3D"),
    MainKeys::Own(23, Kind::Float3, "emitterVelocity"),
    MainKeys::Field<&Main::duration>(24, "duration"),
    MainKeys::Field<&Main::loop>(25, "loop"),
    MainKeys::Field<&Main::prewarm>(26, "prewarm"),
    MainKeys::Field<&Main::startDelay>(27, "startDelay"),
    MainKeys::Multiplier<&Main::startDelay>(28, "startDelayMultiplier"),
    MainKeys::Field<&Main::startLifetime>(29, "startLifetime"),
    MainKeys::Multiplier<&Main::startLifetime>(30, "startLifetimeMultiplier"),
    MainKeys::Field<&Main::startSpeed>(31, "startSpeed"),
    MainKeys::Multiplier<&Main::startSpeed>(32, "startSpeedMultiplier"),
    MainKeys::Field<&Main::startSize3D>(33, "startSize3D"),
    MainKeys::Field<&Main::startSize>(34, "startSize"),
    MainKeys::Multiplier<&Main::startSize>(35, "startSizeMultiplier"),
    MainKeys::Field<&Main::startSizeX>(36, "startSizeX"),
    MainKeys::Multiplier<&Main::startSizeX>(37, "startSizeXMultiplier"),
    MainKeys::Field<&Main::startSizeY>(38, "startSizeY"),
    MainKeys::Multiplier<&Main::startSizeY>(39, "startSizeYMultiplier"),
    MainKeys::Field<&Main::startSizeZ>(40, "startSizeZ"),
    MainKeys::Multiplier<&Main::startSizeZ>(41, "startSizeZMultiplier"),
    MainKeys::Field<&Main::startRotation>(42, "startRotation"),
    MainKeys::Field<&Main::cullingMode>(43, "cullingMode"),
    MainKeys::Own(44, Kind::Int, "randomSeed"),

    EmissionKeys::Field<&Emission::rateOverTime>(0, "rateOverTime"),
    EmissionKeys::Multiplier<&Emission::rateOverTime>(1, "rateOverTimeMultiplier"),
    EmissionKeys::Field<&Emission::rateOverDistance>(2, "rateOverDistance"),
    EmissionKeys::Multiplier<&Emission::rateOverDistance>(3, "rateOverDistanceMultiplier"),
    EmissionKeys::Own(4, Kind::Byte, "burstCount"),
    EmissionKeys::Own(5, Kind::Burst, "burstIndex"),

    ShapeKeys::Field<&Shape::useMeshColors>(0, "useMeshColors"),
    ShapeKeys::Field<&Shape::normalOffset>(1, "normalOffset"),
    ShapeKeys::Field<&Shape::meshSpawnMode>(2, "meshSpawnMode"),
    ShapeKeys::Field<&Shape::meshSpawnSpread>(3, "meshSpawnSpread"),
    ShapeKeys::Field<&Shape::meshSpawnSpeed>(4, "meshSpawnSpeed"),
    ShapeKeys::Multiplier<&Shape::meshSpawnSpeed>(5, "meshSpawnSpeedMultiplier"),
    ShapeKeys::Field<&Shape::arc>(6, "arc"),
    ShapeKeys::Field<&Shape::arcMode>(7, "arcMode"),
    ShapeKeys::Field<&Shape::arcSpread>(8, "arcSpread"),
    ShapeKeys::Field<&Shape::meshMaterialIndex>(9, "meshMaterialIndex"),
    ShapeKeys::Field<&Shape::arcSpeed>(10, "arcSpeed"),
    ShapeKeys::Field<&Shape::donutRadius>(11, "donutRadius"),
    ShapeKeys::Field<&Shape::position>(12, "position"),
    ShapeKeys::Field<&Shape::rotation>(13, "rotation"),
    ShapeKeys::Field<&Shape::scale>(14, "scale"),
    ShapeKeys::Field<&Shape::textureClipChannel>(15, "textureClipChannel"),
    ShapeKeys::Field<&Shape::textureClipThreshold>(16, "textureClipThreshold"),
    ShapeKeys::Field<&Shape::textureColorAffectsParticles>(17, "textureColorAffectsParticles"),
    ShapeKeys::Field<&Shape::textureAlphaAffectsParticles>(18, "textureAlphaAffectsParticles"),
    ShapeKeys::Multiplier<&Shape::arcSpeed>(19, "arcSpeedMultiplier"),
    ShapeKeys::Field<&Shape::useMeshMaterialIndex>(20, "useMeshMaterialIndex"),
    ShapeKeys::Own(21, Kind::Int, "spriteRenderer"),
    ShapeKeys::Own(22, Kind::Int, "sprite"),
    ShapeKeys::Field<&Shape::shapeType>(23, "shapeType"),
    ShapeKeys::Field<&Shape::randomDirectionAmount>(24, "randomDirectionAmount"),
    ShapeKeys::Field<&Shape::sphericalDirectionAmount>(25, "sphericalDirectionAmount"),
    ShapeKeys::Field<&Shape::randomPositionAmount>(26, "randomPositionAmount"),
    ShapeKeys::Field<&Shape::alignToDirection>(27, "alignToDirection"),
    ShapeKeys::Field<&Shape::radius>(28, "radius"),
    ShapeKeys::Field<&Shape::radiusMode>(29, "radiusMode"),
    ShapeKeys::Field<&Shape::radiusSpread>(30, "radiusSpread"),
    ShapeKeys::Field<&Shape::radiusSpeed>(31, "radiusSpeed"),
    ShapeKeys::Multiplier<&Shape::radiusSpeed>(32, "radiusSpeedMultiplier"),
    ShapeKeys::Field<&Shape::radiusThickness>(33, "radiusThickness"),
    ShapeKeys::Field<&Shape::angle>(34, "angle"),
    ShapeKeys::Field<&Shape::length>(35, "length"),
    ShapeKeys::Field<&Shape::boxThickness>(36, "boxThickness"),
    ShapeKeys::Field<&Shape::meshShapeType>(37, "meshShapeType"),
    ShapeKeys::Own(38, Kind::Int, "mesh"),
    ShapeKeys::Own(39, Kind::Int, "meshRenderer"),
    ShapeKeys::Own(40, Kind::Int, "skinnedMeshRenderer"),
    ShapeKeys::Field<&Shape::textureBilinearFiltering>(41, "textureBilinearFiltering"),
    ShapeKeys::Field<&Shape::textureUVChannel>(42, "textureUVChannel"),

    VelocityKeys::Field<&Velocity::speedModifier>(0, "speedModifier"),
    VelocityKeys::Multiplier<&Velocity::radial>(1, "radialMultiplier"),
    VelocityKeys::Field<&Velocity::radial>(2, "radial"),
    VelocityKeys::Multiplier<&Velocity::orbitalOffsetZ>(3, "orbitalOffsetZMultiplier"),
    VelocityKeys::Multiplier<&Velocity::orbitalOffsetY>(4, "orbitalOffsetYMultiplier"),
    VelocityKeys::Multiplier<&Velocity::orbitalOffsetX>(5, "orbitalOffsetXMultiplier"),
    VelocityKeys::Field<&Velocity::orbitalOffsetZ>(6, "orbitalOffsetZ"),
    VelocityKeys::Field<&Velocity::orbitalOffsetY>(7, "orbitalOffsetY"),
    VelocityKeys::Field<&Velocity::orbitalOffsetX>(8, "orbitalOffsetX"),
    VelocityKeys::Multiplier<&Velocity::orbitalZ>(9, "orbitalZMultiplier"),
    VelocityKeys::Multiplier<&Velocity::orbitalY>(10, "orbitalYMultiplier"),
    VelocityKeys::Multiplier<&Velocity::orbitalX>(11, "orbitalXMultiplier"),
    VelocityKeys::Field<&Velocity::orbitalZ>(12, "orbitalZ"),
    VelocityKeys::Field<&Velocity::orbitalY>(13, "orbitalY"),
    VelocityKeys::Field<&Velocity::orbitalX>(14, "orbitalX"),
    VelocityKeys::Multiplier<&Velocity::z>(15, "zMultiplier"),
    VelocityKeys::Multiplier<&Velocity::y>(16, "yMultiplier"),
    VelocityKeys::Multiplier<&Velocity::x>(17, "xMultiplier"),
    VelocityKeys::Field<&Velocity::z>(18, "z"),
    VelocityKeys::Field<&Velocity::y>(19, "y"),
    VelocityKeys::Field<&Velocity::x>(20, "x"),
    VelocityKeys::Multiplier<&Velocity::speedModifier>(21, "speedModifierMultiplier"),
    VelocityKeys::Field<&Velocity::space>(22, "space"),

    LimitKeys::Field<&Limit::limitX>(0, "limitX"),
    LimitKeys::Multiplier<&Limit::limitX>(1, "limitXMultiplier"),
    LimitKeys::Field<&Limit::limitY>(2, "limitY"),
    LimitKeys::Multiplier<&Limit::limitY>(3, "limitYMultiplier"),
    LimitKeys::Field<&Limit::limitZ>(4, "limitZ"),
    LimitKeys::Multiplier<&Limit::limitZ>(5, "limitZMultiplier"),
    LimitKeys::Field<&Limit::limit>(6, "limit"),
    LimitKeys::Multiplier<&Limit::limit>(7, "limitMultiplier"),
    LimitKeys::Field<&Limit::dampen>(8, "dampen"),
    LimitKeys::Field<&Limit::separateAxes>(9, "separateAxes"),
    LimitKeys::Field<&Limit::space>(10, "space"),
    LimitKeys::Field<&Limit::drag>(11, "drag"),
    LimitKeys::Multiplier<&Limit::drag>(12, "dragMultiplier"),
    LimitKeys::Field<&Limit::multiplyDragByParticleSize>(13, "multiplyDragByParticleSize"),
    LimitKeys::Field<&Limit::multiplyDragByParticleVelocity>(14, "multiplyDragByParticleVelocity"),

    InheritKeys::Field<&Inherit::mode>(0, "mode"),
    InheritKeys::Field<&Inherit::curve>(1, "curve"),
    InheritKeys::Multiplier<&Inherit::curve>(2, "curveMultiplier"),

    LifetimeKeys::Field<&LifetimeBySpeed::curve>(0, "curve"),
    LifetimeKeys::Own(1, Kind::Float, "curveMultiplier"),
    LifetimeKeys::Field<&LifetimeBySpeed::range>(2, "range"),

    ForceKeys::Field<&Force::x>(0, "x"),
    ForceKeys::Field<&Force::y>(1, "y"),
    ForceKeys::Field<&Force::z>(2, "z"),
    ForceKeys::Multiplier<&Force::x>(3, "xMultiplier"),
    ForceKeys::Multiplier<&Force::y>(4, "yMultiplier"),
    ForceKeys::Multiplier<&Force::z>(5, "zMultiplier"),
    ForceKeys::Field<&Force::space>(6, "space"),
    ForceKeys::Field<&Force::randomized>(7, "randomized"),

    ColorKeys::Field<&ColorOverLifetime::color>(0, "color"),

    SizeKeys::Field<&Size::size>(0, "size"),
    SizeKeys::Multiplier<&Size::size>(1, "sizeMultiplier"),
    SizeKeys::Field<&Size::x>(2, "x"),
    SizeKeys::Multiplier<&Size::x>(3, "xMultiplier"),
    SizeKeys::Field<&Size::y>(4, "y"),
    SizeKeys::Multiplier<&Size::y>(5, "yMultiplier"),
    SizeKeys::Field<&Size::z>(6, "z"),
    SizeKeys::Multiplier<&Size::z>(7, "zMultiplier"),
    SizeKeys::Field<&Size::separateAxes>(8, "separateAxes"),

    SizeBySpeedKeys::Field<&SizeBySpeed::size>(0, "size"),
    SizeBySpeedKeys::Multiplier<&SizeBySpeed::size>(1, "sizeMultiplier"),
    SizeBySpeedKeys::Field<&SizeBySpeed::x>(2, "x"),
    SizeBySpeedKeys::Multiplier<&SizeBySpeed::x>(3, "xMultiplier"),
    SizeBySpeedKeys::Field<&SizeBySpeed::y>(4, "y"),
    SizeBySpeedKeys::Multiplier<&SizeBySpeed::y>(5, "yMultiplier"),
    SizeBySpeedKeys::Field<&SizeBySpeed::z>(6, "z"),
    SizeBySpeedKeys::Multiplier<&SizeBySpeed::z>(7, "zMultiplier"),
    SizeBySpeedKeys::Field<&SizeBySpeed::separateAxes>(8, "separateAxes"),
    SizeBySpeedKeys::Field<&SizeBySpeed::range>(9, "range"),

    RotationKeys::Field<&Rotation::x>(0, "x"),
    RotationKeys::Multiplier<&Rotation::x>(1, "xMultiplier"),
    RotationKeys::Field<&Rotation::y>(2, "y"),
    RotationKeys::Multiplier<&Rotation::y>(3, "yMultiplier"),
    RotationKeys::Field<&Rotation::z>(4, "z"),
    RotationKeys::Multiplier<&Rotation::z>(5, "zMultiplier"),
    RotationKeys::Field<&Rotation::separateAxes>(6, "separateAxes"),

    RotationBySpeedKeys::Field<&RotationBySpeed::x>(0, "x"),
    RotationBySpeedKeys::Multiplier<&RotationBySpeed::x>(1, "xMultiplier"),
    RotationBySpeedKeys::Field<&RotationBySpeed::y>(2, "y"),
    RotationBySpeedKeys::Multiplier<&RotationBySpeed::y>(3, "yMultiplier"),
    RotationBySpeedKeys::Field<&RotationBySpeed::z>(4, "z"),
    RotationBySpeedKeys::Multiplier<&RotationBySpeed::z>(5, "zMultiplier"),
    RotationBySpeedKeys::Field<&RotationBySpeed::separateAxes>(6, "separateAxes"),
    RotationBySpeedKeys::Field<&RotationBySpeed::range>(7, "range"),

    ExternalKeys::Field<&External::multiplier>(0, "multiplier"),
    ExternalKeys::Field<&External::multiplierCurve>(1, "multiplierCurve"),
    ExternalKeys::Field<&External::influenceFilter>(2, "influenceFilter"),
    ExternalKeys::Field<&External::influenceMask>(3, "influenceMask"),
    ExternalKeys::Own(4, Kind::Int, "influenceCount"),

    CollisionKeys::Multiplier<&Collision::lifetimeLoss>(0, "lifetimeLossMultiplier"),
    CollisionKeys::Field<&Collision::multiplyColliderForceByParticleSize>(1, "multiplyColliderForceByParticleSize"),
    CollisionKeys::Field<&Collision::multiplyColliderForceByParticleSpeed>(2, "multiplyColliderForceByParticleSpeed"),
    CollisionKeys::Field<&Collision::multiplyColliderForceByCollisionAngle>(3, "multiplyColliderForceByCollisionAngle"),
    CollisionKeys::Field<&Collision::colliderForce>(4, "colliderForce"),
    CollisionKeys::Field<&Collision::sendCollisionMessages>(5, "sendCollisionMessages"),
    CollisionKeys::Field<&Collision::radiusScale>(6, "radiusScale"),
    CollisionKeys::Field<&Collision::voxelSize>(7, "voxelSize"),
    CollisionKeys::Field<&Collision::quality>(8, "quality"),
    CollisionKeys::Field<&Collision::maxCollisionShapes>(9, "maxCollisionShapes"),
    CollisionKeys::Field<&Collision::enableDynamicColliders>(10, "enableDynamicColliders"),
    CollisionKeys::Field<&Collision::collidesWith>(11, "collidesWith"),
    CollisionKeys::Field<&Collision::maxKillSpeed>(12, "maxKillSpeed"),
    CollisionKeys::Field<&Collision::minKillSpeed>(13, "minKillSpeed"),
    CollisionKeys::Field<&Collision::lifetimeLoss>(14, "lifetimeLoss"),
    CollisionKeys::Multiplier<&Collision::bounce>(15, "bounceMultiplier"),
    CollisionKeys::Field<&Collision::bounce>(16, "bounce"),
    CollisionKeys::Multiplier<&Collision::dampen>(17, "dampenMultiplier"),
    CollisionKeys::Field<&Collision::dampen>(18, "dampen"),
    CollisionKeys::Field<&Collision::mode>(19, "mode"),
    CollisionKeys::Field<&Collision::type>(20, "type"),
    CollisionKeys::Own(21, Kind::Int, "planeCount"),
    CollisionKeys::Own(22, Kind::Link, "planeIndex"),

    SubEmitterKeys::Own(0, Kind::Int, "subEmitterIndex"),
    SubEmitterKeys::Own(1, Kind::Byte, "subEmitterCount"),

    SheetKeys::Field<&Sheet::numTilesX>(0, "numTilesX"),
    SheetKeys::Field<&Sheet::uvChannelMask>(1, "uvChannelMask"),
    SheetKeys::Field<&Sheet::rowIndex>(2, "rowIndex"),
    SheetKeys::Field<&Sheet::cycleCount>(3, "cycleCount"),
    SheetKeys::Multiplier<&Sheet::startFrame>(4, "startFrameMultiplier"),
    SheetKeys::Field<&Sheet::startFrame>(5, "startFrame"),
    SheetKeys::Multiplier<&Sheet::frameOverTime>(6, "frameOverTimeMultiplier"),
    SheetKeys::Field<&Sheet::frameOverTime>(7, "frameOverTime"),
    SheetKeys::Field<&Sheet::rowMode>(8, "rowMode"),
    SheetKeys::Field<&Sheet::animation>(9, "animation"),
    SheetKeys::Field<&Sheet::numTilesY>(10, "numTilesY"),
    SheetKeys::Field<&Sheet::speedRange>(11, "speedRange"),
    SheetKeys::Field<&Sheet::fps>(12, "fps"),
    SheetKeys::Own(13, Kind::Float, "timeMode"),
    SheetKeys::Own(14, Kind::Float, "mode"),

    CustomKeys::Field<&Custom::mode1>(0, "mode1"),
    CustomKeys::Field<&Custom::vecComponentCount1>(1, "vecComponentCount1"),
    CustomKeys::Field<&Custom::x1>(2, "x1"),
    CustomKeys::Field<&Custom::y1>(3, "y1"),
    CustomKeys::Field<&Custom::z1>(4, "z1"),
    CustomKeys::Field<&Custom::w1>(5, "w1"),
    CustomKeys::Field<&Custom::color1>(6, "color1"),
    CustomKeys::Field<&Custom::mode2>(7, "mode2"),
    CustomKeys::Field<&Custom::vecComponentCount2>(8, "vecComponentCount2"),
    CustomKeys::Field<&Custom::x2>(9, "x2"),
    CustomKeys::Field<&Custom::y2>(10, "y2"),
    CustomKeys::Field<&Custom::z2>(11, "z2"),
    CustomKeys::Field<&Custom::w2>(12, "w2"),
    CustomKeys::Field<&Custom::color2>(13, "color2"),

    RendererKeys::Own(0, Kind::Int, "sharedMaterial"),
    RendererKeys::Field<&Renderer::sortMode>(1, "sortMode"),
    RendererKeys::Field<&Renderer::cameraVelocityScale>(2, "cameraVelocityScale"),
    RendererKeys::Field<&Renderer::normalDirection>(3, "normalDirection"),
    RendererKeys::Field<&Renderer::shadowBias>(4, "shadowBias"),
    RendererKeys::Field<&Renderer::sortingFudge>(5, "sortingFudge"),
    RendererKeys::Field<&Renderer::minParticleSize>(6, "minParticleSize"),
    RendererKeys::Field<&Renderer::maxParticleSize>(7, "maxParticleSize"),
    RendererKeys::Field<&Renderer::pivot>(8, "pivot"),
    RendererKeys::Field<&Renderer::flip>(9, "flip"),
    RendererKeys::Field<&Renderer::maskInteraction>(10, "maskInteraction"),
    RendererKeys::Own(11, Kind::Int, "trailMaterial"),
    RendererKeys::Field<&Renderer::enableGPUInstancing>(12, "enableGPUInstancing"),
    RendererKeys::Field<&Renderer::allowRoll>(13, "allowRoll"),
    RendererKeys::Field<&Renderer::freeformStretching>(14, "freeformStretching"),
    RendererKeys::Field<&Renderer::rotateWithStretchDirection>(15, "rotateWithStretchDirection"),
    RendererKeys::Field<&Renderer::velocityScale>(16, "velocityScale"),
    RendererKeys::Field<&Renderer::lengthScale>(17, "lengthScale"),
    RendererKeys::Field<&Renderer::meshDistribution>(18, "meshDistribution"),
    RendererKeys::Field<&Renderer::renderMode>(19, "renderMode"),
    RendererKeys::Field<&Renderer::alignment>(20, "alignment"),
    RendererKeys::Own(21, Kind::Short, "sortingOrder"),
    RendererKeys::Own(22, Kind::Int, "customVertexStream"),
    RendererKeys::Field<&Renderer::renderingLayerMask>(23, "RenderingLayerMask"),

    CurveKeys::Field<&Curve::mode>(0, "mode"),
    CurveKeys::Field<&Curve::curveMultiplier>(1, "curveMultiplier"),
    CurveKeys::Field<&Curve::curveMax>(2, "curveMax"),
    CurveKeys::Field<&Curve::curveMin>(3, "curveMin"),
    CurveKeys::Field<&Curve::constantMax>(4, "constantMax"),
    CurveKeys::Field<&Curve::constantMin>(5, "constantMin"),
    CurveKeys::Field<&Curve::constantMax>(6, "constant"),
    CurveKeys::Field<&Curve::curveMax>(7, "curve"),

    GradientKeys::Field<&Grad::mode>(0, "mode"),
    GradientKeys::Field<&Grad::gradientMax>(1, "gradientMax"),
    GradientKeys::Field<&Grad::gradientMin>(2, "gradientMin"),
    GradientKeys::Field<&Grad::colorMax>(3, "colorMax"),
    GradientKeys::Field<&Grad::colorMin>(4, "colorMin"),
    GradientKeys::Field<&Grad::colorMax>(5, "color"),
    GradientKeys::Field<&Grad::gradientMax>(6, "gradient"),

    BurstKeys::Field<&Burst::time>(0, "time"),
    {Type::Burst, 1, Kind::Short, "minCount",
     [](void* target, const Value& value) { static_cast<Burst*>(target)->SetMinCount(static_cast<int16_t>(value.integer)); },
     [](const void* target) { Value value; value.integer = static_cast<const Burst*>(target)->GetMinCount(); return value; }},
    {Type::Burst, 2, Kind::Short, "maxCount",
     [](void* target, const Value& value) { static_cast<Burst*>(target)->SetMaxCount(static_cast<int16_t>(value.integer)); },
     [](const void* target) { Value value; value.integer = static_cast<const Burst*>(target)->GetMaxCount(); return value; }},
    BurstKeys::Field<&Burst::cycleCount>(3, "cycleCount"),
    BurstKeys::Field<&Burst::repeatInterval>(4, "repeatInterval"),
    BurstKeys::Field<&Burst::probability>(5, "probability"),
    BurstKeys::Field<&Burst::count>(6, "curveIndex"),
};
// clang-format on

/// Where each struct type's keys start in `kKeys`, and how many it has.
struct KeyIndex {
    // Indexed by the underlying value of the struct type. A type without keys keeps 0 here, which
    // is also a valid position in the table, so this number means something only after `count` has
    // been found to be above 0.
    std::array<int, ToUnderlying(Type::Max) + 1> first{};
    // Starts at 0 for every type and is raised once for each table entry, which makes the counting
    // in `MakeIndex` correct and marks types without keys.
    std::array<int, ToUnderlying(Type::Max) + 1> count{};
};

// Computes the index from the table itself, so adding or removing entries needs no hand-kept
// offsets. With 45 main entries, 6 emission entries and 43 shape entries at the front, emission
// starts at 45, shape at 51 and velocity over lifetime at 94.
constexpr KeyIndex MakeIndex() {
    KeyIndex index;
    // Walks backwards so that the last write to `first` comes from the lowest position of a type.
    // For emission it writes 50, 49 and so on down to 45, and 45 remains. A forward walk would
    // leave the last position instead.
    for (int i = std::ssize(kKeys) - 1; i >= 0; --i) {
        const int type = ToUnderlying(kKeys[i].structType);
        index.first[type] = i;
        // Counts all entries of the type wherever they stand. That they form one unbroken run is
        // not established here but by `AreKeysInOrder`.
        ++index.count[type];
    }
    return index;
}
// Built during compilation, so together with the table it is ready before any dynamic
// initialization and needs no locking between threads.
constexpr KeyIndex kIndex = MakeIndex();

// Checks the rule that `Of` and `Find` rest on: the entries of a type stand side by side, and the
// entry at offset k has key k. Gaps, duplicates and misplaced entries make it false. Two entries
// numbered 1 in one run, for example, put key 1 at offset 2 and fail there.
constexpr bool AreKeysInOrder() {
    for (int type = 0; type < ToUnderlying(Type::Max); ++type)
        for (int k = 0; k < kIndex.count[type]; ++k) {
            // If the last main entry were moved behind the emission entries, main would still
            // start at 0 and count 45, but offset 44 would then hold an emission entry. That is
            // why the struct type is compared as well as the key.
            const HostParticleKey& key = kKeys[kIndex.first[type] + k];
            if (ToUnderlying(key.structType) != type || key.key != k) return false;
        }
    return true;
}
// Turns a wrong number in the table into a build error; without it `Find` could quietly return the
// entry of a different setting.
static_assert(AreKeysInOrder(), "each struct type's keys come together, numbered from 0");

// Looked up by the underlying value of the struct type, so the order has to follow the enum.
// Modules without keys in the table, such as `noise` and `lights`, need their place here too, or
// the names after them would shift.
constexpr std::string_view kModuleNames[] = {
    "main",
    "emission",
    "shape",
    "velocityOverLifetime",
    "limitVelocityOverLifetime",
    "inheritVelocity",
    "lifetimeByEmitterSpeed",
    "forceOverLifetime",
    "colorOverLifetime",
    "sizeOverLifetime",
    "sizeBySpeed",
    "rotationOverLifetime",
    "rotationBySpeed",
    "externalForces",
    "noise",
    "collision",
    "trigger",
    "subEmitters",
    "textureSheetAnimation",
    "lights",
    "trails",
    "customData",
    "renderer",
};
// Compares the lengths only. Two swapped names would still compile, so the order has to be kept by
// hand when a module is added.
static_assert(std::size(kModuleNames) == RGUIParticleSystemCore::kModuleTypeCount);

}  // namespace

// Gives an empty view for types that are not modules. The names are string literals, so the
// returned view stays valid for the whole run of the program.
std::string_view HostParticleKeys::GetModuleName(StructType type) {
    const int t = ToUnderlying(type);
    // Both bounds are tested before the array is touched, as an enum variable can hold a number
    // that is not one of its named values.
    return t >= 0 && t < RGUIParticleSystemCore::kModuleTypeCount ? kModuleNames[t] : std::string_view{};
}

// Hands out the table in its stored order, grouped by struct type, including the entries whose
// accessors are null.
std::span<const HostParticleKey> HostParticleKeys::All() {
    return kKeys;
}

// Cuts the run of one struct type out of the table without copying, so the span and pointers into
// it stay valid for good. The emission module gives the 6 entries from position 45. Types without
// keys, such as the noise module, give an empty span.
std::span<const HostParticleKey> HostParticleKeys::Of(StructType type) {
    const int t = ToUnderlying(type);
    // The range tests must come first, because `t` is used as an array index in the last test.
    if (t < 0 || t >= ToUnderlying(Type::Max) || kIndex.count[t] == 0) return {};
    return std::span(kKeys).subspan(kIndex.first[t], kIndex.count[t]);
}

// Finds an entry without searching, since the compile-time check guarantees that the key equals
// its offset in the run. Key 4 of the emission module is offset 4 from position 45, so table
// position 49, `burstCount`. The entry found may still have null accessors.
const HostParticleKey* HostParticleKeys::Find(StructType type, int key) {
    const std::span<const HostParticleKey> keys = Of(type);
    // The key comes in as an `int` although entries store it in 8 bits, so 256 is turned away here
    // instead of wrapping round to 0. For a type without keys the span is empty and every key
    // gives null.
    return key >= 0 && key < std::ssize(keys) ? &keys[key] : nullptr;
}

// Returns the object that the accessors of this type's entries expect as their target. Pair it
// only with keys of the same struct type, because the `void*` has lost the type by which a mix-up
// could be noticed.
void* HostParticleKeys::GetTarget(host::ParticleSystemModules& modules, host::ParticleSystemRenderer* renderer,
                                  StructType type) {
    // The cast to a const reference selects the other overload; without it the call would resolve
    // to this function again and recurse without end. Removing the const from the result is valid
    // because both arguments came in as non-const.
    return const_cast<void*>(GetTarget(static_cast<const host::ParticleSystemModules&>(modules), renderer, type));
}

// The result points into `modules`, or is `renderer` itself, so it lives no longer than they do.
// Curves, gradients and bursts have keys but no single object here: for them the result is null,
// and a caller has to supply the address of the particular curve, gradient or burst.
const void* HostParticleKeys::GetTarget(const host::ParticleSystemModules& modules,
                                        const host::ParticleSystemRenderer* renderer, StructType type) {
    switch (type) {
        case Type::MainModule: return &modules.main;
        case Type::EmissionModule: return &modules.emission;
        case Type::ShapeModule: return &modules.shape;
        case Type::VelocityOverLifetimeModule: return &modules.velocityOverLifetime;
        case Type::LimitVelocityOverLifetimeModule: return &modules.limitVelocityOverLifetime;
        case Type::InheritVelocityModule: return &modules.inheritVelocity;
        case Type::LifetimeByEmitterSpeedModule: return &modules.lifetimeByEmitterSpeed;
        case Type::ForceOverLifetimeModule: return &modules.forceOverLifetime;
        case Type::ColorOverLifetimeModule: return &modules.colorOverLifetime;
        case Type::SizeOverLifetimeModule: return &modules.sizeOverLifetime;
        case Type::SizeBySpeedModule: return &modules.sizeBySpeed;
        case Type::RotationOverLifetimeModule: return &modules.rotationOverLifetime;
        case Type::RotationBySpeedModule: return &modules.rotationBySpeed;
        case Type::ExternalForcesModule: return &modules.externalForces;
        case Type::CollisionModule: return &modules.collision;
        // Has a target although both of its keys carry null accessors, so a target that is not
        // null does not mean its keys can be applied through the table.
        case Type::SubEmittersModule: return &modules.subEmitters;
        case Type::TextureSheetAnimationModule: return &modules.textureSheetAnimation;
        case Type::CustomDataModule: return &modules.customData;
        // The renderer is a separate object and not a part of `modules`. A null `renderer` comes
        // back as null, so callers cannot skip the null test even for this known type.
        case Type::RendererModule: return renderer;
        // Also reached by the noise, trigger, lights and trail modules, which have no entries in
        // the table and so nothing to apply to a target.
        default: return nullptr;
    }
}

// Returns the address of the module's own flag, so writing through it switches the module
// directly, and the pointer is good only as long as `modules` exists.
bool* HostParticleKeys::GetEnabled(host::ParticleSystemModules& modules, StructType type) {
    switch (type) {
        case Type::EmissionModule: return &modules.emission.enabled;
        case Type::ShapeModule: return &modules.shape.enabled;
        case Type::VelocityOverLifetimeModule: return &modules.velocityOverLifetime.enabled;
        case Type::LimitVelocityOverLifetimeModule: return &modules.limitVelocityOverLifetime.enabled;
        case Type::InheritVelocityModule: return &modules.inheritVelocity.enabled;
        case Type::LifetimeByEmitterSpeedModule: return &modules.lifetimeByEmitterSpeed.enabled;
        case Type::ForceOverLifetimeModule: return &modules.forceOverLifetime.enabled;
        case Type::ColorOverLifetimeModule: return &modules.colorOverLifetime.enabled;
        case Type::SizeOverLifetimeModule: return &modules.sizeOverLifetime.enabled;
        case Type::SizeBySpeedModule: return &modules.sizeBySpeed.enabled;
        case Type::RotationOverLifetimeModule: return &modules.rotationOverLifetime.enabled;
        case Type::RotationBySpeedModule: return &modules.rotationBySpeed.enabled;
        case Type::ExternalForcesModule: return &modules.externalForces.enabled;
        // Noise, and likewise trigger, lights and trails below, can be switched on and off here
        // even though `GetTarget` gives null for them. A null target must therefore not be taken
        // to mean that the module has no flag.
        case Type::NoiseModule: return &modules.noise.enabled;
        case Type::CollisionModule: return &modules.collision.enabled;
        case Type::TriggerModule: return &modules.trigger.enabled;
        case Type::SubEmittersModule: return &modules.subEmitters.enabled;
        case Type::TextureSheetAnimationModule: return &modules.textureSheetAnimation.enabled;
        case Type::LightsModule: return &modules.lights.enabled;
        case Type::TrailModule: return &modules.trails.enabled;
        case Type::CustomDataModule: return &modules.customData.enabled;
        // The main module and the renderer end up here along with the types that are not modules,
        // so null means that there is no flag to set, not that the module is off.
        default: return nullptr;
    }
}

}  // namespace skiff
