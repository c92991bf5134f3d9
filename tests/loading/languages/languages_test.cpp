/*
 * Starts the loading layer in a chosen language and checks what follows from the choice: the
 * bundles fetched, asset names inside a bundle, record offsets, manifest entries and the loading
 * view's texts. Most tests go through a fixture that stores the choice, restarts, lets the start
 * pick its language type and then loads that language's package, in this order, because each step
 * works on what the one before has set. Others lay out a package or a language table by hand to
 * pin its byte format. The last two boot a whole game and look at its interface and its pixels.
 */
#include "loading/languages/languages.h"

#include <filesystem>
#include <tuple>

#include "app/game_root.h"
#include "app/loader_view.h"
#include "core/player_prefs_hooks.h"
#include "core/streams/mem_stream.h"
#include "host/bundle/asset_bundle.h"
#include "host/bundle/resources.h"
#include "host/bundle/text_asset.h"
#include "loading/download/download_queue.h"
#include "loading/fixture.h"
#include "loading/languages/language_loading_setting.h"
#include "loading/languages/language_package.h"
#include "loading/manifest.h"
#include "loading/native_data/native_data_bundles.h"
#include "loading/string_pool.h"
#include "object/data/data.h"
#include "object/data/datas.h"
#include "support/game/game.h"

namespace skiff::test {
namespace {

using Manifest = WebGLAssetBundleManifest;

class Languages : public LoadingTest {
protected:
    Languages() {
        isUseLanguage = true;
        // A language's number is its position in the list, so zh is 0 and en is 1. The three
        // replaced bundles differ in how they are fetched: title as a file of its own, member out
        // of a container, native as a brotli variant. The bundle "both" is not replaced; only the
        // asset name.txt in it is. The empty text for 重试 stands for an entry without a
        // translation.
        content.Write("game.json", R"({
            "containers": {"lzmas/set": ["member"]},
            "brotli": ["native"],
            "languages": [{"name": "zh"}, {
                "name": "en",
                "bundles": {"title": "title_en", "member": "member_en", "native": "native_en"},
                "assets": {"both/name.txt": "name_en.txt"},
                "loadingTexts": {"连接服务器失败": "No connection", "重试": ""}}]})");
        for (const char* name : {"title", "title_en", "member", "member_en", "both"}) AddBundle(name);
        // The translated asset lies in the same bundle as name.txt, so finding it depends on
        // converting the asset name and not on fetching another bundle.
        content.Write("assets/both/name_en.txt", "both_en");
        // The record "first" holds its bundle's own name, so "second" begins where that name ends:
        // at 6 after "native" and at 9 after "native_en". The offsets checked in the tests come
        // from here.
        content.Generate([](pack::Package& package) {
            for (const std::string bundle : {"native", "native_en"}) {
                package.AddNativeAsset(bundle, "first", pack::NativeType::Texture, AsBytes(bundle));
                package.AddNativeAsset(bundle, "second", pack::NativeType::Texture, {});
            }
        });
        // With nothing stored the caller's own fallback is returned, as for a key that was never
        // set; other keys never see the stored choice.
        SRPPlayerPrefs::getIntAction = [this](std::string_view key, int fallback) {
            return key == "UseLanguage" ? stored.value_or(fallback) : fallback;
        };
        // The key is ignored, so an integer written under any key ends up in the stored choice.
        SRPPlayerPrefs::setIntAction = [this](std::string_view, int value) { stored = value; };
        content.Pack();
    }

    // Runs a whole start with the given stored choice, or with none for nullopt, and tells whether
    // the language package was loaded. The type has to be set after the restart and before the
    // load, which asks for the package of the type in force.
    bool StartIn(std::optional<int> storedLanguage) {
        stored = storedLanguage;
        Restart();
        WebGLLanguages::SetLangTypeOnGameStart(0);
        std::optional<bool> result;
        WebGLLanguages::LoadLanguagePackage([&](bool isSucc) { result = isSucc; });
        AwaitFrames([&] { return result.has_value(); });
        // A load that was not answered while frames were awaited counts as a failure.
        return result.value_or(false);
    }

