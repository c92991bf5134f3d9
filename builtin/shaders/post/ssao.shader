// Ambient occlusion from the depth map. Its textures hold how much of the light is shut out.
@shader Hidden/Qel/SSAO
// The intensity, the radius, the textures' share of the screen, and the number of samples.
@property _SSAOParams vector 1 0.5 1 8
#include "include/fullscreen.glsl"

uniform vec4 _SSAOParams;
uniform sampler2D _CameraDepthTexture;
uniform vec4 _CameraDepthTexture_TexelSize;
uniform mat4 _CameraInvProjection;

vec3 Unproject(vec2 point, float depth) {
    vec4 position = _CameraInvProjection * vec4(vec3(point, depth) * 2.0 - 1.0, 1.0);
    return position.xyz / position.w;
}

// In view space, at the centre of the depth texel.
vec3 GetPosition(vec2 point) {
    point = (floor(point * _CameraDepthTexture_TexelSize.zw) + 0.5) * _CameraDepthTexture_TexelSize.xy;
    return Unproject(point, textureLod(_CameraDepthTexture, point, 0.0).r);
}

// It leaves out what lies at another depth, so that a halo does not leak past an outline.
vec4 Blur(vec2 texel) {
    float depth = GetPosition(uv).z, sum = 0.0, weights = 0.0;
    for (int i = -2; i <= 2; ++i) {
        vec2 point = uv + texel * float(i);
        float weight = 1.0 / (1.0 + 4.0 * abs(GetPosition(point).z - depth) / max(_SSAOParams.y, 1e-4));
        sum += textureLod(_MainTex, point, 0.0).r * weight;
        weights += weight;
    }
    return vec4(sum / weights);
}

@pass Estimate
@fragment
const int kMaxSamples = 32;
const float kGoldenAngle = 2.3999632;
// Depth is coarse, and would otherwise have flat surfaces shade themselves.
const float kLeastRise = 0.1;

// Towards whichever neighbour is more likely to be on the same surface.
vec3 GetSlope(vec3 center, vec2 texel) {
    vec3 ahead = GetPosition(uv + texel) - center, behind = center - GetPosition(uv - texel);
    return abs(ahead.z) < abs(behind.z) ? ahead : behind;
}

void main() {
    fragColor = vec4(0.0);
    float depth = textureLod(_CameraDepthTexture, uv, 0.0).r, radius = _SSAOParams.y;
    int count = min(int(_SSAOParams.w), kMaxSamples);
    if (depth >= 1.0 || count < 1 || radius <= 0.0) return;

    vec3 center = GetPosition(uv);
    vec2 texel = 2.0 * _CameraDepthTexture_TexelSize.xy;
    vec3 normal = normalize(cross(GetSlope(center, vec2(texel.x, 0.0)), GetSlope(center, vec2(0.0, texel.y))));
    vec2 reach = radius / (Unproject(vec2(1.0), depth).xy - Unproject(vec2(0.0), depth).xy);
    // Neighbouring pixels turn their spirals differently, and the blur evens them out.
    float turn = dot(floor(gl_FragCoord.xy), vec2(1.2566371, 2.5132741));

    float sum = 0.0;
    for (int i = 0; i < count; ++i) {
        float angle = turn + kGoldenAngle * float(i);
        vec2 point = uv + reach * sqrt((float(i) + 0.5) / float(count)) * vec2(cos(angle), sin(angle));
        vec3 offset = GetPosition(point) - center;
        float range = length(offset) + 1e-4;
        sum += max(dot(offset, normal) / range - kLeastRise, 0.0) * (1.0 - smoothstep(radius, 2.0 * radius, range));
    }
    fragColor = vec4(2.0 * sum / float(count));
}

@pass BlurHorizontal
@fragment
void main() { fragColor = Blur(vec2(_MainTex_TexelSize.x, 0.0)); }

@pass BlurVertical
@fragment
void main() { fragColor = Blur(vec2(0.0, _MainTex_TexelSize.y)); }

@pass Finish
@fragment
void main() { fragColor = vec4(min(texture(_MainTex, uv).r * _SSAOParams.x, 1.0)); }
