// A particle's texture under its vertex colour, blended over what is behind.
@shader Bench/Sprite
@queue Transparent
@property _MainTex texture white
@blend SrcAlpha OneMinusSrcAlpha
@zwrite off
@cull Off
#include "include/inputs.glsl"
MATERIAL_TEXTURE(_MainTex)
VARYING vec2 uv;
VARYING vec4 tint;
@vertex
void main() {
    BeginVertex();
    uv = aTexCoord0.xy;
    tint = aColor;
    gl_Position = WorldToClip(ObjectToWorld(aPosition.xyz));
}
@fragment
void main() { fragColor = SAMPLE(_MainTex, uv) * tint; }
@pass Forward
