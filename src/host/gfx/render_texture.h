#pragma once

#include <optional>
#include <utility>

#include "host/gfx/property_id.h"
#include "host/gfx/texture.h"

namespace skiff::host {

struct RenderTextureDescriptor {
    int width = 0;
    int height = 0;
    RenderTextureFormat colorFormat = RenderTextureFormat::Default;
    /// 0 for no depth buffer; more than 16 also gives 8 bits of stencil.
    int depthBufferBits = 0;
    /// Compute kernels may write to it.
    bool enableRandomWrite = false;

    bool operator==(const RenderTextureDescriptor&) const = default;
};

/// The depth bits that a request yields: 0, 16 or 24.
int GetGrantedDepthBits(int requestedBits);

/// A texture to draw into. With the format `Depth` or `Shadowmap` it has no colour, and shaders sample its depth (a
/// shadow map through `sampler2DShadow`). A size is brought into what the device allows, and a colour format that it
/// cannot draw into is stored as `Default`. It starts clamped and bilinear.
class RenderTexture final : public Texture {
public:
    explicit RenderTexture(const RenderTextureDescriptor& descriptor);

    const RenderTextureDescriptor& GetDescriptor() const { return descriptor; }
    RenderTextureFormat GetColorFormat() const { return descriptor.colorFormat; }
    /// The bits of the depth buffer.
    int GetDepth() const { return descriptor.depthBufferBits; }
    bool HasColor() const;
    bool HasStencil() const;
    /// The GL texture that holds depth and stencil, made now if need be; 0 when there is none.
    uint32_t GetNativeDepthId();
    /// The same, but 0 while the depth buffer of a texture that also has colour is still to be made: it is made only
    /// once a draw tests or writes depth or stencil, since drawing that does neither (such as a UI) never needs it.
    uint32_t GetMadeDepthId();
    /// Whether a depth buffer is due but not yet made.
    bool IsDepthDeferred() const { return HasColor() && GetDepth() > 0 && separateDepthName == 0; }
    /// A clear of the whole depth buffer while it is still to be made: it is cleared to that depth (and stencil to 0)
    /// as it is made.
    void DeferDepthClear(float depth) { deferredDepthClear = depth; }
    std::optional<float> TakeDeferredDepthClear() { return std::exchange(deferredDepthClear, std::nullopt); }

    /// Makes the storage now rather than on first use.
    bool Create() { return GetNativeId() != 0; }
    bool IsCreated() const { return name != 0; }
    /// Lets the window's own surface hold what is drawn into this texture, which then has no storage of its own. The
    /// first use that needs the texture itself (sampling it, a depth buffer, `Create`) makes it, with the window's
    /// picture as its contents, and from then on it is an ordinary texture. For a texture of the window's size.
    void DrawIntoWindow() { isOnWindow = name == 0 && HasColor(); }
    /// Whether what is drawn into it lands on the window's surface.
    bool IsOnWindow() const { return isOnWindow; }
    /// Frees the storage and keeps the object; the next use makes it again, with undefined contents.
    void Release();

    /// A texture from the pool of temporaries, with undefined contents. Give it back with `ReleaseTemporary`.
    static Ref<RenderTexture> GetTemporary(const RenderTextureDescriptor& descriptor);
    /// The contents stay until it is handed out again, so commands already recorded may still read it.
    static void ReleaseTemporary(RenderTexture* texture);
    /// Destroys the temporaries that have lain unused for some frames. The frame's end calls it.
    static void AgeTemporaries();

private:
    void FreeResources() override;
    uint32_t CreateStorage() override;

    RenderTextureDescriptor descriptor;
    /// The depth buffer of a texture that also has colour.
    uint32_t separateDepthName = 0;
    std::optional<float> deferredDepthClear;
    bool isTemporaryInUse = false;
    bool isOnWindow = false;
};

/// Names a texture or target in a command. Names other than a texture are resolved when the command runs.
class RenderTargetId {
public:
    enum class Kind { None, Texture, Temporary, CameraTarget, CurrentActive };

    /// No target. Bound as colour it means the back buffer, bound as depth the colour target's own depth, and sampled
    /// it is black.
    RenderTargetId() = default;
    /// Null gives no target.
    RenderTargetId(Texture* texture) : kind(texture ? Kind::Texture : Kind::None), texture(texture) {}
    template <std::derived_from<Texture> T>
    RenderTargetId(const Ref<T>& texture) : RenderTargetId(texture.GetEvenIfDestroyed()) {}

    /// The temporary that `CommandBuffer::GetTemporaryRT` took under this id.
    static RenderTargetId Temporary(PropertyId id) { return {Kind::Temporary, id}; }
    /// The target texture of the camera last set up, or else the back buffer.
    static RenderTargetId CameraTarget() { return {Kind::CameraTarget, 0}; }
    /// The colour target that is bound when the command runs.
    static RenderTargetId CurrentActive() { return {Kind::CurrentActive, 0}; }

    Kind GetKind() const { return kind; }
    Texture* GetTexture() const { return texture.Get(); }
    Texture* GetTextureEvenIfDestroyed() const { return texture.GetEvenIfDestroyed(); }
    PropertyId GetTemporaryId() const { return id; }

    bool operator==(const RenderTargetId& other) const = default;

private:
    RenderTargetId(Kind kind, PropertyId id) : kind(kind), id(id) {}

    Kind kind = Kind::None;
    PropertyId id = 0;
    Ref<Texture> texture;
};

/// Hints for tiled devices. Contents are always loaded and stored here, so "don't care" keeps them.
enum class LoadAction : int { Load, Clear, DontCare };
enum class StoreAction : int { Store, DontCare };

}  // namespace skiff::host
