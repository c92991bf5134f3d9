/*
 * Moves the collected effect values into the uber material. ApplyTo writes the keywords for on and
 * off alike, since a shared material keeps its state, but writes values only for effects that are
 * on. The flags last until Clear, so it has to run before the steps of another camera fill the
 * fields.
 */
#include "render/pipeline/post/uber_data.h"

#include "host/gfx/material.h"

namespace skiff {
namespace {

using host::KeywordId;
using host::PropertyId;
using host::PropertyToId;

struct UberConstantBuffer {
    PropertyId bloomParams = PropertyToId("_Bloom_Params");
    PropertyId lensDirtTexture = PropertyToId("_LensDirt_Texture");
    PropertyId lensDirtParams = PropertyToId("_LensDirt_Params");
    PropertyId lensDirtIntensity = PropertyToId("_LensDirt_Intensity");
    // The grading material has a vector of the same name with other contents.
    PropertyId lutParams = PropertyToId("_Lut_Params");
    PropertyId distortionParams = PropertyToId("_Distortion_Params");
    KeywordId bloom = PropertyToId("_BLOOM");
    KeywordId colorLut = PropertyToId("_COLOR_LUT");
    KeywordId userColorLut = PropertyToId("_USER_COLOR_LUT");
    KeywordId wave = PropertyToId("_DISTORTION_WAVE");
};
const UberConstantBuffer ids;

}  // namespace

void UberData::Clear() {
    // The bloom result stays: it belongs to the bloom step, which replaces it at its next render.
    bloomDirtTexture = nullptr;
    // Lowering the flags is enough: ApplyTo skips the old numbers until a step raises its flag
    // again.
    bloomIsActed = colorLutIsActed = distortionIsActed = false;
}

void UberData::SetBloom(float intensity, Color tint, RRenderTexture* texture) {
    const Color linear = tint.Linear();
    bloomIsActed = true;
    // The tint's alpha is dropped; the intensity takes the fourth place.
    bloomParams = {intensity, linear.r, linear.g, linear.b};
    bloomTexture = texture;
}

void UberData::ApplyTo(host::Material& uber) const {
    uber.SetKeyword(ids.bloom, bloomIsActed);
    // The two table keywords exclude each other, and both are off without a table.
    uber.SetKeyword(ids.colorLut, colorLutIsActed && !isUserColorLut);
    uber.SetKeyword(ids.userColorLut, colorLutIsActed && isUserColorLut);
    const bool isWave = distortionIsActed && distortionMode == DistortionMode::Wave;
    uber.SetKeyword(ids.wave, isWave);
    // The values of an effect that is off stay as its last draw left them.
    if (bloomIsActed) {
        uber.SetVector(ids.bloomParams, bloomParams);
        uber.SetVector(ids.lensDirtParams, bloomDirtScaleOffset);
        uber.SetFloat(ids.lensDirtIntensity, bloomDirtIntensity);
        uber.SetTexture(ids.lensDirtTexture, bloomDirtTexture.Get());
    }
    if (colorLutIsActed) uber.SetVector(ids.lutParams, lutParams);
    if (isWave) uber.SetVector(ids.distortionParams, distortionParams);
}

}  // namespace skiff
