// A second coat on surfaces that have been drawn, with the place where each point lies in the projector's beam.
@zwrite off
@offset -1 -1

#include "include/inputs.glsl"

VARYING vec4 projected;

@vertex
invariant gl_Position;

void main() {
    BeginVertex();
    vec3 position = ObjectToWorld(aPosition.xyz);
    projected = PROJECTOR_MATRIX * vec4(position, 1.0);
    gl_Position = WorldToClip(position);
}

@fragment
bool IsInBeam(vec3 point) { return all(greaterThanEqual(point, vec3(0.0))) && all(lessThanEqual(point, vec3(1.0))); }
