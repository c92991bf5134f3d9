// Lets a UI shader be a stencil mask, or be masked by one. Include it after "ui.glsl", and end with `WriteMasked`.
@property _Stencil float 0
@property _StencilOp float 0
@property _StencilComp float 8
@property _StencilReadMask float 255
@property _StencilWriteMask float 255
@property _ColorMask float 15
@property _UseUIAlphaClip float 0
@stencil ref [_Stencil] pass [_StencilOp] comp [_StencilComp] readmask [_StencilReadMask] writemask [_StencilWriteMask]
@colormask [_ColorMask]

@fragment
uniform float _UseUIAlphaClip;

void WriteMasked(vec4 color) {
    if (_UseUIAlphaClip > 0.5 && color.a < 0.001) discard;
    fragColor = color;
}
