#include "world/actors/follow/preserve_animator.h"

#include "object/runners.h"
#include "world/animation/animator/controller_data.h"

namespace skiff {
namespace {

using ParameterType = RGUIAnimatorParameterType;

}  // namespace

void RGUIPreserveAnimatorOnDisable::Release() {
    animator = {};
    parameters.clear();
    layerState.clear();
}

void RGUIPreserveAnimatorOnDisable::OnAwakeInNodeTree() {
    animator = GetCom<RGUIAnimator>();
}

void RGUIPreserveAnimatorOnDisable::OnLateUpdate() {
    if (RGUIAnimator* kept = animator.Get()) Save(*kept);
}

void RGUIPreserveAnimatorOnDisable::Save(RGUIAnimator& kept) {
    kept.GetParameters(parameters);
    layerState.clear();
    for (int layer = 0; layer < kept.GetLayerCount(); ++layer) layerState.push_back(kept.GetCurrStateHashName(layer));
}

void RGUIPreserveAnimatorOnDisable::OnDisableInNodeTree() {
    RGUIRunners::RemoveLateUpdate(this);
    RGUIAnimator* kept = animator.Get();
    if (!kept) return;
    // The packer puts the animator, a host-backed kind, ahead of this on the node, so it has usually started afresh
    // by now, and the last frame's reading stands; an animator that has not yet is read as it is.
    if (kept->GetLayerCount() > 0 && kept->GetLayerStatus(0) != LayerRunStatus::Init) Save(*kept);
}

void RGUIPreserveAnimatorOnDisable::OnEnableInNodeTree() {
    RGUIRunners::AddLateUpdate(this, 0);
    // What a setter starts may release this node, so each call looks for the animator again.
    for (const AnimParameter& saved : parameters) {
        RGUIAnimator* kept = animator.Get();
        if (!kept) break;
        switch (static_cast<ParameterType>(saved.Type)) {
            case ParameterType::Float: kept->SetFloat(saved.nameHash, saved.floatValue); break;
            case ParameterType::Bool: kept->SetBool(saved.nameHash, saved.boolValue); break;
            case ParameterType::Int: kept->SetInteger(saved.nameHash, saved.intValue); break;
            default: break;
        }
    }
    parameters.clear();
    for (std::size_t layer = 0; layer < layerState.size(); ++layer) {
        RGUIAnimator* kept = animator.Get();
        if (!kept) break;
        kept->Play(layerState[layer], static_cast<int>(layer), 0);
    }
    layerState.clear();
}

}  // namespace skiff
