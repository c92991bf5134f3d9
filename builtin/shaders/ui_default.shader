// Draws every graphic that has no material of its own, from up to three textures in one batch.
@shader ZQ/RGUIDefault
@define UI_THREE_TEXTURES
@property _MainTex1 texture white
@property _MainTex2 texture white
#include "ui.glsl"

void main() { fragColor = UIColor(); }

@pass Forward
