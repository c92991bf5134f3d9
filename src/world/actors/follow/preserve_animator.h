#pragma once

#include <vector>

#include "object/com.h"
#include "world/animation/animator/animator.h"

namespace skiff {

/// Keeps the parameters and the current state of each layer of its node's animator across a disable and enable of the
/// node, which would otherwise start the animator afresh. Triggers are not kept. While enabled it reads them after
/// every frame's update, so that a disable finds them even when the animator heard of it first. It has no record; the
/// two lists live with the component and are emptied, not dropped, at release.
class RGUIPreserveAnimatorOnDisable final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::PreserveAnimatorOnDisable;

    void Release() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnLateUpdate() override;

    RGUIAnimator* GetAnimator() const { return animator.Get(); }

    struct InspectorInfo {
        RGUIAnimator* animator = nullptr;
    };
    void GetInspectorInfo(InspectorInfo& info) const { info.animator = animator.Get(); }
    const std::vector<AnimParameter>& GetParameters() const { return parameters; }
    const std::vector<int>& GetLayerState() const { return layerState; }

private:
    void Save(RGUIAnimator& kept);

    Handle<RGUIAnimator> animator;
    std::vector<AnimParameter> parameters;
    /// The short name hash of each layer's state, by layer.
    std::vector<int> layerState;
};

}  // namespace skiff
