#pragma once

#include <vector>

#include "assets/sprites/sprite.h"
#include "host/base/bytes.h"
#include "host/base/text.h"
#include "loading/asset_key.h"
#include "render/objects/render_object.h"

namespace skiff {

/// Named sprites on one or more pages. It owns both, and they end with it.
class RGUISpriteAtlas final : public RObject {
public:
    RGUISpriteAtlas(AssetKey assetKey, int textureCount, int spriteCount);

    const AssetKey& GetAssetKey() const { return assetKey; }
    int GetTextureCount() const { return static_cast<int>(textureList.size()); }
    /// Null for an index that is out of range.
    RTexture2D* GetTexture(int index) const;
    /// Null for a name that is not there, and for any name while the atlas has no page.
    RGUISprite* GetSprite(std::string_view name) const;

    void AddTexture(RTexture2D* texture);
    /// Takes over a sprite from `RGUISpriteAtlass::CreateSprite`. Of two with one name, the first stays.
    void AddSprite(RGUISprite* sprite, std::string_view name);

private:
    void OnDestroy() override;

    AssetKey assetKey;
    StringMap<RGUISprite*> atlasDic;
    std::vector<Ref<RTexture2D>> textureList;
};

/// Reads atlas records, and owns the pool of sprites.
class RGUISpriteAtlass {
public:
    static void Initialize() {}
    /// Destroys every atlas that is left.
    static void OnGameStop();

    /// Null if a page cannot be made. Throws ReadError for a damaged record.
    static Ref<RGUISpriteAtlas> CreateAtlas(ByteSpan nativeData, int offset, std::string_view abName,
                                            std::string_view atlasName, MemoryTag memoryTag);

    /// The caller fills it in, and gives it back.
    static RGUISprite* CreateSprite();
    static void ReleaseSprite(RGUISprite* sprite);
};

}  // namespace skiff
