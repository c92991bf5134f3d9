#include "ui/text/sdf/sdf_font.h"

#include "core/streams/mem_stream.h"
#include "host/base/unicode.h"

namespace skiff {
namespace {

/// Controls and marks, which every font has as empty glyphs.
constexpr char32_t kSynthesizedCharacters[] = {3,      '\t',   '\n',   '\v',   '\r',   0x061C,
                                               0x200B, 0x200E, 0x200F, 0x2028, 0x2029, 0x2060};

}  // namespace

void RGUISdfFont::ReadDataInBuffer(MemStream& stream, bool isRGBAAtlas) {
    version = stream.ReadByte();
    m_AtlasWidth = stream.ReadInt();
    m_AtlasHeight = stream.ReadInt();
    m_AtlasPadding = stream.ReadInt();
    gradientScale = stream.ReadFloat();
    scaleRatioA = stream.ReadFloat();
    faceInfo = stream.Read<FaceInfo>();
    if (m_AtlasWidth <= 0 || m_AtlasHeight <= 0 || faceInfo.pointSize <= 0)
        throw ReadError("a distance-field font has no size");

    for (int left = stream.ReadShort(); left > 0; --left) {
        const char32_t unicode = stream.ReadUInt();
        stream.MoveOffset(sizeof(uint32_t));  // Reserved.
        glyphDict.try_emplace(unicode, RGUIGlyph{stream.Read<RGUIGlyph::Metrics>(), stream.Read<RGUIGlyph::AtlasRect>(),
                                                 isRGBAAtlas ? stream.ReadInt() : 0});
    }
    for (const char32_t unicode : kSynthesizedCharacters) glyphDict.try_emplace(unicode);
    if (const RGUIGlyph* space = GetCharacterGlyph(U' ')) glyphDict.try_emplace(U'\u00A0', *space);
}

const RGUIGlyph* RGUISdfFont::GetCharacterGlyph(char32_t unicode) const {
    const auto found = glyphDict.find(unicode);
    return found != glyphDict.end() ? &found->second : nullptr;
}

int RGUISdfFont::CanUseSdfText(std::string_view fontName, std::string_view text, TextFontType& textFontType) {
    textFontType = TextFontType::None;
    // Even rare characters are laid out by the main font's metrics.
    if (fontName != ttfFontName || !currentSdfFont) return -1;
    static std::u16string units;
    AssignUtf16(units, text);
    int position = 0;
    for (const char16_t unit : units) {
        ++position;
        if (currentSdfFont->GetCharacterGlyph(unit)) {
            textFontType |= TextFontType::Common;
            if (!currentSdfFont->IsValid()) return -1;
        } else if (currentSdfRareFont && currentSdfRareFont->GetCharacterGlyph(unit)) {
            textFontType |= TextFontType::Rare;
            if (!currentSdfRareFont->IsValid()) return position;
        } else {
            return -1;
        }
    }
    return 0;
}

}  // namespace skiff