    std::optional<int> stored;
    /// The stored choice is read through this test's own; the next test reads through what was there before.
    KeptValues<SRPPlayerPrefs::GetIntAction, SRPPlayerPrefs::SetIntAction> keptPrefs{SRPPlayerPrefs::getIntAction,
                                                                                     SRPPlayerPrefs::setIntAction};
};

TEST_F(Languages, TheStoredChoiceChangesWhatIsFetched) {
    // The language number doubles as the expected number of package requests: one for en, none for
    // language 0, which needs no package. The second round also shows that going back to 0 undoes
    // the names and offsets of the first.
    for (const auto& [language, suffix] : {std::pair(1, "_en"), {0, ""}}) {
        ASSERT_TRUE(StartIn(language));
        EXPECT_EQ(Server().CountRequests("langpackages/en_"), language);
        for (const std::string name : {"title", "member", "native", "both"}) EXPECT_EQ(GetText(name), name + suffix);
        NativeDataBundles::Record record;
        ASSERT_TRUE(NativeDataBundles::TryGetAssetBufferOffset("native", "second", record));
        // The bundle is still asked for as "native", but the directory must give the offset that
        // is right for the bytes really fetched: 9 within native_en, 6 within native.
        EXPECT_EQ(record.offset, language == 1 ? 9 : 6);

        // A load that may take frames finds the same asset as one within the call.
        const Download both = Get("both");
        ASSERT_TRUE(both.bundle);
        const Ref<host::AssetRequest> request = both.bundle->LoadAssetAsync("name.txt", &host::TextAsset::kAssetType);
        ASSERT_TRUE(AwaitFrames([&] { return request->IsDone(); }));
        const Ref<host::TextAsset> text = RefCast<host::TextAsset>(request->GetAsset());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->GetText(), std::string("both") + suffix);
    }
}

TEST_F(Languages, AnUnknownLanguageFallsBackAndIsForgotten) {
    // Only 0 and 1 are listed, so 2 is unknown. The start still succeeds, in language 0, and the
    // stored choice is overwritten with 0, so the next start does not meet the unknown number
    // again.
    EXPECT_TRUE(StartIn(2));
    EXPECT_TRUE(WebGLLanguages::IsCnLang());
    EXPECT_EQ(stored, 0);
}

TEST_F(Languages, AStartWithLanguagesOffIsInTheFirstLanguageWhateverTheGameBeforeChose) {
    ASSERT_TRUE(StartIn(1));
    ASSERT_EQ(WebGLLanguages::GetUseLangType(), 1);
    isUseLanguage = false;
    // Only the restart runs here, without setting the language type, so going back to language 0
    // and dropping the name table must be the restart's own work.
    Restart();
    EXPECT_TRUE(WebGLLanguages::IsCnLang()) << "the fonts would be picked for the earlier game's language";
    EXPECT_EQ(WebGLLanguages::GetUseLangType(), 0);
    EXPECT_EQ(WebGLLanguages::TryConvertToLangAssetName("both", "name.txt"), "name.txt");
}

TEST_F(Languages, ADamagedPackageFailsItsStepAndIsNotKept) {
    // The false body is as long as the real package, so its length does not give it away and only
    // reading it can fail. The fault holds for one answer, which lets the next start fetch the
    // real package.
    Server().AddFault({.match = "langpackages",
                       .times = 1,
                       .status = 200,
                       .body = std::string(ReadPublished("langpackages").size(), '\x7F')});
    EXPECT_FALSE(StartIn(1));
    // A package that could not be read must not stay in the language's entry, or later lookups
    // would go through a half-read table.
    EXPECT_EQ(WebGLLanguages::GetLangPackage(1), nullptr);
    EXPECT_TRUE(StartIn(1));
    // The language's entry holds what its step loaded.
    EXPECT_NE(WebGLLanguages::GetLangPackage(1), nullptr);
    EXPECT_EQ(WebGLLanguages::GetLangPackage(0), nullptr);

    // This start's tables were read afresh and nothing changed them, so the last start's names no longer hold.
    std::filesystem::remove(CachePathOf("langpackages"));
    // The cached copy has to go first, since a start that finds it on the disk needs no request
    // and would never meet the 404. Without a count the fault answers each try.
    Server().AddFault({.match = "langpackages", .status = 404});
    EXPECT_FALSE(StartIn(1));
    EXPECT_EQ(WebGLLanguages::TryConvertToLangAssetName("both", "name.txt"), "name.txt");
}

