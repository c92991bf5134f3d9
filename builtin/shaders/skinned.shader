// The lit surface of a GPU-skinned mesh: its bones' poses come from a baked bone texture (include/gpu_skin.glsl).
@shader Qel/Skinned
@define GPU_SKIN
@keywords ENABLE_SKIN_GPU_ONE_RUNTIME ENABLE_SKIN_GPU_SIMPLE ENABLE_SKIN_GPU_SIMPLE_LERP
#include "include/surface.glsl"
#include "include/lit_forward.glsl"
#include "include/surface_passes.glsl"
