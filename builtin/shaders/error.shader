// Stands in for a shader that is missing.
@shader Qel/Builtin/ErrorShader

#include "include/inputs.glsl"

@vertex
void main() {
    BeginVertex();
    gl_Position = WorldToClip(ObjectToWorld(aPosition.xyz));
}

@fragment
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }

@pass Forward
