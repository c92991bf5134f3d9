#pragma once

#include "object/com.h"

namespace skiff {

/// Turns the graphics of a subtree grey, and back. Nodes that join the subtree later keep their colours.
class RGUIGrey final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::UIGrey;

    // Between these two, a grey node that is moved gets its colours back: the instance pool hands objects out so.
    static void OnStartResumeInGoPool() { isResuming = true; }
    static void OnStopResumeInGoPool() { isResuming = false; }
    /// The node tree calls this for every node of a subtree that has a new parent.
    static void TryResume(RGUINode* node);

    void Release() override { isGrey = false; }

    bool GetIsGrey() const { return isGrey; }
    void GetInspectorInfo(bool& outIsGrey) const { outIsGrey = isGrey; }
    void SetIsGrey(bool value);

private:
    static inline bool isResuming = false;

    bool isGrey = false;
};

}  // namespace skiff
