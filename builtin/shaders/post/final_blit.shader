// Copies the finished picture to the camera's target.
@shader Hidden/Qel/FinalBlit
@keywords _LINEAR_TO_SRGB_CONVERSION
#include "include/fullscreen.glsl"

@pass FinalBlit
@fragment
void main() {
    vec4 color = texture(_MainTex, uv);
    fragColor = vec4(ToDisplay(color.rgb), color.a);
}
