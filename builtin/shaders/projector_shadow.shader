// The material of a shadow projector: it darkens the receivers where a caster was drawn.
@shader Qel/Projector/Shadow
@property _ShadowColor color 0 0 0 0.5
#include "include/projector.glsl"

@pass Forward
@blend SrcAlpha OneMinusSrcAlpha
@fragment
uniform sampler2D _ProjectionShadowTexture;
uniform vec4 _ShadowColor;

void main() {
    vec3 point = projected.xyz / projected.w * 0.5 + 0.5;
    fragColor = vec4(_ShadowColor.rgb, _ShadowColor.a * texture(_ProjectionShadowTexture, point.xy).r);
    if (!IsInBeam(point)) discard;
}
