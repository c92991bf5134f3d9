#include "host/bundle/asset_bundle.h"

#include <gmock/gmock.h>

#include "host/base/files.h"
#include "host/base/log.h"
#include "host/base/memory.h"
#include "host/bundle/resources.h"
#include "host/bundle/text_asset.h"
#include "host/font/font.h"
#include "host/scene/scene.h"
#include "pack/formats.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace skiff::host {
namespace {

/// Stands for the asset that it names.
const AssetType kLink{"link", [](AssetStream& stream, AssetBundle& bundle) {
                          return bundle.LoadAsset(stream.ReadShortString(), &kLink);
                      }};

Bytes MakeFile() {
    const pack::HostAsset assets[] = {
        {"notes/Hello.txt", "text", pack::ToBytes("\xEF\xBB\xBFhello")},
        {"other.txt", "text", pack::ToBytes("other")},
        {"loop", "link", pack::ByteWriter().ShortString("loop").Take()},
        {"cut", "link", pack::ByteWriter().Short(50).Take()},
    };
    return pack::WriteHostBundle("texts", assets);
}

TEST(AssetBundle, LoadsEachAssetOnceByAnyFormOfItsName) {
    const Ref<AssetBundle> bundle = AssetBundle::LoadFromBytes(MakeFile());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetName(), "texts");
    EXPECT_THAT(bundle->GetAllAssetNames(), ::testing::ElementsAre("notes/Hello.txt", "other.txt", "loop", "cut"));

    const Ref<TextAsset> text = bundle->Load<TextAsset>("notes/hello.TXT");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetText(), "hello");
    EXPECT_EQ(text->GetName(), "Hello");
    for (const char* name : {"hello.txt", "hello"}) EXPECT_EQ(bundle->LoadAsset(name).Get(), text.Get());
    EXPECT_FALSE(bundle->LoadAsset("hello", &kLink));

    text->Destroy();
    EXPECT_EQ(bundle->Load<TextAsset>("hello")->GetText(), "hello");
}

TEST(AssetBundle, ADamagedAssetFailsAlone) {
    const test::LogCapture log;
    const Ref<AssetBundle> bundle = AssetBundle::LoadFromBytes(MakeFile());
    EXPECT_FALSE(bundle->LoadAsset("loop", &kLink));
    EXPECT_FALSE(bundle->LoadAsset("cut", &kLink));
    EXPECT_TRUE(log.Has("Cannot load cut from texts"));
    EXPECT_EQ(bundle->LoadAllAssets().size(), 2u);
}

TEST(AssetBundle, AnyChangedOrMissingByteGivesNoBundle) {
    Log::SetEnabled(false);
    const Bytes file = MakeFile();
    for (std::size_t at = 0; at < file.size(); ++at) {
        Bytes changed = file;
        changed[at] ^= 0x40;
        EXPECT_FALSE(AssetBundle::LoadFromBytes(changed)) << at;
        EXPECT_FALSE(AssetBundle::LoadFromMemory(ByteSpan(file).first(at))) << at;
    }
}

TEST(AssetBundle, UnloadingKeepsOrDestroysItsAssetsAndEndsPolledLoads) {
    for (const bool isDestroying : {false, true}) {
        const Ref<AssetBundle> bundle = AssetBundle::LoadFromBytes(MakeFile());
        const Ref<AssetRequest> served = bundle->LoadAssetAsync("hello");
        EXPECT_FALSE(served->IsDone());
        test::StepFrames();
        EXPECT_TRUE(served->IsDone() && served->GetAsset());

        const Ref<AssetRequest> waiting = bundle->LoadAssetAsync("other");
        bundle->Unload(isDestroying);
        test::StepFrames();
        EXPECT_TRUE(waiting->IsDone());
        EXPECT_EQ(!served->GetAsset(), isDestroying);
        EXPECT_EQ(!waiting->GetAsset(), isDestroying);
        EXPECT_FALSE(bundle->LoadAsset("hello"));
    }
}

TEST(AssetBundle, AFontKeepsTheFileOfItsOwnBundleAndCopiesItsPartOfAnother) {
    enum class Source { Alone, WithOthers, Mapped };
    const test::HeadlessGraphics graphics;
    const test::TempFolder folder;
    const Bytes file = ReadFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc").value();
    for (const Source source : {Source::Alone, Source::WithOthers, Source::Mapped}) {
        std::vector<pack::HostAsset> assets{{"font.ttc", "font", file}};
        if (source == Source::WithOthers) assets.push_back({"other.txt", "text", Bytes(file.size() * 2)});
        Bytes packed = pack::WriteHostBundle("fonts", assets);
        const auto packedSize = std::ssize(packed);
        ASSERT_TRUE(WriteFile(folder / "fonts.bundle", packed));
        const int64_t reserved = Memory::GetReserved();
        Ref<AssetBundle> bundle = source == Source::Mapped ? AssetBundle::LoadFromFile(folder / "fonts.bundle")
                                                           : AssetBundle::LoadFromBytes(std::move(packed));
        Ref<Font> font = bundle->Load<Font>("font");
        bundle->Unload(false);
        bundle = nullptr;

        // Glyphs are drawn from the outlines after the bundle is gone, and a shared file stays counted meanwhile.
        for (const char32_t character : std::u32string_view(U"汉字Ag"))
            EXPECT_TRUE(font->RequestGlyph(character, 20)) << ToUnderlying(source);
        EXPECT_EQ(Memory::GetReserved() - reserved >= packedSize, source != Source::WithOthers) << ToUnderlying(source);
        font = nullptr;
        EXPECT_EQ(Memory::GetReserved(), reserved) << ToUnderlying(source);
    }
}

TEST(Resources, KeepsWhatIsInUseAndStaysInItsFolder) {
    const test::TempFolder folder;
    WriteFile(folder / "resources/notes/hello.bundle", pack::WriteHostBundle("", {{{"Notes/Hello", "text", {}}}}));
    WriteFile(folder / "outside.bundle", pack::WriteHostBundle("", {{{"../outside", "text", {}}}}));
    Resources::SetFolder(folder.GetPath());
    EXPECT_FALSE(Resources::Load("../outside"));

    const auto idOfLoaded = [] { return Resources::Load<TextAsset>("notes/HELLO")->GetInstanceId(); };
    Ref<Object> held = Resources::Load("Notes/Hello");
    const int first = held->GetInstanceId();
    Scene::UnloadUnusedAssets();
    EXPECT_EQ(idOfLoaded(), first);
    held = nullptr;
    Scene::UnloadUnusedAssets();
    EXPECT_NE(idOfLoaded(), first);
}

}  // namespace
}  // namespace skiff::host
