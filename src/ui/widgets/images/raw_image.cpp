/*
 * Shows one texture on a quad over the node's rect, set directly, from a host texture or by
 * download. Every route ends in `SetTexture`, which marks vertices and material dirty so that
 * `UpdateMesh` runs with the new texture. Downloads run as a coroutine that may finish after the
 * image has gone.
 */
#include "ui/widgets/images/raw_image.h"

#include "core/scheduling/framework_scheduler.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/gfx/texture.h"
#include "host/http/asset_handlers.h"
#include "host/http/request.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

Vector2 SizeOf(const RTexture& texture) {
    return {static_cast<float>(texture.GetWidth()), static_cast<float>(texture.GetHeight())};
}

// Takes its arguments by value because they must last across the wait: the handle can tell that
// the image is gone, and the string owns its text.
Routine DownloadInto(Handle<RGUIRawImage> image, std::string url, std::function<void(RTexture*)> complete) {
    const auto handler = MakeRef<host::TextureDownloadHandler>();
    const Ref<host::HttpRequest> request = host::HttpRequest::Get(url, handler);
    request->AllowLocalFiles();
    request->Send();
    co_await Wait::Until([&] { return request->IsDone(); });

    if (!request->IsSuccess()) {
        Log::Error("{0}", request->GetError());
    } else if (!handler->GetTexture()) {
        Log::Error("LoadSprite {0} for RawIamge is not a image.", url);
    } else if (image && !image->node->IsDie()) {
        image->SetHostTexture(handler->GetTexture().Get());
        image->SetIsEnabled(true, true);
        if (complete) complete(image->GetTexture());
    }
}

}  // namespace

RTexture* RGUIRawImage::GetTexture() const {
    return texture.Get();
}

void RGUIRawImage::SetTexture(RTexture* value) {
    // Compares with the old pointer even if that texture has been destroyed. Otherwise setting
    // null after its destruction would look like no change, and the stale quad would stay.
    if (value == texture.GetEvenIfDestroyed()) return;
    texture = value;
    SetVertexDirty();
    SetMaterialDirty();
}

void RGUIRawImage::SetHostTexture(host::Texture2D* hostTexture) {
    SetTexture(RTextures::GetOrCreateRTexture2D(hostTexture));
}

bool RGUIRawImage::UpdateMesh() {
    if (!texture) return false;
    const Rect rect = GetPixelAdjustedRect();
    // Scales `uvRect` to the texture: 200 pixels with a texel size of 1/200 give 1, so the quad
    // spans the whole width.
    const Vector2 texels = SizeOf(*texture) * texture->GetTexelSize();
    BeginMesh(4).WriteQuad(rect.GetMin(), rect.GetMax(), graphicColor, texels * uvRect.GetMin(),
                           texels * uvRect.GetMax());
    EndMesh();
    return true;
}

void RGUIRawImage::SetNativeSize() {
    if (!texture) return;
    // With `uvRect` covering everything, a 512 by 256 texture gives a node of 512 by 256.
    const Vector2 size = uvRect.GetSize() * SizeOf(*texture);
    ResizeTo({Round(size.x), Round(size.y)});
}

void RawImageExtensions::LoadUrlImg(RGUIRawImage& image, std::string_view url,
                                    std::function<void(RTexture*)> complete) {
    if (!url.empty()) Vantrel::Scheduler::RunCoroutine(DownloadInto(&image, std::string(url), std::move(complete)));
}

}  // namespace skiff
