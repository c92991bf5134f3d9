#include "pack/render/materials.h"
#include "pack/text/fonts.h"
#include "pack/ui/kinds.h"
#include "pack/ui/value_pools.h"
#include "ui/text/emoji/emoji_text.h"
#include "ui/text/fonts/font_attach.h"
#include "ui/text/fonts/font_names.h"
#include "ui/text/text_modifiers.h"

namespace skiff::pack {
namespace {

constexpr int kLargestSize = host::TextSettings::kMaxFontSize;

std::string ReadFontName(UiRecord& record) {
    const std::string name = record.source["font"].String(FontNames::kDefaultFont);
    UseFont(record.package, name, record.source["font"]);
    return name;
}

UiFont ReadFont(UiRecord& record) {
    const Source& source = record.source;
    UiFont font;
    font.name = ReadFontName(record);
    font.fontSize = source["fontSize"].IntIn(0, kLargestSize, font.fontSize);
    font.fontStyle = ToUnderlying(source["fontStyle"].Enum(host::FontStyle::Normal));
    font.bestFit = source["bestFit"].Bool(false);
    // Distance-field text keeps to the bounds even without best fit.
    font.minSize = source["minSize"].IntIn(0, kLargestSize, font.bestFit ? font.minSize : 0);
    font.maxSize = source["maxSize"].IntIn(font.minSize, kLargestSize, font.bestFit ? font.maxSize : kLargestSize);
    font.alignment = ToUnderlying(source["alignment"].Enum(host::TextAnchor::UpperLeft));
    font.alignByGeometry = source["alignByGeometry"].Bool(false);
    font.richText = source["richText"].Bool(true);
    font.horizontalOverflow = ToUnderlying(source["horizontalOverflow"].Enum(host::HorizontalOverflow::Wrap));
    font.verticalOverflow = ToUnderlying(source["verticalOverflow"].Enum(host::VerticalOverflow::Truncate));
    font.lineSpacing = source["lineSpacing"].Float(1);
    return font;
}

void WriteCommonText(UiRecord& record) {
    record.TextId("text");
    record.out.Short(record.pools.FontId(ReadFont(record)));
    record.ColorId("color", kWhite);
    record.out.Int(MaterialId(record.package, record.source["material"]));
    record.Bool("maskable", true);
    record.Bool("maskStencilable", true);
    record.Bool("raycastTarget", true);
}

void WriteText(UiRecord& record) {
    WriteCommonText(record);
    if (record.Bool("useOverrideCanvas", false)) record.Short("overrideCanvasOrder");
    record.Bool("disableRGUISdfText", false);
}

// The zeros stand for the values of automatic padding, which nothing uses.
void WriteEmojiText(UiRecord& record) {
    const EmojiTextStyle defaults;
    record.Enum("lineMode", defaults.lineMode);
    record.out.Byte(0).Byte(0);
    record.Bool("notChangeHeight", false);
    record.Float("workingRowWidth", defaults.workingRowWidth);
    record.Float("minRowWidth", defaults.minRowWidth);
    record.Float("lineScale", 1);
    record.Float("lineOffset");
    record.Float("iconScale", 1);
    record.Float("bigIconScale", 1);
    record.out.Float(0);
    record.Float("longIconScale", 1);
    record.Float("textOffect");
    record.Float("textOffectLine");
    record.Float("emojiPaddingY");
    record.out.Float(0);
    record.Float2Id("buttonScale", {1, 1});
    record.Float2Id("padding");
    WriteCommonText(record);
}

// The zeros stand for a depth offset, a character size and a tab size, which nothing uses.
void WriteTextMesh(UiRecord& record) {
    record.TextId("text");
    record.out.Float(0).Float(0);
    record.Float("lineSpacing", 1);
    record.out.Float(0);
    record.Enum("anchor", host::TextAnchor::MiddleCenter);
    record.Choice("alignment", {"Left", "Center", "Right"});
    record.Short("fontSize", UiFont().fontSize);
    record.Enum("fontStyle", host::FontStyle::Normal);
    record.Bool("richText", true);
    record.out.Int(record.pools.StringId(ReadFontName(record)));
}

void WriteTextExpand(UiRecord& record) {
    record.Float("fitWidth", TextExpandItem().fitWidth);
    const std::vector<Source> skips = record.source["skips"].Items();
    record.out.Int(std::ssize(skips));
    for (const Source& skip : skips) record.out.Int(skip.Int());
}

void WriteTextSpacing(UiRecord& record) {
    record.Float("textSpacing");
    record.Enum("alignMode", TextAlignMode::Mid);
}

void WriteVerticalText(UiRecord& record) {
    record.Float("spacing", 1);
    record.Enum("orientation", PosType::leftToRight);
}

constexpr UiKind kKinds[] = {
    {ComType::Text, WriteText},
    {ComType::EmojiText, WriteEmojiText},
    {ComType::TextMesh, WriteTextMesh},
    {ComType::FontAttach, [](UiRecord& record) { record.Enum("fontType", RGUIFontType::DefaultTTF); }},
    {ComType::UITextExpand, WriteTextExpand},
    {ComType::UITextSpacing, WriteTextSpacing},
    {ComType::LetterSpacing, [](UiRecord& record) { record.Float("spacing"); }},
    {ComType::VerticalText, WriteVerticalText},
};

}  // namespace

std::span<const UiKind> TextKinds() {
    return kKinds;
}

}  // namespace skiff::pack
