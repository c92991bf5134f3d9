// A texture times a colour, in fog.
@shader Qel/Unlit
#include "include/surface.glsl"

@pass Forward
@keywords FOG_LINEAR FOG_EXP FOG_EXP2 ENABLE_HEIGHT_FOG
@zwrite [_ZWrite]
@blend [_SrcBlend] [_DstBlend]
@vertex
void main() { PlaceSurface(); }
@fragment
#include "include/fog.glsl"

void main() {
    vec4 surface = ReadSurface();
    fragColor = vec4(ApplyFog(surface.rgb, worldPosition), surface.a);
}

#include "include/surface_passes.glsl"
