// Finds the edge through each pixel from the brightness around it, follows it to its ends, and blends across it by as
// much as the true edge would have covered.
@shader Hidden/Qel/FXAA
#include "include/fullscreen.glsl"

@pass FXAA
@fragment
uniform float _EdgeThresholdMin, _EdgeThreshold, _SubpixelBlend;
const int kSearchSteps = 10;

float Brightness(vec2 offset) {
    return Luminance(min(textureLod(_MainTex, uv + offset * _MainTex_TexelSize.xy, 0.0).rgb, 1.0));
}

// The pixels to the end of the edge in x, and in y how the brightness there differs from that on the edge.
vec2 FindEnd(vec2 start, vec2 along, float onEdge, float contrast) {
    vec2 end = vec2(0.0);
    for (int i = 0; i < kSearchSteps && abs(end.y) < 0.25 * contrast; ++i) {
        end.x += i < kSearchSteps / 2 ? 1.0 : 2.0;
        end.y = Brightness(start + along * end.x) - onEdge;
    }
    return end;
}

void main() {
    fragColor = textureLod(_MainTex, uv, 0.0);
    float middle = Brightness(vec2(0.0));
    // Right, left, up and down.
    vec4 sides = vec4(Brightness(vec2(1, 0)), Brightness(vec2(-1, 0)), Brightness(vec2(0, 1)), Brightness(vec2(0, -1)));
    float highest = max(middle, max(max(sides.x, sides.y), max(sides.z, sides.w)));
    float range = highest - min(middle, min(min(sides.x, sides.y), min(sides.z, sides.w)));
    if (range <= max(_EdgeThresholdMin, _EdgeThreshold * highest)) return;

    // Up right, up left, down right and down left.
    vec4 corners =
        vec4(Brightness(vec2(1, 1)), Brightness(vec2(-1, 1)), Brightness(vec2(1, -1)), Brightness(vec2(-1, -1)));
    float bendUp = 2.0 * abs(sides.z + sides.w - 2.0 * middle) + dot(abs(corners.xy + corners.zw - 2.0 * sides.xy), vec2(1));
    float bendRight = 2.0 * abs(sides.x + sides.y - 2.0 * middle) + dot(abs(corners.xz + corners.yw - 2.0 * sides.zw), vec2(1));
    vec2 across = bendUp >= bendRight ? vec2(0, 1) : vec2(1, 0);
    vec2 steps = (bendUp >= bendRight ? sides.zw : sides.xy) - middle;
    if (abs(steps.y) > abs(steps.x)) {
        across = -across;
        steps = steps.yx;
    }

    float onEdge = middle + 0.5 * steps.x;
    vec2 ahead = FindEnd(0.5 * across, across.yx, onEdge, abs(steps.x));
    vec2 behind = FindEnd(0.5 * across, -across.yx, onEdge, abs(steps.x));
    vec2 nearer = ahead.x < behind.x ? ahead : behind;
    float covered = nearer.y * steps.x > 0.0 ? 0.5 - nearer.x / (ahead.x + behind.x) : 0.0;

    // A detail too thin to have an edge is blended by how far it stands out.
    float around = dot(2.0 * sides + corners, vec4(1.0 / 12.0));
    float lone = smoothstep(0.0, 1.0, abs(around - middle) / range);
    float shift = max(covered, lone * lone * _SubpixelBlend);
    fragColor = textureLod(_MainTex, uv + across * shift * _MainTex_TexelSize.xy, 0.0);
}
