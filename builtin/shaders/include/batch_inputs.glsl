// The names of inputs.glsl as the batch renderer supplies them, in each of its five buffer forms. The packer defines
// BUFFER_FORM, and how many rows of each kind the shader has.
#define FORM_CBUFFER 0
#define FORM_TEXTURE 1
#define FORM_STRUCT 2
#define FORM_RANGE 3
#define FORM_NONE 4

#ifdef VERTEX
// The first renderer's record, material, dynamic and slice rows, which each draw hands its vertex stage as an input.
#define BufferOffset aDrawOffsets
#endif

#if BUFFER_FORM == FORM_NONE
uniform mat4 custom_MatrixV, custom_MatrixVP, custom_projector_MatrixVP;
uniform vec4 _WorldSpaceCameraPos, custom_Time, _MainLightDirection, _MainLightColor, _GlossyEnvironmentColor;
uniform vec4 custom_FogParams, custom_FogColor, _FogHightColor, _HightFogParam1, _HightFogParam2, custom_SpecCube0_HDR;
uniform int _IsUseMaterialDynamicBuffer;
#ifdef VERTEX
// Rows 8 and 9 of the renderer's record, and whether they are a scene's lightmap.
uniform vec4 custom_LightmapST, batchBufferParam9;
uniform int _IsSceneBatchRow;
#define RECORD_LIGHTMAP_ROWS(scaleOffset, index) scaleOffset = custom_LightmapST, index = batchBufferParam9.x
#endif
#define GLOBAL_VECTOR(row, name) name
#define GLOBAL_MATRIX(row, name) name

#define READ_DYNAMIC(type, name, row, own, slot) (_IsUseMaterialDynamicBuffer != 0 ? type(own) : name)
#else
#define HAS_ROWS

#if BUFFER_FORM == FORM_TEXTURE
uniform sampler2D _GlobalBufferTex, _MaterialDynamicBufferTex, _TextureIndexBufferTex;
uniform sampler2DArray _MaterialBufferTex;
uniform int _MaterialBufferTexIndex;
#define GLOBAL_ROW(row) texelFetch(_GlobalBufferTex, ivec2(row, 0), 0)
#define MATERIAL_ROW(row) texelFetch(_MaterialBufferTex, ivec3(row, 0, _MaterialBufferTexIndex), 0)
#define DYNAMIC_ROW(row) texelFetch(_MaterialDynamicBufferTex, ivec2(row, 0), 0)
#define SLICE_ROW(row) texelFetch(_TextureIndexBufferTex, ivec2(row, 0), 0)
#else
#if BUFFER_FORM == FORM_STRUCT
#define BLOCK(place) layout(std430, binding = place) readonly buffer
#else
#define BLOCK(place) layout(std140) uniform
#endif
BLOCK(0) GlobalBuffer { highp vec4 globalRows[1024]; };
#if BUFFER_FORM == FORM_RANGE
// A block must not be longer than the range that is bound to it.
BLOCK(2) MaterialBuffer { highp vec4 materialRows[MATERIAL_ROW_COUNT]; };
BLOCK(4) TextureIndexBuffer { highp vec4 sliceRows[SLICE_ROW_COUNT]; };
#else
BLOCK(2) MaterialBuffer { highp vec4 materialRows[1024]; };
BLOCK(3) MaterialDynamicBuffer { highp vec4 dynamicRows[1024]; };
BLOCK(4) TextureIndexBuffer { highp vec4 sliceRows[1024]; };
#endif
#define GLOBAL_ROW(row) globalRows[row]
#define MATERIAL_ROW(row) materialRows[row]
#define DYNAMIC_ROW(row) dynamicRows[row]
#define SLICE_ROW(row) sliceRows[row]
#endif

#define GLOBAL_VECTOR(row, name) GLOBAL_ROW(row)
#define GLOBAL_MATRIX(row, name) transpose(mat4(GLOBAL_ROW(row), GLOBAL_ROW(row + 1), GLOBAL_ROW(row + 2), GLOBAL_ROW(row + 3)))

// The instance's first material row, dynamic row (0 when it has none) and slice row.
flat VARYING ivec3 firstRows;

#define READ_ROW(type, name, row) type(MATERIAL_ROW(firstRows.x + row))
#if BUFFER_FORM == FORM_RANGE
#define READ_DYNAMIC(type, name, row, own, slot) type(firstRows.y > 0 ? own : MATERIAL_ROW(row))
#else
#define READ_DYNAMIC(type, name, row, own, slot) type(firstRows.y > 0 ? DYNAMIC_ROW(firstRows.y + slot) : MATERIAL_ROW(firstRows.x + row))
#endif

