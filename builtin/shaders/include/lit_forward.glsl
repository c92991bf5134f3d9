// The colour pass of a lit shader built on surface.glsl: the light, a probe's mirror image, a glow and fog.
@property _EmissionColor color 0 0 0 0
@property _Reflectivity float 0
@pass Forward
@keywords FOG_LINEAR FOG_EXP FOG_EXP2 ENABLE_HEIGHT_FOG
@zwrite [_ZWrite]
@blend [_SrcBlend] [_DstBlend]
MATERIAL_VECTOR(_EmissionColor)
MATERIAL_FLOAT(_Reflectivity)
VARYING vec2 lightmapUv;
VARYING vec4 clipPosition;
#if defined(BATCH) && defined(BUFFER_FORM)
// Batch draws take the lightmap from the record, and tell a copy without one by a negative slice.
#define RECORD_LIGHTMAP
flat VARYING float lightmapSlice;
#endif

@vertex
uniform vec4 _Lightmap_ST;

void main() {
    PlaceSurface();
#ifdef RECORD_LIGHTMAP
    vec4 scaleOffset;
    lightmapSlice = GetRecordLightmap(scaleOffset);
#else
    vec4 scaleOffset = _Lightmap_ST;
#endif
    lightmapUv = aTexCoord1.xy * scaleOffset.xy + scaleOffset.zw;
    clipPosition = gl_Position;
}

@fragment
#include "include/fog.glsl"
#include "include/lighting.glsl"

uniform samplerCube _ReflectionProbe;
uniform float _ReflectionProbeIntensity;

void main() {
    vec4 surface = ReadSurface();
    vec3 normal = worldNormal * inversesqrt(max(dot(worldNormal, worldNormal), 1e-20));
    vec3 color = surface.rgb * GetLight(worldPosition, normal, lightmapUv, clipPosition);
    float reflectivity = MATERIAL(_Reflectivity);
    if (reflectivity > 0.0) {
        vec3 mirrored = textureLod(_ReflectionProbe, reflect(worldPosition - CAMERA_POSITION, normal), 0.0).rgb;
        color = mix(color, mirrored * _ReflectionProbeIntensity, reflectivity);
    }
    fragColor = vec4(ApplyFog(color + MATERIAL(_EmissionColor).rgb, worldPosition), surface.a);
}
