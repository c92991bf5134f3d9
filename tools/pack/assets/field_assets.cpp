/*
 * Packs JSON files of three suffixes as field assets of the bundles they lie in, each read and
 * written through the field list of its C++ type by AddFieldAsset.
 */
#include "pack/assets/field_assets.h"

#include "loading/audio_setting.h"
#include "pack/assets/stages.h"
#include "platform/audio/mini_game_audio.h"

namespace skiff::pack {
namespace {

/// Each "assets/<bundle>/<name><suffix>" as the field asset "<name>.asset".
template <class Asset>
void PackFieldFiles(Package& package, std::string_view suffix) {
    for (const AssetFile& file : package.content.Assets(suffix)) {
        // The file name ends with the suffix, so cutting that length turns "hit.audioitem.json"
        // into "hit.asset".
        const std::string name = file.name.substr(0, file.name.size() - suffix.size()) + ".asset";
        AddFieldAsset<Asset>(package, file.bundle, name, {package.content.ReadJson(file.path)});
    }
}

}  // namespace

void PackAudioItems(Package& package) {
    PackFieldFiles<Vantrel::AudioItem>(package, ".audioitem.json");
    PackFieldFiles<WebGLWXAudioSetting>(package, ".wxaudiosetting.json");
    PackFieldFiles<WebGLAudioSetting>(package, ".audiosetting.json");
}

}  // namespace skiff::pack
