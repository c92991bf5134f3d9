// What a shadow projector draws its casters with: wherever they cover, the shadow texture is full.
@shader Sample/ShadowCaster
@cull Off
@vertex
void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0); }
@fragment
void main() { fragColor = vec4(1.0); }
@pass Forward
