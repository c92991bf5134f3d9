/*
 * Writes authored values to an animator once it is ready, and carries an animator's parameters and
 * layer states over a deactivation. The first component applies its list at start or polls each
 * frame until the animator is initialised. The second finds the animator in Start, copies its
 * values out in OnDisable and writes them back in OnEnable, which leaves both saved lists empty
 * for the next round.
 */
#include "gameplay/animation/animator_parameters.h"

#include "host/scene/game_object.h"

namespace skiff::Vantrel {

using ParameterType = host::AnimatorControllerParameterType;

void AnimatorParameterGroup::Start() {
    if (activeOnInitialize && animator && animator->IsInitialized()) {
        ApplyParameters();
        return;
    }
    StartRoutine(ApplyOnceInitialized());
}

// The pointer is read again each frame, so an animator assigned or replaced during the wait is
// picked up. Without one that becomes ready, the routine keeps waiting.
Routine AnimatorParameterGroup::ApplyOnceInitialized() {
    while (!animator || animator->IsDestroyed() || !animator->IsInitialized()) co_await Wait::NextFrame();
    ApplyParameters();
}

void AnimatorParameterGroup::ApplyParameters() {
    if (!animator || animator->IsDestroyed()) return;
    for (const Parameter& parameter : parameters) {
        switch (parameter.ParameterType) {
            case ParameterType::Float: animator->SetFloat(parameter.ID, parameter.FloatValue); break;
            case ParameterType::Int: animator->SetInteger(parameter.ID, parameter.IntegerValue); break;
            case ParameterType::Bool: animator->SetBool(parameter.ID, parameter.BooleanValue); break;
            case ParameterType::Trigger:
                parameter.BooleanValue ? animator->SetTrigger(parameter.ID) : animator->ResetTrigger(parameter.ID);
                break;
        }
    }
}

void PreserveAnimatorOnDisable::Start() {
    animator = GetGameObject()->GetComponent<host::Animator>();
    // The animator hears of a deactivation first when it came first on the object, and would then have forgotten its
    // states by the time they are saved here: it keeps them, and what it kept beyond the saved values is dropped on
    // activation.
    if (animator) {
        // Read before it is overridden, so that OnDestroy can put the earlier setting back.
        keptStateBefore = animator->GetKeepAnimatorStateOnDisable();
        animator->SetKeepAnimatorStateOnDisable(true);
    }
}

void PreserveAnimatorOnDisable::OnDestroy() {
    if (animator && !animator->IsDestroyed()) animator->SetKeepAnimatorStateOnDisable(keptStateBefore);
}

void PreserveAnimatorOnDisable::OnDisable() {
    if (!animator || animator->IsDestroyed() || !animator->GetRuntimeAnimatorController()) return;
    for (const host::AnimatorControllerParameter& parameter : animator->GetParameters()) {
        // A trigger gets an entry too, with no data, so that OnEnable knows to reset it.
        AnimParam& saved = parameters.emplace_back(AnimParam{parameter.type, parameter.nameHash, {}});
        switch (parameter.type) {
            case ParameterType::Float: saved.Data = animator->GetFloat(parameter.nameHash); break;
            case ParameterType::Int: saved.Data = animator->GetInteger(parameter.nameHash); break;
            case ParameterType::Bool: saved.Data = animator->GetBool(parameter.nameHash); break;
            case ParameterType::Trigger: break;
        }
    }
    // Pushed in layer order, since the position in the list is all that tells OnEnable which layer
    // a state belongs to.
    for (int layer = 0; layer < animator->GetLayerCount(); ++layer)
        layerState.push_back(animator->GetCurrentAnimatorStateInfo(layer).shortNameHash);
}

void PreserveAnimatorOnDisable::OnEnable() {
    // The pointer is null until Start has run, so an enable before that does nothing.
    if (!animator || animator->IsDestroyed()) return;
    const Ref<host::Animator> hold = animator;
    // The exchange leaves the list empty; OnDisable only appends and would otherwise add to old
    // values.
    for (const AnimParam& saved : std::exchange(parameters, {})) {
        if (const float* value = std::get_if<float>(&saved.Data)) hold->SetFloat(saved.NameHash, *value);
        if (const bool* value = std::get_if<bool>(&saved.Data)) hold->SetBool(saved.NameHash, *value);
        if (const int* value = std::get_if<int>(&saved.Data)) hold->SetInteger(saved.NameHash, *value);
        if (saved.Type == ParameterType::Trigger) hold->ResetTrigger(saved.NameHash);
    }
    const std::vector<int> states = std::exchange(layerState, {});
    for (std::size_t layer = 0; layer < states.size() && !hold->IsDestroyed(); ++layer)
        hold->Play(states[layer], static_cast<int>(layer));
}

}  // namespace skiff::Vantrel
