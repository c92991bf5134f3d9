// Sky, hills and sea, worked out along each ray from the camera. Any mesh that fills the view will do.
@shader Sample/NightSea
@property _ZenithColor color 0 0 0 1
@property _HorizonColor color 0 0 1 1
@property _WaterColor color 0 0 0 1
@property _MoonColor color 1 1 1 1
@property _MoonDirection vector 0 0.2 1 0
@cull Off
// The batch renderer does not clear for the main camera, so this goes first and resets the depth too.
@queue Background
@ztest always

#include "include/inputs.glsl"
MATERIAL_VECTOR(_ZenithColor)
MATERIAL_VECTOR(_HorizonColor)
MATERIAL_VECTOR(_WaterColor)
MATERIAL_VECTOR(_MoonColor)
MATERIAL_VECTOR(_MoonDirection)
VARYING vec3 position;

@vertex
void main() {
    BeginVertex();
    position = ObjectToWorld(aPosition.xyz);
    gl_Position = WorldToClip(position);
}

@fragment
float Hash(vec2 cell) {
    vec3 p = fract(cell.xyx * 0.1031);
    p += dot(p, p.yzx + 33.33);
    return fract((p.x + p.y) * p.z);
}

// How far a point lies within a jagged skyline, from 0 to 1 over about a pixel.
float InHills(vec2 view, float peaks, float height) {
    float x = view.x * peaks + 50.0;
    float top = height * mix(Hash(vec2(floor(x), peaks)), Hash(vec2(floor(x) + 1.0, peaks)), fract(x));
    return smoothstep(0.0, 0.0012, top + 0.2 * height - view.y);
}

vec3 Sky(vec2 view, vec2 moon) {
    vec3 color = mix(MATERIAL(_HorizonColor).rgb, MATERIAL(_ZenithColor).rgb, sqrt(min(view.y * 3.5, 1.0)));
    vec2 cell = floor(view * 45.0) + 100.0;
    vec2 star = fract(view * 45.0) - 0.2 - 0.6 * vec2(Hash(cell + 7.0), Hash(cell + 19.0));
    color += step(0.82, Hash(cell)) * (1.0 - smoothstep(0.0, 0.08, length(star))) * min(view.y * 4.0, 0.8);
    float fromMoon = distance(view, moon);
    color = mix(color, 1.5 * MATERIAL(_MoonColor).rgb, 1.0 - smoothstep(0.035, 0.0365, fromMoon));
    color = mix(color, 0.7 * MATERIAL(_HorizonColor).rgb, InHills(view, 11.0, 0.045));
    return mix(color, 0.52 * MATERIAL(_HorizonColor).rgb, InHills(view, 17.0, 0.022));
}

vec3 Sea(vec2 view, vec2 moon) {
    float range = CAMERA_POSITION.y / max(-view.y, 0.002);
    vec2 point = CAMERA_POSITION.xz + range * vec2(view.x, 1.0);
    float swell = sin(2.6 * point.y + 1.3 * sin(0.9 * point.x + 0.5 * point.y + 0.4 * TIME) + TIME);
    float ripple = sin(5.3 * point.y + 2.0 * sin(2.1 * point.x - 1.7 * point.y) - 1.4 * TIME);
    // Far waves are finer than a pixel.
    float calm = smoothstep(12.0, 70.0, range);
    vec3 color = mix(MATERIAL(_WaterColor).rgb, 0.66 * MATERIAL(_HorizonColor).rgb, min(range / 45.0, 1.0));
    color *= 1.0 + 0.2 * (1.0 - calm) * smoothstep(0.3, 0.45, 0.7 * swell + 0.3 * ripple);
    float path = 1.0 - smoothstep(0.0, 0.05 - 0.3 * view.y, abs(view.x - moon.x));
    float glint = mix(smoothstep(0.5, 0.7, 0.5 * (swell + ripple)), 0.3, calm);
    return mix(color, MATERIAL(_MoonColor).rgb, 0.6 * path * glint * smoothstep(5.0, 22.0, range));
}

void main() {
    vec3 ray = position - CAMERA_POSITION;
    vec2 view = ray.xy / ray.z;
    vec2 moon = MATERIAL(_MoonDirection).xy / MATERIAL(_MoonDirection).z;
    fragColor = vec4(view.y > 0.0 ? Sky(view, moon) : Sea(view, moon), 1.0);
}

@pass Forward
