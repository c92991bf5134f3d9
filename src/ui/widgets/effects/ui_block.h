#pragma once

#include "ui/canvas/graphic.h"

namespace skiff {

/// Takes the pointer events over its node's rect, and draws nothing.
class RGUIUIBlock final : public RGUIGraphic {
public:
    static constexpr ComType kComType = ComType::UIBlock;

    void OnAwakeInNodeTree() override {
        RGUIGraphic::OnAwakeInNodeTree();
        raycastTarget = true;
    }
};

}  // namespace skiff
