// Copies a depth texture into the depth of its target, and into the colour if it has one.
@shader Hidden/Qel/CopyDepth
#include "include/fullscreen.glsl"

@pass CopyDepth
@zwrite on
@fragment
void main() {
    float depth = texture(_MainTex, uv).r;
    gl_FragDepth = depth;
    fragColor = vec4(depth);
}
