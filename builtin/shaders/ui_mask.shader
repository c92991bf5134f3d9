// Takes the default shader's place for stencil masks, and for what they mask.
@shader ZQ/UIMask
#include "ui.glsl"
#include "ui_stencil.glsl"

void main() { WriteMasked(UIColor()); }

@pass Forward
