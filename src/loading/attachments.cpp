/*
 * Walks the attachment components on a template's root node and lists every asset they refer to,
 * materials first, then meshes, then the timeline and its clips. References held as guid ids go
 * through a shared helper that looks up bundle and asset name in the database, while clips
 * referred to by name take their texts straight from the string pool. Nothing is loaded here, and
 * duplicates stay in the list.
 */
#include "loading/attachments.h"

#include "loading/database.h"
#include "loading/string_pool.h"
#include "object/com_core.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "render/components/material_attach.h"
#include "render/components/mesh_attach.h"
#include "world/animation/timeline/timeline_asset_attach.h"

namespace skiff {
namespace {

/// How a track's clip is loaded, if it is loaded ahead of need at all.
std::optional<PreloadType> PreloadTypeOf(TimelineDataType dataType) {
    switch (dataType) {
        case TimelineDataType::AnimationClip:
            // The flag is read at each call, so a list collected before it changes keeps the old
            // clip kind.
            return RGUICore::isUseRAnimator ? PreloadType::RAnimationClip : PreloadType::AnimationClip;
        case TimelineDataType::GPUSkinAnimTex: return PreloadType::Texture;
        case TimelineDataType::GPUSkinAnimClip: return PreloadType::GPUSkinAnimationClip;
        case TimelineDataType::RAnimationClip: return PreloadType::RAnimationClip;
    }
    return std::nullopt;
}

}  // namespace

std::vector<AttachedAsset> GetAttachedAssets(host::GameObject& prefab) {
    std::vector<AttachedAsset> assets;
    const auto add = [&](int guidStrId, std::optional<PreloadType> type, std::string trackType = {}) {
        // A guid that the database can't resolve is left out without a message, so the list can be
        // shorter than the references.
        if (const auto path = WebGLDatabase::GuidToPath(guidStrId))
            assets.push_back({guidStrId, path->abName, path->assetName, type, std::move(trackType)});
    };

    const RGUINode* root = RGUINodeTree::GetNodeInGo(&prefab);
    // A template without a GUI node at its root gives an empty list, not an error.
    if (!root) return assets;
    if (auto* attach = root->GetCom<RGUIMaterialAttach>()) {
        for (const auto& material : attach->GetMaterials())
            for (const auto& property : material.properties) add(property.assetGuidStrId, PreloadType::Texture);
    }
    if (const auto* attach = root->GetCom<RGUIMeshAttach>()) {
        for (const auto& mesh : attach->GetMeshs()) add(mesh.guidStrId, PreloadType::Mesh);
    }
    if (const auto* attach = root->GetCom<RGUITimelineAssetAttach>()) {
        add(attach->GetPlayableAssetGuidStrId(), PreloadType::PlayableAsset);
        for (const auto& track : attach->GetTracks()) {
            for (const auto& data : track.trackItemDatas) {
                const std::optional<PreloadType> type = PreloadTypeOf(data.dataType);
                // The track's kind is spelled out only when the clip has no preload type;
                // otherwise the text stays empty.
                std::string trackType = type ? std::string() : EnumName(track.trackType);
                if (!data.IsByName()) {
                    add(data.assetGuidStrId, type, std::move(trackType));
                    continue;
                }
                assets.push_back({kAttachedByName, StringPool::GetString(data.clipAbNameId, true),
                                  StringPool::GetString(data.clipAssetNameId, true), type, std::move(trackType)});
            }
        }
    }
    return assets;
}

}  // namespace skiff
