// All that a scene shader knows of its object, its material and its camera. Shaders go through these names and never
// to the uniforms, so that one source serves every way in which the values can reach it.

#if defined(BATCH) && defined(BUFFER_FORM)
#include "include/batch_inputs.glsl"
#else
uniform vec4 _WorldSpaceCameraPos, _ProjectionParams, _ScreenParams, _Time;
uniform vec4 _MainLightDirection, _MainLightColor, _GlossyEnvironmentColor;
uniform vec4 _FogParams, _FogColor, _FogHightColor, _HightFogParam1, _HightFogParam2;
uniform mat4 _ProjectionMatrix;

#define MATRIX_V _MatrixV
#define MATRIX_VP _MatrixVP
#define PROJECTOR_MATRIX _ProjectionMatrix
#define CAMERA_POSITION _WorldSpaceCameraPos.xyz
#define TIME _Time.y
#define MAIN_LIGHT_DIRECTION _MainLightDirection.xyz
#define MAIN_LIGHT_COLOR _MainLightColor.rgb
#define AMBIENT_COLOR _GlossyEnvironmentColor.rgb
#define FOG_PARAMS _FogParams
#define FOG_COLOR _FogColor.rgb
#define HEIGHT_FOG_COLOR _FogHightColor.rgb
#define HEIGHT_FOG_RATES _HightFogParam1
#define HEIGHT_FOG_RANGES _HightFogParam2

#endif

// A shader declares each of its material's values and textures with one of these, at the start of a line. A dynamic
// value is one that single renderers may have their own of.
#define MATERIAL_FLOAT(name) uniform float name;
#define MATERIAL_VECTOR(name) uniform vec4 name;
#define DYNAMIC_FLOAT(name) uniform float name;
#define DYNAMIC_VECTOR(name) uniform vec4 name;
#define MATERIAL_TEXTURE(name) uniform sampler2D name;

// It reads them with these.
#define MATERIAL(name) name
#define SAMPLE(name, uv) texture(name, uv)

// GLSL ES cannot paste tokens, so the packer spells each read out as one of these, with the rows and names it needs.
#ifndef READ_ROW
#define READ_ROW(type, name, row) name
#define SAMPLE_SLICE(name, array, slot, uv) texture(name, uv)
#endif
#ifndef READ_DYNAMIC
#define READ_DYNAMIC(type, name, row, own, slot) name
#endif

#ifdef VERTEX
#ifndef HAS_ROWS
// Every vertex shader calls this first.
void BeginVertex() {}

vec3 ObjectToWorld(vec3 position) { return (_ObjectToWorld * vec4(position, 1.0)).xyz; }

vec3 TurnNormal(vec3 normal) { return normal * mat3(_WorldToObject); }
#endif

// Zero for a mesh without normals.
vec3 NormalToWorld(vec3 normal) {
    vec3 turned = TurnNormal(normal);
    return turned * inversesqrt(max(dot(turned, turned), 1e-20));
}

vec4 WorldToClip(vec3 position) { return MATRIX_VP * vec4(position, 1.0); }
#endif
