// Flat faces coloured by their vertices, whose alpha says how much they glow. The light is the material's own.
@shader Sample/Facets
@property _LightDirection vector 0 1 0 0
@property _LightColor color 1 1 1 1
@property _ShadeColor color 0.2 0.2 0.2 1
@property _WaterColor color 0 0 0 1
@cull Off

#include "include/inputs.glsl"
MATERIAL_VECTOR(_LightDirection)
MATERIAL_VECTOR(_LightColor)
MATERIAL_VECTOR(_ShadeColor)
MATERIAL_VECTOR(_WaterColor)
VARYING vec3 position;
VARYING vec4 paint;

@vertex
void main() {
    BeginVertex();
    position = ObjectToWorld(aPosition.xyz);
    paint = aColor;
    gl_Position = WorldToClip(position);
}

@fragment
void main() {
    vec3 normal = normalize(cross(dFdx(position), dFdy(position)));
    normal = faceforward(normal, position - CAMERA_POSITION, normal);
    float depth = 0.02 * sin(5.0 * (position.x + position.z) + 2.0 * TIME) - position.y;
    if (depth > 0.0) discard;

    float lit = 0.5 + 0.5 * dot(normal, normalize(MATERIAL(_LightDirection).xyz));
    vec3 color = paint.rgb * mix(MATERIAL(_ShadeColor).rgb, MATERIAL(_LightColor).rgb, lit * lit);
    color = mix(color, MATERIAL(_WaterColor).rgb, 0.7 * smoothstep(-0.16, 0.0, depth));
    fragColor = vec4(mix(color, 2.0 * paint.rgb, paint.a), 1.0);
}

@pass Forward
