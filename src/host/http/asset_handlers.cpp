#include "host/http/asset_handlers.h"

#include "host/gfx/texture.h"

namespace skiff::host {

std::string TextureDownloadHandler::CompleteContent() {
    texture = MakeRef<Texture2D>(0, 0);
    if (!texture->LoadImage(TakeData())) texture = nullptr;
    return {};
}

}  // namespace skiff::host
