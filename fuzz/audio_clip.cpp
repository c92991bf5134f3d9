// A sound's bytes, WAV or MP3 by their header, decoded to the end and handed to a mixer that plays nowhere.

#include <cstdlib>
#include <memory>

#include "fuzz/harness.h"
#include "host/audio/audio_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    static const bool isSilent = [] {
        // OpenAL Soft's null device mixes without a sound card.
        setenv("ALSOFT_DRIVERS", "null", 1);
        fuzz::Quiet();
        return true;
    }();
    (void)isSilent;
    std::string error;
    const Ref<host::AudioClip> clip = host::AudioClip::Decode("fuzz", std::make_shared<const Bytes>(data, data + size),
                                                              host::AudioType::Unknown, error);
    if (!clip) return 0;
    clip->FinishLoading();
    host::AudioClip::DecodeSlices();
    clip->UnloadAudioData();
    return 0;
}
