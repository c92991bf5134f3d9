// Skinning from a baked bone texture. Frame f of bone b of a state fills three texels from the state's first texel P:
// P + 3 (f × boneCount + b) + row holds row `row` of the 3×4 matrix that takes a bind-pose vertex into model space,
// placed at (index mod width, index div width).
//
// Four vectors describe what to draw (the players write them so):
//   info1: start time, the second state's start time, first texel, the second state's first texel
//   info2: bone count, frame count, fade progress into the second state, the second state's frame count
//   info3: looping, the second state looping, texture width
//   info4: speed, the second state's speed
// Frames count steps of ANIM_FRAME_TIME of (clock − start) × speed, wrapped as the bone sampling on the CPU wraps them.
//
// The keywords choose the mode: none for two bones and two frames, ENABLE_SKIN_GPU_ONE_RUNTIME for the heaviest bone
// and two frames, ENABLE_SKIN_GPU_SIMPLE for one bone and one frame, ENABLE_SKIN_GPU_SIMPLE_LERP for one bone and
// two frames.

#ifdef VERTEX
#if defined(BATCH) && defined(HAS_ROWS)
uniform highp sampler2D _RBatchBoneTex;
#define SKIN_BONE_TEX _RBatchBoneTex
#define SKIN_INFO1 RECORD_ROW(9)
#define SKIN_INFO2 RECORD_ROW(10)
#define SKIN_INFO3 RECORD_ROW(11)
#define SKIN_INFO4 RECORD_ROW(12)
#elif defined(BATCH)
uniform highp sampler2D _RBatchBoneTex;
uniform highp vec4 gpuSkinInfo1, gpuSkinInfo2, gpuSkinInfo3, gpuSkinInfo4;
#define SKIN_BONE_TEX _RBatchBoneTex
#define SKIN_INFO1 gpuSkinInfo1
#define SKIN_INFO2 gpuSkinInfo2
#define SKIN_INFO3 gpuSkinInfo3
#define SKIN_INFO4 gpuSkinInfo4
#else
uniform highp sampler2D _BoneTex;
uniform highp vec4 _SkinInfo1, _SkinInfo2, _SkinInfo3, _SkinInfo4;
#define SKIN_BONE_TEX _BoneTex
#define SKIN_INFO1 _SkinInfo1
#define SKIN_INFO2 _SkinInfo2
#define SKIN_INFO3 _SkinInfo3
#define SKIN_INFO4 _SkinInfo4
#endif

#if defined(ENABLE_SKIN_GPU_ONE_RUNTIME) || defined(ENABLE_SKIN_GPU_SIMPLE) || defined(ENABLE_SKIN_GPU_SIMPLE_LERP)
#define SKIN_ONE_BONE
#endif
#if !defined(ENABLE_SKIN_GPU_SIMPLE)
#define SKIN_TWO_FRAMES
#endif

const float ANIM_FRAME_TIME = 0.03333333879709244;

// The two frames to show of one state and how far between them, as the CPU's frame indices.
struct SkinFrames {
    int first;
    int next;
    float between;
};

// A looping state keeps the remainder with its sign; one that does not stops at its last frame and shows its first
// before it starts. Without frames only frame 0 is shown.
int WrapFrame(int frame, int frameCount, bool isLooping) {
    if (frameCount < 1) return 0;
    if (isLooping) return frame - frameCount * (frame / frameCount);
    return clamp(frame, 0, frameCount - 1);
}

SkinFrames GetSkinFrames(float start, float speed, float frameCount, float isLooping) {
    float passTime = (TIME - start) * speed;
    float step = floor(passTime / ANIM_FRAME_TIME);
    int count = int(frameCount);
    bool looping = isLooping > 0.5;
    int frame = int(step);
    return SkinFrames(WrapFrame(frame, count, looping), WrapFrame(frame + 1, count, looping),
                      clamp((passTime - step * ANIM_FRAME_TIME) / ANIM_FRAME_TIME, 0.0, 1.0));
}

vec4 ReadBoneTexel(int index) {
    ivec2 size = textureSize(SKIN_BONE_TEX, 0);
    int width = max(int(SKIN_INFO3.z), 1);
    ivec2 place = clamp(ivec2(index - width * (index / width), index / width), ivec2(0), size - 1);
    return texelFetch(SKIN_BONE_TEX, place, 0);
}

// The rows of a bone's matrix at one frame of the state that begins at `firstTexel`.
mat3x4 ReadBone(int firstTexel, int frame, int bone) {
    int index = firstTexel + 3 * (frame * int(SKIN_INFO2.x) + bone);
    return mat3x4(ReadBoneTexel(index), ReadBoneTexel(index + 1), ReadBoneTexel(index + 2));
}

mat3x4 ReadBoneAt(int firstTexel, SkinFrames frames, int bone) {
#ifdef SKIN_TWO_FRAMES
    return ReadBone(firstTexel, frames.first, bone) * (1.0 - frames.between) +
           ReadBone(firstTexel, frames.next, bone) * frames.between;
#else
    return ReadBone(firstTexel, frames.first, bone);
#endif
}

// The vertex's matrix in one state: its heaviest bone, or its two heaviest by their weights.
mat3x4 ReadStateMatrix(float firstTexel, SkinFrames frames) {
    int first = int(firstTexel);
    ivec2 bones = ivec2(aBlendIndices.xy);
#ifdef SKIN_ONE_BONE
    return ReadBoneAt(first, frames, bones.x);
#else
    vec2 weights = aBlendWeight.xy;
    weights /= max(weights.x + weights.y, 1e-6);
    return ReadBoneAt(first, frames, bones.x) * weights.x + ReadBoneAt(first, frames, bones.y) * weights.y;
#endif
}

mat3x4 GetSkinMatrix() {
    SkinFrames frames = GetSkinFrames(SKIN_INFO1.x, SKIN_INFO4.x, SKIN_INFO2.y, SKIN_INFO3.x);
    mat3x4 skin = ReadStateMatrix(SKIN_INFO1.z, frames);
    float fade = SKIN_INFO2.z;
    if (fade > 0.0) {
        SkinFrames into = GetSkinFrames(SKIN_INFO1.y, SKIN_INFO4.y, SKIN_INFO2.w, SKIN_INFO3.y);
        skin = skin * (1.0 - fade) + ReadStateMatrix(SKIN_INFO1.w, into) * fade;
    }
    return skin;
}

// Moves a vertex and turns its normal from the bind pose into the pose of the frame.
void SkinVertex(inout vec3 position, inout vec3 normal) {
    mat3x4 skin = GetSkinMatrix();
    position = vec4(position, 1.0) * skin;
    normal = vec4(normal, 0.0) * skin;
}
#endif
