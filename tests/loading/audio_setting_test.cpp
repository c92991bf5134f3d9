/*
 * Publishes a JSON audio table in a bundle, loads it back as an asset and compares its fields with
 * what was written.
 */
#include "loading/audio_setting.h"

#include <tuple>
#include <utility>

#include "loading/fixture.h"

namespace skiff::test {
namespace {

using AudioSetting = LoadingTest;

// The editor's audio table travels in a bundle as a field asset.
TEST_F(AudioSetting, ATableFromABundleKeepsEveryField) {
    // Fields of the same type get different values, so two that were swapped would show.
    content.Write("assets/sounds/table.audiosetting.json", R"({"mixerList": [{"name": "Music", "volume": 0.5}],
        "audioList": [{"path": "audio/sea", "md5": "abc", "ext": ".mp3", "size": 1200, "length": 3.5,
            "isUnloadNow": true, "lowQualityPath": "audio/sea_low", "minQualityPath": "audio/sea_min",
            "mixerGroup": "Music"}]})");
    Start();
    const Download download = Get("sounds");
    ASSERT_TRUE(download.bundle);
    // The table is asked for as table.asset, not by the name of its JSON source.
    const Ref<WebGLAudioSetting> table = download.bundle->LoadAsset<WebGLAudioSetting>("table.asset");
    ASSERT_TRUE(table);
    // Asserted, because indexing an empty list below would be undefined.
    ASSERT_EQ(table->mixerList.size(), 1u);
    EXPECT_EQ(std::pair(table->mixerList[0].name, table->mixerList[0].volume), std::pair(std::string("Music"), 0.5f));
    ASSERT_EQ(table->audioList.size(), 1u);
    const WebGLAudioSetting::AudioCliptem& clip = table->audioList[0];
    // Tuples compare across element types, so these literals need no std::string around them as in
    // the pair above.
    EXPECT_EQ(std::tuple(clip.path, clip.md5, clip.ext, clip.size, clip.length, clip.isUnloadNow),
              std::tuple("audio/sea", "abc", ".mp3", 1200, 3.5f, true));
    EXPECT_EQ(std::tuple(clip.lowQualityPath, clip.minQualityPath, clip.mixerGroup),
              std::tuple("audio/sea_low", "audio/sea_min", "Music"));
}

}  // namespace
}  // namespace skiff::test
