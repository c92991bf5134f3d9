/*
 * Publishes the bundles collected in the package and writes the sections that let a client find
 * them. The host and native steps leave each finished file in the shared BundleFiles map; the
 * container step packs its members from that map, so it has to follow them. The Brotli step works
 * from the files already published and adds compressed twins for the names that the game's
 * settings select. The database step comes last and refuses references to assets that no bundle
 * holds.
 */
#include "pack/loading/bundles.h"

#include "pack/loading/stages.h"

#include <fmt/format.h>

#include <algorithm>

namespace skiff::pack {
namespace {

// Decides which of two sections lists a container: "lzmas/uis_main" goes to UILod, "lzmas/ui_main"
// to LzmaInfo.
constexpr std::string_view kUILodContainerPrefix = "lzmas/uis_";

/// A section that is an int32 count and that many entries.
class CountedSection {
public:
    // Reserves the place of the count, which Next patches, so a section without entries is still a
    // valid one with count 0.
    CountedSection() { out.Int(0); }

    // Counts the entry before it is written, so call it once for each entry and only when the
    // entry is sure to follow.
    ByteWriter& Next() {
        out.PatchInt(0, ++count);
        return out;
    }
    Bytes Take() { return out.Take(); }

private:
    ByteWriter out;
    int count = 0;
};

void PublishHostBundles(Package& package, BundleFiles& files) {
    constexpr int kDependencyCount = 0;
    CountedSection manifest;
    for (const auto& [name, assets] : package.hostBundles) {
        // Kept in `files` for the containers. PublishAs takes its bytes by value, so it works on a
        // copy.
        files[name] = WriteHostBundle(name, assets);
        const PublishedFile file = PublishAs(package, name, "", files[name]);
        ByteWriter& out = manifest.Next();
        out.Int(package.StringId(name)).Int(package.StringId(file.md5)).Int(file.size);
        out.Int(std::ssize(assets)).Int(kDependencyCount);
    }
    package.SetSection(Section::AssetBundleManifest, manifest.Take());
}

void PublishNativeBundles(Package& package, BundleFiles& files) {
    CountedSection directory;
    for (auto& [name, bundle] : package.nativeBundles) {
        files[name] = bundle.records.Take();
        const PublishedFile file = package.Publish(name, files[name]);
        ByteWriter& out = directory.Next();
        out.Int(static_cast<int>(bundle.type))
            .Int(package.StringId(name))
            .Int(package.StringId(file.md5))
            .Int(file.size);
        out.Short(std::ssize(bundle.offsets));
        // The offsets make an entry's length vary, so a reader needs the count before them to find
        // the next entry.
        for (const auto& [asset, offset] : bundle.offsets) out.Int(package.StringId(asset)).Int(offset);
    }
    package.SetSection(Section::NativeDataBundles, directory.Take());
}

void PublishContainers(Package& package, const BundleFiles& files) {
    CountedSection plain;
    CountedSection uiLod;
    for (const auto& [name, members] : package.containers) {
        // That one is named by the asset version, and never fetched on behalf of a member.
        if (name == kResidentContainer) continue;
        const PublishedFile file = PublishAs(package, name, ".txt", WriteBundleContainer(members, files));
        ByteWriter& out = (name.starts_with(kUILodContainerPrefix) ? uiLod : plain).Next();
        out.ShortString(name).ShortString(file.md5).Int(file.size).Int(std::ssize(members));
        // The names follow the order in which WriteBundleContainer packs the members.
        for (const Package::Reference& member : members) out.ShortString(member.target);
    }
    package.SetSection(Section::LzmaInfo, plain.Take());
    package.SetSection(Section::UILod, uiLod.Take());
}

void PublishBrotliVariants(Package& package) {
    CountedSection table;
    for (const auto& [name, plain] : package.published) {
        if (!WantsBrotliVariant(package, name)) continue;
        // Compresses what was published, found under the plain file's digest. The entry holds both
        // sizes, compressed first.
        const Bytes& bytes = package.files.at(fmt::format("cdn/{}_{}.txt", name, plain.md5));
        const PublishedFile file = PublishAs(package, name, ".br", CompressBrotli(bytes));
        table.Next().Int(package.StringId(name)).Int(package.StringId(file.md5)).Int(file.size).Int(plain.size);
    }
    package.SetSection(Section::CdnBr, table.Take());
}

/// Says what the bundle does hold, since a name made by the packer (a glTF file's "<file>.<node>.mesh", a JSON
/// file's name without ".json") is easy to get wrong.
std::string MissingAssetReason(const Package& package, const std::string& target) {
    constexpr std::size_t kMostListed = 10;
    // "ui/icons/gold" gives "ui/icons". Without a slash rfind returns npos, and the whole target
    // counts as the bundle's name.
    const std::string bundle = target.substr(0, target.rfind('/'));
    const std::vector<std::string> names = package.AssetsOf(bundle);
    if (names.empty()) {
        return fmt::format("there is no asset \"{}\", and nothing in the bundle \"{}\" (the folder assets/{}/)", target,
                           bundle, bundle);
    }
    if (names.size() > kMostListed) return fmt::format("there is no asset \"{}\"", target);
    return fmt::format("there is no asset \"{}\"; the bundle \"{}\" holds {}", target, bundle, fmt::join(names, ", "));
}

void WriteDatabase(Package& package) {
    // A bad reference fails at its origin, the place in the source that made it, rather than in
    // the finished database.
    for (const Package::Reference& reference : package.assetReferences) {
        const auto [bundle, asset] = SplitAssetName(reference.origin);
        if (!package.HasAsset(bundle, asset)) reference.origin.Fail(MissingAssetReason(package, reference.target));
    }
    CountedSection database;
    for (const auto& [guid, name] : package.guids)
        database.Next().Int(guid).Int(package.StringId(name.first)).Int(package.StringId(name.second));
    package.SetSection(Section::Database, database.Take());
}

}  // namespace

PublishedFile PublishAs(Package& package, std::string_view name, std::string_view extension, Bytes bytes) {
    package.filter(fmt::format("file/{}{}", name, extension), bytes);
    // Taken after the filter has run, so that digest and size describe the bytes that are stored,
    // and before the move below gives them away.
    PublishedFile file{Md5Text(bytes), static_cast<int>(bytes.size())};
    package.AddFile(fmt::format("cdn/{}_{}{}", name, file.md5, extension), std::move(bytes));
    return file;
}

// Keeps the members' order. A member without a finished file fails at the place that named it.
Bytes WriteBundleContainer(std::span<const Package::Reference> members, const BundleFiles& files) {
    std::vector<ContainerMember> contents;
    for (const Package::Reference& member : members) {
        const auto file = files.find(member.target);
        if (file == files.end()) member.origin.Fail(fmt::format("there is no bundle \"{}\"", member.target));
        contents.push_back({member.target, file->second});
    }
    return WriteContainer(WriteContainerMembers(contents));
}

bool WantsBrotliVariant(const Package& package, std::string_view name) {
    // A prefix match: "data/" selects "data/items" as well as "data/maps/one". An empty list
    // selects nothing.
    return std::ranges::any_of(package.game["brotli"].Items(),
                               [&](const Source& prefix) { return name.starts_with(prefix.String()); });
}

void PackBundles(Package& package) {
    BundleFiles& files = package.Shared<BundleFiles>();
    PublishHostBundles(package, files);
    PublishNativeBundles(package, files);
    PublishContainers(package, files);
    PublishBrotliVariants(package);
    WriteDatabase(package);
}

}  // namespace skiff::pack
