#pragma once

#include "host/scene/component.h"

namespace skiff {

/// Marks an object of a host template for the authoring tools' billboard batching. It has no fields, and nothing at
/// run time reads it.
class BillboardAutoBatch final : public host::Behaviour {
protected:
    void CopyOnto(host::GameObject& copy) const override;
};

/// Marks an object whose billboards the authoring tools' batching leaves alone. No fields, no behaviour.
class BillboardDynamicBatchStop final : public host::Behaviour {
protected:
    void CopyOnto(host::GameObject& copy) const override;
};

}  // namespace skiff
