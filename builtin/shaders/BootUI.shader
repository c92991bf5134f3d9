// Draws UI batches until the downloaded shaders arrive. It knows nothing of masks.
@shader REngine/BootUI
@queue Transparent
@property _MainTex texture white
@property _MainTex1 texture white
@property _MainTex2 texture white
@property _ClipRect vector -1000 -1000 1000 1000
@cull off
@zwrite off
@ztest always
@blend SrcAlpha OneMinusSrcAlpha

VARYING vec4 tint;
VARYING vec2 uv;
VARYING vec2 worldPosition;
// 0 for no texture or 1 to 3 for one of the three, plus 10 when that holds only alpha.
flat VARYING int vertexType;

@vertex
void main() {
    tint = aColor;
    uv = aTexCoord0.xy;
    worldPosition = aPosition.xy;
    vertexType = int(aPosition.w + 0.5);
    gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0);
}

@fragment
uniform sampler2D _MainTex, _MainTex1, _MainTex2;
uniform vec4 _ClipRect;

void main() {
    vec4 texels[4] = vec4[](vec4(1.0), texture(_MainTex, uv), texture(_MainTex1, uv), texture(_MainTex2, uv));
    vec4 texel = texels[vertexType % 10 & 3];
    if (vertexType >= 10) texel.rgb = vec3(1.0);
    vec2 isInside = step(_ClipRect.xy, worldPosition) * step(worldPosition, _ClipRect.zw);
    fragColor = texel * tint;
    fragColor.a *= isInside.x * isInside.y;
}

@pass Forward
