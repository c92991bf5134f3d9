/*
 * Lists the transform, canvas renderer, name table and prefab list kinds, with WriteFields for
 * those that have an item.
 */
#include "host/math/quaternion.h"
#include "object/name_table.h"
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "ui/canvas/node_transform.h"
#include "ui/canvas/rect_transform.h"

namespace skiff::pack {
namespace {

// CanvasRenderer and NodePrefabList are given by type alone, without a writer.
constexpr UiKind kKinds[] = {
    {ComType::Transform, WriteFields<TransformItem>},
    {ComType::RectTransform, WriteFields<RectTransformItem>},
    {ComType::CanvasRenderer},
    {ComType::NameTable, WriteFields<NameTableItem>},
    {ComType::NodePrefabList},
};

}  // namespace

std::span<const UiKind> TreeKinds() {
    return kKinds;
}

}  // namespace skiff::pack
