// What the lit and the unlit shader share: a textured, tinted surface, and every pass but the one that colours it.
@property _MainTex texture white
@property _Color color 1 1 1 1
@property _Cutoff float 0.5
@property _EdgeColor color 0 0 0 1
@property _EdgeWidth float 0.02
@property _XRayColor color 0.3 0.6 1 0.6
@property _CullMode float 2
@property _ZWrite float 1
@property _SrcBlend float 1
@property _DstBlend float 0
@keywords _ALPHA_TEST _OFF_ALPHA_TEST
@cull [_CullMode]

#include "include/inputs.glsl"

MATERIAL_TEXTURE(_MainTex)
MATERIAL_VECTOR(_MainTex_ST)
DYNAMIC_VECTOR(_Color)
MATERIAL_FLOAT(_Cutoff)
MATERIAL_VECTOR(_EdgeColor)
MATERIAL_FLOAT(_EdgeWidth)
MATERIAL_VECTOR(_XRayColor)

VARYING vec2 uv;
VARYING vec3 worldPosition;
VARYING vec3 worldNormal;

@vertex
// The colour pass tests against the depth that other passes wrote.
invariant gl_Position;

#ifdef GPU_SKIN
#include "include/gpu_skin.glsl"
#endif

void PlaceSurface() {
    BeginVertex();
    vec4 scaleOffset = MATERIAL(_MainTex_ST);
    uv = aTexCoord0.xy * scaleOffset.xy + scaleOffset.zw;
    vec3 position = aPosition.xyz, normal = aNormal.xyz;
#ifdef GPU_SKIN
    SkinVertex(position, normal);
#endif
    worldPosition = ObjectToWorld(position);
    worldNormal = NormalToWorld(normal);
    gl_Position = WorldToClip(worldPosition);
}

@fragment
vec4 ReadSurface() {
    vec4 color = SAMPLE(_MainTex, uv) * MATERIAL(_Color);
#if defined(_ALPHA_TEST) && !defined(_OFF_ALPHA_TEST)
    if (color.a < MATERIAL(_Cutoff)) discard;
#endif
    return color;
}
