/*
 * Loads a distance-field font's glyph table from a stream and decides whether a text can be drawn
 * from the main and rare fonts in use. A glyph can be known before its atlas is there, since
 * reading a description leaves `fontTexture` alone; `CanUseSdfText` checks the two separately.
 * `Release` empties the table, which ends the life of every pointer that `GetCharacterGlyph` gave
 * out.
 */
#include "ui/text/sdf/sdf_font.h"

#include "core/streams/mem_stream.h"
#include "host/base/log.h"
#include "host/base/unicode.h"
#include "render/objects/material_object.h"
#include "render/objects/shader_object.h"
#include "render/objects/texture_object.h"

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

    for (int left = stream.ReadShort(); left > 0; --left) {
        const char32_t unicode = stream.ReadUInt();
        stream.MoveOffset(sizeof(uint32_t));  // Reserved.
        // Braces evaluate in order, so metrics, rect and channel leave the stream as stored. A
        // repeated character is still read in full, but its first glyph stays.
        glyphDict.try_emplace(unicode, RGUIGlyph{stream.Read<RGUIGlyph::Metrics>(), stream.Read<RGUIGlyph::AtlasRect>(),
                                                 isRGBAAtlas ? stream.ReadInt() : 0});
    }
    // Runs after the stored glyphs, so that a font's own glyph for one of these wins.
    for (const char32_t unicode : kSynthesizedCharacters) AddSynthesizedCharacter(unicode);
    AddMissingCharacter(U'\u00A0', U' ');
}

void RGUISdfFont::AddSynthesizedCharacter(char32_t unicode) {
    glyphDict.try_emplace(unicode);
}

void RGUISdfFont::AddMissingCharacter(char32_t missingUnicode, char32_t replaceUnicode) {
    if (glyphDict.contains(missingUnicode)) return;
    // The reference points into the same map, which is fine: a rehash moves no elements.
    if (const RGUIGlyph* replacement = GetCharacterGlyph(replaceUnicode))
        glyphDict.emplace(missingUnicode, *replacement);
}

bool RGUISdfFont::HasSize() const {
    if (m_AtlasWidth > 0 && m_AtlasHeight > 0 && faceInfo.pointSize > 0) return true;
    // The flag is set as it is tested, so later calls for this font stay quiet.
    if (!std::exchange(isSizeMissingReported, true))
        Log::Error("[RGUISdfFont] {0} has no atlas size or point size ({1}x{2}, {3}): its texts go to the host fonts",
                   fontName, m_AtlasWidth, m_AtlasHeight, faceInfo.pointSize);
    return false;
}

void RGUISdfFont::Release() {
    fontTexture = nullptr;
    glyphDict.clear();
    RObject::Destroy(emojiMaterial);
    emojiMaterial = nullptr;
}

const RGUIGlyph* RGUISdfFont::GetCharacterGlyph(char32_t unicode) const {
    const auto found = glyphDict.find(unicode);
    return found != glyphDict.end() ? &found->second : nullptr;
}

int RGUISdfFont::CanUseSdfText(std::string_view fontName, std::string_view text, TextFontType& textFontType) {
    textFontType = TextFontType::None;
    // Even rare characters are laid out by the main font's metrics, so without it nothing is drawn here.
    if (fontName != ttfFontName || !currentSdfFont || !currentSdfFont->HasSize()) return -1;
    static std::u16string units;
    AssignUtf16(units, text);
    int position = 0;
    for (const char16_t unit : units) {
        // Counts UTF-16 units: if the third unit of a text is the first to wait for the rare
        // atlas, the answer is 3, and nothing after it has been checked or added to
        // `textFontType`.
        ++position;
        if (currentSdfFont->GetCharacterGlyph(unit)) {
            textFontType |= TextFontType::Common;
            if (!currentSdfFont->IsValid()) return -1;
        } else if (currentSdfRareFont && currentSdfRareFont->GetCharacterGlyph(unit)) {
            textFontType |= TextFontType::Rare;
            // Comes before the atlas check, so no text waits for a font whose zero atlas size
            // would later divide its texture coordinates.
            if (!currentSdfRareFont->HasSize()) return -1;
            if (!currentSdfRareFont->IsValid()) return position;
        } else {
            return -1;
        }
    }
    // An empty text also ends here, with `textFontType` still None.
    return 0;
}

void RGUISdfShaderUtilities::GetShaderPropertyIDs() {
    if (std::exchange(isInitialized, true)) return;
    ID_EmojiTex = RShader::PropertyToID("_EmojiTex");
    ID_EmojiDataTex = RShader::PropertyToID("_EmojiDataTex");
    ID_EmojiSize = RShader::PropertyToID("_EmojiSize");
    ID_FrameSpeed = RShader::PropertyToID("_FrameSpeed");
}

}  // namespace skiff
