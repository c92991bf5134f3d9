/*
 * Turns records of the audio table into file URLs and volumes. A root is cut from the update URL
 * once, and clip URLs are then built on it, while volumes are looked up separately.
 */
#include "platform/audio/audio_records.h"

#include <regex>

#include "assets/audio_datas.h"
#include "host/base/format.h"
#include "host/base/text.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

void RemoveAll(std::string& text, std::string_view segment) {
    for (size_t at = text.find(segment); at != std::string::npos; at = text.find(segment, at)) {
        text.erase(at, segment.size());
    }
}

}  // namespace

std::string AudioRootUrl(std::string_view updateUrl, bool removeHarmony) {
    std::string url(updateUrl);
    RemoveAll(url, "/StreamingAssets");
    RemoveAll(url, "/Android");
    if (removeHarmony) RemoveAll(url, "/Harmony");
    RemoveAll(url, "/IOS");
    RemoveAll(url, "/Windows");
    // Only a whole segment matches: "/Web/v2" becomes "/v2" through the kept slash, while "/WebGL"
    // stays.
    static const std::regex web("/Web(/|$)");
    url = std::regex_replace(url, web, "$1");
    return url + "/Assets";
}

std::string AudioClipUrl(std::string_view rootUrl, std::string_view path) {
    const AudioDatas::AudioCliptem* record = AudioDatas::TryGetAudioCliptem(path);
    if (!record) return {};
    return Format("{0}/{1}_{2}{3}", rootUrl, record->path, StringPool::GetString(record->md5StrId),
                  StringPool::GetString(record->extStrId));
}

float MixVolume(float base, std::string_view path, bool capAtOne) {
    float volume = base;
    if (const AudioDatas::AudioCliptem* record = AudioDatas::TryGetAudioCliptem(path)) {
        // The floor of 0 applies only where a mixer offset was added. A base of 0.8 with an offset
        // of 0.5 gives 1.3, or 1 with `capAtOne`.
        if (const std::optional<float> offset = AudioDatas::TryGetMixerVolume(record->mixerGroupStrId)) {
            volume += *offset;
            if (volume < 0) return 0;
        }
    }
    return capAtOne && volume > 1 ? 1 : volume;
}

}  // namespace skiff
