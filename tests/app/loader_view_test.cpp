#include "app/loader_view.h"
#include "app/game_root.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/memory_profile.h"
#include "host/base/files.h"
#include "host/base/text.h"
#include "host/scene/game_object.h"
#include "loading/cache/shared_buffers.h"
#include "loading/download/download_queue.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "support/frames.h"
#include "support/game/game.h"
#include "support/game/host_page_cache.h"
#include "support/paths.h"
#include "ui/widgets/images/raw_image.h"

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

TEST(LoaderView, ShowsThePictureThatTheHostPageKeepsAndSwitchesItsImageOn) {
    const std::string png = host::ReadTextFile(SourcePath("builtin/loading/rounded.png")).value();
    Game game({360, 640});
    game.Write("packaged/AgentAssets/loading_bg.png", png);
    game.Set("needSDK", "true").Boot();

    HostPageCache page;
    page.file.assign(png.begin(), png.end());
    const auto find = [](std::string_view path) {
        return RGUINodeTree::GetNodeInGo(host::GameObject::Find(Format("GameRoot/UILayer/LoadingView{0}", path)));
    };
    // A template may leave the picture's image switched off until there is a picture.
    RGUIRawImage* picture = find("/BackgroundURL")->GetCom<RGUIRawImage>();
    picture->SetTexture(nullptr);
    picture->SetIsEnabled(false);
    WebGLLoadUtility::SetWebGlLoadInterface(&page);
    // The picture is decoded from a shared buffer that goes at once, which the memory recorder's log shows.
    WebGLProfiles::OpenProfile();
    WebGLProfiles::GetProfile<WebGLMemoryProfile>().Start();
    {
        const RGUIWebGLLoaderView view(find(""));
        EXPECT_TRUE(picture->GetTexture());
        EXPECT_TRUE(picture->IsEnabled());
        EXPECT_TRUE(picture->GetGameObject()->GetActiveSelf());
    }
    const std::string log = WebGLSharedBuffers::GetLogContent();
    for (const char* line :
         {"【分配】Dynamic, id=[0-9]+, name=SdkLoadingImg", "【回收】 Dynamic, id=[0-9]+, name=SdkLoadingImg",
          "【释放】内存回Managed: Dynamic, id=[0-9]+, name=SdkLoadingImg"})
        EXPECT_THAT(log, testing::ContainsRegex(line));
    WebGLProfiles::OnGameStop();
    WebGLLoadUtility::SetWebGlLoadInterface(&game.GetRoot());
}

// The animation writes the bar and the numbers through the status text, so a template without one keeps its bar
// still until the last step fills it at once.
TEST(LoaderView, WithoutAStatusTextTheBarStandsStillUntilTheLoadIsComplete) {
    const std::string template_ =
        host::ReadTextFile(SourcePath("builtin/rgui_resource/loadingview.prefab.json")).value();
    Game game({360, 640});
    game.Write("builtin/rgui_resource/loadingview.prefab.json",
               ReplaceAll(template_, R"("ProgressTxt": "Status",)", ""));
    game.Boot();
    RGUINode* root = RGUINodeTree::GetNodeInGo(host::GameObject::Find("GameRoot/UILayer/LoadingView"));
    ASSERT_TRUE(root);

    using Step = WebGLLoader::LoadStepType;
    RGUIWebGLLoaderView view(root);
    view.OnLoadProgress(Step::QueryUrl, 1);
    StepSeconds(2.5);
    EXPECT_EQ(view.GetDisplay().bar, 0);
    EXPECT_EQ(view.GetDisplay().percent, "0%");

    for (int step = 0; step < ToUnderlying(Step::Max); ++step) view.OnLoadProgress(static_cast<Step>(step), 1);
    EXPECT_FLOAT_EQ(view.GetDisplay().bar, 0.7f);
    EXPECT_EQ(view.GetDisplay().percent, "70%");
}

// The bar follows the reports, but once every share is reached the number reads the start-up load's whole part of it.
TEST(LoaderView, OnceEveryShareIsReachedThePercentTextReadsTheLoadsWholePart) {
    Game game({360, 640});
    game.Boot();
    RGUINode* root = RGUINodeTree::GetNodeInGo(host::GameObject::Find("GameRoot/UILayer/LoadingView"));
    ASSERT_TRUE(root);

    using Step = WebGLLoader::LoadStepType;
    RGUIWebGLLoaderView view(root);
    for (int step = 0; step < ToUnderlying(Step::LoginLuaLzma); ++step) view.OnLoadProgress(static_cast<Step>(step), 1);
    view.OnLoadProgress(Step::LoginLuaLzma, 2);
    EXPECT_FLOAT_EQ(view.GetDisplay().bar, 0.84f);
    EXPECT_EQ(view.GetDisplay().percent, "70%");
}

// A template may show the channel's picture from the start; it stays shown while the picture is fetched, and empty
// over the built-in background when the picture cannot be read.
TEST(LoaderView, AChannelPictureThatCannotBeReadLeavesItsImageAsTheTemplateHasIt) {
    const std::string template_ =
        host::ReadTextFile(SourcePath("builtin/rgui_resource/loadingview.prefab.json")).value();
    Game game({360, 640});
    game.Write("packaged/AgentAssets/loading_bg.png", "no picture")
        .Write("builtin/rgui_resource/loadingview.prefab.json",
               ReplaceAll(template_, R"("name": "BackgroundURL", "active": false,)", R"("name": "BackgroundURL",)"));
    game.Set("needSDK", "true").Boot();
    StepFrames(5);
    RGUINode* root = RGUINodeTree::GetNodeInGo(host::GameObject::Find("GameRoot/UILayer/LoadingView"));
    ASSERT_TRUE(root);
    const RGUINode* picture = root->FindChildNodeByPath("BackgroundURL");
    EXPECT_TRUE(picture->GetGameObject()->GetActiveSelf());
    EXPECT_FALSE(picture->GetCom<RGUIRawImage>()->GetTexture());
    EXPECT_TRUE(root->FindChildNodeByPath("Backdrop/Background")->GetGameObject()->GetActiveSelf());
}

}  // namespace
}  // namespace skiff::test
