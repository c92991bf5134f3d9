// The light that falls on a surface. All but the main light and the ambient light come from the forward renderer alone,
// behind these keywords.
@keywords _MAIN_LIGHT_SHADOWS _MAIN_LIGHT_SHADOWS_CASCADE _SHADOWS_SOFT _ADDITIONAL_LIGHTS
@keywords LIGHTMAP_ON _MIXED_LIGHTING_SUBTRACTIVE _SCREEN_SPACE_OCCLUSION

// The number of light indices, and whether it receives shadows.
uniform vec4 _LightData;

#ifdef _MAIN_LIGHT_SHADOWS
uniform sampler2DShadow _MainLightShadowmapTexture;
uniform mat4 _MainLightWorldToShadow[5];
uniform vec4 _MainLightShadowParams, _MainLightShadowmapSize, _CascadeShadowSplitSphereRadii;
uniform vec4 _CascadeShadowSplitSpheres0, _CascadeShadowSplitSpheres1, _CascadeShadowSplitSpheres2,
    _CascadeShadowSplitSpheres3;

// The first whose sphere holds the point, or 4.
int FindCascade(vec3 position) {
#ifdef _MAIN_LIGHT_SHADOWS_CASCADE
    vec3 centers[4] = vec3[](_CascadeShadowSplitSpheres0.xyz, _CascadeShadowSplitSpheres1.xyz,
                             _CascadeShadowSplitSpheres2.xyz, _CascadeShadowSplitSpheres3.xyz);
    for (int i = 0; i < 4; ++i) {
        vec3 offset = position - centers[i];
        if (dot(offset, offset) < _CascadeShadowSplitSphereRadii[i]) return i;
    }
    return 4;
#else
    return 0;
#endif
}

float SampleShadow(vec3 point) { return textureLod(_MainLightShadowmapTexture, point, 0.0); }

float GetMainLightShare(vec3 position) {
    vec3 point = (_MainLightWorldToShadow[FindCascade(position)] * vec4(position, 1.0)).xyz;
    if (any(lessThanEqual(point, vec3(0.0))) || any(greaterThanEqual(point, vec3(1.0)))) return 1.0;
#ifdef _SHADOWS_SOFT
    vec2 reach = 0.5 * _MainLightShadowmapSize.xy;
    float share = 0.25 * (SampleShadow(point + vec3(reach, 0.0)) + SampleShadow(point - vec3(reach, 0.0)) +
                          SampleShadow(point + vec3(reach.x, -reach.y, 0.0)) +
                          SampleShadow(point - vec3(reach.x, -reach.y, 0.0)));
#else
    float share = SampleShadow(point);
#endif
    return mix(1.0, share, _MainLightShadowParams.x * _LightData.y);
}
#else
float GetMainLightShare(vec3 position) { return 1.0; }
#endif

#ifdef _ADDITIONAL_LIGHTS
uniform vec4 _AdditionalLightsPosition[32], _AdditionalLightsColor[32], _AdditionalLightsAttenuation[32];
uniform vec4 _LightIndices[2];

vec3 GetAdditionalLight(vec3 position, vec3 normal) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < int(_LightData.x); ++i) {
        int index = int(_LightIndices[i / 4][i % 4]);
        // A directional light has a w of zero, and with it neither a place nor a range.
        vec4 light = _AdditionalLightsPosition[index];
        vec3 toLight = light.xyz - position * light.w;
        float range = max(_AdditionalLightsAttenuation[index].x, 1e-4);
        float fade = max(1.0 - light.w * dot(toLight, toLight) / (range * range), 0.0);
        sum += _AdditionalLightsColor[index].rgb * fade * fade * max(dot(normal, normalize(toLight)), 0.0);
    }
    return sum;
}
#else
vec3 GetAdditionalLight(vec3 position, vec3 normal) { return vec3(0.0); }
#endif

#ifdef _SCREEN_SPACE_OCCLUSION
uniform sampler2D _ScreenSpaceOcclusionTexture;
uniform vec4 _ScreenSpaceOcclusionColor;

// The texture holds how much is shut out, so a missing one shuts out nothing.
vec3 GetAmbientShare(vec4 clipPosition) {
    float occlusion = texture(_ScreenSpaceOcclusionTexture, clipPosition.xy / clipPosition.w * 0.5 + 0.5).r;
    return mix(vec3(1.0), _ScreenSpaceOcclusionColor.rgb, occlusion);
}
#else
vec3 GetAmbientShare(vec4 clipPosition) { return vec3(1.0); }
#endif

uniform vec4 _SubtractiveShadowColor;

// False where the surface has no lightmap.
#ifdef RECORD_LIGHTMAP
#if BUFFER_FORM == FORM_NONE
uniform sampler2D custom_Lightmap;
#define SAMPLE_LIGHTMAP(uv) texture(custom_Lightmap, uv)
#else
// A scene's lightmaps lie in one array, at the slices of their indices.
uniform sampler2DArray tex2DArray_Lightmap;
#define SAMPLE_LIGHTMAP(uv) texture(tex2DArray_Lightmap, vec3(uv, max(lightmapSlice, 0.0)))
#endif
bool ReadLightmap(vec2 uv, out vec3 light) {
    light = SAMPLE_LIGHTMAP(uv).rgb;
    return lightmapSlice >= 0.0;
}
#elif defined(LIGHTMAP_ON)
uniform sampler2D _Lightmap;
bool ReadLightmap(vec2 uv, out vec3 light) {
    light = texture(_Lightmap, uv).rgb;
    return true;
}
#else
bool ReadLightmap(vec2 uv, out vec3 light) {
    light = vec3(0.0);
    return false;
}
#endif

// Brighter from above and from one side, so that shapes can be made out in a scene that has no lights.
vec3 GetAmbientLight(vec3 normal) { return AMBIENT_COLOR * (1.0 + dot(normal, vec3(0.15, 0.45, -0.25))); }

vec3 GetLight(vec3 position, vec3 normal, vec2 lightmapUv, vec4 clipPosition) {
    vec3 direct = MAIN_LIGHT_COLOR * max(dot(normal, MAIN_LIGHT_DIRECTION), 0.0);
    float share = GetMainLightShare(position);
    vec3 ambient;
    if (!ReadLightmap(lightmapUv, ambient)) {
        ambient = GetAmbientLight(normal);
    } else {
#ifdef _MIXED_LIGHTING_SUBTRACTIVE
        // The lightmap holds the main light already, and a shadow takes it out again.
        ambient = min(ambient, max(ambient - direct * (1.0 - share), _SubtractiveShadowColor.rgb));
        share = 0.0;
#endif
    }
    return ambient * GetAmbientShare(clipPosition) + direct * share + GetAdditionalLight(position, normal);
}
