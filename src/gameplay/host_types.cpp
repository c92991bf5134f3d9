#include "gameplay/host_types.h"

#include "assets/host_components.h"
#include "gameplay/effects/effect_playback.h"
#include "gameplay/scene_details.h"
#include "gameplay/sky/sky.h"

#include "gameplay/animation/actor_triggers.h"
#include "gameplay/animation/state_behaviours.h"
#include "world/animation/animator/animator.h"

namespace skiff {

void RegisterGameplayHostTypes() {
    HostComponents::Register<Vantrel::EffectControl>("EffectControl");
    HostComponents::Register<SceneDetails>("SceneDetails");
    HostComponents::Register<Vantrel::Sky>("Sky");
    Vantrel::RegisterAnimatorStateBehaviours();
    host::StateMachineBehaviour::Register(ActorAnimStateMachineBehaviour::kName,
                                          [] { return std::make_unique<ActorAnimStateMachineBehaviour>(); });
    RGUIAnimator::hostEventHooks = {&Vantrel::AnimatorExtensions::ListenEvent, &Vantrel::AnimatorExtensions::WaitEvent,
                                    &Vantrel::AnimatorExtensions::SetEventCallback};
}

}  // namespace skiff
