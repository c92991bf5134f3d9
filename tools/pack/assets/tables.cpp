/*
 * Writes the tables that "game.json" describes: the UI's smaller picture bundles, the full-screen
 * pictures, the audio and the load packages. Strings are stored as ids from the package, and each
 * list begins with its count. Names are checked against what the package already holds, so the
 * stages that add pictures, meshes and templates have to run before this one. Besides the tables,
 * it adds the shrunken bundles themselves and the audio files.
 */
#include "assets/load_packages.h"
#include "host/base/format.h"
#include "pack/assets/stages.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kUIPrefix = "uis/";
constexpr std::string_view kLodBundlePrefix = "uis/lods/";
constexpr std::string_view kLodPackPrefix = "lzmas/uis_";
constexpr int kMostMiB = 2047;

/// A count, and the string id of what `name` makes of each item.
template <class Name>
void WriteNames(ByteWriter& out, Package& package, const Source& list, Name name) {
    // The list is read once, so that the count and the ids come from the same items.
    const std::vector<Source> items = list.Items();
    out.Int(std::ssize(items));
    for (const Source& item : items) out.Int(package.StringId(name(item)));
}

// Accepts only bundles that are registered by the time of the call, and returns the name
// unchanged.
std::string NativeBundleName(const Package& package, const Source& name) {
    if (!package.nativeBundles.contains(name.String())) name.Fail("is not a bundle of pictures or meshes");
    return name.String();
}

void PackFullScreenImages(Package& package, const Source& bundles) {
    ByteWriter out;
    WriteNames(out, package, bundles, [&](const Source& name) { return NativeBundleName(package, name); });
    package.SetSection(Section::RawImageDatas, out.Take());
}

void WriteClip(ByteWriter& out, Package& package, const Source& clip) {
    // The key is the clip's file, which is split at its last dot: "audio/town.mp3" gives the path
    // "audio/town" and the extension ".mp3". A key without a dot is refused.
    const std::string& file = clip.Key();
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos || !package.content.Exists(file)) clip.Fail("there is no such file");
    const std::string path = file.substr(0, dot);
    const std::string extension = file.substr(dot);
    Bytes bytes = package.content.ReadBytes(file);
    // The hash is part of the name of the file added below, so changed contents get a new name.
    // The same three strings are in the record, from which that name can be put together again.
    const std::string md5 = Md5Text(bytes);

    // The size has to be taken here, before the bytes are moved into the package.
    out.Int(package.StringId(path)).Int(package.StringId(md5)).Int(package.StringId(extension)).Int(std::ssize(bytes));
    out.Float(clip["length"].Float()).Bool(clip["unloadAfterUse"].Bool(false));
    // The order of these names is the order in the record; a field that is absent is stored as the
    // id of an empty string.
    for (const std::string_view field : {"lowQuality", "minQuality", "mixer"})
        out.Int(package.StringId(clip[field].String("")));
    // Where the clip player looks: the update URL without its platform folders, then "Assets".
    package.AddFile(Format("cdn/Assets/{0}_{1}{2}", path, md5, extension), std::move(bytes));
}

void PackAudio(Package& package, const Source& audio) {
    ByteWriter out;
    const std::vector<Source> mixers = audio["mixers"].Members();
    out.Int(std::ssize(mixers));
    for (const Source& mixer : mixers) out.Int(package.StringId(mixer.Key())).Float(mixer.Float());
    const std::vector<Source> clips = audio["clips"].Members();
    out.Int(std::ssize(clips));
    for (const Source& clip : clips) WriteClip(out, package, clip);
    // Waits until the mixers and all clips are read, so that only unknown fields are left.
    audio.RejectUnreadFields();
    package.SetSection(Section::AudioDatas, out.Take());
}

