// Flat faces coloured by their vertices, whose alpha says how much they glow. The light is the material's own. Afloat,
// the sea at height 0 hides what lies below it and tints what it laps; out of the water, as in a view, all shows. A
// model in a view may be clipped to the mask around it: bit 1 of "_PostEffectType", to "_ClipRect" in screen pixels
// (x min, y min, x max, y max).
@shader Sample/Facets
@property _LightDirection vector 0 1 0 0
@property _LightColor color 1 1 1 1
@property _ShadeColor color 0.2 0.2 0.2 1
@property _WaterColor color 0 0 0 1
@property _Afloat float 1
@property _PostEffectType float 0
@property _ClipRect vector -100000 -100000 100000 100000
@cull Off

#include "include/inputs.glsl"
MATERIAL_VECTOR(_LightDirection)
MATERIAL_VECTOR(_LightColor)
MATERIAL_VECTOR(_ShadeColor)
MATERIAL_VECTOR(_WaterColor)
MATERIAL_FLOAT(_Afloat)
DYNAMIC_FLOAT(_PostEffectType)
DYNAMIC_VECTOR(_ClipRect)
VARYING vec3 position;
VARYING vec4 paint;

@vertex
void main() {
    BeginVertex();
    position = ObjectToWorld(aPosition.xyz);
    paint = aColor;
    gl_Position = WorldToClip(position);
}

@pass Forward
@fragment
const int CLIP_RECT = 1;

void main() {
    if (int(MATERIAL(_PostEffectType) + 0.5) % 2 == CLIP_RECT) {
        vec4 rect = MATERIAL(_ClipRect);
        if (any(lessThan(gl_FragCoord.xy, rect.xy)) || any(greaterThanEqual(gl_FragCoord.xy, rect.zw))) discard;
    }
    vec3 normal = normalize(cross(dFdx(position), dFdy(position)));
    normal = faceforward(normal, position - CAMERA_POSITION, normal);
    float wave = 0.02 * sin(5.0 * (position.x + position.z) + 2.0 * TIME) - position.y;
    float depth = MATERIAL(_Afloat) > 0.5 ? wave : -1.0;
    if (depth > 0.0) discard;

    float lit = 0.5 + 0.5 * dot(normal, normalize(MATERIAL(_LightDirection).xyz));
    vec3 color = paint.rgb * mix(MATERIAL(_ShadeColor).rgb, MATERIAL(_LightColor).rgb, lit * lit);
    color = mix(color, MATERIAL(_WaterColor).rgb, 0.7 * smoothstep(-0.16, 0.0, depth));
    fragColor = vec4(mix(color, 2.0 * paint.rgb, paint.a), 1.0);
}

// The silhouette, as a shadow projector sees it.
@pass ShadowProjection
@fragment
void main() { fragColor = vec4(1.0); }
