#pragma once

#include <span>
#include <string_view>

#include "host/particles/particle_system.h"

namespace skiff {

class RGUIParticleSystemCore {
public:
    /// The kinds of struct in a file's host particle data: the modules of a host system in their order, then the
    /// values that keys of modules point to.
    SKIFF_MEMBER_ENUM(StructType, uint8_t, MainModule, EmissionModule, ShapeModule, VelocityOverLifetimeModule,
                      LimitVelocityOverLifetimeModule, InheritVelocityModule, LifetimeByEmitterSpeedModule,
                      ForceOverLifetimeModule, ColorOverLifetimeModule, SizeOverLifetimeModule, SizeBySpeedModule,
                      RotationOverLifetimeModule, RotationBySpeedModule, ExternalForcesModule, NoiseModule,
                      CollisionModule, TriggerModule, SubEmittersModule, TextureSheetAnimationModule, LightsModule,
                      TrailModule, CustomDataModule, RendererModule, MinMaxCurve, MinMaxGradient, Burst, Max);
    /// The last module type.
    static constexpr int kModuleTypeCount = 23;
};

/// What a key's int32 value designates: an entry of one of the file's value pools, a struct of the file's host
/// particle data, or, for `Link`, the number itself.
SKIFF_ENUM(HostParticleKeyKind, uint8_t, Float, Byte, Bool, Short, Int, Float2, Float3, Color, Curve, Gradient,
           MinMaxCurve, MinMaxGradient, Burst, Link);

/// A key's value, once looked up in its pool. Only the member of the key's kind counts.
struct HostParticleValue {
    float number = 0;
    /// Bytes, bools (0 or 1), shorts, ints, layer masks and links.
    int32_t integer = 0;
    Vector3 vector;
    Color color;
    const AnimationCurve* curve = nullptr;
    const Gradient* gradient = nullptr;
    const host::MinMaxCurve* minMaxCurve = nullptr;
    const host::MinMaxGradient* minMaxGradient = nullptr;
};

/// One setting of a host particle system, or of a value inside one, as the file numbers it. The table of them is the
/// one description of the format: the client applies keys through it, and the packer writes the system's creation
/// values from it as every file's default system.
struct HostParticleKey {
    using StructType = RGUIParticleSystemCore::StructType;

    StructType structType = StructType::Max;
    uint8_t key = 0;
    HostParticleKeyKind kind = HostParticleKeyKind::Int;
    /// The setting's name, which is also its name in source files.
    std::string_view name;
    /// Writes the setting of the struct's target (the module, the renderer, or the value being built). Null for a
    /// key that the reader treats on its own, or ignores.
    void (*apply)(void* target, const HostParticleValue& value) = nullptr;
    /// Reads the setting back. Null where `apply` is.
    HostParticleValue (*read)(const void* target) = nullptr;
    /// The names of a byte setting's values; null when it has none.
    const EnumInfo* (*describe)() = nullptr;
};

class HostParticleKeys {
public:
    using StructType = RGUIParticleSystemCore::StructType;

    /// The module's name in source files ("main", "emission", …, "renderer"); empty for the value types.
    static std::string_view GetModuleName(StructType type);

    /// Every key, by struct type and then by key.
    static std::span<const HostParticleKey> All();
    /// The keys of one struct type, by key; key k is entry k.
    static std::span<const HostParticleKey> Of(StructType type);
    /// Null for a key that the type does not have.
    static const HostParticleKey* Find(StructType type, int key);

    /// The module, or the renderer for `RendererModule`, that a module struct's keys write; null for the value types
    /// and for the modules without keys.
    static void* GetTarget(host::ParticleSystemModules& modules, host::ParticleSystemRenderer* renderer,
                           StructType type);
    static const void* GetTarget(const host::ParticleSystemModules& modules,
                                 const host::ParticleSystemRenderer* renderer, StructType type);
    /// The switch of a module; null for the main module, the renderer and the value types.
    static bool* GetEnabled(host::ParticleSystemModules& modules, StructType type);
};

}  // namespace skiff
