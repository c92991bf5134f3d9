/*
 * Packs small bundles in memory with the pack writers and loads them back through AssetBundle and
 * Resources, checking names, damage, unloading and memory use. MakeFile supplies the common
 * bundle: two texts that load and two links that fail. The font and cubemap tests pack their own
 * content and set up headless graphics, as they request glyphs or read drawn pixels back.
 * Log::SetEnabled and Resources::SetFolder change shared state, so what one test sets is still in
 * force for those after it.
 */
#include "host/bundle/asset_bundle.h"

#include <gmock/gmock.h>

#include "host/base/files.h"
#include "host/base/log.h"
#include "host/base/memory.h"
#include "host/bundle/resources.h"
#include "host/bundle/text_asset.h"
#include "host/font/font.h"
#include "host/gfx/image.h"
#include "host/gfx/material.h"
#include "host/scene/scene.h"
#include "pack/formats.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "support/log_capture.h"
#include "support/mapped_pages.h"
#include "support/temp_folder.h"

namespace skiff::host {
namespace {

/// Stands for the asset that it names.
const AssetType kLink{"link", [](AssetStream& stream, AssetBundle& bundle) {
                          // The content is the name of another asset, loaded as a link in turn, so
                          // a link that names itself is asked for again while it is still loading.
                          return bundle.LoadAsset(stream.ReadShortString(), &kLink);
                      }};

// loop names itself, and cut holds only the number 50 where a string is read, so both links fail
// while the bundle around them is sound. The first text starts with a byte order mark, which the
// loaded text must not show.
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

    // A destroyed asset must not be served from what was loaded before; the next load makes it
    // anew.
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
        // Flips one bit of each byte in turn; the cut below tries every shorter length, from empty
        // to one byte short.
        Bytes changed = file;
        changed[at] ^= 0x40;
        EXPECT_FALSE(AssetBundle::LoadFromBytes(changed)) << at;
        EXPECT_FALSE(AssetBundle::LoadFromMemory(ByteSpan(file).first(at))) << at;
    }
}

TEST(AssetBundle, BytesAreReadFromTheirCopyOnlyWhereItHoldsTheSameBytes) {
    // The test before switches logging off, and the damaged case below expects a line.
    Log::SetEnabled(true);
    const test::TempFolder folder;
    const Bytes file = MakeFile();
    Bytes damaged = file;
    damaged.back() ^= 0x40;
    Bytes other = file;
    other.push_back(0);
    ASSERT_TRUE(WriteFile(folder / "same", file) && WriteFile(folder / "other", other) &&
                WriteFile(folder / "damaged", damaged));
    // A copy is mapped only if it exists and equals the bytes given; other is the same file with
    // one byte more. Without a match the bundle still loads, from the bytes. The damaged copy
    // equals its bytes, yet gives no bundle, so a match does not replace the check for damage.
    const struct {
        const Bytes& bytes;
        std::string copy;
        bool isMapped;
    } cases[] = {
        {file, folder / "same", true},        {file, folder / "other", false},
        {file, folder / "missing", false},    {file, "", false},
        {damaged, folder / "damaged", false},
    };
    for (const auto& [bytes, copy, isMapped] : cases) {
        const test::LogCapture log;
        const Ref<AssetBundle> bundle = AssetBundle::LoadFromBytesOrCopy(bytes, copy);
        if (&bytes == &damaged) {
            EXPECT_FALSE(bundle);
            EXPECT_THAT(log.GetLines(), ::testing::ElementsAre(::testing::HasSubstr("The bundle is damaged"))) << copy;
            continue;
        }
        ASSERT_TRUE(bundle) << copy;
        EXPECT_EQ(bundle->GetMapping() != nullptr, isMapped) << copy;
        EXPECT_EQ(bundle->Load<TextAsset>("hello")->GetText(), "hello") << copy;
        EXPECT_TRUE(log.GetLines().empty()) << copy;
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
        // Both requests end in either case; only Unload(true) leaves them without an asset. No
        // frame ran between the second request and the unloading, so that load was still open when
        // its bundle went.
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
        // Makes the font a minor part of its bundle, so that copying it takes less than keeping
        // the whole file.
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
        // A mapped file takes no memory of this process between the reads of a new glyph.
        if (source == Source::Mapped) {
            EXPECT_EQ(test::CountMappedPages(font->GetFileData()), 0);
        }
        // Alone or mapped, the font keeps the whole file counted; among others only its own part,
        // which is less than packedSize.
        EXPECT_EQ(Memory::GetReserved() - reserved >= packedSize, source != Source::WithOthers) << ToUnderlying(source);
        font = nullptr;
        EXPECT_EQ(Memory::GetReserved(), reserved) << ToUnderlying(source);
    }
}

