/*
 * Publishes a package for each language after the first, holding only what differs from the source
 * language, and a table of the languages. A language's number is its place in the settings, and
 * number 0 is the source language, which has no package. LanguageWriter first publishes variants
 * of the swapped bundles and of the containers that hold them, noting each in a manifest, and then
 * writes the package from what it gathered. It takes finished bundles from the shared BundleFiles,
 * so PackBundles must have run before. The loading view's texts go to a builtin asset instead.
 */
#include "pack/loading/bundles.h"
#include "pack/loading/stages.h"

#include <fmt/core.h>

#include <algorithm>

namespace skiff::pack {
namespace {

// The language's number is written as one byte, so 256 languages take the numbers 0 to 255.
constexpr std::size_t kMaxLanguages = 256;

// Written as the first byte of a manifest record. The values are part of the format and have a
// gap, so keep them explicit.
enum class DataType { AssetBundle = 0, NativeDataBundle = 1, CdnBr = 4, Lzma = 5 };

/// Builds the package of one language: how its bundles, asset names and UI texts differ from the source language's.
class LanguageWriter {
public:
    LanguageWriter(Package& package, const Source& language) : package(package), language(language) {}

    // The containers come after the bundle swaps because they look for members in `replaced`.
    // Writing starts only when the steps above have filled `changes` and `manifest`. Both keep
    // growing, so a writer serves for one call.
    Bytes Write(int langType) {
        for (const Source& swap : language["bundles"].Members()) ReplaceBundle(swap);
        for (const Source& swap : language["assets"].Members()) RenameAsset(swap);
        ReplaceContainers();

        ByteWriter out;
        out.Int(langType);
        WriteBundleList(out);
        out.Int(manifestCount).Raw(manifest.View());
        WriteUIStrings(out);
        return out.Take();
    }

private:
    // What a client must look up differently in one bundle: assets that go by another name, and
    // for a swapped native bundle the places of its records. Either list may be empty. A swapped
    // host bundle needs no entry here, only its manifest record.
    struct BundleChanges {
        std::vector<std::pair<std::string, std::string>> assetNames;
        std::vector<std::pair<std::string, int>> offsets;
    };

    // `plainSize` is the length before compression, given for Brotli twins; the other kinds leave
    // it 0.
    void PublishVariant(DataType type, const std::string& name, std::string_view extension, Bytes bytes,
                        int plainSize = 0) {
        const PublishedFile file = PublishAs(package, name, extension, std::move(bytes));
        manifest.Byte(static_cast<int>(type)).Int(package.StringId(name)).Int(package.StringId(file.md5));
        manifest.Int(file.size).Int(plainSize);
        ++manifestCount;
    }

    /// Publishes the contents of another bundle under the name of the one that it stands in for.
    void ReplaceBundle(const Source& swap) {
        const std::string& name = swap.Key();
        const std::string standIn = swap.String();
        if (package.hostBundles.contains(name) && package.hostBundles.contains(standIn)) {
            // Written anew rather than copied, because WriteHostBundle takes the bundle's name
            // along with the assets.
            replaced[name] = WriteHostBundle(name, package.hostBundles.at(standIn));
            PublishVariant(DataType::AssetBundle, name, "", replaced[name]);
        } else if (package.nativeBundles.contains(name) && package.nativeBundles.contains(standIn)) {
            ReplaceNativeBundle(swap, package.nativeBundles.at(name), package.nativeBundles.at(standIn));
        } else {
            swap.Fail("both names must be bundles, and of the same kind");
        }
    }

    void ReplaceNativeBundle(const Source& swap, const Package::NativeBundle& original,
                             const Package::NativeBundle& standIn) {
        const auto isInStandIn = [&](const auto& asset) { return package.HasAsset(swap.String(), asset.first); };
        if (original.type != standIn.type || original.offsets.size() != standIn.offsets.size() ||
            !std::ranges::all_of(original.offsets, isInStandIn))
            swap.Fail("both bundles must hold assets of the same kind and names");

        const std::string& name = swap.Key();
        // Refers to the copy inside `replaced`, which a std::map keeps in place, so it stays valid
        // for both variants below.
        const Bytes& bytes = replaced[name] = package.Shared<BundleFiles>().at(swap.String());
        changes[name].offsets = standIn.offsets;
        PublishVariant(DataType::NativeDataBundle, name, ".txt", bytes);
        if (WantsBrotliVariant(package, name))
            PublishVariant(DataType::CdnBr, name, ".br", CompressBrotli(bytes), static_cast<int>(bytes.size()));
    }

    void RenameAsset(const Source& swap) {
        // "ui/icons/title" mapped to "title_en" notes title -> title_en for the bundle "ui/icons".
        // A key without a slash is refused below before HasAsset is asked.
        const std::size_t slash = swap.Key().rfind('/');
        const std::string bundle = swap.Key().substr(0, slash);
        if (slash == std::string::npos || !package.HasAsset(bundle, swap.String()))
            swap.Fail("must map \"<bundle>/<asset>\" to another asset of that bundle");
        changes[bundle].assetNames.emplace_back(swap.Key().substr(slash + 1), swap.String());
    }

