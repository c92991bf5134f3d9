// One direction of a Gaussian blur of seven taps, "_Offsets" apart. The result is opaque, whatever the camera cleared to.
@shader Hidden/Qel/Blur
#include "include/fullscreen.glsl"

@pass Blur
@fragment
uniform vec4 _Offsets;
const float kWeights[4] = float[](0.3, 0.2, 0.1, 0.05);

void main() {
    fragColor = texture(_MainTex, uv) * kWeights[0];
    for (int i = 1; i < 4; ++i) {
        vec2 reach = _Offsets.xy * float(i);
        fragColor += (texture(_MainTex, uv + reach) + texture(_MainTex, uv - reach)) * kWeights[i];
    }
    fragColor.a = 1.0;
}
