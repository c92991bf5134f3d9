// A matt surface in the scene's light, which may glow and mirror its surroundings.
@shader Qel/Lit
#include "include/surface.glsl"
#include "include/lit_forward.glsl"
#include "include/surface_passes.glsl"
