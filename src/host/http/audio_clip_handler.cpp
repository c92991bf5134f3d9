#include "host/http/audio_clip_handler.h"

namespace skiff::host {

std::string AudioClipDownloadHandler::CompleteContent() {
    bytes = std::make_shared<const Bytes>(TakeData());
    std::string error;
    clip = AudioClip::Decode({}, bytes, type, error);
    return clip ? std::string() : "not a sound: " + error;
}

void AudioClipDownloadHandler::FreeResources() {
    bytes.reset();
    clip = nullptr;
    BufferDownloadHandler::FreeResources();
}

}  // namespace skiff::host