// Each package is its name and a count, then a kind byte and a name id per entry.
void PackLoadPackages(Package& package, const Source& source) {
    ByteWriter out;
    const std::vector<Source> packages = source.Members();
    out.Int(std::ssize(packages));
    for (const Source& list : packages) {
        const std::vector<Source> entries = list.Items();
        out.Int(package.StringId(list.Key())).Int(std::ssize(entries));
        for (const Source& entry : entries) {
            // The prefix alone decides the kind. Other entries must be native bundles, while the
            // name of a scene is written without being checked here.
            const bool isScene = entry.String().starts_with("scenes/map/");
            out.Byte(
                ToUnderlying(isScene ? LoadPackages::AssetType::SceneData : LoadPackages::AssetType::NativeDataBundle));
            out.Int(package.StringId(isScene ? entry.String() : NativeBundleName(package, entry)));
        }
    }
    package.AddMiscRecord("loadpackagesetting.asset", out.View());
}

void AddLodPack(Package& package, const Source& pack, int divisor) {
    for (const Source& member : pack.Items()) {
        const std::string bundle = member.String();
        if (!bundle.starts_with(kUIPrefix)) member.Fail(Format("must begin with \"{0}\"", kUIPrefix));
        // Drops "uis/" and puts the longer prefix in its place, so "uis/shop" becomes
        // "uis/lods/shop".
        const std::string target = std::string(kLodBundlePrefix) + bundle.substr(kUIPrefix.size());
        // The target depends only on the bundle, so a bundle listed twice gives the same target
        // again. The check has to come before AddPictures, which adds to that target.
        if (package.nativeBundles.contains(target)) member.Fail("is in another pack too");
        if (!AddPictures(package, bundle, target, divisor)) member.Fail("is not a bundle of pictures");
        package.AddToContainer(std::string(kLodPackPrefix) + pack.Key(), target, member);
    }
}

void PackUILods(Package& package, const Source& lods) {
    const int divisor = lods["divisor"].IntIn(1, 64, 4);
    // The packs are made before any name is looked up, because `packName` accepts only containers
    // that exist. A container comes from adding a member, so listing a pack without members does
    // not create one here.
    for (const Source& pack : lods["packs"].Members()) AddLodPack(package, pack, divisor);
    const auto packName = [&](const Source& name) {
        const std::string container = std::string(kLodPackPrefix) + name.String();
        if (!package.containers.contains(container)) name.Fail("there is no such pack");
        return container;
    };

    ByteWriter out;
    // Without an "enabled" field, the feature is on exactly when the game has a "uiLods" object.
    out.Bool(lods["enabled"].Bool(lods.Exists()));
    out.Int(lods["lowMemoryMiB"].IntIn(0, kMostMiB, 10))
        .Int(lods["normalMemoryMiB"].IntIn(0, kMostMiB, 20))
        .Int(lods["bigMemoryMiB"].IntIn(0, kMostMiB, 50));
    WriteNames(out, package, lods["background"], packName);

    const std::vector<Source> templates = lods["templates"].Members();
    out.Int(std::ssize(templates));
    for (const Source& packs : templates) {
        // The last slash parts bundle from asset: "uis/shop/panel.prefab" is "panel.prefab" in
        // "uis/shop".
        const std::size_t slash = packs.Key().rfind('/');
        const std::string bundle = packs.Key().substr(0, slash);
        const std::string asset = packs.Key().substr(slash + 1);
        if (!package.HasAsset(bundle, asset)) packs.Fail("there is no such template");
        out.Int(package.StringId(bundle)).Int(package.StringId(asset));
        WriteNames(out, package, packs, packName);
    }

    // Three lists follow in this fixed order, each with its own count. Their strings are taken as
    // given, since a prefix need not be the name of a bundle.
    for (const std::string_view list : {"unreportedPrefixes", "unreportedBundles", "unreportedTemplateBundles"}) {
        WriteNames(out, package, lods[list], [](const Source& name) { return name.String(); });
    }
    lods.RejectUnreadFields();
    package.AddMiscRecord("uilodssetting.asset", out.View());
}

}  // namespace

void PackAssetTables(Package& package) {
    // Goes first, so the smaller bundles are already added when the tables below check the bundles
    // they name.
    PackUILods(package, package.game["uiLods"]);
    PackFullScreenImages(package, package.game["fullScreenImages"]);
    PackAudio(package, package.game["audio"]);
    PackLoadPackages(package, package.game["packages"]);
}

}  // namespace skiff::pack
