#pragma once

#include <string>
#include <variant>
#include <vector>

#include "host/animation/animator.h"

namespace skiff::Vantrel {

/// Sets authored parameters on an animator once it has a controller to take them.
class AnimatorParameterGroup final : public host::Behaviour {
public:
    struct Parameter {
        /// For authoring; `ID`, the name's hash, is what is set.
        std::string Name;
        int ID = 0;
        host::AnimatorControllerParameterType ParameterType = host::AnimatorControllerParameterType::Float;
        bool BooleanValue = false;
        int IntegerValue = 0;
        float FloatValue = 0;
    };

    AnimatorParameterGroup() : Behaviour(Ticking::Yes) {}

    host::Animator* GetAnimator() const { return animator.Get(); }
    void SetAnimator(host::Animator* value) { animator = value; }

    /// Kinds other than the four are skipped; a trigger is set when its bool is, else reset.
    void ApplyParameters();

    bool activeOnInitialize = true;
    std::vector<Parameter> parameters;

protected:
    void Start() override;

private:
    Routine ApplyOnceInitialized();

    Ref<host::Animator> animator;
};

/// Keeps an animator's parameters and the states of its layers while its object is inactive, which would otherwise
/// start them afresh.
class PreserveAnimatorOnDisable final : public host::Behaviour {
public:
    struct AnimParam {
        host::AnimatorControllerParameterType Type = host::AnimatorControllerParameterType::Float;
        int NameHash = 0;
        /// None for a trigger.
        std::variant<std::monostate, float, bool, int> Data;
    };

    PreserveAnimatorOnDisable() : Behaviour(Ticking::Yes) {}

    host::Animator* GetAnimator() const { return animator.Get(); }

    std::vector<AnimParam> parameters;
    /// The short name hash of each layer's state, by layer.
    std::vector<int> layerState;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Ref<host::Animator> animator;
    bool keptStateBefore = false;
};

}  // namespace skiff::Vantrel
