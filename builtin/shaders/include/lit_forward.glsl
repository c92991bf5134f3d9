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

#ifdef RECORD_LIGHTMAP
// Batch draws bind the scene's reflection cube under a name of their own, its intensity in the global decode row.
uniform samplerCube custom_SpecCube0;
#define REFLECTION_CUBE custom_SpecCube0
#define REFLECTION_INTENSITY GLOBAL_VECTOR(10, custom_SpecCube0_HDR).x
#else
uniform samplerCube _ReflectionProbe;
uniform float _ReflectionProbeIntensity;
#define REFLECTION_CUBE _ReflectionProbe
#define REFLECTION_INTENSITY _ReflectionProbeIntensity
#endif

void main() {
    vec4 surface = ReadSurface();
    vec3 normal = worldNormal * inversesqrt(max(dot(worldNormal, worldNormal), 1e-20));
    vec3 color = surface.rgb * GetLight(worldPosition, normal, lightmapUv, clipPosition);
    float reflectivity = MATERIAL(_Reflectivity);
    if (reflectivity > 0.0) {
        vec3 mirrored = textureLod(REFLECTION_CUBE, reflect(worldPosition - CAMERA_POSITION, normal), 0.0).rgb;
        color = mix(color, mirrored * REFLECTION_INTENSITY, reflectivity);
    }
    fragColor = vec4(ApplyFog(color + MATERIAL(_EmissionColor).rgb, worldPosition), surface.a);
}
