/*
 * Finds the prefab that a list copies its cells from, either through a link inside the list's own
 * template or by name from the prefab pools. Link runs first and settles which of the two applies;
 * TryLoad may then be repeated until a prefab turns up. One flag records whether a pool use is
 * owed, and Release settles it.
 */
#include "ui/widgets/scroll/cell_template.h"

#include "host/scene/game_object.h"
#include "object/node.h"
#include "object/ui_prefab_pools.h"

namespace skiff {

void CellTemplate::Link(const RGUICom& list, const CellTemplateItem& item) {
    cellLinkId = item.cellLinkId;
    // The names are kept whichever way the template comes, so that the inspector shows what the record says.
    if (list.rguiData) {
        cellAbName = list.rguiData->GetString(item.cellAbNameStrId);
        cellAssetName = list.rguiData->GetString(item.cellAssetNameStrId);
    }
    if (cellLinkId < 0) {
        TryLoad();
    } else if (const RGUINode* linked = list.node->GetLinkEntityNode(cellLinkId)) {
        prefab = linked->GetGameObject();
    }
}

bool CellTemplate::TryLoad() {
    // Each condition keeps the pool use single: a prefab already present, a use already taken or a
    // valid link id stops the request.
    if (!prefab && !isReferenceTaken && cellLinkId < 0 && !cellAssetName.empty()) {
        prefab = RGUIPrefabPools::TryGetPrefabIdentifier(cellAbName, cellAssetName, LoadPriority::LogicSync, true);
        isReferenceTaken = static_cast<bool>(prefab);
    }
    return static_cast<bool>(prefab);
}

void CellTemplate::Release() {
    // The use is returned under the names it was taken with, so this has to come before the reset
    // clears them.
    if (isReferenceTaken) RGUIPrefabPools::ReleasePrefabIdentifier(cellAbName, cellAssetName);
    *this = {};
}

}  // namespace skiff
