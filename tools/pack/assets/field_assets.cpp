#include "pack/assets/field_assets.h"

#include "pack/assets/stages.h"

namespace skiff::pack {

void PackAudioItems(Package& package) {
    constexpr std::string_view kSuffix = ".audioitem.json";
    for (const AssetFile& file : package.content.Assets(kSuffix)) {
        const std::string name = file.name.substr(0, file.name.size() - kSuffix.size()) + ".asset";
        AddFieldAsset<Vantrel::AudioItem>(package, file.bundle, name, {package.content.ReadJson(file.path)});
    }
}

}  // namespace skiff::pack
