// Additive or blended sparks, flares and trails: vertex colours over a texture, with the post effects that the engine
// switches per renderer. "_ClipRect" is in screen pixels (x min, y min, x max, y max); "_ZTest" is the depth test.
// A mesh particle's colour comes in "_VertColor" and its texture-sheet cell in "_UVAnimationSheet" (u and v offsets,
// tiles in x and y).
@shader Sample/Effect
@queue Transparent
@property _MainTex texture white
@property _Color color 1 1 1 1
@property _AlphaMultiplier float 1
@property _PostEffectType float 0
@property _PostEffectParam vector 1 1 1 0
@property _PostEffectTex texture grey
@property _ClipRect vector -100000 -100000 100000 100000
@property _VertColor color 1 1 1 1
@property _UVAnimationSheet vector 0 0 1 1
@property _ZTest float 4
@property _SrcBlend float 5
@property _DstBlend float 10
@blend [_SrcBlend] [_DstBlend]
@zwrite off
@ztest [_ZTest]
@cull Off

#include "include/inputs.glsl"
MATERIAL_TEXTURE(_MainTex)
MATERIAL_VECTOR(_MainTex_ST)
MATERIAL_TEXTURE(_PostEffectTex)
DYNAMIC_VECTOR(_Color)
DYNAMIC_FLOAT(_AlphaMultiplier)
DYNAMIC_FLOAT(_PostEffectType)
DYNAMIC_VECTOR(_PostEffectParam)
DYNAMIC_VECTOR(_ClipRect)
DYNAMIC_VECTOR(_VertColor)
DYNAMIC_VECTOR(_UVAnimationSheet)
VARYING vec2 uv;
VARYING vec4 paint;
VARYING vec3 worldNormal;
VARYING vec3 worldPosition;

@vertex
void main() {
    BeginVertex();
    vec4 scaleOffset = MATERIAL(_MainTex_ST);
    vec4 sheet = MATERIAL(_UVAnimationSheet);
    uv = (aTexCoord0.xy * scaleOffset.xy + scaleOffset.zw) / sheet.zw + sheet.xy;
    paint = aColor * MATERIAL(_Color) * MATERIAL(_VertColor);
    worldPosition = ObjectToWorld(aPosition.xyz);
    worldNormal = NormalToWorld(aNormal.xyz);
    gl_Position = WorldToClip(worldPosition);
}

@fragment
// The bits of "_PostEffectType".
const int CLIP_RECT = 1, NORMAL_GRAY = 2, MULTI_COLOR = 4, DISSOLVE = 8, RIM = 16;

bool Has(int types, int type) { return (types / type) % 2 == 1; }

void main() {
    int types = int(MATERIAL(_PostEffectType) + 0.5);
    vec4 param = MATERIAL(_PostEffectParam);
    if (Has(types, CLIP_RECT)) {
        vec4 rect = MATERIAL(_ClipRect);
        if (any(lessThan(gl_FragCoord.xy, rect.xy)) || any(greaterThanEqual(gl_FragCoord.xy, rect.zw))) discard;
    }
    vec4 color = SAMPLE(_MainTex, uv) * paint;
    if (Has(types, DISSOLVE) && SAMPLE(_PostEffectTex, uv).r < param.w) discard;
    if (Has(types, NORMAL_GRAY)) color.rgb = vec3(dot(color.rgb, vec3(0.299, 0.587, 0.114)));
    if (Has(types, MULTI_COLOR)) color.rgb *= param.rgb;
    if (Has(types, RIM) && dot(worldNormal, worldNormal) > 0.0) {
        float facing = abs(dot(normalize(worldNormal), normalize(CAMERA_POSITION - worldPosition)));
        color.rgb += param.rgb * pow(1.0 - facing, 3.0);
    }
    color.a *= MATERIAL(_AlphaMultiplier);
    fragColor = color;
}

@pass Forward
