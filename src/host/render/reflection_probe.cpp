/*
 * Keeps the enabled reflection probes and picks the one that best suits a renderer's bounds.
 */
#include "host/render/reflection_probe.h"

#include "host/render/copy_settings.h"

namespace skiff::host {
namespace {

std::vector<const ReflectionProbe*> enabledProbes;

// Pairs compare by importance first. The volume is negated so that the smaller box ranks higher:
// -1000 beats -8000.
std::pair<int, float> GetRank(const ReflectionProbe& probe) {
    return {probe.importance, -probe.size.x * probe.size.y * probe.size.z};
}

}  // namespace

const ReflectionProbe* ReflectionProbe::FindFor(const Bounds& bounds) {
    const ReflectionProbe* best = nullptr;
    for (const ReflectionProbe* probe : enabledProbes) {
        if (probe->mode != ReflectionProbeMode::Custom || !probe->customBakedTexture) continue;
        // A size of 10 and a blend distance of 1 reach 6 to each side of the centre.
        const Bounds reach{probe->GetTransform()->GetPosition() + probe->center,
                           probe->size / 2 + Vector3::One() * probe->blendDistance};
        // On equal rank the probe enabled first stays.
        if (reach.Intersects(bounds) && (!best || GetRank(*probe) > GetRank(*best))) best = probe;
    }
    return best;
}

void ReflectionProbe::OnEnable() {
    enabledProbes.push_back(this);
}

void ReflectionProbe::OnDisable() {
    std::erase(enabledProbes, this);
}

void ReflectionProbe::CopyOnto(GameObject& copy) const {
    CopySettingsOnto<ReflectionProbeSettings>(*this, copy);
}

}  // namespace skiff::host
