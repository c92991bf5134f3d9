// Draws labels in the scene from a font's atlas, which holds only alpha.
@shader Qel/TextMesh
@queue Transparent
@property _MainTex texture white
@cull off
@zwrite off
@blend SrcAlpha OneMinusSrcAlpha

#include "include/inputs.glsl"

MATERIAL_TEXTURE(_MainTex)

VARYING vec2 uv;
VARYING vec4 tint;

@pass Forward
@vertex
void main() {
    BeginVertex();
    uv = aTexCoord0.xy;
    tint = aColor;
    gl_Position = WorldToClip(ObjectToWorld(aPosition.xyz));
}
@fragment
void main() { fragColor = vec4(tint.rgb, tint.a * SAMPLE(_MainTex, uv).a); }