// A texture that lies in no array has a negative slice.
vec4 SampleSlice(sampler2DArray array, sampler2D own, int row, vec2 uv) {
    float slice = SLICE_ROW(firstRows.z + row).x;
    return slice < 0.0 ? texture(own, uv) : texture(array, vec3(uv, slice));
}

#define SAMPLE_SLICE(name, array, slot, uv) SampleSlice(array, name, slot, uv)

#ifdef VERTEX
#if BUFFER_FORM == FORM_TEXTURE || BUFFER_FORM == FORM_RANGE
uniform sampler2DArray _BatchBufferTex;
uniform int _BatchBufferTexIndex;
#define RECORD_ROW(row) texelFetch(_BatchBufferTex, ivec3(firstRecordRow + row, 0, _BatchBufferTexIndex), 0)
#else
BLOCK(1) BatchBuffer { highp vec4 recordRows[1024]; };
#define RECORD_ROW(row) recordRows[firstRecordRow + row]
#endif

// 1 while a scene's batch draw draws: its records keep a lightmap in rows 8 and 9, and its copies share the draw's
// material and slice rows.
uniform int _IsSceneBatchRow;
int firstRecordRow;

void BeginVertex() {
    // A combined mesh tells its renderers apart by the w of their positions.
    int instance = aPosition.w >= 65535.0 ? int(aPosition.w - 65535.0) : gl_InstanceID;
    ivec4 offsets = ivec4(BufferOffset);
    firstRecordRow = offsets.x + 13 * instance;
#if BUFFER_FORM == FORM_RANGE
    firstRows = ivec3(0, offsets.z, 0);
#else
    // UI batches share one record, and each is the first of its draw.
    bool isShared = instance == 0 || _IsSceneBatchRow != 0;
    firstRows = ivec3(isShared ? offsets.y : int(RECORD_ROW(8).x),
                      offsets.z > 0 ? offsets.z + DYNAMIC_ROW_COUNT * instance : 0,
                      offsets.w + (isShared ? 0 : SLICE_ROW_COUNT * instance));
#endif
}

#define RECORD_LIGHTMAP_ROWS(scaleOffset, index) scaleOffset = RECORD_ROW(8), index = RECORD_ROW(9).x

vec3 ObjectToWorld(vec3 position) { return vec4(position, 1.0) * mat3x4(RECORD_ROW(0), RECORD_ROW(1), RECORD_ROW(2)); }

vec3 TurnNormal(vec3 normal) { return mat3(RECORD_ROW(4).xyz, RECORD_ROW(5).xyz, RECORD_ROW(6).xyz) * normal; }
#endif
#endif

#ifdef VERTEX
// A scene's renderer gives its lightmap's scale-offset and slice; any other renderer, and one without a lightmap, a
// negative slice.
float GetRecordLightmap(out vec4 scaleOffset) {
    float index = -1.0;
    scaleOffset = vec4(1.0, 1.0, 0.0, 0.0);
    if (_IsSceneBatchRow != 0) RECORD_LIGHTMAP_ROWS(scaleOffset, index);
    return index;
}
#endif

#define PROJECTOR_MATRIX GLOBAL_MATRIX(37, custom_projector_MatrixVP)
#ifdef RBatch_ShadowProjection
#define MATRIX_VP PROJECTOR_MATRIX
#else
#define MATRIX_VP GLOBAL_MATRIX(15, custom_MatrixVP)
#endif
#define MATRIX_V GLOBAL_MATRIX(29, custom_MatrixV)
#define CAMERA_POSITION GLOBAL_VECTOR(19, _WorldSpaceCameraPos).xyz
#define TIME GLOBAL_VECTOR(20, custom_Time).y
#define MAIN_LIGHT_DIRECTION GLOBAL_VECTOR(2, _MainLightDirection).xyz
#define MAIN_LIGHT_COLOR GLOBAL_VECTOR(1, _MainLightColor).rgb
#define AMBIENT_COLOR GLOBAL_VECTOR(9, _GlossyEnvironmentColor).rgb
#define FOG_PARAMS GLOBAL_VECTOR(3, custom_FogParams)
#define FOG_COLOR GLOBAL_VECTOR(4, custom_FogColor).rgb
#define HEIGHT_FOG_COLOR GLOBAL_VECTOR(6, _FogHightColor).rgb
#define HEIGHT_FOG_RATES GLOBAL_VECTOR(7, _HightFogParam1)
#define HEIGHT_FOG_RANGES GLOBAL_VECTOR(8, _HightFogParam2)
