#include "loading/attachments.h"

#include "loading/database.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "render/components/material_attach.h"
#include "render/components/mesh_attach.h"

namespace skiff {

std::vector<AttachedAsset> GetAttachedAssets(host::GameObject& prefab) {
    std::vector<AttachedAsset> assets;
    const auto add = [&](int guidStrId, PreloadType type) {
        if (const auto path = WebGLDatabase::GuidToPath(guidStrId))
            assets.push_back({guidStrId, path->abName, path->assetName, type});
    };

    const RGUINode* root = RGUINodeTree::GetNodeInGo(&prefab);
    if (!root) return assets;
    if (auto* attach = root->GetCom<RGUIMaterialAttach>()) {
        for (const auto& material : attach->GetMaterials())
            for (const auto& property : material.properties) add(property.assetGuidStrId, PreloadType::Texture);
    }
    if (const auto* attach = root->GetCom<RGUIMeshAttach>()) {
        for (const auto& mesh : attach->GetMeshs()) add(mesh.guidStrId, PreloadType::Mesh);
    }
    return assets;
}

}  // namespace skiff
