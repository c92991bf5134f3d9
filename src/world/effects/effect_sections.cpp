#include "world/effects/effect_sections.h"

#include "world/effects/host_particle_system.h"
#include "world/effects/mesh_particle_renderer.h"
#include "world/effects/srp_trail_renderer.h"

namespace skiff {

void RGUIEffectSections::Register() {
    RGUIDataSections::Register(SerializeID::ParticleSystemPool, &RGUIParticleSystemDataPool::UnSerialize);
    RGUIDataSections::Register(SerializeID::MeshParticleRendererPool, &RGUIMeshParticleRendererDataPool::UnSerialize);
    RGUIDataSections::Register(SerializeID::SRPTrailRendererPool, &RGUISRPTrailRendererDataPool::UnSerialize);
}

}  // namespace skiff
