/*
 * Turns a probe record either into a host probe or, while the batch renderer draws, into values
 * kept in `settings`; one read never does both.
 */
#include "render/components/reflection_probe.h"

#include "host/scene/game_object.h"
#include "object/com_core.h"

namespace skiff {

void RGUIReflectionProbe::NoneReadInPool() {
    // While the batch renderer draws, a probe without a record keeps the `settings` it has.
    if (!RGUICore::IsBatchDrawing()) BindHostProbe({}, true);
}

void RGUIReflectionProbe::ReadInPool(int index) {
    const host::ReflectionProbeSettings& values = RGUIReflectionProbeComDataPool::GetItem(*this, index).settings;
    if (!RGUICore::IsBatchDrawing()) return BindHostProbe(values, isEnabled);
    settings = values;
}

void RGUIReflectionProbe::BindHostProbe(const host::ReflectionProbeSettings& values, bool isHostEnabled) {
    reflectionProbe = GetGameObject()->GetOrAddComponent<host::ReflectionProbe>();
    reflectionProbe->SetEnabled(isHostEnabled);
    // The picture is the attachment's to give, so a probe read again keeps the one it has.
    host::ReflectionProbe& probe = *reflectionProbe;
    probe.mode = values.mode;
    probe.importance = values.importance;
    probe.intensity = values.intensity;
    probe.blendDistance = values.blendDistance;
    probe.size = values.size;
    probe.center = values.center;
}

void RGUIReflectionProbe::Release() {
    // Only the reference is dropped. The host probe's fields are not reset, and `BindHostProbe`
    // writes over those it sets at the next read.
    reflectionProbe = nullptr;
    settings = kUnset;
}

}  // namespace skiff