TEST_F(Languages, APackageThatArrivesAfterAStopIsDroppedUnanswered) {
    stored = 1;
    // StartIn cannot be used here, because it waits for the answer, while this test has to stop
    // the languages with the request still under way.
    Restart();
    WebGLLanguages::SetLangTypeOnGameStart(0);
    bool isAnswered = false;
    WebGLLanguages::LoadLanguagePackage([&](bool) { isAnswered = true; });
    WebGLLanguages::OnGameStop();
    // The request must have reached the server and its transfer must be over before silence proves
    // anything; otherwise the test would pass just because nothing had arrived yet.
    ASSERT_TRUE(AwaitFrames([&] {
        return Server().CountRequests("langpackages/en_") == 1 && WebGLLoadUtility::GetDownloadingCount() == 0;
    }));
    // Two more frames give an answer that is handed on late the chance to show itself.
    StepFrames(2);
    EXPECT_FALSE(isAnswered);
    EXPECT_EQ(WebGLLanguages::GetLangPackage(1), nullptr);
    EXPECT_EQ(WebGLLanguages::TryConvertToLangAssetName("both", "name.txt"), "name.txt");
}

TEST_F(Languages, EntriesOutsideTheTableAreIgnored) {
    Connect();
    pack::ByteWriter table;
    table.Int(3);
    // The first byte of an entry is its language number. The entry for 2 is taken, while 3 and 200
    // lie beyond the last number the table can hold and are read past.
    for (const int langType : {2, 3, 200}) table.Byte(langType).ShortString("name").ShortString("0").Int(1);
    MemStream stream(table.View());
    WebGLLanguages::ReadDataInBuffer(stream, 0);
    // Language 0 is valid without an entry of its own, which is why its name below is empty.
    // Number 1 is within the range but no entry gave it, so it is not valid.
    for (const int langType : {-1, 0, 1, 2, 3})
        EXPECT_EQ(WebGLLanguages::IsVaildLangType(langType), langType == 0 || langType == 2) << langType;
    EXPECT_EQ(WebGLLanguages::GetLangName(0), "");
}

/// The id of a text of the init config's string pool.
int StringId(std::string_view text) {
    // A package names its strings by their id in this pool, so a test that writes one by hand has
    // to look the ids up. The scan is linear and returns the first match.
    for (int id = 0; id < StringPool::GetCount(); ++id) {
        if (StringPool::GetString(id) == text) return id;
    }
    ADD_FAILURE() << text << " is not in the string pool";
    return -1;
}

TEST_F(Languages, APackageLaidOutByAnotherToolChangesWhatItNames) {
    // Starting in language 0 leaves the tables as the init config gave them, so the changes seen
    // below come from the package read here alone.
    ASSERT_TRUE(StartIn(0));
    const std::optional<Manifest::Info> english = Manifest::TryGetInfo("title_en");
    ASSERT_TRUE(english);
    // The md5 is written as a string id too. This works because title_en has its own manifest
    // entry, which puts its md5 into the pool.
    const int md5Id = StringId(english->md5);
    // The language number; one bundle with an asset pair, a sprite pair that is passed over and a record offset; one
    // manifest change; one translated string of a UI data file that is not loaded.
    pack::ByteWriter package;
    package.Int(1);
    package.Int(1).Int(StringId("native"));
    package.Short(1).Int(StringId("first")).Int(StringId("second"));
    package.Short(1).Int(-5).Int(-6);
    package.Short(1).Int(StringId("second")).Int(9);
    package.Int(1).Byte(0).Int(StringId("title")).Int(md5Id).Int(english->size).Int(0);
    package.Int(1).Int(4321).Int(1).Int(0).ShortString("Hello");
    MemStream stream(package.View());
    WebGLLanguagePackage read;
    read.ReadDataInBuffer(stream);
    // Reaching the end shows that the parts without effect, the sprite pair and the text of the UI
    // file that is not loaded, were read at their full length. Stopping short in one would shift
    // whatever follows it.
    EXPECT_EQ(stream.position, package.Size());
    EXPECT_EQ(read.GetLangType(), 1);
    EXPECT_EQ(read.TryConvertToLangAssetName("native", "first"), "second");
    // A name that has no pair comes back unchanged. "first" turns into "second", but "second" is
    // not converted any further.
    EXPECT_EQ(read.TryConvertToLangAssetName("native", "second"), "second");
    NativeDataBundles::Record record;
    // Reading the package wrote the offset straight into the directory: "second" was at 6 and is
    // now at 9, although the bundle itself was not replaced.
    ASSERT_TRUE(NativeDataBundles::TryGetAssetBufferOffset("native", "second", record));
    EXPECT_EQ(record.offset, 9);
    EXPECT_EQ(Manifest::TryGetInfo("title")->md5, english->md5);
    EXPECT_EQ(Manifest::TryGetInfo("title")->size, english->size);
}

