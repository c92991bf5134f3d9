/*
 * Checks small helpers for hashing, shuffling, text, JSON, files, packaged assets, device limits,
 * preferences and bounds against literal expected results. The tests do not depend on each other's
 * results, but several touch process-wide state: the random generator, the packaged folder, the
 * cached device limits and the preference hooks. A test that replaces cached limits or hooks hands
 * them to a KeptValues local first. Tests that need files write them into a TempFolder and give
 * its paths to the helper.
 */
#include <gmock/gmock.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "core/bounds_utility.h"
#include "core/extensions.h"
#include "core/json/json_util.h"
#include "core/player_prefs_hooks.h"
#include "core/streams/files_utility.h"
#include "core/streams/md5.h"
#include "core/streams/streaming_assets.h"
#include "core/string_utility.h"
#include "core/system_infos.h"
#include "host/prefs/folders.h"
#include "support/graphics.h"
#include "support/kept_values.h"
#include "support/temp_folder.h"

namespace skiff {
namespace {

// The numeric form is the first four digest bytes read little-endian: "abc" hashes to 90 01 50 98
// ..., which gives 0x98500190, or 2,555,380,112. The string and file variants must agree on it.
TEST(MD5, MatchesKnownDigests) {
    const test::TempFolder folder;
    EXPECT_EQ(MD5::GetMD5FromString("abc"), 2'555'380'112u);
    EXPECT_EQ(MD5::GetMD5FromFile(folder.Write("file", "abc")), 2'555'380'112u);
    EXPECT_EQ(MD52::GetMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD52::GetMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_THAT([&] { MD5::GetMD5FromFile(folder / "missing"); },
                testing::ThrowsMessage<std::runtime_error>(testing::StartsWith("GetMD5FromFile fail:")));
}

TEST(ArrayExtensions, ShuffleSwapsEachPlaceWithAPlaceDrawnFromTheWholeArray) {
    std::vector<int> empty;
    Vantrel::ArrayExtensions::Shuffle(empty);
    EXPECT_TRUE(empty.empty());
    std::array<std::string, 1> one{"a"};
    Vantrel::ArrayExtensions::Shuffle(one);
    EXPECT_EQ(one[0], "a");

    // Three places drawn from three give 27 equally likely draws over 6 orders: three orders come from 5 draws each,
    // the others from 4. A draw from the places not yet visited would make all six equally likely.
    Random::Seed(7);
    // With 27,000 rounds each of the 27 draws is expected 1,000 times, so an order should turn up
    // about 5,000 or 4,000 times.
    constexpr int kRounds = 27000;
    std::map<std::array<int, 3>, int> counts;
    for (int round = 0; round < kRounds; ++round) {
        std::array<int, 3> order{0, 1, 2};
        Vantrel::ArrayExtensions::Shuffle(order);
        ++counts[order];
    }
    const std::set<std::array<int, 3>> favoured{{0, 2, 1}, {1, 0, 2}, {1, 2, 0}};
    ASSERT_EQ(counts.size(), 6u);
    for (const auto& [order, count] : counts) {
        const int draws = favoured.contains(order) ? 5 : 4;
        // The tolerance is 27,000 / 60 = 450, so the accepted ranges are 4,550 to 5,450 and 3,550
        // to 4,450. They do not overlap, and an even shuffle, with 4,500 for every order, falls
        // outside both.
        EXPECT_NEAR(count, kRounds / 27 * draws, kRounds / 60) << order[0] << order[1] << order[2];
    }
}

TEST(StringUtil, Base64IsStrictExceptForWhiteSpace) {
    // The first pair fixes the element type for the bare braces after it. The texts cover each
    // padding: one byte leaves two signs, two bytes leave one, and the six UTF-8 bytes of the last
    // text fill eight characters exactly.
    for (const auto& [text, encoded] : {std::pair{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"你好", "5L2g5aW9"}}) {
        EXPECT_EQ(StringUtil::ToBase64Str(text), encoded);
        EXPECT_EQ(StringUtil::FromBase64String(encoded), text);
    }
    EXPECT_EQ(StringUtil::FromBase64String(" Zm\r\n8="), "fo");
    // In turn: padding left out, too much padding, data after the padding, a character outside the
    // alphabet, and padding in front.
    for (const char* broken : {"Zg", "Z===", "Zg==Zg==", "Zm8*", "=Zm8"}) {
        EXPECT_THROW(StringUtil::FromBase64String(broken), FormatError) << broken;
    }
}

TEST(ConstStringPool, TimesBelowAHundredHaveTwoDigits) {
    for (const auto& [time, text] : {std::pair(0, "00"), {5, "05"}, {99, "99"}, {100, "100"}, {123, "123"}, {-1, "-1"}})
        EXPECT_EQ(ConstStringPool::GetTimeIntern(time), text) << time;
}

TEST(StringUtiltiy, MatchesDoNotOverlap) {
    // Matches are taken at 0 and 2, and the last letter is left over; counting overlaps would give
    // 4. An empty pattern counts as no match.
    EXPECT_EQ(StringUtiltiy::GetMatchStrCount("aaaaa", "aa"), 2);
    EXPECT_EQ(StringUtiltiy::GetMatchStrCount("aaaaa", ""), 0);
}

TEST(JsonUtil, DecodesListsAndEscapes) {
    using Texts = std::vector<std::string>;
    EXPECT_EQ(JsonUtil::FromJson<Texts>(R"(["http:\/\/a", "b"])"), (Texts{"http://a", "b"}));
    // A JSON null gives an empty optional rather than an empty list, while an element of the wrong
    // type throws.
    EXPECT_EQ(JsonUtil::FromJson<Texts>("null"), std::nullopt);
    EXPECT_THROW(JsonUtil::FromJson<Texts>("[1]"), std::exception);
}

TEST(FilesUtility, WritesIntoNewFoldersAndMeasuresInEachUnit) {
    const test::TempFolder folder;
    const std::string path = folder / "a/b/file";
    EXPECT_EQ(FilesUtility::GetFileSize(path), 0);
    ASSERT_TRUE(FilesUtility::WriteAllText(path, std::string(1536, 'x')));
    // 1,536 bytes are 1.5 kilobytes, and the default unit drops the fraction. Megabytes keep it:
    // 1536 / 1048576 is 3/2048, which a double holds exactly, so plain equality works.
    EXPECT_EQ(FilesUtility::GetFileSize(path), 1);
    EXPECT_EQ(FilesUtility::GetFileSize(path, "mb"), 0.00146484375);
    EXPECT_EQ(FilesUtility::GetFileSize(path, "b"), 1536);
    // The path already names a regular file, so no folder can be made beneath it and the call
    // reports failure instead of throwing.
    EXPECT_FALSE(FilesUtility::InsureDirectory(path + "/below/file"));
}

TEST(StreamingAssets, SeesOnlyThePackagedFolder) {
    const test::TempFolder folder;
    folder.Write("packaged/list.txt", "aé");
    folder.Write("packaged/sub/file", "");
    folder.Write("secret", "secret");
    host::Folders::SetPackaged(folder / "packaged");

    // The accented letter takes two bytes in UTF-8, and each comes back as its own question mark.
    EXPECT_EQ(StreamingAssets::ReadAllText("list.txt"), "a??");
    EXPECT_TRUE(StreamingAssets::Existed("list.txt") && StreamingAssets::Existed("sub/file"));
    // The last two paths lead to a file that does exist, but outside the packaged folder, so they
    // must look just like missing ones.
    for (const char* path : {"missing", "missing/file", "../secret", "sub/../../secret"}) {
        EXPECT_FALSE(StreamingAssets::Existed(path)) << path;
        EXPECT_EQ(StreamingAssets::ReadAllText(path), "") << path;
    }

    // Packaged files do not change, so a folder is listed once: a file that appears later is not seen.
    folder.Write("packaged/late.txt", "");
    // Nothing has asked about this folder yet, so its first listing happens after the file is
    // written and finds it. The root was already listed by the checks above.
    folder.Write("packaged/other/late.txt", "");
    EXPECT_FALSE(StreamingAssets::Existed("late.txt"));
    EXPECT_TRUE(StreamingAssets::Existed("other/late.txt"));
}

TEST(SystemInfos, ComputeLimitsComeFromTheDeviceAndAnEmulatorHasNoCompute) {
    const test::HeadlessGraphics graphics;
    const SystemInfos::ComputeGroupLimits limits = SystemInfos::GetMaxComputeGroup();
    EXPECT_TRUE(SystemInfos::IsSupportComputeGroupSize(8, 8, 2));
    // Both axes sit exactly at their own limits, so it is the product of the three sizes that
    // refuses this group.
    EXPECT_FALSE(SystemInfos::IsSupportComputeGroupSize(limits.x, limits.y, 1));
    // Zero sizes make the product 0, so the refusal has to come from the check on z alone.
    EXPECT_FALSE(SystemInfos::IsSupportComputeGroupSize(0, 0, limits.z + 1));

    // The pass with false comes last, which leaves the static flag off for later tests.
    for (const bool isSimulator : {true, false}) {
        SystemInfos::SetIsSimulator(isSimulator);
        EXPECT_FALSE(SystemInfos::IsSupportComputeShader());
    }
}

TEST(SystemInfos, TheDevicesLimitsAreAskedOnceAndKeptWhereTheyCanBeRead) {
    const test::HeadlessGraphics graphics;
    const SystemInfos::ComputeGroupLimits asked = SystemInfos::GetMaxComputeGroup();
    EXPECT_EQ(SystemInfos::s_maxComputeGroupSize.total, asked.total);
    EXPECT_EQ(SystemInfos::GetConstantBufferOffsetAlignment(), SystemInfos::s_constantBufferOffsetAlignment);
    const bool compute = SystemInfos::IsSupportComputeShader();
    EXPECT_TRUE(SystemInfos::s_IsSupportComputeShader.isCalculated);
    EXPECT_EQ(SystemInfos::s_IsSupportComputeShader.value, compute);

    // The cached limits are static and outlive this test, so they are handed over before being
    // overwritten.
    const test::KeptValues keep(SystemInfos::s_maxComputeGroupSize);
    SystemInfos::s_maxComputeGroupSize = {1024, 1024, 64, 1024};
    // 32 * 32 * 1 is exactly the total of 1,024, and the limit itself is allowed. In the last case
    // the product is just 65, but z goes past its own 64.
    EXPECT_TRUE(SystemInfos::IsSupportComputeGroupSize(32, 32, 1));
    EXPECT_FALSE(SystemInfos::IsSupportComputeGroupSize(64, 32, 1)) << "2,048 invocations";
    EXPECT_FALSE(SystemInfos::IsSupportComputeGroupSize(1, 1, 65));
}

TEST(SRPPlayerPrefs, WithoutTheStoresHooksAReadGivesItsDefaultAndAWriteIsLost) {
    const test::KeptValues keep(SRPPlayerPrefs::getIntAction, SRPPlayerPrefs::setIntAction);
    SRPPlayerPrefs::getIntAction = nullptr;
    SRPPlayerPrefs::setIntAction = nullptr;
    SRPPlayerPrefs::SetInt("UseLanguage", 2);
    EXPECT_EQ(SRPPlayerPrefs::GetInt("UseLanguage", -1), -1);
    EXPECT_EQ(SRPPlayerPrefs::GetInt("open_debugrgui"), 0);

    // The transparent comparison lets find take a string_view without building a string; inserting
    // still needs one.
    std::map<std::string, int, std::less<>> stored;
    // Both hooks capture the local map by reference, so they must not be called once the test has
    // returned.
    SRPPlayerPrefs::getIntAction = [&](std::string_view key, int defaultValue) {
        const auto found = stored.find(key);
        return found == stored.end() ? defaultValue : found->second;
    };
    SRPPlayerPrefs::setIntAction = [&](std::string_view key, int value) { stored[std::string(key)] = value; };
    // The default comes back again, which shows that the write made without a hook was dropped and
    // not held for later.
    EXPECT_EQ(SRPPlayerPrefs::GetInt("UseLanguage", -1), -1);
    SRPPlayerPrefs::SetInt("UseLanguage", 2);
    EXPECT_EQ(SRPPlayerPrefs::GetInt("UseLanguage", -1), 2);
}

// Process ids come round again on a busy machine: a folder of this process's id that was last written before it
// started is one that a killed process left, and no test of this one is failed for it.
TEST(TempFolders, AFolderOfThisIdFromBeforeTheProcessStartedIsNotItsOwn) {
    const test::TempFolder folder;
    const std::string stale = folder.GetPath() + "-stale";
    std::filesystem::create_directory(stale);
    EXPECT_THAT(test::TempFolder::FindOwn(), testing::Contains(stale));
    // An hour back puts the folder before the start of the test process, as long as the process
    // has run for less than that.
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_THAT(test::TempFolder::FindOwn(), testing::Not(testing::Contains(stale)));
    EXPECT_THAT(test::TempFolder::FindOwn(), testing::Contains(folder.GetPath()));
    // The stale folder lies beside the temporary one, not inside it, so it is removed separately.
    std::filesystem::remove(stale);
}

TEST(BoundsUtility, EnclosesPointsAndTransformedBoxes) {
    const Vector3 points[] = {{1, 2, 3}, {5, -2, 3}, {2, 0, 3}};
    // The smallest corner is (1, -2, 3) and the largest (5, 2, 3), hence centre (3, 0, 3) and size
    // (4, 4, 0).
    EXPECT_EQ(BoundsUtility::CreateBoundsFromVertices(points), Bounds::FromCenterSize({3, 0, 3}, {4, 4, 0}));
    EXPECT_EQ(BoundsUtility::CreateBoundsFromVertices({}), Bounds());

    // A unit box turned 45 degrees about y, stretched and moved: the corners' reach, not the box's own.
    const Matrix4x4 pose = Matrix4x4::TRS({10, 0, 0}, Quaternion::AngleAxis(45, {0, 1, 0}), {1, 2, 1});
    // The centre's y of 1 doubles to 2 and x moves by 10. A corner one unit out on both x and z
    // reaches the square root of 2 along either axis after the turn.
    const Bounds world = BoundsUtility::LocalBoundsToWorldBounds(Bounds::FromCenterSize({0, 1, 0}, {2, 2, 2}), pose);
    EXPECT_NEAR(world.center.x, 10, 1e-5f);
    EXPECT_NEAR(world.center.y, 2, 1e-5f);
    EXPECT_NEAR(world.extents.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(world.extents.y, 2, 1e-5f);
    EXPECT_NEAR(world.extents.z, std::sqrt(2.0f), 1e-5f);

    // The box spans its eight transformed corners to the last bit: x runs from 0.05f to 0.27f, whose middle rounds
    // above the transformed centre.
    const Matrix4x4 skew({0.1f, 0, 0, 0}, {0.1f, 1, 0, 0}, {0.1f, 0, 1, 0}, {0.1f, 0, 0, 1});
    // The transformed x is 0.1 * (x + y + z + 1). The lowest corner sums to -0.5 and the highest
    // to 1.7, giving 0.05 and 0.27.
    const Bounds skewed = BoundsUtility::LocalBoundsToWorldBounds({{0.1f, 0.2f, 0.3f}, {0.35f, 0.5f, 0.25f}}, skew);
    EXPECT_EQ(skewed.center.x, (0.0500000045f + 0.270000011f) * 0.5f);
    EXPECT_EQ(skewed.extents.x, (0.270000011f - 0.0500000045f) * 0.5f);
}

}  // namespace
}  // namespace skiff
