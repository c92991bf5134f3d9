// The sky, on any mesh that surrounds its own origin and faces inwards. It stays around the camera, behind everything.
@shader WeatherSystem/WeatherSky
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
@zwrite off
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

@vertex
void main() {
    BeginVertex();
    vec4 scaleOffset = MATERIAL(_MainTex_ST);
    uv = aTexCoord0.xy * scaleOffset.xy + scaleOffset.zw;
    direction = aPosition.xyz;
    gl_Position = WorldToClip(CAMERA_POSITION + direction).xyww;
}

@fragment
void main() {
    float height = normalize(direction).y;
    vec3 color = SAMPLE(_MainTex, uv).rgb;
#ifdef ENABLE_TOON_COLOR
    float level = height * 0.5 + 0.5, middle = clamp(MATERIAL(_SkyColorCtr).x, 0.001, 0.999);
    vec3 below = mix(MATERIAL(_SkyBotColor).rgb, MATERIAL(_SkyMidColor).rgb, min(level / middle, 1.0));
    color *= mix(below, MATERIAL(_SkyTopColor).rgb, max((level - middle) / (1.0 - middle), 0.0));
#endif
#ifdef ENABLE_HEIGHT_FOG
    float bottom = MATERIAL(_SkyboxBottom);
    color = mix(HEIGHT_FOG_COLOR, color, smoothstep(bottom, max(MATERIAL(_SkyboxTop), bottom + 1e-4), height));
#endif
    fragColor = vec4(color, 1.0);
}
