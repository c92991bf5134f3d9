#pragma once

#include "host/http/download_handler.h"

namespace skiff::host {

class Texture2D;

/// Decodes the body as a PNG or JPEG into a texture whose pixels stay readable.
class TextureDownloadHandler final : public BufferDownloadHandler {
public:
    std::string CompleteContent() override;
    /// Empty when the body was no image; the request succeeds all the same.
    const Ref<Texture2D>& GetTexture() const { return texture; }

private:
    Ref<Texture2D> texture;
};

}  // namespace skiff::host
