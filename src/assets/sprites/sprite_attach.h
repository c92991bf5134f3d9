#pragma once

#include "assets/sprites/sprite.h"
#include "object/data/data_pool.h"

namespace skiff {

class IRGUISpritePools;

struct SpriteAttachItem {
    static constexpr std::string_view kPoolName = "RGUISpriteAttachComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Guid("sprite", guidStrId);
        f.Material("material", materialId, fields::Width::Int);
        f.IsAtlas("sprite", useAtlas);
        f.AssetPath("sprite", abNameStrId, assetNameStrId);
    }

    int guidStrId = 0;
    int materialId = 0;
    bool useAtlas = false;
    int abNameStrId = -1;
    int assetNameStrId = -1;
};
using RGUISpriteAttachComDataPool = ComDataPool<SpriteAttachItem>;

/// Holds the sprite that the node's data names while it is enabled, for the node's image or else its sprite renderer.
/// That stays hidden until the sprite has come.
class RGUISpriteAttach final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::SpriteAttach;

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override { TryGetSprite(false); }

    struct InspectorInfo {
        std::string bundleName;
        std::string assetName;
        /// The sprite held, once it has come.
        const RGUISprite* sprite = nullptr;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {abName, assetName, sprite.Get()}; }

private:
    enum class LoadState { None, Loading, Loaded };

    IRGUISpritePools& GetPools() const;
    void ResolveNames();
    void TryGetSprite(bool isRetryDownloadAgain);
    void Show(RGUISprite* sprite) const;
    void TryReleaseSprite();

    SpriteAttachItem data;
    std::string abName;
    std::string assetName;
    LoadState loadState = LoadState::None;
    Handle<RGUISprite> sprite;
    bool holdsMaterial = false;
};

}  // namespace skiff
