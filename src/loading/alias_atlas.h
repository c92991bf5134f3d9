#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "loading/load_types.h"

namespace skiff {

class MemStream;

/// The sprites of the login screen, the tutorial and the main UI are gathered into a few extra atlases, so that those
/// screens need few downloads and draw calls. This tells which copy of a sprite to use at the current stage of the
/// game.
class WebGLAliasAtlas {
public:
    using AliasAtlasType = skiff::AliasAtlasType;

    /// The texts stay valid until the init config is read again.
    struct Alias {
        std::string_view abName;
        std::string_view assetName;
    };

    static constexpr int aliasAtlasName_Xinshou0_Level = 3;
    static constexpr int aliasAtlasName_Xinshou0_MaxLevel = 10;
    static constexpr std::string_view aliasAtlasName_Login = "Login";
    static constexpr std::string_view aliasAtlasName_Xinshou0 = "Xinshou0";
    static constexpr std::string_view aliasAtlasName_MainUI = "MainUI";
    static constexpr std::string_view aliasAtlasName_MainUITask = "MainUITask";
    static constexpr std::string_view aliasAtlasName_ItemIcon = "ItemIcon";
    static constexpr std::string_view aliasAtlasName_Common = "Common";
    static constexpr std::string_view aliasAtlasAbName_Login = "uis/icons/aliasatlas/login_atlas";
    static constexpr std::string_view aliasAtlasAbName_Xinshou0 = "uis/icons/aliasatlas/xinshou0_atlas";
    static constexpr std::string_view aliasAtlasAbName_MainUI = "uis/icons/aliasatlas/mainui_atlas";
    static constexpr std::string_view aliasAtlasAbName_MainUITask = "uis/icons/aliasatlas/mainuitask_atlas";
    static constexpr std::string_view aliasAtlasAbName_ItemIcon = "uis/icons/aliasatlas/itemicon_atlas";
    static constexpr std::string_view aliasAtlasAbName_Common = "uis/icons/aliasatlas/common_atlas";
    static constexpr std::string_view atlasABName_MainUI = "uis/view/mainui/images_atlas";
    static constexpr std::string_view aName_SceneLoading = "uis/view/scene_load/images_atlas";

    /// The atlas pool says through this whether it holds the atlas of a bundle.
    static void SetIsAtlasLoadedAction(std::function<bool(std::string_view abName)> isAtlasLoaded);

    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    /// None if the sprite is to be taken from its own atlas.
    static std::optional<Alias> TryGetAliasName(std::string_view abName, std::string_view assetName,
                                                AliasAtlasType useAliasAtlasType);

    /// How many (bundle, sprite) keys have been formatted since the init config was last read.
    static int GetAtlasKeyCount();
    static bool IsNeedCheckAliasAtlasWarm();
    /// Tells developers of a sprite that was just used but should have been gathered.
    static void TryCheckAliasAtlasWarm(std::string_view abName, std::string_view spriteName,
                                       AliasAtlasType aliasAtlasType);
};

}  // namespace skiff