TEST_F(Languages, TheLoadingViewsTextsShipWithTheClient) {
    host::Resources::SetFolder(content.GetBuiltinFolder());
    const auto setting = host::Resources::Load<LanguageLoadingSetting>("LanguageLoadingSetting");
    ASSERT_TRUE(setting);
    setting->Initialize();
    EXPECT_EQ(setting->ConvertToLang(1, "连接服务器失败"), "No connection");
    // The translation is empty in game.json, so the source text is shown instead of a blank line.
    EXPECT_EQ(setting->ConvertToLang(1, "重试"), "重试");
    EXPECT_EQ(setting->ConvertToLang(0, "连接服务器失败"), "连接服务器失败");
}

/// The source texts are the last list of language 0; an earlier one is a translation like any other. A language
/// listed twice translates by its later list alone.
TEST_F(Languages, TheLoadingViewsTextsTranslatePositionByPosition) {
    // The source list is {"start", "retry"}, and a translation is found by the position of the
    // source text. The list of language 2 is the only one with another length than the source
    // list.
    LanguageLoadingSetting setting({{0, "", {"a", "b"}},
                                    {1, "", {"A", ""}},
                                    {2, "", {"x"}},
                                    {0, "", {"start", "retry"}},
                                    {3, "", {"Start", "Retry"}},
                                    {4, "", {"Begin", "Again"}},
                                    {4, "", {"Go", ""}}});
    setting.Initialize();
    EXPECT_EQ(log.Count("[LanguageLoadingSetting] 启动相关配置未正确执行翻译"), 1);
    // "start" is at position 0, which gives "Start" in language 3 and "a" in language 0. "a" is no
    // source text and stays as it is. Language 2 is not used at all, though it has an entry at
    // position 0. The second list of language 4 has an empty entry for "retry", and the source
    // text is taken rather than "Again" from its first list.
    for (const auto& [langType, text, expected] :
         std::initializer_list<std::tuple<int, std::string_view, std::string_view>>{{3, "start", "Start"},
                                                                                    {3, "retry", "Retry"},
                                                                                    {0, "start", "a"},
                                                                                    {3, "a", "a"},
                                                                                    {1, "start", "A"},
                                                                                    {1, "retry", "retry"},
                                                                                    {2, "start", "start"},
                                                                                    {4, "start", "Go"},
                                                                                    {4, "retry", "retry"}})
        EXPECT_EQ(setting.ConvertToLang(langType, text), expected) << langType << " " << text;
}

