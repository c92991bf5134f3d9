#pragma once

#include "object/data/data_pool.h"

namespace skiff {

struct TransformItem {
    static constexpr std::string_view kPoolName = "RGUITransformDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float3Id("position", positionId);
        f.RotationId("eulerAngles", rotationId);
        f.Float3Id("scale", scaleId, {1, 1, 1});
    }

    uint16_t positionId = 0;
    uint16_t rotationId = 0;
    uint16_t scaleId = 0;
};
using RGUITransformDataPool = ComDataPool<TransformItem>;

/// Gives a node's host transform its first local pose, which also wipes out what a pooled object was left with.
class RGUITransform final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::Transform;

    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    host::Component* GetComponent() const override;
};

}  // namespace skiff
