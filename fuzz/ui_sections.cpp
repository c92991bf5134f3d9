#include "fuzz/ui_sections.h"

#include "render/batch/batch_engine.h"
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
        // The GPU-skin records are read only for the batch renderer, which draws them.
        RBatchEngine::isUseRBatchDraw = true;
        return true;
    }();
    (void)isRegistered;
}

}  // namespace skiff::fuzz
