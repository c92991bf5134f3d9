/*
 * Hands the bytes of ".txt" and ".bytes" files unchanged to the package, as host assets of a
 * bundle or as built-ins, under the one type "text" for both suffixes.
 */
#include "pack/loading/stages.h"
#include "pack/package.h"

namespace skiff::pack {

void PackTextAssets(Package& package) {
    constexpr std::string_view kType = "text";
    for (const std::string_view suffix : {".txt", ".bytes"}) {
        for (const AssetFile& file : package.content.Assets(suffix))
            package.AddHostAsset(file.bundle, file.name, kType, package.content.ReadBytes(file.path));
        for (const AssetFile& file : package.content.Builtins(suffix))
            package.AddBuiltin(file.name, kType, package.content.ReadBytes(file.path));
    }
}

}  // namespace skiff::pack
