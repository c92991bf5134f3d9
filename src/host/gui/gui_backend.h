#pragma once

// What the GUI needs of the host beneath the widget library: its fonts from the host's font files, its drawing through
// host/gfx and its input from host/input. Included by the GUI's own sources only.

#include <imgui.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/ref.h"
#include "host/gfx/material.h"
#include "host/gfx/mesh.h"
#include "host/gfx/property_block.h"
#include "host/gfx/texture.h"
#include "host/math/vector.h"

namespace skiff::host {

class Font;

/// The atlas of the skin's font at the three sizes that the GUI draws with. It starts with ASCII, CJK punctuation and
/// full-width forms; a character that a text needs and the atlas lacks is noted while drawing, and the atlas is built
/// again with it before the next pass, at most once a frame.
class GuiFonts {
public:
    static constexpr int kSizes[] = {20, 30, 40};

    /// Rebuilds the atlas if texts of the last pass asked for another font or for characters it lacks. Call outside
    /// a pass.
    void Prepare();
    /// Notes the font that the skin gives texts now. A real font wins over the GUI's own for the next atlas.
    void Want(Font* skinFont);
    /// The font of the size nearest to `size`.
    ImFont* Pick(int size);
    Vector2 Measure(std::string_view text, int size);
    void Draw(ImDrawList& list, std::string_view text, int size, ImVec2 at, ImU32 color);
    /// Broken UTF-8 and control characters become replacement marks.
    std::string Clean(std::string_view text) const;
    /// The text as `Clean` would give it: the text itself when it needs no change, else the changed copy in `scratch`.
    std::string_view Shown(std::string_view text, std::string& scratch) const;
    /// Notes the characters of `text` that the atlas lacks.
    void Note(std::string_view text);

private:
    void Build();

    Ref<Font> font;
    Ref<Font> wanted;
    const Font* builtFont = nullptr;
    bool isWantSeen = false;
    bool isBuilt = false;
    std::set<ImWchar> extra;
    std::set<ImWchar> noted;
    std::vector<ImWchar> ranges;
    Ref<Texture2D> texture;
    ImFont* fonts[std::size(kSizes)] = {};
};

/// Draws the GUI's lists into the back buffer through host/gfx, over what the frame drew.
class GuiRenderer {
public:
    /// Host textures keep their rows from the bottom; this puts them upright.
    void AddImage(ImDrawList& list, Texture2D& texture, ImVec2 min, ImVec2 max);
    void Draw(const ImDrawData& data, Vector2 screenSize);

private:
    Ref<Material> material;
    Ref<Mesh> mesh;
    PropertyBlock block;
    std::vector<Ref<Texture2D>> texturesInUse;
};

/// Gives the library the screen, the pointer and the keys of this frame.
void FeedInput(ImGuiIO& io, Vector2 screenSize);

}  // namespace skiff::host
