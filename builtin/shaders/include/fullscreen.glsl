// The start of every shader that draws a picture, "_MainTex", over all of its target: the pass that the graphics
// layer's own copy draws with, and what the post-processing shaders add to its fragment stage.
#include "gfx/fullscreen_pass.glsl"
uniform vec4 _MainTex_TexelSize;

float Luminance(vec3 color) { return dot(color, vec3(0.2126, 0.7152, 0.0722)); }

// Pictures hold gamma values, and light adds up in linear ones.
vec3 ToLinear(vec3 color) {
    return mix(color / 12.92, pow((max(color, 0.0) + 0.055) / 1.055, vec3(2.4)), step(0.04045, color));
}

vec3 ToGamma(vec3 color) {
    return mix(color * 12.92, 1.055 * pow(max(color, 1e-5), vec3(1.0 / 2.4)) - 0.055, step(0.0031308, color));
}

// For the last pass before the screen, in a shader that declares the keyword.
vec3 ToDisplay(vec3 color) {
#ifdef _LINEAR_TO_SRGB_CONVERSION
    return ToGamma(color);
#else
    return color;
#endif
}
