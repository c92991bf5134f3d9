/*
 * Does the larger steps of packing a record: takes values from the component's JSON object, turns
 * node paths, references, fonts and rotations into ids, and appends them to the record's bytes.
 * The templates in the header call these helpers and keep the number that comes back in the item's
 * member. Bytes are appended as each helper runs, so the order of calls is the record's layout.
 * Strings, fonts and rotations go into the file's pools, while guids, materials and config strings
 * are looked up through the package.
 */
#include "pack/ui/record_fields.h"

#include "assets/sprites/sprite_pools.h"
#include "host/base/format.h"
#include "host/font/text_settings.h"
#include "host/math/quaternion.h"
#include "pack/assets/atlas.h"
#include "pack/package.h"
#include "pack/render/materials.h"
#include "pack/render/meshes.h"
#include "pack/text/fonts.h"
#include "pack/ui/value_pools.h"
#include "ui/text/fonts/font_names.h"

namespace skiff::pack {

int UiRecordFields::Written(std::string_view name, int least, int most, int fallback,
                            ByteWriter& (ByteWriter::*write)(int64_t)) {
    const int value = record.source[name].IntIn(least, most, fallback);
    (record.out.*write)(value);
    return value;
}

int UiRecordFields::WriteId(int id, fields::Width width) {
    switch (width) {
        case fields::Width::Byte: record.out.Byte(id); break;
        case fields::Width::Short: record.out.Short(id); break;
        case fields::Width::Int: record.out.Int(id); break;
    }
    return id;
}

int UiRecordFields::WritePoolId(int id, fields::Width width) {
    // A 16-bit pool index is written unsigned, so 40000 fits here though it would not fit the
    // signed Short of WriteId; other widths share WriteId. The comma expression gives the id back.
    return width == fields::Width::Short ? (record.out.UShort(id), id) : WriteId(id, width);
}

std::vector<Source> UiRecordFields::CountedItems(std::string_view name, fields::Width count, int valuesPerItem) {
    std::vector<Source> items = record.source[name].Items();
    constexpr int64_t kMost[] = {UINT8_MAX, INT16_MAX, INT32_MAX};
    // Indexing by the width's underlying value needs Byte, Short and Int to be 0, 1 and 2. The
    // limit is on items, but the count written is items times valuesPerItem: a Byte count with 4
    // values per item allows 255 / 4 = 63 items, written as 252.
    const int64_t most = kMost[ToUnderlying(count)] / valuesPerItem;
    if (std::ssize(items) > most) record.source[name].Fail(Format("there may be at most {0}", most));
    WriteId(static_cast<int>(items.size()) * valuesPerItem, count);
    return items;
}

int UiRecordFields::LinkOf(std::string_view name, std::string_view fallbackPath) {
    const Source path = record.source[name];
    if (path || fallbackPath.empty()) return record.LinkId(path);
    // LinkId takes a Source, so the fallback path is put in quotes and parsed as a JSON string; it
    // must therefore hold no quote or backslash that would need escaping.
    return record.LinkId(Source::Parse({}, Format("\"{0}\"", fallbackPath)));
}

std::array<int, 3> UiRecordFields::MeshGuidsOf(std::string_view name) {
    return MeshLevelGuids(record.package, record.source[name]);
}

std::map<int, bool> UiRecordFields::GetMaterialTriggers(std::string_view entries, std::string_view triggered) {
    // A renderer's material loads its textures by itself unless it is listed as waiting for a trigger.
    std::map<int, bool> isAutoEnableById;
    for (const Source& entry : record.source[entries].Items())
        isAutoEnableById[MaterialId(record.package, entry["material"])] = true;
    // Runs second so that false wins for a material in both lists. With entries 5, 3, 5 and
    // triggered 3, the map holds 3 as false and 5 as true, and the count written is 2.
    for (const Source& material : record.source[triggered].Items())
        isAutoEnableById[MaterialId(record.package, material)] = false;
    record.out.Byte(std::ssize(isAutoEnableById));
    return isAutoEnableById;
}

template <class T>
void UiRecordFields::RotationId(std::string_view name, T& member) {
    const auto [x, y, z] = record.source[name].Floats<3>({});
    const Quaternion rotation = Quaternion::Euler(x, y, z);
    KeepId(member, fields::Float4{}, record.pools.Float4Id({rotation.x, rotation.y, rotation.z, rotation.w}),
           fields::Width::Short);
}
// The template's body is in this file, so a member of another type needs its own instantiation
// here to link.
template void UiRecordFields::RotationId(std::string_view, uint16_t&);

void UiRecordFields::NamedLinks(std::string_view name, std::vector<int>& nameIds, std::vector<int16_t>& linkIds) {
    const std::vector<Source> entries = record.source[name].Members();
    record.out.Short(std::ssize(entries));
    nameIds.clear();
    linkIds.clear();
    // Two passes, because the record holds all the names before the links: for two entries, the
    // count, two int32 name ids, then two int16 link ids.
    for (const Source& entry : entries)
        nameIds.push_back(WriteId(record.pools.StringId(entry.Key()), fields::Width::Int));
    for (const Source& entry : entries)
        linkIds.push_back(static_cast<int16_t>(WriteId(record.LinkId(entry), fields::Width::Short)));
}

namespace {

constexpr int kLargestFontSize = host::TextSettings::kMaxFontSize;

std::string ReadFontName(UiRecord& record) {
    const std::string name = record.source["font"].String(FontNames::kDefaultFont);
    UseFont(record.package, name, record.source["font"]);
    return name;
}

}  // namespace

int UiRecordFields::FontRecordId() {
    const Source& source = record.source;
    UiFont font;
    font.name = ReadFontName(record);
    font.fontSize = source["fontSize"].IntIn(0, kLargestFontSize, font.fontSize);
    font.fontStyle = ToUnderlying(source["fontStyle"].Enum(host::FontStyle::Normal));
    font.bestFit = source["bestFit"].Bool(false);
    // Distance-field text keeps to the bounds even without best fit.
    font.minSize = source["minSize"].IntIn(0, kLargestFontSize, font.bestFit ? font.minSize : 0);
    // The lower bound is the minSize just read, so that must come first, as must bestFit, which
    // picks both defaults. Without best fit and without sizes the range is 0 to kLargestFontSize.
    font.maxSize =
        source["maxSize"].IntIn(font.minSize, kLargestFontSize, font.bestFit ? font.maxSize : kLargestFontSize);
    font.alignment = ToUnderlying(source["alignment"].Enum(host::TextAnchor::UpperLeft));
    font.alignByGeometry = source["alignByGeometry"].Bool(false);
    font.richText = source["richText"].Bool(true);
    font.horizontalOverflow = ToUnderlying(source["horizontalOverflow"].Enum(host::HorizontalOverflow::Wrap));
    font.verticalOverflow = ToUnderlying(source["verticalOverflow"].Enum(host::VerticalOverflow::Truncate));
    font.lineSpacing = source["lineSpacing"].Float(1);
    return record.pools.FontId(font);
}

void UiRecordFields::ConfigStringId(std::string_view name, int& member, std::string_view fallback) {
    // The id comes from the package's strings, not from the file's pool that StringId uses.
    member = WriteId(record.package.StringId(record.source[name].String(fallback)), fields::Width::Int);
}

void UiRecordFields::FontName(std::string_view, int& member) {
    member = WriteId(record.pools.StringId(ReadFontName(record)), fields::Width::Int);
}

void UiRecordFields::UseMinFont() {
    UseFont(record.package, FontNames::kMinFont);
}

int UiRecordFields::GuidOf(std::string_view name, bool isRequired, int none) {
    const Source reference = record.source[name];
    return reference || isRequired ? record.package.Guid(reference) : none;
}

int UiRecordFields::MaterialOf(std::string_view name) {
    return MaterialId(record.package, record.source[name]);
}

void UiRecordFields::AssetPath(std::string_view name, int& bundleId, int& assetId, fields::AssetCheck check) {
    const Source reference = record.source[name];
    // Asking for its guid has the reference checked.
    if (reference && check == fields::AssetCheck::Exists) record.package.Guid(reference);
    const auto [bundle, asset] = reference ? SplitAssetName(reference) : Package::AssetName();
    std::string_view assetName = asset;
    if (reference && check == fields::AssetCheck::AtlasPicture) {
        if (!IsAtlasBundle(bundle)) reference.Fail("an image's sprite must be in a folder named *_atlas");
        // The client would show nothing, and say nothing, for a misspelt name.
        if (!record.package.HasAsset(bundle, RGUISpriteAtlasPools::imageAtlasName))
            reference.Fail(Format("there is no folder assets/{0} of pictures", bundle));
        // Looked up with its extension, which is cut only afterwards: star.png is stored as star.
        // The cut is at the first dot, and a name without one stays whole.
        if (!record.package.HasAsset(bundle, asset))
            reference.Fail(Format("assets/{0} has no picture {1}", bundle, asset));
        // The sprites of an atlas have no extension.
        assetName = assetName.substr(0, assetName.find('.'));
    }
    bundleId = WriteId(record.pools.StringId(bundle), fields::Width::Int);
    assetId = WriteId(record.pools.StringId(assetName), fields::Width::Int);
}

void UiRecordFields::IsAtlas(std::string_view name, bool& member) {
    const Source reference = record.source[name];
    // No flag is read from the JSON: the value follows from the bundle of the reference, and a
    // missing reference gives false.
    member = reference && IsAtlasBundle(SplitAssetName(reference).first);
    record.out.Bool(member);
}

void SectionFieldWriter::Count(int64_t count, fields::Width width) {
    switch (width) {
        case fields::Width::Byte: out.Byte(count); break;
        case fields::Width::Short: out.Short(count); break;
        case fields::Width::Int: out.Int(count); break;
    }
}

}  // namespace skiff::pack
