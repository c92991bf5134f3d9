#include "ui/widgets/scroll/cell_template.h"

#include "host/scene/game_object.h"
#include "object/node.h"
#include "object/ui_prefab_pools.h"

namespace skiff {

void CellTemplate::Link(const RGUICom& list, const CellTemplateItem& item) {
    cellLinkId = item.cellLinkId;
    if (cellLinkId >= 0) {
        if (const RGUINode* linked = list.node->GetLinkEntityNode(cellLinkId)) prefab = linked->GetGameObject();
    } else if (list.rguiData) {
        cellAbName = list.rguiData->GetString(item.cellAbNameStrId);
        cellAssetName = list.rguiData->GetString(item.cellAssetNameStrId);
        TryLoad();
    }
}

bool CellTemplate::TryLoad() {
    if (!prefab && !isReferenceTaken && !cellAssetName.empty()) {
        prefab = RGUIPrefabPools::TryGetPrefabIdentifier(cellAbName, cellAssetName, LoadPriority::LogicSync, true);
        isReferenceTaken = static_cast<bool>(prefab);
    }
    return static_cast<bool>(prefab);
}

void CellTemplate::Release() {
    if (isReferenceTaken) RGUIPrefabPools::ReleasePrefabIdentifier(cellAbName, cellAssetName);
    *this = {};
}

}  // namespace skiff
