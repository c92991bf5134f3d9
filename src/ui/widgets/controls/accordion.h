#pragma once

#include "object/data/data_pool.h"

namespace skiff {

/// Says how the accordion elements below it open and close.
class RGUIAccordion final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::Accordion;
    SKIFF_MEMBER_ENUM(Transition, int, Instant, Tween);

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIAccordionComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.EnumOrAny("transition", transitionType, Transition::Instant);
            f.Float("duration", transitionDuration, 0.3f);
        }

        Transition transitionType = Transition::Instant;
        float transitionDuration = 0;
    };

    void ReadInPool(int index) override { settings = ComDataPool<Item>::GetItem(*this, index); }
    void Release() override { settings = {}; }

    Transition GetTransitionType() const { return settings.transitionType; }
    /// In seconds, and never negative.
    float GetTransitionDuration() const { return settings.transitionDuration > 0 ? settings.transitionDuration : 0; }

    using InspectorInfo = Item;
    /// A copy of what the inspector shows: the record's values as they stand.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    Item settings;
};
using RGUIAccordionComDataPool = ComDataPool<RGUIAccordion::Item>;

}  // namespace skiff
