// The passes of the bloom pyramid, all of whose levels hold linear light.
@shader Hidden/Qel/Bloom
// The scatter, the clamp, the threshold and the width of its knee.
@property _Params vector 0.7 65472 0.8 0.4
#include "include/fullscreen.glsl"

uniform vec4 _Params;

// Nine binomial taps, folded into five by the filtering.
vec4 Blur(vec2 texel) {
    vec2 inner = texel * 1.3846154, outer = texel * 3.2307692;
    return texture(_MainTex, uv) * 0.2270270 +
           (texture(_MainTex, uv + inner) + texture(_MainTex, uv - inner)) * 0.3162162 +
           (texture(_MainTex, uv + outer) + texture(_MainTex, uv - outer)) * 0.0702703;
}

@pass Prefilter
@fragment
void main() {
    vec3 color = min(ToLinear(texture(_MainTex, uv).rgb), _Params.y);
    float brightness = max(color.r, max(color.g, color.b));
    float excess = brightness - _Params.z, knee = _Params.w;
    float eased = clamp(excess + knee, 0.0, 2.0 * knee);
    eased = eased * eased / (4.0 * knee + 1e-4);
    fragColor = vec4(color * max(excess, eased) / max(brightness, 1e-4), 1.0);
}

// Its target is half the size of its source.
@pass BlurHorizontal
@fragment
void main() { fragColor = Blur(vec2(2.0 * _MainTex_TexelSize.x, 0.0)); }

@pass BlurVertical
@fragment
void main() { fragColor = Blur(vec2(0.0, _MainTex_TexelSize.y)); }

@pass Upsample
@fragment
uniform sampler2D _MainTexLowMip;

void main() { fragColor = mix(texture(_MainTex, uv), texture(_MainTexLowMip, uv), _Params.x); }
