#pragma once

namespace skiff {

/// The shader property ids of the particle shaders, looked up once when first asked for and kept for the process.
struct GPUParticleShaderID {
    static const GPUParticleShaderID& Get();

    int colorGradientArrayID;
    int alphaGradientArrayID;
    int axesID;
    int axesVelocityID;
    int axesVelocityPowID;
    int moveDistanceID;
    int moveSquareDistanceID;
    int moveAxesPowID;
    int scaleAxesPowID;
    int scaleAxesOffsetID;
    int vertTrsID;
    int vertColorID;
    int billboardScaleID;
    int billboardRotID;
    int csVertDataBufferID;
    int uvAnimationSheetID;
    int uv0_ZWID;
    int mulParticleTexID;
    int mulParticleSizeID;
    int animInfo1ID;
    int animInfo2ID;
    int mulParticleEnableID;
};

}  // namespace skiff
