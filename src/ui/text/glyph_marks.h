#pragma once

namespace skiff {

/// What the last component of a text vertex's uv says. It is 0 for a plain glyph. builtin/shaders/ui_emoji.shader
/// reads the same values.
struct GlyphMark {
    /// An emoji has its place in the emoji atlas in the last two components, with this added to the second.
    static constexpr float kEmoji = 2;
    static constexpr float kFlash = -1;
    /// The third component is still the glyph's scale and channel.
    static constexpr float kSdfFlash = -2;
    // These never reach a shader: they pick the glyphs that move to a text's second mesh.
    static constexpr float kRare = 1;
    static constexpr float kRareFlash = -3;
};

}  // namespace skiff
