#pragma once

#include <string>
#include <vector>

#include "host/bundle/asset_type.h"
#include "host/bundle/field_archive.h"
#include "host/scene/object.h"

namespace skiff {

/// The audio table as the editor saves it in a bundle: mixers by name and clip records by path. The game plays from
/// the audio table of the init config; this one is only carried.
class WebGLAudioSetting final : public host::NamedObject {
public:
    static const host::AssetType kAssetType;

    struct Mixer {
        std::string name;
        float volume = 0;

        SKIFF_FIELDS(name, volume);
    };
    struct AudioCliptem {
        std::string path;
        std::string md5;
        std::string ext;
        int size = 0;
        float length = 0;
        bool isUnloadNow = false;
        std::string lowQualityPath;
        std::string minQualityPath;
        std::string mixerGroup;

        SKIFF_FIELDS(path, md5, ext, size, length, isUnloadNow, lowQualityPath, minQualityPath, mixerGroup);
    };

    std::vector<Mixer> mixerList;
    std::vector<AudioCliptem> audioList;

    SKIFF_FIELDS(mixerList, audioList);
};

}  // namespace skiff
