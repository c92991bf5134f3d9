/*
 * Describes a reflection probe's record and the component that reads it. The component works in
 * one of two ways, with a bound host probe or with values of its own, and its size accessors
 * belong to the second.
 */
#pragma once

#include "host/render/reflection_probe.h"
#include "object/data/data_pool.h"

namespace skiff {

struct ReflectionProbeItem {
    static constexpr std::string_view kPoolName = "RGUIReflectionProbeComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        // The mode is no field of the record, so it is set here for whatever reads one.
        settings.mode = host::ReflectionProbeMode::Custom;
        f.Int("importance", settings.importance, 1);
        f.Float("intensity", settings.intensity, 1);
        f.Float("blendDistance", settings.blendDistance, 1);
        f.Float3Id("size", settings.size, {10, 10, 10});
        f.Float3Id("center", settings.center);
    }

    host::ReflectionProbeSettings settings;
};
using RGUIReflectionProbeComDataPool = ComDataPool<ReflectionProbeItem>;

/// Sets up the host probe of its node. While the batch renderer draws there is none, and it keeps the values itself.
class RGUIReflectionProbe final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ReflectionProbe;

    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    void Release() override;
    host::Component* GetComponent() const override { return reflectionProbe.Get(); }

    // Reads and writes the component's own values, not those of the host probe.
    Vector3 GetSize() const { return settings.size; }
    void SetSize(Vector3 value) { settings.size = value; }

private:
    // Everything but the mode is zero or empty, unlike the record's description, which gives 1 for
    // the intensity and 10 along each axis for the size.
    static inline const host::ReflectionProbeSettings kUnset{host::ReflectionProbeMode::Custom, {}, 0, 0, 0, {}, {}};

    void BindHostProbe(const host::ReflectionProbeSettings& values, bool isHostEnabled);

    Ref<host::ReflectionProbe> reflectionProbe;
    host::ReflectionProbeSettings settings = kUnset;
};

}  // namespace skiff
