/*
 * Gathers what the stages add to a game and guards the rules between the pieces: no duplicates,
 * one kind of data per bundle, plain output paths. Incoming bytes pass through the filter before
 * they are stored or measured, so offsets, sizes and digests describe the filtered bytes. Assets,
 * guids and container members are only recorded here, in any order, while published files go
 * straight into the output map with their digest in the path.
 */
#include "pack/package.h"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>

namespace skiff::pack {
namespace {

/// Output paths become URLs as they are, so they keep to the characters that need no escaping.
bool IsPlainPath(std::string_view path) {
    // The parameter is unsigned because std::isalnum is undefined for negative values, which a
    // plain char can have for bytes above 127.
    const auto isPlain = [](unsigned char c) {
        return std::isalnum(c) || c == '/' || c == '_' || c == '-' || c == '.';
    };
    return std::ranges::all_of(path, isPlain) && path.find("/../") == path.npos && path.find("//") == path.npos;
}

}  // namespace

Package::AssetName SplitAssetName(const Source& reference) {
    const std::string text = reference.String();
    const std::size_t slash = text.rfind('/');
    // The last slash divides the text, so a bundle name may contain slashes itself: "ui/main/icon"
    // gives bundle "ui/main" and asset "icon".
    if (slash == std::string::npos) reference.Fail("must have the form \"<bundle>/<asset>\"");
    return {text.substr(0, slash), text.substr(slash + 1)};
}

// `game` is read through `content`, which works only because the class declares `content` first;
// members are initialised in order of declaration.
Package::Package(ContentFolder folder) : content(std::move(folder)), game(content.ReadOptionalJson("game.json")) {
    // Ids below 1 stand for "no asset" wherever a guid is stored.
    strings.Id("");
}

void Package::SetSection(Section section, Bytes bytes) {
    filter(fmt::format("section/{}", static_cast<int>(section)), bytes);
    if (!sections.emplace(section, std::move(bytes)).second)
        throw PackError("", fmt::format("section {} of the init config is written twice", static_cast<int>(section)));
}

void Package::DeclareAsset(std::string_view bundle, std::string_view name) {
    assets.emplace(bundle, name);
}

bool Package::HasAsset(std::string_view bundle, std::string_view name) const {
    return assets.contains(AssetName(bundle, name));
}

std::vector<std::string> Package::AssetsOf(std::string_view bundle) const {
    std::vector<std::string> names;
    // The set is sorted by bundle, then name, and the empty name sorts before all others. The
    // search therefore lands on the bundle's first asset, and the loop stops at the next bundle.
    for (auto it = assets.lower_bound({std::string(bundle), {}}); it != assets.end() && it->first == bundle; ++it)
        names.push_back(it->second);
    return names;
}

void Package::AddAssetName(std::string_view bundle, std::string_view name) {
    // Both callers create their own map entry for the bundle before they come here, so finding it
    // in both maps means that the other kind was there first.
    if (hostBundles.contains(std::string(bundle)) && nativeBundles.contains(std::string(bundle)))
        throw PackError(bundle, name, "a bundle holds either host assets or native data, not both");
    DeclareAsset(bundle, name);
}

void Package::AddHostAsset(std::string_view bundle, std::string_view name, std::string_view type, Bytes bytes) {
    std::vector<HostAsset>& bundleAssets = hostBundles[std::string(bundle)];
    // Only the pair of name and type must be unique: one name may occur several times in a host
    // bundle with different types.
    if (std::ranges::any_of(bundleAssets,
                            [&](const HostAsset& other) { return other.name == name && other.type == type; }))
        throw PackError(bundle, name, "the bundle already has an asset of this name");
    AddAssetName(bundle, name);
    filter(fmt::format("host/{}/{}", bundle, name), bytes);
    bundleAssets.push_back({std::string(name), std::string(type), std::move(bytes)});
}

void Package::AddNativeAsset(std::string_view bundle, std::string_view name, NativeType type, ByteSpan record) {
    // Stricter than for host assets: a name that was merely declared for this bundle is refused
    // too.
    if (HasAsset(bundle, name)) throw PackError(bundle, name, "the bundle already has an asset of this name");
    NativeBundle& native = nativeBundles[std::string(bundle)];
    // The first record fixes the bundle's type; until there is an offset, `type` holds no meaning.
    if (!native.offsets.empty() && native.type != type)
        throw PackError(bundle, name, "all assets of a native-data bundle must be of one kind");
    AddAssetName(bundle, name);
    native.type = type;
    // The offset is the size before the record is appended: after records of 10 and 20 bytes, the
    // third starts at 30.
    native.offsets.emplace_back(name, native.records.Size());
    Bytes bytes(record.begin(), record.end());
    filter(fmt::format("native/{}/{}", bundle, name), bytes);
    native.records.Raw(bytes);
}

void Package::AddMiscRecord(std::string_view name, ByteSpan payload) {
    AddNativeAsset(kMiscBundle, name, NativeType::MiscBundle, ByteWriter().Int(StringId(name)).Blob(payload).View());
}

void Package::AddBuiltin(std::string_view name, std::string_view type, Bytes bytes) {
    std::string key(name);
    // Names that differ only in case share one key and so clash if their types match. The stored
    // form keeps the name as written.
    std::ranges::transform(key, key.begin(), [](unsigned char c) { return std::tolower(c); });
    std::vector<HostAsset>& forms = builtins[key];
    if (std::ranges::find(forms, type, &HostAsset::type) != forms.end())
        throw PackError(fmt::format("builtin/{}", name), "there is already a resource of this name and type");
    filter(fmt::format("resource/{}", key), bytes);
    forms.push_back({std::string(name), std::string(type), std::move(bytes)});
}

int Package::Guid(std::string_view bundle, std::string_view name) {
    // The id belongs to the digest of "<bundle>/<asset>", so asking again for the same asset gives
    // the same guid.
    const int id = StringId(Md5Text(ToBytes(fmt::format("{}/{}", bundle, name))));
    guids.try_emplace(id, bundle, name);
    return id;
}

int Package::Guid(const Source& reference) {
    const auto [bundle, name] = SplitAssetName(reference);
    // Nothing is checked yet, as the asset may still come; the source is kept so that a later
    // error can point at it.
    assetReferences.push_back({reference.String(), reference});
    return Guid(bundle, name);
}

void Package::AddToContainer(std::string_view container, std::string_view bundle, const Source& origin) {
    std::vector<Reference>& members = containers[std::string(container)];
    // Adding a bundle twice has no effect, and the first origin is the one kept.
    if (std::ranges::find(members, bundle, &Reference::target) == members.end())
        members.push_back({std::string(bundle), origin});
}

PublishedFile Package::Publish(std::string_view name, Bytes bytes) {
    filter(fmt::format("file/{}", name), bytes);
    const PublishedFile file{Md5Text(bytes), static_cast<int>(bytes.size())};
    // The name is checked without its digest. Two files with different contents would get
    // different paths, and AddFile would not notice the clash.
    if (!published.emplace(name, file).second) throw PackError(name, "two files would be published under this name");
    AddFile(fmt::format("cdn/{}_{}.txt", name, file.md5), std::move(bytes));
    return file;
}

void Package::AddFile(std::string_view path, Bytes bytes) {
    if (!IsPlainPath(path))
        throw PackError(path, "a name may hold only letters, digits, \"_\", \"-\", \".\" and \"/\"");
    // A second file for the same path replaces the first without an error.
    files.insert_or_assign(std::string(path), std::move(bytes));
}

}  // namespace skiff::pack
