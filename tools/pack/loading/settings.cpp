/*
 * Turns the game's settings on loading into container members, a record of resident resources, a
 * section of atlas aliases and the lists of what to fetch or load in the background. It fills
 * containers that PackBundles and PackRelease write out, so it must run before them, and it needs
 * the native bundles to be known, since they decide an entry's usual type. Names go into the
 * package's string pool and are written as ids.
 */
#include "pack/loading/stages.h"
#include "pack/package.h"

#include <algorithm>

namespace skiff::pack {
namespace {

// The largest value of a signed 16-bit integer; load entries write the level, prof and sex as
// shorts.
constexpr int kMaxLevel = 32767;
// Stands in for a prof or sex that an entry leaves out, and is the lowest value accepted.
constexpr int kEveryone = -1;

using EntryWriter = void (*)(Package&, const Source&, ByteWriter&);

int LevelOf(const Source& entry) {
    return entry["level"].IntIn(0, kMaxLevel, 1);
}

void WriteDownloadEntry(Package& package, const Source& entry, ByteWriter& out) {
    const std::string name = entry["name"].String();
    // The place of "NativeDataBundle" or "AssetBundle" in the choices below, so an entry for a
    // native bundle need not state its type.
    const int usualType = package.nativeBundles.contains(name) ? 2 : 0;
    out.Int(package.StringId(name))
        .Byte(entry["type"].Choice({"AssetBundle", "RScene", "NativeDataBundle"}, usualType))
        .Int(LevelOf(entry));
}

void WriteLoadEntry(Package& package, const Source& entry, ByteWriter& out) {
    const auto [bundle, asset] = SplitAssetName(entry["asset"]);
    out.Int(package.StringId(bundle))
        .Int(package.StringId(asset))
        .Short(LevelOf(entry))
        .Short(entry["type"].Choice({"Unknown", "Texture", "Mesh", "GameObject", "AnimClip", "SpriteAtlas",
                                     "GPUSkinAnimationClip", "NativeData"}))
        .Short(entry["prof"].IntIn(kEveryone, kMaxLevel, kEveryone))
        .Short(entry["sex"].IntIn(kEveryone, kMaxLevel, kEveryone));
}

std::vector<Source> SortedByLevel(const Source& list) {
    std::vector<Source> entries = list.Items();
    // Stable, so entries of one level keep the order of the settings: a, b, c with levels 2, 1, 1
    // become b, c, a.
    std::ranges::stable_sort(entries, {}, LevelOf);
    return entries;
}

/// Up to three lists, of which a script picks one; each has a shorter form for devices with little memory.
void PackBackgroundLists(Package& package, const Source& source, const std::array<Section, 3>& sections,
                         EntryWriter write) {
    const std::vector<Source> lists = source.Items();
    if (lists.size() > sections.size()) source.Fail("holds at most three lists");
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const std::vector<Source> full = SortedByLevel(lists[i]["entries"]);
        const Source lowMemory = lists[i]["lowMemory"];
        // Without a shorter form the full list is written twice, since the format has room for
        // both in any case.
        const std::vector<Source> low = lowMemory ? SortedByLevel(lowMemory) : full;
        ByteWriter out;
        // Both counts come before both lists, so a reader can skip the full list only by reading
        // through its entries.
        out.Int(std::ssize(full)).Int(std::ssize(low));
        for (const Source& entry : full) write(package, entry, out);
        for (const Source& entry : low) write(package, entry, out);
        package.SetSection(sections[i], out.Take());
    }
    source.RejectUnreadFields();
}

// `names` holds those that the packer adds itself; they go before the listed ones and are included
// in the count.
void WriteNames(Package& package, const Source& list, ByteWriter& out, std::vector<std::string> names = {}) {
    for (const Source& name : list.Items()) names.push_back(name.String());
    out.Int(std::ssize(names));
    for (const std::string& name : names) out.Int(package.StringId(name));
}

void PackResidentResources(Package& package, const Source& resident) {
    // Materials take their shaders from these for as long as the game runs.
    std::vector<std::string> shaderBundles;
    for (const auto& [name, assets] : package.hostBundles)
        if (name == "shaders" || name.starts_with("shaders_v")) shaderBundles.push_back(name);

    ByteWriter out;
    WriteNames(package, resident["bundles"], out, shaderBundles);
    // The lists carry no labels in the record, so their order here is part of its format.
    for (const std::string_view list : {"neverUnload", "neverDestroy", "withAttachments"})
        WriteNames(package, resident[list], out);
    resident.RejectUnreadFields();
    package.AddMiscRecord("baseressetting.asset", out.View());
    package.AddToContainer(kResidentContainer, kMiscBundle);
}

void PackAliasAtlases(Package& package, const Source& atlases) {
    ByteWriter out;
    // An atlas is its key, its bundle and a count, then that many pairs of a sprite's key and the
    // name given for it.
    for (const Source& atlas : atlases.Members()) {
        const std::vector<Source> sprites = atlas["sprites"].Members();
        out.Int(package.StringId(atlas.Key())).Int(package.StringId(atlas["bundle"].String())).Int(std::ssize(sprites));
        for (const Source& sprite : sprites)
            out.Int(package.StringId(sprite.Key())).Int(package.StringId(sprite.String()));
    }
    atlases.RejectUnreadFields();
    package.SetSection(Section::AliasAtlas, out.Take());
}

}  // namespace

void PackLoadingSettings(Package& package) {
    const Source& game = package.game;
    // The member is passed along as the origin too, so that WriteBundleContainer can report an
    // unknown bundle at this setting.
    for (const Source& container : game["containers"].Members())
        for (const Source& member : container.Items()) package.AddToContainer(container.Key(), member.String(), member);

    PackResidentResources(package, game["resident"]);
    PackAliasAtlases(package, game["aliasAtlases"]);
    PackBackgroundLists(package, game["preDownload"],
                        {Section::StealDownload, Section::StealDownload1, Section::StealDownload2}, WriteDownloadEntry);
    PackBackgroundLists(package, game["preLoad"], {Section::StealLoad, Section::StealLoad1, Section::StealLoad2},
                        WriteLoadEntry);
}

}  // namespace skiff::pack
