// Applies the wave, the bloom and the colour table in one pass.
@shader Hidden/Qel/Uber
// The intensity and the tint.
@property _Bloom_Params vector 0 1 1 1
@property _LensDirt_Texture texture black
@property _LensDirt_Params vector 1 1 0 0
@property _LensDirt_Intensity float 0
// A texel's size, the last row, and the exposure or the contribution.
@property _Lut_Params vector 0 0 0 1
// The wave's strength, its crests across the screen, and its phase.
@property _Distortion_Params vector 0 0 0 0
@keywords _BLOOM _COLOR_LUT _USER_COLOR_LUT _DISTORTION_WAVE _LINEAR_TO_SRGB_CONVERSION
#include "include/fullscreen.glsl"
#include "include/color_table.glsl"

@pass Uber
@fragment
uniform sampler2D _Bloom_Texture, _LensDirt_Texture, _ColorLutTexture;
uniform vec4 _Bloom_Params, _LensDirt_Params, _Lut_Params, _Distortion_Params;
uniform float _LensDirt_Intensity;

vec3 LookUp(vec3 place) {
    place = clamp(place, 0.0, 1.0) * _Lut_Params.z;
    float square = min(floor(place.b), _Lut_Params.z - 1.0);
    vec2 point = (place.rg + 0.5) * _Lut_Params.xy + vec2(square * _Lut_Params.y, 0.0);
    return mix(textureLod(_ColorLutTexture, point, 0.0).rgb,
               textureLod(_ColorLutTexture, point + vec2(_Lut_Params.y, 0.0), 0.0).rgb, place.b - square);
}

void main() {
    vec2 point = uv;
#ifdef _DISTORTION_WAVE
    vec2 outward = uv - 0.5;
    point += outward * 0.02 * _Distortion_Params.x * sin(length(outward) * _Distortion_Params.y - _Distortion_Params.z);
#endif
    vec4 source = texture(_MainTex, point);
    vec3 color = ToLinear(source.rgb);
#ifdef _BLOOM
    vec3 dirt = texture(_LensDirt_Texture, uv * _LensDirt_Params.xy + _LensDirt_Params.zw).rgb * _LensDirt_Intensity;
    color += texture(_Bloom_Texture, point).rgb * _Bloom_Params.x * (_Bloom_Params.yzw + dirt);
#endif
#ifdef _COLOR_LUT
    color = LookUp(ToTableSpace(color * _Lut_Params.w));
#endif
    color = ToGamma(color);
#ifdef _USER_COLOR_LUT
    // A painted table goes from gamma values to gamma values.
    color = mix(color, LookUp(color), _Lut_Params.w);
#endif
    fragColor = vec4(ToDisplay(color), source.a);
}
