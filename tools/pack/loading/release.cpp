#include "pack/loading/bundles.h"
#include "pack/loading/stages.h"
#include "pack/stages.h"

#include <fmt/core.h>

namespace skiff::pack {
namespace {

constexpr std::size_t kAssetVersionLength = 12;
/// A client on the backup CDN asks for this file to learn that the primary is back.
constexpr std::string_view kProbeFile = "cdn/game/SdkUse-NoDelete-DeleteWill-Crash-Crash-Crash.txt";

/// Numerical order gives readers what they need: the strings first, the manifest before the tables that add to it.
Bytes WriteInitConfig(Package& package) {
    package.SetSection(Section::StringPool, package.strings.Write());
    SectionTable table;
    for (int type = 0; type < static_cast<int>(Section::Count); ++type) {
        // The table always has its full length; an entry of the one type that nobody reads fills each gap.
        if (const auto section = package.sections.find(static_cast<Section>(type)); section != package.sections.end())
            table.Add(type, section->second);
        else
            table.Add(static_cast<int>(Section::RGUITextures), {});
    }
    return WriteContainer(table.Write());
}

}  // namespace

void PackRelease(Package& package) {
    const Bytes config = WriteInitConfig(package);
    const Bytes resident =
        WriteBundleContainer(package.containers[std::string(kResidentContainer)], package.Shared<BundleFiles>());
    // Every other file is named by its digest in one of these two, so their digest changes with any content.
    const std::string version = Md5Text(ByteWriter().Raw(config).Raw(resident).View()).substr(0, kAssetVersionLength);
    package.Shared<AssetVersion>().text = version;

    for (const std::string_view textureFamily : {"", "dxt_"}) {
        package.AddFile(fmt::format("cdn/lzmas/initcfg_brotli_{}{}", textureFamily, version), config);
        package.AddFile(fmt::format("cdn/{}_{}{}.txt", kResidentContainer, textureFamily, version), resident);
    }
    package.AddFile("cdn/version.txt", ToBytes(version + "_skiff"));
    package.AddFile(kProbeFile, ToBytes("ok"));

    for (const auto& [name, forms] : package.builtins)
        package.AddFile(fmt::format("builtin/resources/{}.bundle", name), WriteHostBundle(name, forms));
}

}  // namespace skiff::pack
