/*
 * Ties a host scene object to its node, its component block and the template record that it was
 * made from. `SetSource` fills in the template side, `Initialize` takes a block from the pool and
 * links it with the node both ways, and `Release` undoes both so that the component can serve
 * another object. The host's callbacks go on to `RGUINodeTree` with the current node, which is
 * null before `Initialize` and after `Release`.
 */
#include "object/entity.h"

#include "object/com_core.h"
#include "object/data/data.h"
#include "object/node_tree.h"
#include "object/pools.h"

namespace skiff {

// `nodeLinkId` indexes the template's nodes unchecked, so it must be a position in that template.
void RGUIEntity::SetSource(const NodeTreeItem& tree, int nodeLinkId) {
    const NodeTreeItem::Node& record = tree.nodes[nodeLinkId];
    rguiData = tree.data;
    treeInfo = &tree;
    goName = tree.data->GetString(record.nameStrId);
    componentGroupId = tree.data->comBlockPool[record.comblockId].componentGroupId;
    linkId = nodeLinkId;
    createFlag = record.createFlags;
}

std::string_view RGUIEntity::GetAbName() const {
    return treeInfo ? std::string_view(treeInfo->abName) : std::string_view();
}

std::string_view RGUIEntity::GetAssetName() const {
    return treeInfo ? std::string_view(treeInfo->assetName) : std::string_view();
}

int RGUIEntity::GetRguiDataId() const {
    return treeInfo ? treeInfo->rguiDataId : -1;
}

int RGUIEntity::GetTreeId() const {
    return treeInfo ? treeInfo->treeId : -1;
}

int RGUIEntity::GetComblockId() const {
    // A mesh particle names the template of its system but is no node of it.
    return treeInfo && linkId >= 0 && linkId < treeInfo->GetNodeCount() ? treeInfo->nodes[linkId].comblockId : 0;
}

// The twin gets no node or block here. The name and group are copied after `SetSource`, which
// would otherwise overwrite them with the template's values; the group may have come from
// `CalcComponentId` instead.
void RGUIEntity::CopyOnto(host::GameObject& copy) const {
    RGUIEntity& twin = *copy.AddComponent<RGUIEntity>();
    if (treeInfo) twin.SetSource(*treeInfo, linkId);
    twin.goName = goName;
    twin.componentGroupId = componentGroupId;
    twin.treeLinkInfoId = treeLinkInfoId;
}

void RGUIEntity::Initialize(RGUINode* newNode) {
    node = newNode;
    comBlock = RGUIPools::GetComBlock();
    comBlock->node = node;
    node->comBlock = comBlock;
}

void RGUIEntity::Release() {
    if (comBlock) RGUIPools::ReleaseComBlock(comBlock);
    node = nullptr;
    comBlock = nullptr;
    treeInfo = nullptr;
    // Dropped after `treeInfo`, which points into the file that this reference keeps alive.
    rguiData = nullptr;
    goName.clear();
    linkId = -1;
    componentGroupId = treeLinkInfoId = 0;
    createFlag = NodeCreateFlag::None;
}

void RGUIEntity::CalcComponentId() {
    // Since 0 stands for unknown, an object whose group works out as 0 is examined again on each
    // call.
    if (componentGroupId == 0) componentGroupId = RGUICore::CalcComponentGroupId(*GetGameObject());
}

void RGUIEntity::OnReadComBlockData() {
    // Needs the block from `Initialize`. Without a template it passes a null file and id 0.
    comBlock->ReadInPool(rguiData.Get(), GetComblockId());
}

void RGUIEntity::GetComs(std::vector<RGUICom*>& coms) const {
    if (comBlock) comBlock->GetComs(coms);
}

host::Component* RGUIEntity::GetComponent(ComType kind) const {
    const RGUICom* com = GetCom(kind);
    return com ? com->GetComponent() : nullptr;
}

host::Component* RGUIEntity::GetOrAddComonentAndCom(ComType kind) const {
    const RGUICom* com = GetOrAddCom(kind);
    return com ? com->GetComponent() : nullptr;
}

host::Component* RGUIEntity::GetOrAddComonentAndCom(const std::type_info& hostType) const {
    const std::optional<ComType> kind = RGUICore::TryConvertOrvelComToRGUICom(hostType, true);
    return kind ? GetOrAddComonentAndCom(*kind) : nullptr;
}

void RGUIEntity::OnEnable() {
    RGUINodeTree::OnEntityEnable(node);
}

void RGUIEntity::OnDisable() {
    RGUINodeTree::OnEntityDisable(node);
}

void RGUIEntity::OnRemoved() {
    RGUINodeTree::OnEntityRemoved(node);
}

void RGUIEntity::OnTransformParentChanged() {
    RGUINodeTree::OnEntityTransformParentChanged(node);
}

void RGUIEntity::OnRectTransformDimensionsChange() {
    RGUINodeTree::OnRectTransformDimensionsChange(node);
}

void RGUIEntity::OnCanvasHierarchyChanged() {
    RGUINodeTree::OnCanvasHierarchyChanged(node);
}

void RGUIEntity::OnTransformChildrenChanged() {
    RGUINodeTree::OnTransformChildrenChanged(node);
}

}  // namespace skiff
