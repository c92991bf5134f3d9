// Covers the screen before the loading view is drawn. It clears colour alone, so it leaves depth as it finds it.
@shader REngine/BootClear
@cull off
@ztest always
@zwrite off

@vertex
void main() { gl_Position = vec4(aPosition.xy, 1.0, 1.0); }

@fragment
void main() { fragColor = vec4(0.0, 0.0, 0.0, 1.0); }

@pass Forward
