#include "scene/draw/brush_plants.h"

#include "host/scene/game_object.h"

namespace skiff {

void BillboardAutoBatch::CopyOnto(host::GameObject& copy) const {
    copy.AddComponent<BillboardAutoBatch>();
}

void BillboardDynamicBatchStop::CopyOnto(host::GameObject& copy) const {
    copy.AddComponent<BillboardDynamicBatchStop>();
}

}  // namespace skiff
