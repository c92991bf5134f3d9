#pragma once

#include "object/data/data_pool.h"

namespace skiff {
namespace host {
class Object;
}

class RGUISprite;
class RTexture;

SKIFF_ENUM(ResourceAssetType, uint8_t, None, Sprite, Texture, Font);

struct ResourceAssetAttachItem {
    static constexpr std::string_view kPoolName = "RGUIResourceAssetAttachComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Enum("type", assetType, ResourceAssetType::Sprite);
        if (assetType == ResourceAssetType::Font) f.UseMinFont();
        f.StringId("name", assetNameStrId);
    }

    ResourceAssetType assetType = ResourceAssetType::None;
    int assetNameStrId = -1;
};
using RGUIResourceAssetAttachComDataPool = ComDataPool<ResourceAssetAttachItem>;

/// Gives the node's text, image or raw image a built-in resource, for views that show before any bundle is there.
/// A resource that is missing, or of the wrong type, shows as none.
class RGUIResourceAssetAttach final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ResourceAssetAttach;

    // Each takes one reference on the name, even if it gives null.
    static RGUISprite* GetResourceSprite(std::string_view assetName);
    static host::Object* GetResourceAsset(std::string_view assetName);
    static RTexture* GetResourceRAsset(std::string_view assetName);
    static void ReleaseResourceAsset(std::string_view assetName);
    /// Frees the resources that nobody shows. Nothing else does.
    static void TryReleaseResourceAssets();

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;

    struct InspectorInfo {
        std::string assetName;
        ResourceAssetType assetType = ResourceAssetType::None;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {assetName, assetType}; }

private:
    /// True if it took a reference.
    bool Show();
    void Hide();

    std::string assetName;
    ResourceAssetType assetType = ResourceAssetType::None;
    RGUICom* graphic = nullptr;
    bool holdsReference = false;
};

/// The nine-slice borders of the built-in pictures.
class RGUIResourceSpriteDatas {
public:
    /// The built-in text resource that holds them.
    static constexpr std::string_view kResourceName = "rgui_sprite";

    /// Throws ReadError.
    static void ReadResourceData(MemStream& stream);
    static Vector4 GetSpriteBorder(std::string_view spriteName);
};

}  // namespace skiff
