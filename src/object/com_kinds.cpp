#include "object/com_kinds.h"

#include <cassert>

#include "object/name_table.h"
#include "object/node_prefab_list.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/transform.h"

namespace skiff {
namespace {

// One line for each kind, in any order.
// clang-format off
constexpr ComKind kKinds[] = {
    // The tree itself
    Kind<RGUITransform, RGUITransformDataPool>().Wrapping<host::Transform>(),
    Kind<RGUIRectTransform, RGUIRectTransformDataPool>(),
    Kind<RGUINameTable, RGUINameTableComDataPool>(),
    Kind<RGUINodePrefabList>(),

    // Meshes, materials, lights and cameras

    // Sprites and assets

    // Canvases, masks and events

    // Texts

    // Images, layouts and base controls

    // Lists and scrollers

    // Controls, tweens and mesh effects
};
// clang-format on

using KindTable = std::array<ComKind, kComTypeCount + 1>;

KindTable& GetTable() {
    static KindTable table = [] {
        KindTable byKind;
        for (const ComKind& row : kKinds) {
            assert(!byKind[ToUnderlying(row.kind)].construct && "two rows of one kind: is a kComType inherited?");
            byKind[ToUnderlying(row.kind)] = row;
        }
        return byKind;
    }();
    return table;
}

}  // namespace

const ComKind* ComKinds::Find(ComType kind) {
    const ComKind& row = GetTable()[ToUnderlying(std::min(kind, ComType::Max))];
    return row.construct ? &row : nullptr;
}

void ComKinds::Replace(const ComKind& row) {
    GetTable()[ToUnderlying(row.kind)] = row;
}

}  // namespace skiff
