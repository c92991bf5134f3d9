#pragma once

#include "object/data/data_pool.h"

namespace skiff {

namespace host {
class Tweener;
}

struct CanvasGroupItem {
    static constexpr std::string_view kPoolName = "RGUICanvasGroupComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float("alpha", alpha, 1);
        f.Bool("interactable", interactable, true);
        f.Bool("blocksRaycasts", blocksRaycasts, true);
        f.Bool("ignoreParentGroups", ignoreParentGroups, false);
    }

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};
using RGUICanvasGroupComDataPool = ComDataPool<CanvasGroupItem>;

/// Fades a subtree as one, and decides whether it takes pointer hits.
class RGUICanvasGroup final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::CanvasGroup;

    void NoneReadInPool() override {
        Apply({});
        ++arrivals;
    }
    void ReadInPool(int index) override {
        Apply(RGUICanvasGroupComDataPool::GetItem(*this, index));
        ++arrivals;
    }
    void OnEnableInNodeTree() override { SendCanvasGroupChanged(); }
    void OnDisableInNodeTree() override { SendCanvasGroupChanged(); }
    void Release() override;
    bool IsRaycastLocationValid(Vector2 /*screenPoint*/, host::Camera* /*eventCamera*/) override {
        return blocksRaycasts;
    }

    float GetAlpha() const { return m_Alpha; }
    /// Grows whenever a canvas group comes into use on some node, so that a reader that keeps the groups above a
    /// node can tell that none has come since.
    static uint64_t GetArrivals() { return arrivals; }
    /// Clamped to 0 to 1.
    void SetAlpha(float value);
    /// The tween has the group as its target, and dies with it.
    host::Tweener* DoAlpha(float initial, float to, float duration);
    void BlockRaycasts(bool value) { blocksRaycasts = value; }
    bool IsBlocksRaycasts() const { return blocksRaycasts; }
    bool GetIgnoreParentGroups() const { return ignoreParentGroups; }
    bool IsIgnoreParentGroups() const { return ignoreParentGroups; }
    /// What the inspector shows: the alpha and the three switches.
    void GetInspectorInfo(float& outAlpha, bool& outInteractable, bool& outBlocksRaycasts,
                          bool& outIgnoreParentGroups) const {
        outAlpha = m_Alpha;
        outInteractable = interactable;
        outBlocksRaycasts = blocksRaycasts;
        outIgnoreParentGroups = ignoreParentGroups;
    }

    bool interactable = false;
    bool blocksRaycasts = false;
    /// The groups above count for nothing below this one.
    bool ignoreParentGroups = false;

private:
    void Apply(const CanvasGroupItem& item);
    void SendCanvasGroupChanged();

    static inline uint64_t arrivals = 0;

    float m_Alpha = 1;
    /// What the renderers below last heard.
    float m_AlphaWhenBroatcast = 1;
};

}  // namespace skiff
