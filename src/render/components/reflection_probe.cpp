#include "render/components/reflection_probe.h"

#include "host/scene/game_object.h"
#include "object/com_core.h"

namespace skiff {

void RGUIReflectionProbe::NoneReadInPool() {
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
    static_cast<host::ReflectionProbeSettings&>(*reflectionProbe) = values;
}

void RGUIReflectionProbe::Release() {
    reflectionProbe = nullptr;
    settings = kUnset;
}

}  // namespace skiff
