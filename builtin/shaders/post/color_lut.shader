// Renders the colour table: every texel is the graded form of the linear colour that its place stands for.
@shader Hidden/Qel/ColorLut
@keywords _WHITE_BALANCE _COLOR_ADJUSTMENT _TONEMAP_NEUTRAL
#include "include/fullscreen.glsl"
#include "include/color_table.glsl"

@pass ColorLut
@fragment
// The side of a square, half a texel, and size / (size - 1).
uniform vec4 _Lut_Params;
uniform vec4 _ColorBalance, _HueSatCon, _ColorFilter, _TonemapParams1, _TonemapParams2;

// Linear sRGB to the cone responses of CAT02, by rows.
const mat3 kToCones = mat3(0.390405, 0.549941, 0.008926, 0.070842, 0.963172, 0.001358, 0.023108, 0.128021, 0.936245);

vec3 GetPlace() {
    vec2 point = uv - _Lut_Params.yz;
    float square = floor(uv.x * _Lut_Params.x);
    return vec3(point.x * _Lut_Params.x - square, point.y, square / _Lut_Params.x) * _Lut_Params.w;
}

vec3 Adjust(vec3 color) {
    const float kMiddleGrey = 0.18;
    color = kMiddleGrey * pow(max(color, 1e-6) / kMiddleGrey, vec3(_HueSatCon.z)) * _ColorFilter.rgb;

    // The hue turns about the axis of the greys.
    const vec3 kAxis = vec3(0.57735027);
    float angle = _HueSatCon.x * 6.2831853;
    color = mix(kAxis * dot(kAxis, color), color, cos(angle)) + cross(kAxis, color) * sin(angle);
    return mix(vec3(Luminance(color)), color, _HueSatCon.y);
}

// A filmic curve with a toe and a shoulder.
vec3 Curve(vec3 x) {
    float a = _TonemapParams1.x, b = _TonemapParams1.y, c = _TonemapParams1.z, d = _TonemapParams1.w;
    float e = _TonemapParams2.x, f = max(_TonemapParams2.y, 1e-4);
    return (x * (a * x + c * b) + d * e) / max(x * (a * x + b) + d * f, 1e-6) - e / f;
}

void main() {
    vec3 color = FromTableSpace(GetPlace());
#ifdef _WHITE_BALANCE
    color = (color * kToCones * _ColorBalance.rgb) * inverse(kToCones);
#endif
#ifdef _COLOR_ADJUSTMENT
    color = Adjust(color);
#endif
    color = max(color, 0.0);
#ifdef _TONEMAP_NEUTRAL
    vec3 scale = 1.0 / max(Curve(vec3(_TonemapParams2.z)), 1e-4);
    color = Curve(color * scale) * scale / max(_TonemapParams2.w, 1e-4);
#endif
    fragColor = vec4(color, 1.0);
}