TEST(AssetBundle, ACubemapIsItsPictureOfSixFacesFromTheTopDown) {
    const test::HeadlessGraphics graphics{{8, 8}};
    // Each face of two by two texels: its top row 40 × its number, its bottom row 20 more. Rows run upwards.
    Image picture(2, 12);
    // Row 11 is the top of the picture, so face 0 takes rows 11 and 10 and face 1 rows 9 and 8,
    // with red 40 above 60. The last face ends at 220, within a byte.
    for (int face = 0; face < Cubemap::kFaceCount; ++face) {
        for (int x = 0; x < 2; ++x) {
            picture.SetPixel(x, 11 - 2 * face, Color32(static_cast<uint8_t>(40 * face), 0, 0, 255));
            picture.SetPixel(x, 10 - 2 * face, Color32(static_cast<uint8_t>(40 * face + 20), 0, 0, 255));
        }
    }
    // The fields must be written in the order the cubemap loader reads them. Point filtering keeps
    // neighbouring texels from mixing, so a sampled red is the value of one row.
    const auto asset = [](const Image& image) {
        return pack::ByteWriter()
            .Bool(false)
            .Byte(ToUnderlying(FilterMode::Point))
            .Byte(ToUnderlying(TextureWrapMode::Clamp))
            .Raw(EncodePng(image))
            .Take();
    };
    const pack::HostAsset assets[] = {{"stars.png", "cubemap", asset(picture)},
                                      {"flat.png", "cubemap", asset(Image(2, 2))}};
    const Ref<AssetBundle> bundle = AssetBundle::LoadFromBytes(pack::WriteHostBundle("sky", assets));
    ASSERT_TRUE(bundle);
    const Ref<Cubemap> cube = bundle->Load<Cubemap>("stars.png");
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->GetWidth(), 2);

    // Towards each face, a little way to where its first row lies.
    const struct {
        Vector3 face, up;
    } faces[] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
                 {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}}};
    for (int index = 0; index < Cubemap::kFaceCount; ++index) {
        for (const float towards : {0.5f, -0.5f}) {
            // With two rows over -1 to 1, 0.5 either way hits the middle of a row. Face 2 with 0.5
            // looks along (0, 1, -0.5) and expects 80, its top row; with -0.5 it expects 100.
            const Vector3 at = faces[index].face + faces[index].up * towards;
            const Ref<Material> material = test::MakeMaterial(
                Format("@shader Sample\n@pass P\n@vertex\nvoid main() {{ gl_Position = aPosition; }}\n@fragment\n"
                       "uniform samplerCube _Map;\nvoid main() {{ fragColor = texture(_Map, vec3({0}, {1}, {2})); }}",
                       at.x, at.y, at.z));
            material->SetTexture(PropertyToId("_Map"), cube.Get());
            Graphics::DrawMesh(*test::MakeQuad(), {}, *material);
            EXPECT_NEAR(test::ReadPixel(0, 0).r, 40 * index + (towards > 0 ? 0 : 20), 1)
                << "face " << index << (towards > 0 ? ", top" : ", bottom");
        }
    }

    const test::LogCapture log;
    EXPECT_FALSE(bundle->Load<Cubemap>("flat.png")) << "a square picture is one face, not six";
}

TEST(Resources, KeepsWhatIsInUseAndStaysInItsFolder) {
    const test::TempFolder folder;
    WriteFile(folder / "resources/notes/hello.bundle", pack::WriteHostBundle("", {{{"Notes/Hello", "text", {}}}}));
    // A real bundle where ../outside would lead, so the null below comes from the name being
    // refused, not from a file that is missing.
    WriteFile(folder / "outside.bundle", pack::WriteHostBundle("", {{{"../outside", "text", {}}}}));
    Resources::SetFolder(folder.GetPath());
    EXPECT_FALSE(Resources::Load("../outside"));

    // Keeps no reference after reading the id. Ids are compared rather than addresses, since a new
    // object could lie where the old one was.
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
