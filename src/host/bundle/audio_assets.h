#pragma once

#include "host/audio/audio_clip.h"
#include "host/audio/audio_source.h"
#include "host/bundle/field_archive.h"

// Sounds in bundles. The audio classes cannot name their bundle types themselves, since downloads, which bundles use,
// decode clips; so their types live here.
namespace skiff::host {

/// A WAV or MP3 file, decoded over the frames after its load.
extern const AssetType kAudioClipAssetType;
/// A mixer group's volume, as a field list; its name is the asset's.
extern const AssetType kAudioMixerGroupAssetType;

/// What a mixer group asset holds.
struct AudioMixerGroupFields {
    float volume = 1;

    SKIFF_FIELDS(volume);
};

template <>
inline const AssetType& AssetTypeOf<AudioMixerGroupFields>() {
    return kAudioMixerGroupAssetType;
}
template <>
inline const AssetType& AssetTypeOf<AudioClip>() {
    return kAudioClipAssetType;
}
template <>
inline const AssetType& AssetTypeOf<AudioMixerGroup>() {
    return kAudioMixerGroupAssetType;
}

}  // namespace skiff::host
