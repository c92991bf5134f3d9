// The gradient sky: a column texture from the horizon (bottom texel) to the zenith (top texel), cross-faded into a
// second one while blending, with a glow round the main light, a moon picture and a star cube over it. Below the
// horizon the bottom colour carries on. On any mesh that surrounds its own origin and faces inwards.
@shader Vantrel/GradientSky
@queue Background
@property _MainTex texture white
@property _BlendTex texture white
@property _MoonTex texture clear
@property _Stretch float 16
@property _Exposure float 1
@property _SunColor color 0.51 0.32 0.03 1
@property _SunOffset float 0
@property _MoonDirSize vector 0 0.7071 0.7071 2
@property _MoonAlpha float 0
@property _SpaceAlpha float 0
@property _BlendFactor float 0
@keywords SUN_ON SUN_OFF MOON_ON MOON_OFF SPACE_ON SPACE_OFF BLEND_ON

#include "include/inputs.glsl"

@pass Forward
@zwrite off
@cull off
MATERIAL_TEXTURE(_MainTex)
MATERIAL_VECTOR(_MainTex_TexelSize)
MATERIAL_TEXTURE(_BlendTex)
MATERIAL_VECTOR(_BlendTex_TexelSize)
MATERIAL_TEXTURE(_MoonTex)
MATERIAL_FLOAT(_Stretch)
MATERIAL_FLOAT(_Exposure)
MATERIAL_VECTOR(_SunColor)
MATERIAL_FLOAT(_SunOffset)
MATERIAL_VECTOR(_MoonDirSize)
MATERIAL_FLOAT(_MoonAlpha)
MATERIAL_FLOAT(_SpaceAlpha)
MATERIAL_FLOAT(_BlendFactor)
#ifdef SPACE_ON
uniform samplerCube _SpaceTex;
uniform mat4 _SpaceTrans;
#endif
VARYING vec3 direction;

@vertex
void main() {
    BeginVertex();
    direction = aPosition.xyz;
    gl_Position = WorldToClip(CAMERA_POSITION + direction).xyww;
}

@fragment
// Texel i of the column holds the gradient at i / (height - 1): the centres of the end texels are the ends.
vec3 SampleColumn(sampler2D column, vec4 texelSize, float height) {
    float texels = texelSize.w;
    float v = (clamp(height, 0.0, 1.0) * (texels - 1.0) + 0.5) / texels;
    return texture(column, vec2(0.5, v)).rgb;
}

void main() {
    vec3 view = normalize(direction);
    vec3 color = SampleColumn(_MainTex, MATERIAL(_MainTex_TexelSize), view.y);
#ifdef BLEND_ON
    color = mix(color, SampleColumn(_BlendTex, MATERIAL(_BlendTex_TexelSize), view.y), MATERIAL(_BlendFactor));
#endif
#ifdef SPACE_ON
    vec3 stars = texture(_SpaceTex, (_SpaceTrans * vec4(view, 0.0)).xyz).rgb;
    color += stars * MATERIAL(_SpaceAlpha);
#endif
#ifdef MOON_ON
    // The picture lies square to the moon's direction; the size term is how many picture widths fit in one unit of
    // the tangent plane, so a larger moon has a smaller term.
    vec3 toMoon = MATERIAL(_MoonDirSize).xyz;
    float facing = dot(view, toMoon);
    if (facing > 0.0) {
        vec3 right = abs(toMoon.y) > 0.999 ? vec3(1.0, 0.0, 0.0) : normalize(cross(vec3(0.0, 1.0, 0.0), toMoon));
        vec3 up = cross(toMoon, right);
        vec3 onPlane = view / facing - toMoon;
        vec2 uv = vec2(dot(onPlane, right), dot(onPlane, up)) * MATERIAL(_MoonDirSize).w * 0.5 + 0.5;
        if (all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)))) {
            vec4 moon = texture(_MoonTex, uv);
            color = mix(color, moon.rgb, moon.a * MATERIAL(_MoonAlpha));
        }
    }
#endif
#ifdef SUN_ON
    // A glow round the main light, as tight as the stretch says; the offset widens it.
    float lightLength = length(MAIN_LIGHT_DIRECTION);
    if (lightLength > 1e-4) {
        float towards = dot(view, MAIN_LIGHT_DIRECTION / lightLength) + MATERIAL(_SunOffset);
        color += MATERIAL(_SunColor).rgb * pow(clamp(towards, 0.0, 1.0), max(MATERIAL(_Stretch), 1.0));
    }
#endif
    fragColor = vec4(color * MATERIAL(_Exposure), 1.0);
}
