/*
 * Shares built-in resources by name through one process-wide table and shows them on a node's
 * graphic. Enabling the component takes a reference through `Show` and disabling gives it back,
 * but a count of zero frees nothing by itself: the resource stays ready for the next use until
 * `TryReleaseResourceAssets` sweeps the table. Sprite borders come from a second table, which
 * `ReadResourceData` has to fill before a sprite is asked for.
 */
#include "assets/sprites/resource_asset_attach.h"

#include "assets/sprites/sprite_atlas.h"
#include "host/bundle/resources.h"
#include "object/com_block.h"
#include "render/objects/texture_object.h"
#include "ui/text/fonts/fonts.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/images/image_graphic.h"
#include "ui/widgets/images/raw_image.h"

namespace skiff {
namespace {

/// Each form is made on first use.
struct AssetItem {
    // One count covers all the forms below, so a name in use as a texture also keeps its sprite
    // and host object.
    int refCount = 0;
    Handle<RGUISprite> sprite;
    Ref<host::Object> asset;
    Ref<RTexture2D> rasset;
};

struct State {
    StringMap<AssetItem> assetsPool;
    StringMap<Vector4> spriteDataDict;
} state;

AssetItem& Acquire(std::string_view assetName) {
    AssetItem& item = state.assetsPool[std::string(assetName)];
    ++item.refCount;
    return item;
}

RTexture2D* LoadTexture(AssetItem& item, std::string_view assetName) {
    // A load that gives nothing is not remembered, so the next request for the name tries again.
    if (!item.rasset)
        item.rasset = RTextures::GetOrCreateRTexture2D(host::Resources::Load<host::Texture2D>(assetName).Get());
    return item.rasset.Get();
}

}  // namespace

RGUISprite* RGUIResourceAssetAttach::GetResourceSprite(std::string_view assetName) {
    AssetItem& item = Acquire(assetName);
    RTexture2D* texture = LoadTexture(item, assetName);
    if (!texture) return nullptr;
    if (!item.sprite) item.sprite = RGUISpriteAtlass::CreateSprite();
    // Each request sets up the same pooled sprite again, so all users of a name share one object.
    item.sprite->AsSingleSprite(*texture, RGUIResourceSpriteDatas::GetSpriteBorder(assetName));
    return item.sprite.Get();
}

host::Object* RGUIResourceAssetAttach::GetResourceAsset(std::string_view assetName) {
    AssetItem& item = Acquire(assetName);
    if (!item.asset) item.asset = host::Resources::Load(assetName);
    return item.asset.Get();
}

RTexture* RGUIResourceAssetAttach::GetResourceRAsset(std::string_view assetName) {
    return LoadTexture(Acquire(assetName), assetName);
}

void RGUIResourceAssetAttach::ReleaseResourceAsset(std::string_view assetName) {
    if (const auto found = state.assetsPool.find(assetName); found != state.assetsPool.end()) --found->second.refCount;
}

void RGUIResourceAssetAttach::TryReleaseResourceAssets() {
    for (auto& [name, item] : state.assetsPool) {
        if (item.refCount > 0) continue;
        RGUISpriteAtlass::ReleaseSprite(item.sprite.Get());
        if (item.asset) host::Resources::Unload(item.asset.Get());
        RObject::Destroy(item.rasset);
        // The entry is emptied but not erased, which keeps the loop's iterator valid; a later
        // request for the name loads it afresh.
        item = {};
    }
}

// Disabling has to come first, because `OnDisableInNodeTree` gives the reference back under the
// name that is cleared here.
void RGUIResourceAssetAttach::Release() {
    assetName.clear();
    assetType = ResourceAssetType::None;
    graphic = nullptr;
}

void RGUIResourceAssetAttach::ReadInPool(int index) {
    const ResourceAssetAttachItem& item = RGUIResourceAssetAttachComDataPool::GetItem(*this, index);
    assetName = rguiData->GetString(item.assetNameStrId);
    assetType = item.assetType;
}

void RGUIResourceAssetAttach::OnAwakeInNodeTree() {
    graphic = node->comBlock->TryGetGraphicCom();
}

void RGUIResourceAssetAttach::OnEnableInNodeTree() {
    holdsReference = Show();
}

void RGUIResourceAssetAttach::OnDisableInNodeTree() {
    // The graphic lets go of the resource before the reference is given back, so the count does
    // not reach zero while this node still shows it.
    Hide();
    if (std::exchange(holdsReference, false)) ReleaseResourceAsset(assetName);
}

bool RGUIResourceAssetAttach::Show() {
    if (auto* text = dynamic_cast<RGUIText*>(graphic)) {
        host::Font* defaultFont = RGUIFonts::GetDefaultFont(0);
        text->SetFont(defaultFont ? defaultFont : dynamic_cast<host::Font*>(GetResourceAsset(assetName)));
        // With a default font the named resource is never requested, so there is no reference to
        // give back. Otherwise one was taken, even if the resource turned out not to be a font.
        return !defaultFont;
    }
    // An image whose type is not Sprite passes through to the final false and shows nothing; a raw
    // image below takes its texture whatever the type says.
    if (auto* image = dynamic_cast<RGUIImage*>(graphic); image && assetType == ResourceAssetType::Sprite) {
        image->SetSprite(GetResourceSprite(assetName));
        return true;
    }
    if (auto* rawImage = dynamic_cast<RGUIRawImage*>(graphic)) {
        rawImage->SetTexture(GetResourceRAsset(assetName));
        return true;
    }
    return false;
}

void RGUIResourceAssetAttach::Hide() {
    if (auto* image = dynamic_cast<RGUIImage*>(graphic)) image->ClearSprite();
    if (auto* rawImage = dynamic_cast<RGUIRawImage*>(graphic)) rawImage->SetTexture(nullptr);
}

void RGUIResourceSpriteDatas::ReadResourceData(MemStream& stream) {
    stream.MoveOffset(sizeof(int));
    for (int left = stream.ReadCount(sizeof(Vector4)); left > 0; --left) {
        // The name is read in its own statement because it precedes the border in the stream. For
        // a repeated name the first border stays, but the second is still read, so the stream
        // keeps its place.
        std::string name = stream.ReadShortString();
        state.spriteDataDict.try_emplace(std::move(name), stream.ReadFloat4());
    }
}

Vector4 RGUIResourceSpriteDatas::GetSpriteBorder(std::string_view spriteName) {
    const auto found = state.spriteDataDict.find(spriteName);
    return found != state.spriteDataDict.end() ? found->second : Vector4();
}

}  // namespace skiff
