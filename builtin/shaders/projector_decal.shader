// The material of a plain projector: its picture, laid over whatever the beam meets.
@shader Qel/Projector/Decal
@property _MainTex texture white
@property _Color color 1 1 1 1
#include "include/projector.glsl"

@pass Forward
@blend SrcAlpha OneMinusSrcAlpha
@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;

void main() {
    vec3 point = vec3(projected.xy / projected.w, projected.z);
    fragColor = texture(_MainTex, point.xy) * _Color;
    if (!IsInBeam(point)) discard;
}
