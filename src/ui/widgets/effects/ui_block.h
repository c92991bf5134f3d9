#pragma once

#include "object/data/data_pool.h"
#include "ui/canvas/graphic.h"

namespace skiff {

/// Takes the pointer events over its node's rect, and draws nothing.
class RGUIUIBlock final : public RGUIGraphic {
public:
    static constexpr ComType kComType = ComType::UIBlock;

    /// Empty: each record is only its length.
    struct Item {
        static constexpr std::string_view kPoolName = "RGUIUIBlockComDataPool";
        template <class Fields>
        void Describe(Fields&) {}
    };

    void OnAwakeInNodeTree() override {
        RGUIGraphic::OnAwakeInNodeTree();
        raycastTarget = true;
    }
};
using RGUIUIBlockComDataPool = ComDataPool<RGUIUIBlock::Item>;

}  // namespace skiff
