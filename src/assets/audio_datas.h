#pragma once

#include <optional>
#include <span>
#include <string>

namespace skiff {

class MemStream;

/// The init config's table of audio clips and mixer volumes. What it gives is good until the table is read again.
class AudioDatas {
public:
    /// The ids are those of the string pool.
    struct AudioCliptem {
        /// Without the file's extension.
        std::string path;
        int md5StrId = 0;
        int extStrId = 0;
        int size = 0;
        /// In seconds.
        float length = 0;
        bool isUnloadNow = false;
        int lowQualityPathStrId = 0;
        int minQualityPathStrId = 0;
        int mixerGroupStrId = 0;
    };

    static void ReadDataInBuffer(MemStream& stream, int offset, int size);

    // Of two entries with one key, the first counts.
    static const AudioCliptem* TryGetAudioCliptem(std::string_view path);
    static std::optional<float> TryGetMixerVolume(int mixerGroupStrId);
    static std::span<const AudioCliptem> GetAudioClips();
};

}  // namespace skiff
