// Grass and small plants, drawn a block of instances at a time. Each instance is three rows of the instance buffer:
// its position and its turn about y; its scale and colour; the transform of its texture coordinates. A batch draw gives
// every instance the draw's material rows and main-texture slice, which it names in its offsets.
@shader Scene/Plants
@property _MainTex texture white
@property _Color color 1 1 1 1
@property _Cutoff float 0.5
@cull Off

#include "include/inputs.glsl"

@pass Forward
@keywords ENDABLE_GPU_INSTANCE FOG_LINEAR FOG_EXP FOG_EXP2 ENABLE_HEIGHT_FOG
MATERIAL_TEXTURE(_MainTex)
MATERIAL_VECTOR(_MainTex_ST)
MATERIAL_VECTOR(_Color)
MATERIAL_FLOAT(_Cutoff)
VARYING vec2 uv;
VARYING vec3 worldPosition;
VARYING vec3 tint;
#ifdef BATCH
flat VARYING int slice;
#endif

@vertex
#if defined(BATCH) && (BUFFER_FORM == FORM_TEXTURE || BUFFER_FORM == FORM_RANGE || BUFFER_FORM == FORM_NONE)
uniform highp sampler2D _PlantsInstanceBufferTex;
#define PLANT_ROW(row) texelFetch(_PlantsInstanceBufferTex, ivec2(row, 0), 0)
#elif defined(BATCH) && BUFFER_FORM == FORM_STRUCT
layout(std430, binding = 5) readonly buffer _PlantsInstanceBuffer { highp vec4 plantRows[1024]; };
#define PLANT_ROW(row) plantRows[row]
#else
layout(std140) uniform _PlantsInstanceBuffer { highp vec4 plantRows[1024]; };
#define PLANT_ROW(row) plantRows[row]
#endif

#if defined(BATCH) || defined(ENDABLE_GPU_INSTANCE) || defined(ALWAYS_INSTANCED)
#define INSTANCED
#endif

void main() {
#ifdef HAS_ROWS
#if BUFFER_FORM == FORM_RANGE
    // A ranged material block is bound at the kind's own rows.
    firstRows = ivec3(0);
#else
    firstRows = ivec3(int(BufferOffset.y), 0, 0);
#endif
#endif
#ifdef BATCH
    slice = int(BufferOffset.w);
#endif
    vec4 scaleOffset = MATERIAL(_MainTex_ST);
#ifdef INSTANCED
    int row = 3 * gl_InstanceID;
    vec4 place = PLANT_ROW(row), look = PLANT_ROW(row + 1), st = PLANT_ROW(row + 2);
    vec3 local = aPosition.xyz * look.x;
    float c = cos(place.w), s = sin(place.w);
    worldPosition = place.xyz + vec3(c * local.x + s * local.z, local.y, c * local.z - s * local.x);
    tint = look.yzw;
    uv = (aTexCoord0.xy * st.xy + st.zw) * scaleOffset.xy + scaleOffset.zw;
#else
    worldPosition = ObjectToWorld(aPosition.xyz);
    tint = vec3(1.0);
    uv = aTexCoord0.xy * scaleOffset.xy + scaleOffset.zw;
#endif
    gl_Position = WorldToClip(worldPosition);
}

@fragment
#include "include/fog.glsl"

void main() {
#ifdef BATCH
    // A texture that lies in no array has a negative slice, and is sampled as the material's own.
    vec4 color = slice < 0 ? texture(_MainTex, uv) : texture(rbatch_MainTex, vec3(uv, float(slice)));
#else
    vec4 color = texture(_MainTex, uv);
#endif
    color *= MATERIAL(_Color) * vec4(tint, 1.0);
    if (color.a < MATERIAL(_Cutoff)) discard;
    fragColor = vec4(ApplyFog(color.rgb, worldPosition), 1.0);
}

// Web hosts draw the shared material, which has no instancing keyword, through this pass.
@copypass Forward GPUInstance_Forward
@define ALWAYS_INSTANCED
