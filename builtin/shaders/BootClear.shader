// Covers the screen before the loading view is drawn.
@shader REngine/BootClear
@cull off
@ztest always

@vertex
void main() { gl_Position = vec4(aPosition.xy, 1.0, 1.0); }

@fragment
void main() { fragColor = vec4(0.0, 0.0, 0.0, 1.0); }

@pass Forward