    void ReplaceContainers() {
        const auto isReplaced = [&](const Package::Reference& member) { return replaced.contains(member.target); };
        for (const auto& [name, members] : package.containers) {
            if (std::ranges::none_of(members, isReplaced)) continue;
            // PackRelease publishes this container once for all languages, so it cannot have a
            // variant.
            if (name == kResidentContainer) language["bundles"].Fail("a resident bundle is the same in every language");
            // Starts from the variants. try_emplace leaves those alone and adds the common file
            // only for members that this language does not replace.
            BundleFiles files = replaced;
            for (const Package::Reference& member : members)
                files.try_emplace(member.target, package.Shared<BundleFiles>().at(member.target));
            PublishVariant(DataType::Lzma, name, ".txt", WriteBundleContainer(members, files));
        }
    }

    void WriteBundleList(ByteWriter& out) {
        constexpr int kSpritePairCount = 0;
        out.Int(std::ssize(changes));
        for (const auto& [bundle, change] : changes) {
            out.Int(package.StringId(bundle)).Short(std::ssize(change.assetNames));
            for (const auto& [from, to] : change.assetNames) out.Int(package.StringId(from)).Int(package.StringId(to));
            out.Short(kSpritePairCount).Short(std::ssize(change.offsets));
            for (const auto& [asset, offset] : change.offsets) out.Int(package.StringId(asset)).Int(offset);
        }
    }

    void WriteUIStrings(ByteWriter& out) const {
        std::map<std::string, std::string> translations;
        for (const Source& text : language["strings"].Members()) translations[text.Key()] = text.String();

        out.Int(std::ssize(package.uiStrings));
        for (const auto& [uiDataId, texts] : package.uiStrings) {
            // Gathered apart because the count of translated texts, known only at the end, goes
            // before them.
            ByteWriter entries;
            int count = 0;
            for (int index = 0; index < std::ssize(texts); ++index) {
                const auto translation = translations.find(texts[index]);
                if (translation == translations.end()) continue;
                // The index is the text's place in the full list: if only the first and third of
                // three texts are translated, the entries are 0 and 2, with count 2. Data without
                // any translated text still gets a record, with count 0.
                entries.Int(index).ShortString(translation->second);
                ++count;
            }
            out.Int(uiDataId).Int(count).Raw(entries.View());
        }
    }

    Package& package;
    const Source language;
    BundleFiles replaced;
    std::map<std::string, BundleChanges> changes;
    ByteWriter manifest;
    int manifestCount = 0;
};

/// The loading view speaks before any package has arrived, so its translations ship with the client.
void PackLoadingTexts(Package& package, const std::vector<Source>& languages) {
    // The keys of all languages together, sorted and without repeats, so that each language below
    // writes the same number of texts in the same order.
    std::set<std::string> sourceTexts;
    for (const Source& language : languages)
        for (const Source& text : language["loadingTexts"].Members()) sourceTexts.insert(text.Key());

    ByteWriter out;
    out.Int(std::ssize(languages));
    for (int langType = 0; langType < std::ssize(languages); ++langType) {
        const Source& language = languages[langType];
        out.Int(langType).ShortString(language["loadingFont"].String("")).Int(std::ssize(sourceTexts));
        // The keys are the source language's own texts. Another language without a translation
        // gets an empty one, which keeps the places aligned.
        for (const std::string& text : sourceTexts)
            out.ShortString(langType == 0 ? text : language["loadingTexts"][text].String(""));
    }
    package.AddBuiltin("LanguageLoadingSetting", "LanguageLoadingSetting", out.Take());
}

}  // namespace

void PackLanguages(Package& package) {
    const Source source = package.game["languages"];
    std::vector<Source> languages = source.Items();
    if (languages.size() > kMaxLanguages) source.Fail(fmt::format("holds at most {} languages", kMaxLanguages));
    // Without any languages in the settings an empty source stands for the source language, so
    // that entry 0 always exists.
    if (languages.empty()) languages.emplace_back();

    ByteWriter table;
    table.Int(std::ssize(languages));
    // The source language has no package file, hence the empty digest and size 0.
    table.Byte(0).ShortString(languages[0]["name"].String("cn")).ShortString("").Int(0);
    for (int langType = 1; langType < std::ssize(languages); ++langType) {
        const std::string name = languages[langType]["name"].String();
        const PublishedFile file = PublishAs(package, "langpackages/" + name, ".txt",
                                             LanguageWriter(package, languages[langType]).Write(langType));
        table.Byte(langType).ShortString(name).ShortString(file.md5).Int(file.size);
    }
    package.SetSection(Section::LanguageDatas, table.Take());
    PackLoadingTexts(package, languages);
    // Has to come last, since PackLoadingTexts still reads fields of the languages.
    source.RejectUnreadFields();
}

}  // namespace skiff::pack
