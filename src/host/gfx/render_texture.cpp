/*
 * Makes the GL textures behind render targets and lends out temporary ones. A wanted descriptor is
 * first cut down to what the device grants, and everything after that works from the granted one.
 * A depth format keeps its depth in the main texture, while a colour format has a separate depth
 * surface, made when its id is asked for. Temporaries given back wait in a shared list until a
 * request with an equal descriptor takes them or `AgeTemporaries` destroys them.
 */
#include "host/gfx/render_texture.h"

#include <algorithm>

#include "host/gfx/gl/context.h"
#include "host/gfx/gl/format_table.h"

namespace skiff::host {
namespace {

constexpr int kShallowDepthBits = 16;
constexpr int kDeepDepthBits = 24;
/// Long enough for effects that run every few frames to find their textures again.
constexpr int kMaxIdleFrames = 15;

struct IdleTemporary {
    Ref<RenderTexture> texture;
    int idleFrames = 0;
};
std::vector<IdleTemporary> idleTemporaries;

bool IsDepthFormat(RenderTextureFormat format) {
    return format == RenderTextureFormat::Depth || format == RenderTextureFormat::Shadowmap;
}

// Granting twice gives the same result as granting once, so `GetTemporary` can compare its granted
// descriptor with the one a texture kept from its constructor.
RenderTextureDescriptor Granted(RenderTextureDescriptor descriptor) {
    const int maxSize = Graphics::GetCaps().maxTextureSize;
    descriptor.width = std::clamp(descriptor.width, 1, maxSize);
    descriptor.height = std::clamp(descriptor.height, 1, maxSize);
    // A depth format asks for at least 1 bit, so a request for 0 still gets 16.
    descriptor.depthBufferBits =
        GetGrantedDepthBits(std::max(descriptor.depthBufferBits, IsDepthFormat(descriptor.colorFormat) ? 1 : 0));
    if (!IsFormatSupported(descriptor.colorFormat)) descriptor.colorFormat = RenderTextureFormat::Default;
    return descriptor;
}

GLuint CreateSurface(GLenum internalFormat, int width, int height) {
    const GLuint name = GlContext::Get().CreateTexture(GL_TEXTURE_2D);
    // This acts on the bound texture, so `CreateTexture` has to leave the new one bound. The
    // storage has one level and can't be resized afterwards.
    glTexStorage2D(GL_TEXTURE_2D, 1, internalFormat, width, height);
    return name;
}

}  // namespace

int GetGrantedDepthBits(int requestedBits) {
    if (requestedBits <= 0) return 0;
    // 1 to 16 bits give 16, and anything above gives 24, so 32 gives 24 as well.
    return requestedBits <= kShallowDepthBits ? kShallowDepthBits : kDeepDepthBits;
}

RenderTexture::RenderTexture(const RenderTextureDescriptor& wanted)
    : Texture(TextureDimension::Flat, TextureFormat::None, false), descriptor(Granted(wanted)) {
    SetShape(descriptor.width, descriptor.height, 1, 1);
    SetWrapMode(TextureWrapMode::Clamp);
}

void RenderTexture::FreeResources() {
    Release();
}

bool RenderTexture::HasColor() const {
    return !IsDepthFormat(descriptor.colorFormat);
}

bool RenderTexture::HasStencil() const {
    // Only the 24-bit format comes with stencil, so a caller who needs stencil must ask for more
    // than 16 bits.
    return descriptor.depthBufferBits == kDeepDepthBits;
}

void RenderTexture::Release() {
    GlContext::Get().DeleteTexture(separateDepthName);
    // A clear still waiting has no surface left to act on.
    deferredDepthClear.reset();
    ReleaseStorage();
}

uint32_t RenderTexture::GetNativeDepthId() {
    // Unlike `GetMadeDepthId`, this may create the surface.
    if (GetNativeId() != 0 && IsDepthDeferred()) {
        const GLenum depthFormat = HasStencil() ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16;
        separateDepthName = CreateSurface(depthFormat, width, height);
    }
    return GetMadeDepthId();
}

uint32_t RenderTexture::GetMadeDepthId() {
    if (isOnWindow) return 0;
    const uint32_t own = GetNativeId();
    // For a depth format the main texture is itself the depth.
    return HasColor() ? separateDepthName : own;
}

uint32_t RenderTexture::CreateStorage() {
    if (IsBeingDestroyed() || !GlContext::Get().IsOpen()) return 0;
    if (HasColor()) {
        // `Granted` has already replaced an unsupported format with the default.
        const GlColorTargetFormat& gl = *FindGlFormat(descriptor.colorFormat);
        name = CreateSurface(gl.internalFormat, width, height);
        isPointOnly = gl.hasFullFloats && !Graphics::GetCaps().supportsFloatFiltering;
    } else {
        name = CreateSurface(HasStencil() ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16, width, height);
        // Depth can only be filtered while it is compared.
        isPointOnly = descriptor.colorFormat == RenderTextureFormat::Depth;
        if (!isPointOnly) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    }
    ApplySampling(0);
    // The flag is dropped as it is read, so the picture is copied into the new texture once, and
    // `GetMadeDepthId` stops answering 0 on its account.
    if (std::exchange(isOnWindow, false)) GlContext::Get().CopyFramebuffer({}, {name, 0, false}, width, height);
    return name;
}

Ref<RenderTexture> RenderTexture::GetTemporary(const RenderTextureDescriptor& wanted) {
    const RenderTextureDescriptor descriptor = Granted(wanted);
    // Taking the one given back last lets a surplus age out.
    const auto idle =
        std::find_if(idleTemporaries.rbegin(), idleTemporaries.rend(), [&](const IdleTemporary& candidate) {
            return candidate.texture && candidate.texture->descriptor == descriptor;
        });
    Ref<RenderTexture> texture;
    if (idle == idleTemporaries.rend()) {
        texture = MakeRef<RenderTexture>(descriptor);
    } else {
        texture = std::move(idle->texture);
        // A reverse iterator's `base()` is one element further on, hence the `next`. For a match
        // at index 2 of three, `idle.base()` is the end and `next(idle).base()` is index 2.
        idleTemporaries.erase(std::next(idle).base());
        // The last user may have changed the sampling. The pixels are not cleared here.
        texture->SetFilterMode(FilterMode::Bilinear);
        texture->SetWrapMode(TextureWrapMode::Clamp);
    }
    texture->isTemporaryInUse = true;
    return texture;
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
    // Taking the flag down makes a second release do nothing; otherwise the texture would be
    // listed twice and lent to two users.
    if (IsAlive(texture) && std::exchange(texture->isTemporaryInUse, false)) idleTemporaries.push_back({texture});
}

void RenderTexture::AgeTemporaries() {
    for (IdleTemporary& idle : idleTemporaries) {
        // Each call counts as one frame, so a texture goes on the 16th call after its release. Its
        // reference then reads as null, which is how the erase below finds it.
        if (++idle.idleFrames > kMaxIdleFrames) idle.texture->Destroy();
    }
    std::erase_if(idleTemporaries, [](const IdleTemporary& idle) { return !idle.texture; });
}

}  // namespace skiff::host
