#include "app/game_root.h"
#include "host/base/files.h"
#include "support/game/game.h"
#include "support/paths.h"

namespace skiff::test {
namespace {

TEST(LoaderView, ShowsItsBarOverTheChannelsPictureUntilAScriptDestroysThat) {
    constexpr Color32 kGold(0xff, 0xc8, 0x61);
    Game game({360, 640});
    game.Write("packaged/AgentAssets/loading_bg.png",
               host::ReadTextFile(SourcePath("builtin/loading/rounded.png")).value());
    game.Set("needSDK", "true").Boot();
    ASSERT_TRUE(game.Await([] { return ColorDistance(ReadPixel(180, 320), kWhite) == 0; }));
    const host::Image picture = game.Screenshot("loader_view");
    EXPECT_THAT(picture.GetPixel(225, 62), IsColor(kGold));
    EXPECT_THAT(picture.GetPixel(245, 62), IsColor(kWhite));

    const int textures = host::Graphics::GetCounters().textures;
    ASSERT_EQ(game.Run("GameRoot.Instance:DestoryLoaderView()"), "");
    EXPECT_THAT(game.Screenshot().GetPixel(180, 320), IsColor(kBlack));
    EXPECT_EQ(host::Graphics::GetCounters().textures, textures - 1);
}

}  // namespace
}  // namespace skiff::test
