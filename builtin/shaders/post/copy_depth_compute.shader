// Copies a depth texture into an image of floats.
@shader Hidden/Qel/CopyDepthCS
@version 310

@kernel CopyDepth
layout(local_size_x = 32, local_size_y = 16) in;
uniform sampler2D _SourceTex;
layout(r32f, binding = 0) writeonly uniform image2D _DestTex;

void main() {
    ivec2 texel = ivec2(gl_GlobalInvocationID.xy);
    imageStore(_DestTex, texel, texelFetch(_SourceTex, texel, 0));
}
