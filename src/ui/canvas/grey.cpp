/*
 * Swaps the material of each graphic in a subtree for one shared grey material, or reverts it, and
 * records the state in each node's Gray flag, which TryResume reads to restore a single node.
 */
#include "ui/canvas/grey.h"

#include "render/objects/materials/material_datas.h"
#include "ui/canvas/graphic.h"

namespace skiff {
namespace {

constexpr std::string_view kGreyMaterialName = "ui-normalgrey.mat";

void InternalSetNodeGrey(RGUINode& node, bool isGrey, RMaterial* greyMaterial) {
    node.SetFlag(RGUINodeFlag::Gray, isGrey);
    if (RGUIGraphic* graphic = RGUIGraphic::Of(&node))
        isGrey ? graphic->SetMaterial(greyMaterial) : graphic->RevertMaterial();
}

void SetSubtreeGrey(RGUINode& node, bool isGrey, RMaterial* greyMaterial) {
    InternalSetNodeGrey(node, isGrey, greyMaterial);
    for (RGUINode* child = node.firstChild; child; child = child->nextBrother) {
        if (!child->IsInValid()) SetSubtreeGrey(*child, isGrey, greyMaterial);
    }
}

}  // namespace

void RGUIGrey::SetIsGrey(bool value) {
    // TryResume clears the flag but not isGrey, so a repeated SetIsGrey(true) must walk the
    // subtree again when the flag is gone.
    if (!node || (value == isGrey && node->HasFlag(RGUINodeFlag::Gray))) return;
    isGrey = value;
    SetSubtreeGrey(*node, value, value ? MaterialDatas::GetMiscSharedMaterial(kGreyMaterialName) : nullptr);
}

void RGUIGrey::TryResume(RGUINode* node) {
    if (isResuming && node->HasFlag(RGUINodeFlag::Gray)) InternalSetNodeGrey(*node, false, nullptr);
}

}  // namespace skiff
