// The weather sky as the batch renderer draws it. Its draw binds no material rows, so in batch frames its values come
// from the weather-sky rows of the global buffer, which the shown scene's dome fills, and its picture from the slice of
// its texture array that the draw's second offset names (its own texture when that is negative).
@shader WeatherSystem/RBatchWeatherSky
@queue Background
@property _MainTex texture white
@property _SkyTopColor color 1 1 1 1
@property _SkyMidColor color 1 1 1 1
@property _SkyBotColor color 1 1 1 1
@property _SkyColorCtr vector 0.5 0 0 0
@property _SkyboxTop float 0.4
@property _SkyboxBottom float 0.2
@keywords ENABLE_TOON_COLOR ENABLE_HEIGHT_FOG

#include "include/inputs.glsl"

@pass Forward
// Batch frames do not clear the main camera: the sky, drawn first, is its clear, depth and all.
@ztest always
MATERIAL_TEXTURE(_MainTex)
MATERIAL_VECTOR(_MainTex_ST)
MATERIAL_VECTOR(_SkyTopColor)
MATERIAL_VECTOR(_SkyMidColor)
MATERIAL_VECTOR(_SkyBotColor)
MATERIAL_VECTOR(_SkyColorCtr)
MATERIAL_FLOAT(_SkyboxTop)
MATERIAL_FLOAT(_SkyboxBottom)
VARYING vec2 uv;
VARYING vec3 direction;

#ifdef BATCH
flat VARYING int slice;
#if BUFFER_FORM == FORM_NONE
uniform vec4 weatherSkyMainTex_ST, weatherSkyTopColor, weatherSkyMidColor, weatherSkyBodColor, weatherSkyTopParam;
#endif
#define SKY_ST GLOBAL_VECTOR(41, weatherSkyMainTex_ST)
#define SKY_TOP GLOBAL_VECTOR(42, weatherSkyTopColor).rgb
#define SKY_MIDDLE GLOBAL_VECTOR(43, weatherSkyMidColor).rgb
#define SKY_BOTTOM GLOBAL_VECTOR(44, weatherSkyBodColor).rgb
#define SKY_PARAM GLOBAL_VECTOR(45, weatherSkyTopParam)
#else
#define SKY_ST MATERIAL(_MainTex_ST)
#define SKY_TOP MATERIAL(_SkyTopColor).rgb
#define SKY_MIDDLE MATERIAL(_SkyMidColor).rgb
#define SKY_BOTTOM MATERIAL(_SkyBotColor).rgb
#define SKY_PARAM vec4(MATERIAL(_SkyColorCtr).x, MATERIAL(_SkyboxTop), MATERIAL(_SkyboxBottom), 0.0)
#endif

@vertex
void main() {
    BeginVertex();
    vec4 scaleOffset = SKY_ST;
    uv = aTexCoord0.xy * scaleOffset.xy + scaleOffset.zw;
    direction = aPosition.xyz;
#ifdef BATCH
    slice = int(BufferOffset.y);
#endif
    gl_Position = WorldToClip(CAMERA_POSITION + direction).xyww;
}

@fragment
vec3 SamplePicture() {
#ifdef BATCH
    return slice < 0 ? texture(_MainTex, uv).rgb : texture(rbatch_MainTex, vec3(uv, float(slice))).rgb;
#else
    return SAMPLE(_MainTex, uv).rgb;
#endif
}

void main() {
    float height = normalize(direction).y;
    vec3 color = SamplePicture();
    vec4 param = SKY_PARAM;
#ifdef ENABLE_TOON_COLOR
    float level = height * 0.5 + 0.5, middle = clamp(param.x, 0.001, 0.999);
    vec3 below = mix(SKY_BOTTOM, SKY_MIDDLE, min(level / middle, 1.0));
    color *= mix(below, SKY_TOP, max((level - middle) / (1.0 - middle), 0.0));
#endif
#ifdef ENABLE_HEIGHT_FOG
    color = mix(HEIGHT_FOG_COLOR, color, smoothstep(param.z, max(param.y, param.z + 1e-4), height));
#endif
    fragColor = vec4(color, 1.0);
}
