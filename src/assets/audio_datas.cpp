/*
 * Reads the audio table from a stream into memory and answers lookups by clip path and mixer
 * group. Each read replaces the whole table, which all callers share.
 */
#include "assets/audio_datas.h"

#include "core/streams/mem_stream.h"
#include "host/base/text.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

// An int id and a float volume: 4 + 4 bytes.
constexpr int kMixerRecordSize = 8;
// Four ints, a float, a bool and three ints: 16 + 4 + 1 + 12 = 33 bytes. It must change along with
// the fields read below.
constexpr int kClipRecordSize = 33;

struct State {
    std::vector<AudioDatas::AudioCliptem> audioClips;
    StringMap<std::size_t> audioClipIndexDic;
    std::unordered_map<int, float> mixerGroupVoulmes;
} state;

}  // namespace

void AudioDatas::ReadDataInBuffer(MemStream& stream, int offset, int) {
    state = {};
    stream.position = offset;
    for (int left = stream.ReadCount(kMixerRecordSize); left > 0; --left) {
        const int mixerGroupStrId = stream.ReadInt();
        state.mixerGroupVoulmes.try_emplace(mixerGroupStrId, stream.ReadFloat());
    }
    for (int left = stream.ReadCount(kClipRecordSize); left > 0; --left) {
        // A braced list is evaluated from left to right, so these initializers must stay in the
        // order of the stream.
        state.audioClips.push_back({
            .path = std::string(StringPool::GetString(stream.ReadInt(), true)),
            .md5StrId = stream.ReadInt(),
            .extStrId = stream.ReadInt(),
            .size = stream.ReadInt(),
            .length = stream.ReadFloat(),
            .isUnloadNow = stream.ReadBool(),
            .lowQualityPathStrId = stream.ReadInt(),
            .minQualityPathStrId = stream.ReadInt(),
            .mixerGroupStrId = stream.ReadInt(),
        });
        // The index holds positions, not pointers, because push_back may move the clips.
        state.audioClipIndexDic.try_emplace(state.audioClips.back().path, state.audioClips.size() - 1);
    }
}

const AudioDatas::AudioCliptem* AudioDatas::TryGetAudioCliptem(std::string_view path) {
    const auto found = state.audioClipIndexDic.find(path);
    return found != state.audioClipIndexDic.end() ? &state.audioClips[found->second] : nullptr;
}

std::optional<float> AudioDatas::TryGetMixerVolume(int mixerGroupStrId) {
    const auto found = state.mixerGroupVoulmes.find(mixerGroupStrId);
    return found != state.mixerGroupVoulmes.end() ? std::optional(found->second) : std::nullopt;
}

std::span<const AudioDatas::AudioCliptem> AudioDatas::GetAudioClips() {
    return state.audioClips;
}

}  // namespace skiff
