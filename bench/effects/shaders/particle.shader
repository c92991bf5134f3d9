// Vertex colours, and "_VertColor" for mesh particles, blended over what is behind.
@shader Bench/Particle
@property _VertColor color 1 1 1 1
@blend SrcAlpha OneMinusSrcAlpha
@zwrite off
@cull Off
@queue Transparent
#include "include/inputs.glsl"
DYNAMIC_VECTOR(_VertColor)
VARYING vec4 tint;
@vertex
void main() {
    BeginVertex();
    tint = aColor * MATERIAL(_VertColor);
    gl_Position = WorldToClip(ObjectToWorld(aPosition.xyz));
}
@fragment
void main() { fragColor = tint; }
@pass Forward
