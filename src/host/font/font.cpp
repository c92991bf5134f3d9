#include "host/font/font.h"

#include <algorithm>
#include <vector>

#include "host/bundle/asset_bundle.h"
#include "host/font/glyph_source.h"
#include "host/font/text_settings.h"
#include "host/gfx/material.h"
#include "host/gfx/texture.h"

namespace skiff::host {
namespace {

struct State {
    Event<Font&> onTextureRebuilt;
    bool isAnnouncing = false;
    std::vector<Ref<Font>> unannounced;
};

State& GetState() {
    static State& state = *new State;
    return state;
}

}  // namespace

namespace {

Ref<Object> ReadFont(AssetStream& stream, AssetBundle& bundle) {
    const ByteSpan file = stream.ReadRest();
    std::shared_ptr<const void> owner = bundle.ShareFile(file);
    const MappedFile* mapping = owner ? bundle.GetMapping() : nullptr;
    return MakeRef<Font>("", file, FontFileShare{std::move(owner), mapping});
}

}  // namespace

const AssetType Font::kAssetType{"font", ReadFont};

Font::Font(std::string_view name, ByteSpan file, FontFileShare share)
    : NamedObject(name), isDynamic(!BitmapFont::IsBitmapFont(file)) {
    glyphs = isDynamic ? OpenOutlineGlyphs(file, std::move(share)) : OpenBitmapGlyphs(file);
}

Font::~Font() = default;

void Font::FreeResources() {
    glyphs.reset();
    material = nullptr;
}

ByteSpan Font::GetFileData() const {
    return glyphs ? glyphs->GetFile() : ByteSpan();
}

int Font::GetFontSize() const {
    return glyphs ? glyphs->GetOwnSize() : 0;
}

bool Font::HasCharacter(char32_t character) const {
    return character >= U' ' && glyphs && glyphs->Has(character);
}

std::optional<GlyphInfo> Font::RequestGlyph(char32_t character, int size, FontStyle style) {
    if (!HasCharacter(character)) return std::nullopt;
    size = size > 0 && isDynamic ? std::min(size, TextSettings::kMaxFontSize) : GetFontSize();
    const auto pictureSize = [&] { return isDynamic ? std::min(size, glyphs->pictureLimit) : size; };

    const Ref<Font> keptAlive = this;
    if (!glyphs->GetPicture(character, pictureSize(), style) && MakeRoom()) {
        glyphs->GetPicture(character, pictureSize(), style);
    }
    AnnounceRebuild();
    const GlyphPicture* picture = glyphs ? glyphs->GetPicture(character, pictureSize(), style) : nullptr;
    if (!picture) return std::nullopt;
    const float stretch = static_cast<float>(size) / static_cast<float>(pictureSize());
    return GlyphInfo{glyphs->GetAdvance(character, size, style), ScaleRect(picture->bounds, {stretch, stretch}),
                     ScaleRect(picture->place, glyphs->GetUvScale())};
}

Texture* Font::GetTexture() const {
    if (isDynamic) return glyphs ? glyphs->GetAtlas() : nullptr;
    return material ? material->GetMainTexture() : nullptr;
}

Material* Font::GetMaterial() const {
    return material.Get();
}

void Font::SetMaterial(Material* value) {
    material = value;
}

void Font::RebuildAtlas() {
    if (glyphs && !GetState().isAnnouncing && MakeRoom()) AnnounceRebuild();
}

Event<Font&>& Font::OnTextureRebuilt() {
    return GetState().onTextureRebuilt;
}

bool Font::MakeRoom() {
    glyphs->isCrowded = GetState().isAnnouncing;
    if (glyphs->isCrowded) {
        AnnounceRebuild();
        return false;
    }
    glyphs->pictureLimit = GlyphSource::kLargestPicture;
    glyphs->EmptyAtlas();
    return true;
}

bool Font::MustAnnounce() const {
    return glyphs->version != announcedVersion && !GetState().isAnnouncing;
}

void Font::AnnounceRebuild() {
    if (glyphs->version == announcedVersion && !glyphs->isCrowded) return;
    State& state = GetState();
    if (std::ranges::count(state.unannounced, this) == 0) state.unannounced.emplace_back(this);
    if (std::exchange(state.isAnnouncing, true)) return;

    // This ends: meanwhile an atlas only grows, or is emptied for coarser pictures, and both have a limit.
    while (!state.unannounced.empty()) {
        const Ref<Font> font = std::move(state.unannounced.back());
        state.unannounced.pop_back();
        if (!font) continue;
        GlyphSource& source = *font->glyphs;
        if (std::exchange(source.isCrowded, false) && source.pictureLimit > GlyphSource::kCoarsestPicture) {
            source.pictureLimit /= 2;
            source.EmptyAtlas();
        }
        if (std::exchange(font->announcedVersion, source.version) != source.version) {
            state.onTextureRebuilt.InvokeGuarded(*font);
        }
    }
    state.isAnnouncing = false;
}

}  // namespace skiff::host
