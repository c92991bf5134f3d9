// Draws emoji texts, with either kind of glyph. src/ui/text/glyph_marks.h says what uv.w stands for.
@shader ZQ/UIEmoji
@property _EmojiTex texture white
// One texel for each cell of the atlas: its red is the number of frames that follow one another from that cell on.
@property _EmojiDataTex texture black
@property _FrameSpeed float 5
#include "ui.glsl"
#include "ui_stencil.glsl"

uniform sampler2D _EmojiTex, _EmojiDataTex;
uniform float _FrameSpeed;

vec4 SampleEmoji(vec2 at) {
    ivec2 grid = textureSize(_EmojiDataTex, 0);
    vec2 inCells = at * vec2(grid);
    ivec2 cell = clamp(ivec2(inCells), ivec2(0), grid - 1);
    float frameCount = max(round(texelFetch(_EmojiDataTex, cell, 0).r * 255.0), 1.0);
    int index = cell.y * grid.x + cell.x + int(mod(floor(TIME * _FrameSpeed) + 0.5, frameCount));
    return textureLod(_EmojiTex, (vec2(index % grid.x, index / grid.x) + fract(inCells)) / vec2(grid), 0.0);
}

vec4 TextColor() {
    // An emoji keeps its own colours.
    if (uv.w > 1.5) return SampleEmoji(uv.zw - vec2(0.0, 2.0)) * vec4(1.0, 1.0, 1.0, tint.a);
    if (uv == vec4(0.0)) return tint;
    bool isFlash = uv.w < -0.5;
    vec4 color = SampleGraphic(uv.xy, isFlash && uv.w > -1.5 ? 0.0 : uv.z) * tint;
    if (isFlash) color.a *= 0.6 + 0.4 * cos(TIME * radians(360.0));
    return color;
}

void main() { WriteMasked(TextColor() * vec4(1.0, 1.0, 1.0, InsideClipRect())); }

@pass Forward
