// Copies a picture, scaling it to its target.
@shader Hidden/Qel/Blit
#include "include/fullscreen.glsl"

@pass Blit
@fragment
void main() { fragColor = texture(_MainTex, uv); }
