/*
 * Describes the audio table to the host's asset loader, which fills it field by field.
 */
#include "loading/audio_setting.h"

namespace skiff {

const host::AssetType WebGLAudioSetting::kAssetType{"audiosetting", host::ReadFields<WebGLAudioSetting>};

namespace {

// The comma expression makes registration run during static initialization.
[[maybe_unused]] const bool kTypeRegistered =
    (host::RegisterAssetType(WebGLAudioSetting::kAssetType, typeid(WebGLAudioSetting)), true);

}  // namespace
}  // namespace skiff
