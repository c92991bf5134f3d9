// What the shaders of UI batches share. A shader adds its fragment stage, starting from `UIColor()`, and its pass.
@queue Transparent
@property _MainTex texture white
@property _ClipRect vector -1000 -1000 1000 1000
@cull off
@zwrite off
@ztest always
@blend SrcAlpha OneMinusSrcAlpha One OneMinusSrcAlpha

#include "include/inputs.glsl"
MATERIAL_VECTOR(_ClipRect)

flat VARYING vec4 clipRect;
VARYING vec4 tint;
VARYING vec4 uv;
VARYING vec2 worldPosition;
// 0 for no texture or 1 to 3 for one of the three, plus 10 when that holds only alpha.
flat VARYING int vertexType;

@vertex
void main() {
    BeginVertex();
    clipRect = MATERIAL(_ClipRect);
    tint = aColor;
    uv = aTexCoord0;
    worldPosition = aPosition.xy;
    vertexType = int(aPosition.w + 0.5);
    // The vertices of a batch are in world space already.
    gl_Position = WorldToClip(aPosition.xyz);
}

@fragment
uniform sampler2D _MainTex;
#ifdef UI_THREE_TEXTURES
uniform sampler2D _MainTex1, _MainTex2;
#endif

// A whole triangle takes one branch, so derivatives hold inside them.
vec4 SampleSlot(vec2 at) {
    int slot = vertexType % 10;
    if (slot == 0) return vec4(1.0);
#ifdef UI_THREE_TEXTURES
    if (slot == 2) return texture(_MainTex1, at);
    if (slot == 3) return texture(_MainTex2, at);
#endif
    return texture(_MainTex, at);
}

// How much of the pixel a distance-field glyph covers. Its edge is at one half, or a little further out when bold.
float GlyphCoverage(vec4 texel, float glyphCode) {
    float field = vertexType >= 10 ? texel.a : texel[int(abs(glyphCode) / 1000.0) & 3];
    float edge = glyphCode < 0.0 ? 0.44 : 0.5;
    float perPixel = max(length(vec2(dFdx(field), dFdy(field))), 1.0 / 255.0);
    return clamp((field - edge) / perPixel + 0.5, 0.0, 1.0);
}

// `glyphCode` is 0 for a picture. For a distance-field glyph it is its scale plus 1000 times the channel that holds it,
// negated when bold.
vec4 SampleGraphic(vec2 at, float glyphCode) {
    vec4 texel = SampleSlot(at);
    if (glyphCode != 0.0) return vec4(1.0, 1.0, 1.0, GlyphCoverage(texel, glyphCode));
    return vertexType >= 10 ? vec4(1.0, 1.0, 1.0, texel.a) : texel;
}

float InsideClipRect() {
    vec2 isInside = step(clipRect.xy, worldPosition) * step(worldPosition, clipRect.zw);
    return isInside.x * isInside.y;
}

vec4 UIColor() {
    vec4 color = SampleGraphic(uv.xy, uv.z) * tint;
    return vec4(color.rgb, color.a * InsideClipRect());
}
