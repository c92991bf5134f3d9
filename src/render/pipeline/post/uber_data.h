#pragma once

#include "render/objects/texture_object.h"
#include "render/pipeline/types.h"

namespace skiff {

namespace host {
class Material;
}

/// What the post steps of a camera leave for the uber pass, which applies it all in one draw. Both render paths use it.
struct UberData {
    bool IsActive() const { return bloomIsActed || colorLutIsActed || distortionIsActed; }
    void Clear();
    void SetBloom(float intensity, Color tint, RRenderTexture* texture);
    /// Sets the keywords of the uber material, and the values of the effects that are on. While bloom is on, the
    /// caller binds `bloomTexture` as the global "_Bloom_Texture".
    void ApplyTo(host::Material& uber) const;

    bool bloomIsActed = false;
    /// The intensity, then the linear tint.
    Vector4 bloomParams;
    Ref<RRenderTexture> bloomTexture;
    Vector4 bloomDirtScaleOffset;
    float bloomDirtIntensity = 0;
    Ref<host::Texture> bloomDirtTexture;

    bool colorLutIsActed = false;
    bool isUserColorLut = false;
    /// A texel's size, the table's last row, and the user table's contribution or else the exposure.
    Vector4 lutParams;

    bool distortionIsActed = false;
    DistortionMode distortionMode = DistortionMode::Off;
    Vector4 distortionParams;
};

}  // namespace skiff
