/*
 * Turns the property names used by the particle shaders into integer ids, so callers can address a
 * property without its string. The table is a function-local static, filled on the first call to
 * Get and handed out by const reference after that.
 */
#include "world/effects/particles/shader_ids.h"

#include "host/gfx/property_id.h"

namespace skiff {

const GPUParticleShaderID& GPUParticleShaderID::Get() {
    using host::PropertyToId;
    // C++ runs this initialiser once, even when several threads arrive together. Designated
    // initialisers must follow the order in which the struct declares its fields, so a new id goes
    // in the same place in both; a field left out here would be 0.
    static const GPUParticleShaderID ids{
        .colorGradientArrayID = PropertyToId("_ColorGradientArray"),
        .alphaGradientArrayID = PropertyToId("_AlphaGradientArray"),
        .axesID = PropertyToId("_Axes"),
        .axesVelocityID = PropertyToId("_AxesVelocity"),
        .axesVelocityPowID = PropertyToId("_AxesVelocityPow"),
        .moveDistanceID = PropertyToId("_MoveDistance"),
        .moveSquareDistanceID = PropertyToId("_MoveSquareDistance"),
        .moveAxesPowID = PropertyToId("_MoveAxesPow"),
        .scaleAxesPowID = PropertyToId("_ScaleAxesPow"),
        .scaleAxesOffsetID = PropertyToId("_ScaleAxesOffset"),
        .vertTrsID = PropertyToId("_VertTrs"),
        .vertColorID = PropertyToId("_VertColor"),
        .billboardScaleID = PropertyToId("_BillboardScale"),
        .billboardRotID = PropertyToId("_BillboardRot"),
        .csVertDataBufferID = PropertyToId("_CSVertDataBuffer"),
        .uvAnimationSheetID = PropertyToId("_UVAnimationSheet"),
        .uv0_ZWID = PropertyToId("_UV0_ZW"),
        .mulParticleTexID = PropertyToId("_MulParticleTex"),
        .mulParticleSizeID = PropertyToId("_MulParticleSize"),
        .animInfo1ID = PropertyToId("_AnimInfo1"),
        .animInfo2ID = PropertyToId("_AnimInfo2"),
        .mulParticleEnableID = PropertyToId("_MulParticleEnable"),
    };
    return ids;
}

}  // namespace skiff
