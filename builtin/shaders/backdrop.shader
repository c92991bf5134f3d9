// Stands in for a sky where the main camera does not clear: it covers the screen with a gradient, at the far depth. Draw
// it with a square around the origin of its x and y, placed where the camera sees it.
@shader Qel/Backdrop
@queue Background
@property _TopColor color 0 0 0 1
@property _BottomColor color 0 0 0 1
@cull off
@ztest always

#include "include/inputs.glsl"
MATERIAL_VECTOR(_TopColor)
MATERIAL_VECTOR(_BottomColor)
VARYING vec4 color;

@vertex
void main() {
    BeginVertex();
    color = aPosition.y > 0.0 ? MATERIAL(_TopColor) : MATERIAL(_BottomColor);
    gl_Position = vec4(sign(aPosition.xy), 1.0, 1.0);
}

@fragment
void main() { fragColor = color; }

@pass Forward
