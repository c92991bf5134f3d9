#pragma once

#include "object/com.h"

namespace skiff {

/// Shows an effect under its node wherever the player presses on the UI. The three templates of the bundle
/// "misc/clickeffect" take turns, and each press takes the last effect away.
class RGUIUIMouseClick final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::UIMouseClick;

    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;
    void Release() override;

private:
    void ShowClickEffect();
    void OnCreateEffectComplete(host::GameObject& instance);

    /// The request rather than its instance, so that a press also calls off an effect that is still loading.
    int effectId = 0;
    size_t index = 0;
};

}  // namespace skiff
