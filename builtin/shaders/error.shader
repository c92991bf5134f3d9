// Stands in for a shader that is missing.
@shader Qel/Builtin/ErrorShader

@vertex
void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0); }

@fragment
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }

@pass Forward
