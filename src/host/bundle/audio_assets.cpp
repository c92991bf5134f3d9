/*
 * Defines how a clip and a mixer group are read from a bundle.
 */
#include "host/bundle/audio_assets.h"

namespace skiff::host {

const AssetType kAudioClipAssetType{
    "audioclip", [](AssetStream& stream, AssetBundle&) -> Ref<Object> {
        const ByteSpan file = stream.ReadRest();
        std::string error;
        // The clip gets its own copy of the bytes, because decoding goes on after the load and
        // `file` only points into the bundle.
        Ref<AudioClip> clip =
            AudioClip::Decode({}, std::make_shared<const Bytes>(file.begin(), file.end()), AudioType::Unknown, error);
        if (!clip) throw DamagedAsset(error);
        return clip;
    }};

const AssetType kAudioMixerGroupAssetType{
    "audiomixergroup", [](AssetStream& stream, AssetBundle& bundle) -> Ref<Object> {
        AudioMixerGroupFields fields;
        ReadFields(stream, bundle, [&](FieldArchive& archive) { fields.Describe(archive); });
        // The name is left empty so that `AssetBundle::Read` fills in the asset's.
        return MakeRef<AudioMixerGroup>("", fields.volume);
    }};

}  // namespace skiff::host
