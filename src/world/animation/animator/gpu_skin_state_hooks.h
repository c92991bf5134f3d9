#pragma once

namespace skiff {

class RGUIAnimator;

/// Where animators report the states they enter and leave, for the GPU-skinned characters that follow them.
///
/// Callers: the in-house animator runtime as each layer starts or leaves a state, with the transition's fade time and
/// the layer's speed multiplier times the state's speed; and the app layer, which forwards the host animator's
/// `OnStateEntered` with a fade of 0.2 s and speed 1 while the in-house animator is off and batch drawing is on.
///
/// The GPU-skin runtime owns the map from animator to player. It fills the two slots when it starts and empties them
/// when it stops; an empty slot does nothing, so animators run the same with or without GPU skinning.
///
/// `animator` is the animator component on the node the player links to; `fullNameHash` the state's full path hash
/// ("<layer name>.<state name>"); `crossFadeTime` in seconds; `speed` as above.
class RGUIGPUSkinStateMachineBehaviours {
public:
    using EnterHook = void (*)(RGUIAnimator& animator, int fullNameHash, int layer, float crossFadeTime, float speed);
    using ExitHook = void (*)(RGUIAnimator& animator, int fullNameHash, int layer);

    static void OnStateEnter(RGUIAnimator& animator, int fullNameHash, int layer, float crossFadeTime, float speed) {
        if (enter) enter(animator, fullNameHash, layer, crossFadeTime, speed);
    }
    static void OnStateExit(RGUIAnimator& animator, int fullNameHash, int layer) {
        if (exit) exit(animator, fullNameHash, layer);
    }
    static void SetHooks(EnterHook onEnter, ExitHook onExit) {
        enter = onEnter;
        exit = onExit;
    }

private:
    static inline EnterHook enter = nullptr;
    static inline ExitHook exit = nullptr;
};

}  // namespace skiff
