// Draws a graphic without its colours.
@shader ZQ/UIGrey
#include "ui.glsl"
#include "ui_stencil.glsl"

void main() {
    vec4 color = UIColor();
    WriteMasked(vec4(vec3(dot(color.rgb, vec3(0.299, 0.587, 0.114))), color.a));
}

@pass Forward
