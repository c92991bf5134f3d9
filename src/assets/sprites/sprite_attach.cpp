/*
 * Fetches the sprite named in the node's data and puts it on the node's image or sprite renderer.
 * Enabling resolves the names and polls once; if the sprite is not there yet, the component
 * registers for updates and polls again until it comes. Disabling then either gives the sprite
 * back or cancels the wait, depending on loadState. The shared material has a longer span, from
 * awake to destroy.
 */
#include "assets/sprites/sprite_attach.h"

#include "assets/sprites/sprite_pools.h"
#include "assets/sprites/sprite_renderer.h"
#include "core/system_infos.h"
#include "loading/alias_atlas.h"
#include "loading/database.h"
#include "object/runners.h"
#include "render/objects/materials/material_datas.h"
#include "ui/widgets/images/image_graphic.h"

namespace skiff {

// Only resets fields. The sprite and the material must have been given back before, in
// OnDisableInNodeTree and OnDestroyInNodeTree, because the names and ids needed for that are lost
// here.
void RGUISpriteAttach::Release() {
    data = {};
    abName.clear();
    assetName.clear();
    loadState = LoadState::None;
    sprite = nullptr;
    holdsMaterial = false;
}

void RGUISpriteAttach::ReadInPool(int index) {
    data = RGUISpriteAttachComDataPool::GetItem(*this, index);
    abName = rguiData->GetString(data.abNameStrId);
    assetName = rguiData->GetString(data.assetNameStrId);
}

void RGUISpriteAttach::OnAwakeInNodeTree() {
    RMaterial* material = MaterialDatas::GetSharedMaterial(data.materialId);
    if (!material) return;
    // Set only when a material was found, so that OnDestroyInNodeTree releases it once, and
    // releases nothing otherwise.
    holdsMaterial = true;
    if (auto* image = GetCom<RGUIImage>()) image->SetMaterial(material);
    if (auto* renderer = GetCom<RGUISpriteRenderer>()) renderer->SetSharedMaterial(material);
}

void RGUISpriteAttach::OnEnableInNodeTree() {
    if (SystemInfos::s_isAssetBundle) ResolveNames();
    TryGetSprite(true);
    // Needed only while a load is pending: a sprite that was ready at once, or a request that
    // TryGetSprite turned down, leaves another state.
    if (loadState == LoadState::Loading) RGUIRunners::AddUpdate(this);
}

void RGUISpriteAttach::OnDisableInNodeTree() {
    TryReleaseSprite();
    RGUIRunners::RemoveUpdate(this);
}

void RGUISpriteAttach::OnDestroyInNodeTree() {
    if (std::exchange(holdsMaterial, false)) MaterialDatas::ReleaseSharedMaterial(data.materialId);
}

IRGUISpritePools& RGUISpriteAttach::GetPools() const {
    if (data.useAtlas) return RGUISpriteAtlasPools::Instance();
    return RGUISpritePools::Instance();
}

void RGUISpriteAttach::ResolveNames() {
    const auto rename = [&](const auto& path) {
        if (!path) return;
        abName = path->abName;
        assetName = path->assetName;
    };
    // The GUID is only a fallback for data without a bundle name. An alias found further down
    // replaces both names.
    if (abName.empty()) rename(WebGLDatabase::GuidToPath(data.guidStrId));
    if (!data.useAtlas) return;
    rename(WebGLAliasAtlas::TryGetAliasName(abName, assetName, AliasAtlasType::None));
    // The sprites of an atlas have no extension.
    assetName.resize(std::min(assetName.find('.'), assetName.size()));
}

void RGUISpriteAttach::TryGetSprite(bool isRetryDownloadAgain) {
    if (!SystemInfos::s_isAssetBundle || loadState == LoadState::Loaded || data.guidStrId < 1 || abName.empty() ||
        assetName.empty())
        return;
    RGUISprite* found = GetPools().TryGetOrLoadSprite(abName, assetName, AliasAtlasType::None, LoadPriority::UISprite,
                                                      isRetryDownloadAgain);
    // The state is None only on the first poll, so a wait of many frames counts once. This has to
    // follow the poll, which creates the entry that holds the count.
    if (loadState == LoadState::None && data.useAtlas) RGUISpriteAtlasPools::Instance().IncReqLoadCount(abName);
    loadState = found ? LoadState::Loaded : LoadState::Loading;
    sprite = found;
    if (found) RGUIRunners::RemoveUpdate(this);
    // A null sprite is passed on too, which hides the target while the load runs.
    Show(found);
}

void RGUISpriteAttach::Show(RGUISprite* sprite) const {
    if (auto* image = GetCom<RGUIImage>()) {
        image->SetIsForceRenderingOff(!sprite, ForceRenderingOffType::Attach);
        image->SetSprite(sprite);
    } else if (auto* renderer = GetCom<RGUISpriteRenderer>()) {
        renderer->SetForceRenderingOff(!sprite, RGUIRenderer::RenderingReason::Mesh);
        renderer->SetSprite(sprite);
    }
}

void RGUISpriteAttach::TryReleaseSprite() {
    // The state is reset first, so a repeated call does nothing. The names must still be those of
    // the request, since the pools find the entry by them.
    const LoadState before = std::exchange(loadState, LoadState::None);
    sprite = nullptr;
    if (before == LoadState::Loaded) GetPools().ReleaseSprite(abName, assetName);
    if (before == LoadState::Loading) GetPools().TryCancleLoadAsset(abName, assetName);
}

}  // namespace skiff
