/*
 * Hands the UI data sections the read function for three section ids, each paired with the data
 * pool type that its records are read into.
 */
#include "world/effects/effect_sections.h"

#include "world/effects/host_particle_system.h"
#include "world/effects/mesh_particle_renderer.h"
#include "world/effects/srp_trail_renderer.h"

namespace skiff {

void RGUIEffectSections::Register() {
    RGUIDataSections::Register(SerializeID::ParticleSystemPool, &ReadSection<RGUIParticleSystemDataPool>);
    RGUIDataSections::Register(SerializeID::MeshParticleRendererPool, &ReadSection<RGUIMeshParticleRendererDataPool>);
    RGUIDataSections::Register(SerializeID::SRPTrailRendererPool, &ReadSection<RGUISRPTrailRendererDataPool>);
}

}  // namespace skiff
