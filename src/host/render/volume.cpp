/*
 * Works out the effect values that hold at one position. VolumeStack::Update resets its components
 * to their defaults, orders the enabled volumes by priority and blends in each profile by the
 * share its volume has there. Volumes join and leave a shared list of plain pointers as they are
 * enabled and disabled.
 */
#include "host/render/volume.h"

#include "host/render/copy_settings.h"
#include "host/scene/layers.h"

namespace skiff::host {
namespace {

std::vector<const Volume*> enabledVolumes;

}  // namespace

VolumeParameterBase::VolumeParameterBase(VolumeComponent& owner, std::string_view name) : name(name) {
    // Parameters join in the order their component declares them, and Blend pairs them by that
    // position.
    owner.parameters.push_back(this);
}

void VolumeComponent::Reset() {
    for (VolumeParameterBase* parameter : parameters) parameter->Reset();
}

void VolumeComponent::Blend(const VolumeComponent& target, float share) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (target.parameters[i]->overrideState) parameters[i]->Blend(*target.parameters[i], share);
    }
}

void VolumeComponent::Describe(FieldArchive& archive) {
    for (VolumeParameterBase* parameter : parameters) parameter->Describe(archive);
}

VolumeComponent* VolumeComponents::Find(const std::type_info& type) const {
    for (const std::unique_ptr<VolumeComponent>& held : components) {
        VolumeComponent& component = *held;
        // Compares the exact dynamic type, so a class derived from the wanted one does not match.
        if (typeid(component) == type) return &component;
    }
    return nullptr;
}

float Volume::GetShareAt(Vector3 position) const {
    if (isGlobal) return Clamp01(weight);
    const Vector3 local = GetTransform()->InverseTransformPoint(position);
    if (box.Contains(local)) return Clamp01(weight);
    // Clamps in the box's space but measures in world space, so the object's scale does not
    // stretch `blendDistance`.
    const Vector3 nearest = GetTransform()->TransformPoint(Min(Max(local, box.GetMin()), box.GetMax()));
    const float sqrDistance = SqrMagnitude(nearest - position), sqrReach = blendDistance * blendDistance;
    // With a `blendDistance` of 2, a position 1 unit away gets 1 - 1/4 = 0.75 of the weight. A
    // distance of 0 fails the comparison, which also avoids dividing by zero.
    return sqrDistance < sqrReach ? Clamp01(weight) * (1 - sqrDistance / sqrReach) : 0;
}

void Volume::OnEnable() {
    enabledVolumes.push_back(this);
}

void Volume::OnDisable() {
    std::erase(enabledVolumes, this);
}

void Volume::CopyOnto(GameObject& copy) const {
    CopySettingsOnto<VolumeSettings>(*this, copy);
}

void VolumeStack::Update(Vector3 position, int layerMask) {
    for (const std::unique_ptr<VolumeComponent>& component : components) component->Reset();

    // Volumes of equal priority stay in the order they were enabled.
    sorted.clear();
    for (const Volume* volume : enabledVolumes) {
        if (!volume->sharedProfile || !Layers::IsInMask(volume->GetGameObject()->GetLayer(), layerMask)) continue;
        sorted.insert(std::ranges::upper_bound(sorted, volume->priority, {}, &Volume::priority), volume);
    }

    for (const Volume* volume : sorted) {
        const float share = volume->GetShareAt(position);
        // Written this way round to skip NaN as well.
        if (!(share > 0)) continue;
        for (const std::unique_ptr<VolumeComponent>& held : volume->sharedProfile->components) {
            const VolumeComponent& target = *held;
            // A class met for the first time is added with its defaults, so that even a partial
            // share has something to blend from.
            VolumeComponent* own = Find(typeid(target));
            (own ? *own : *components.emplace_back(target.CreateDefault())).Blend(target, share);
        }
    }
}

}  // namespace skiff::host