TEST(LanguagesInTheClient, TheStoredChoiceTranslatesTheBuiltInUI) {
    Game game;
    game.Write(
        "game.json",
        R"({"languages": [{"name": "cn"}, {"name": "en", "loadingTexts": {"正在请求网络": "Connecting", "正在加载资源，请稍等": "Loading"}}]})");
    game.Set("isUseLanguage", "true").Boot();
    EXPECT_EQ(game.GetServer().CountRequests("langpackages/"), 0);

    // The choice is read while the game starts, so it takes effect with the restart below and not
    // at once.
    SRPPlayerPrefs::SetInt("UseLanguage", 1);
    // Holding the init query stops the start at its first line of progress, which would otherwise
    // be replaced before it could be read.
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "init-query"});
    ASSERT_EQ(game.Run("GameRoot.Instance:Restart()"), "");
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() == 1; }));
    EXPECT_EQ(game.GetRoot().GetLoaderView()->GetDisplay().status, "Connecting");
    game.GetServer().ClearFaults();
    ASSERT_TRUE(game.TryBoot());
    // The progress that follows speaks the same language as the first line.
    EXPECT_EQ(game.GetRoot().GetLoaderView()->GetDisplay().status, "Loading");
    EXPECT_EQ(game.GetServer().CountRequests("langpackages/en_"), 1);

    // The built-in UI is file 0, and is loaded before any package; file 99 is not.
    pack::ByteWriter package;
    package.Int(1).Int(0).Int(0).Int(2);
    // File 99 comes first on purpose: its text has to be read past correctly for the one of file 0
    // to be found.
    for (const int uiDataId : {99, 0}) package.Int(uiDataId).Int(1).Int(0).ShortString("Translated");
    MemStream stream(package.View());
    WebGLLanguagePackage().ReadDataInBuffer(stream);
    // The reader was a temporary, so the translation lives on in the UI data itself and not in the
    // package.
    EXPECT_EQ(RGUIDatas::GetRGUIData(0)->GetString(0), "Translated");
}

TEST(LanguagesInTheClient, ARestartSwapsTheTexturesOfAModelInBothDirections) {
    Game game;
    const auto writePicture = [&](std::string_view path, Color32 color) {
        host::Image image(1, 1);
        image.SetPixel(0, 0, color);
        game.Write(path, AsText(host::EncodePng(image)));
    };
    // The stand-in's records lie at other offsets.
    game.Write("assets/signs_en/a.png", AsText(host::EncodePng(host::Image(4, 4))));
    // a.png has one pixel here and sixteen in signs_en, so shop.png has a different offset in each
    // bundle. An offset left over from the other language would point at the wrong bytes.
    writePicture("assets/signs/a.png", kBlack);
    writePicture("assets/signs/shop.png", kRed);
    writePicture("assets/signs_en/shop.png", kGreen);
    // The sign is a square facing a camera five units away. The entry script hides the UI layer,
    // so that nothing is drawn over the sign, and stores the loaded object in the global "shop",
    // which the test waits for.
    game.Write("game.json", R"({"languages": [{"name": "cn"}, {"name": "en", "bundles": {"signs": "signs_en"}}]})")
        .Write("materials/sign.mat.json", R"({"shader": "Qel/Unlit", "properties": {"_MainTex": "signs/shop.png"}})")
        .Write("assets/meshes/sign.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 1 2 3 4")
        .Write("assets/props/shop.prefab.json", R"({
            "MeshAttach": {"meshes": [{"renderer": "Sign", "mesh": "meshes/sign.obj"}]},
            "MaterialAttach": {"materials": [{"renderer": "Sign", "material": "sign.mat"}]},
            "children": [{"name": "Sign", "MeshFilter": {}, "MeshRenderer": {}},
                         {"name": "Eye", "Transform": {"position": [0, 0, -5]}, "Camera": {"tag": "MainCamera"}}]})")
        .Write(Game::kEntryScript, R"(
            OrvelEngine.GameObject.Find("GameRoot/UILayer"):SetActive(false)
            GameObjects.CreateAndAttachInId(StringPool.LuaStringToId "props", StringPool.LuaStringToId "shop.prefab",
                                            false, function(_, go) shop = go end, LoadPriority.High))");
    game.Set("isUseLanguage", "true").Boot();

    // Going 0, 1, 0 checks both the swap and its undoing; red in the last round means that no
    // texture or offset of language 1 was left behind.
    for (const auto& [language, color] : {std::pair(0, kRed), {1, kGreen}, {0, kRed}}) {
        SRPPlayerPrefs::SetInt("UseLanguage", language);
        game.Restart();
        ASSERT_TRUE(game.AwaitLua("shop"));
        StepFrames(3);
        EXPECT_THAT(game.Screenshot(Format("language_{0}", language)).GetPixel(160, 120), IsColor(color)) << language;
    }
}

}  // namespace
}  // namespace skiff::test
