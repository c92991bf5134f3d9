#pragma once

#include <memory>

#include "host/audio/audio_clip.h"
#include "host/http/download_handler.h"

namespace skiff::host {

/// Makes a clip of the body. As WAV when told the type, otherwise by content (a RIFF header is WAV, anything else is
/// tried as MP3). The header is read as the transfer ends, and a body that is no sound fails the request; the samples
/// are decoded over the next frames, so the clip may be `Loading` still, or end up `Failed`, when the request is done.
/// The bytes stay readable, shared with the clip while it decodes.
class AudioClipDownloadHandler final : public BufferDownloadHandler {
public:
    explicit AudioClipDownloadHandler(AudioType type = AudioType::Unknown) : type(type) {}

    std::string CompleteContent() override;
    ByteSpan GetData() const override { return bytes ? ByteSpan(*bytes) : BufferDownloadHandler::GetData(); }

    AudioType GetType() const { return type; }
    /// Null until the request succeeded.
    const Ref<AudioClip>& GetAudioClip() const { return clip; }

protected:
    void FreeResources() override;

private:
    AudioType type;
    std::shared_ptr<const Bytes> bytes;
    Ref<AudioClip> clip;
};

}  // namespace skiff::host
