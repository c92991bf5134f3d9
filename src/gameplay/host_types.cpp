#include "gameplay/host_types.h"

#include "gameplay/animation/state_behaviours.h"
#include "world/animation/animator/animator.h"

namespace skiff {

void RegisterGameplayHostTypes() {
    Vantrel::RegisterAnimatorStateBehaviours();
    RGUIAnimator::hostEventHooks = {&Vantrel::AnimatorExtensions::ListenEvent, &Vantrel::AnimatorExtensions::WaitEvent,
                                    &Vantrel::AnimatorExtensions::SetEventCallback};
}

}  // namespace skiff
