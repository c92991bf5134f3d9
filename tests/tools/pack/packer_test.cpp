/*
 * Packs tiny content folders that the tests write themselves, and compares the published files or
 * the text of the error that stops the packing. Whole outputs are held as maps from file to
 * content, so that anything added, lost or changed shows. The last tests go below a full pack,
 * straight to the folder overlay, the JSON reader and the byte writer.
 */
#include <gmock/gmock.h>

#include "core/streams/md5.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "pack/package.h"
#include "support/game/content.h"
#include "tools/pack/error_of.h"

namespace skiff::pack {
namespace {

using ::testing::HasSubstr;

// Keys are paths relative to the folder, such as "cdn/" and a bundle's file name. The map sorts
// them, so two trees compare equal whatever order the files are listed in.
std::map<std::string, std::string> ReadTree(const std::string& path) {
    const ContentFolder folder(path, {});
    std::map<std::string, std::string> files;
    for (const std::string& file : folder.List("")) files[file] = folder.ReadText(file);
    return files;
}

TEST(Packer, GivesTheSameBytesForTheSameInputAndNamesFilesByTheirDigest) {
    test::Content first;
    test::Content second;
    first.Write("assets/a/x.txt", "x").Write("assets/b/y.txt", "y").Pack();
    // The same two files in the opposite order, so that a result which depends on the order of
    // writing differs from the first.
    second.Write("assets/b/y.txt", "y").Write("assets/a/x.txt", "x").Pack();
    const auto tree = ReadTree(first.GetOutputFolder());
    EXPECT_TRUE(tree == ReadTree(second.GetOutputFolder()));

    const std::string a = first.FindPublished("a_");
    EXPECT_EQ(a, "a_" + MD52::GetMD5(tree.at("cdn/" + a)));

    // Looked up before the second pack, which replaces the bundle's file: its name follows from
    // its content, while the untouched bundle a keeps its name.
    const std::string oldB = second.FindPublished("b_");
    second.Write("assets/b/y.txt", "changed").Pack();
    EXPECT_NE(second.GetAssetVersion(), first.GetAssetVersion());
    EXPECT_EQ(second.FindPublished("a_"), a);
    EXPECT_FALSE(host::FileExists(second.GetCdnFolder() + "/" + oldB));
}

TEST(Packer, NamesTheFileAndFieldOfAFaultAndLeavesTheOldOutput) {
    test::Content content;
    content.Write("assets/a/x.txt", "x").Pack();
    const auto before = ReadTree(content.GetOutputFolder());
    // The last two cases need something that reads "refers" and resolves it as an asset. Where the
    // field is absent the condition is false, so the other cases are not affected.
    content.Generate([](Package& package) {
        if (const Source reference = package.game["refers"]) package.Guid(reference);
    });

    const std::pair<const char*, const char*> cases[] = {
        {"{\n\"containers\": }", "game.json: parse error at line 2"},
        {R"({"containers": {"lzmas/set": ["a", "typo"]}})",
         R"(game.json: containers.lzmas/set[1]: there is no bundle "typo")"},
        {R"({"containers": {"../set": ["a"]}})", "a name may hold only"},
        {R"({"preDownload": [{"entries": [{"name": "a", "level": 1.5}]}]})",
         "game.json: preDownload[0].entries[0].level: must be a whole number"},
        {R"({"preDownload": [{"entries": [{"level": 1}]}]})", "entries[0].name: is missing; it must be a text"},
        {R"({"preDownload": [{"entries": [{"nmae": "a", "level": 1}]}]})",
         R"(entries[0].name: is missing; it must be a text; is "nmae" a misspelling of it?)"},
        {R"({"preLoad": [{"entries": [{"asset": "a/x.txt", "type": "Sound"}]}]})",
         "type: must be one of Unknown, Texture"},
        {R"({"resident": {"bundels": []}})",
         R"(game.json: resident.bundels: is not a known field; did you mean "bundles"?)"},
        {R"({"resident": {"everything": []}})", "resident.everything: is not a known field; those read here are"},
        {R"({"refers": "a/y.txt"})", R"(game.json: refers: there is no asset "a/y.txt"; the bundle "a" holds x.txt)"},
        {R"({"refers": "b/y.txt"})",
         R"(there is no asset "b/y.txt", and nothing in the bundle "b" (the folder assets/b/))"},
    };
    // Each case overwrites game.json, so faults do not add up. The tree is compared once after
    // them all, which shows whether a failed pack left a trace.
    for (const auto& [json, message] : cases) {
        content.Write("game.json", json);
        EXPECT_THAT(ErrorOf([&] { content.Pack(); }), HasSubstr(message));
    }
    EXPECT_TRUE(before == ReadTree(content.GetOutputFolder()));
}

TEST(Packer, NamesTheMaterialThatAMisspeltOneWasMeantToBe) {
    test::Content content;
    content.Write("materials/stone.mat.json", R"({"shader": "Qel/Unlit"})")
        .Write("assets/props/box.mesh.json",
               R"({"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 2]})");
    // The first name is near enough to "stone.mat" for a suggestion, despite its capital and its
    // extra letter. The second resembles nothing, so the error says which file would define it.
    const std::pair<const char*, const char*> cases[] = {
        {"Stones.mat", R"(renderers[0].material: there is no material of that name; did you mean "stone.mat"?)"},
        {"granite.mat", "there is no material of that name; the material NAME.mat is the file materials/NAME.mat.json"},
    };
    for (const auto& [material, message] : cases) {
        content.Write(
            "scenes/isle_main.scene.json",
            Format(R"({{"id": 1, "renderers": [{{"mesh": "props/box.mesh", "material": "{0}"}}]}})", material));
        EXPECT_THAT(ErrorOf([&] { content.Pack(); }), HasSubstr(message));
    }
}

TEST(Packer, AGamesBuiltinFilesLieOverTheDefaults) {
    const test::TempFolder folder;
    folder.Write("defaults/kept.txt", "default");
    folder.Write("defaults/ui/replaced.txt", "default");
    folder.Write("game/builtin/ui/replaced.txt", "own");
    // The game's folder comes first and the defaults second. A file in builtin/ hides the default
    // of the same relative path, so "ui/replaced" is listed once.
    const ContentFolder content(folder / "game", folder / "defaults");
    std::string found;
    for (const AssetFile& file : content.Builtins(".txt")) found += file.name + "=" + content.ReadText(file.path) + " ";
    EXPECT_EQ(found, "kept=default ui/replaced=own ");
}

TEST(Packer, ReadsColoursAndRefusesValuesThatDoNotFit) {
    const Source source =
        Source::Parse("f.json", R"({"hex": "#ff000033", /* opaque */ "list": [0, 0.5, 1], "bad": "#ff00zz"})");
    // 0x33 is 51, and 51 / 255 gives the alpha of 0.2. A list of three numbers gets an alpha of 1.
    EXPECT_EQ(source["hex"].Rgba(), (std::array{1.0f, 0.0f, 0.0f, 0.2f}));
    EXPECT_EQ(source["list"].Rgba(), (std::array{0.0f, 0.5f, 1.0f, 1.0f}));
    EXPECT_THAT(ErrorOf([&] { source["bad"].Rgba(); }), HasSubstr("f.json: bad: must be"));
    // One more than 32767, the largest length that a signed 16-bit number holds.
    EXPECT_THAT(ErrorOf([] { ByteWriter().ShortString(std::string(32768, 'x')); }),
                HasSubstr("does not fit in 16 bits"));
}

}  // namespace
}  // namespace skiff::pack
