#include "fuzz/ui_sections.h"

#include "world/actors/actor_anim_controller.h"
#include "world/animation/gpuskin/gpu_skin_pool.h"
#include "world/effects/effect_sections.h"
#include "world/effects/mul_particle_records.h"

namespace skiff::fuzz {

void RegisterUISections() {
    static const bool isRegistered = [] {
        RGUIEffectSections::Register();
        RGUIMulParticleRendererDataPool::RegisterSections();
        GPUSkinPool::Initialize();
        RGUIActorAnimControllerSettings::Initialize();
        return true;
    }();
    (void)isRegistered;
}

}  // namespace skiff::fuzz
