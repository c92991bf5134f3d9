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

@vertex
uniform vec4 _Lightmap_ST;

void main() {
    PlaceSurface();
    lightmapUv = aTexCoord1.xy * _Lightmap_ST.xy + _Lightmap_ST.zw;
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
