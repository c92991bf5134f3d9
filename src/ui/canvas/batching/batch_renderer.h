#pragma once

#include <array>
#include <memory>

#include "host/base/handle.h"
#include "ui/canvas/batching/batch_buffer.h"
#include "ui/canvas/canvas_data.h"

namespace skiff {

namespace host {
class Transform;
}

class RGUIMeshRenderer;
class RMesh;

/// All that a batch is drawn with, apart from its mesh.
struct RGUIBatchLook {
    static constexpr int kSlotCount = 3;
    using Textures = std::array<Ref<RTexture>, kSlotCount>;

    bool operator==(const RGUIBatchLook& other) const;

    Ref<RMaterial> material;
    /// Only the default UI material uses more than the first.
    Textures textures;
    bool usingA8Texture = false;
    /// The material's clipping variant is wanted.
    bool useClip = false;
    /// The least x and y, then the greatest.
    Vector4 clipRect;
};

/// Brings one batch to the screen: a node under "UIRenderRoot" with a mesh renderer, which the pipeline draws like any
/// other, on the UI layer unless it is told another.
class RGUIBatchRenderer {
public:
    explicit RGUIBatchRenderer(host::Transform* parent);
    ~RGUIBatchRenderer();

    /// As a pass over the canvases begins.
    static void ForgetLastTextures();

    void SetName(std::string_view name);
    void SetMaterial(const RGUIBatchLook& look);
    /// Uploads the vertices from `vertexDataStart` on, or none if that is negative. The indices go only when their
    /// number changes or a skeleton is about, since those of quads follow from their number. A mesh that is sized anew
    /// for vertices that are all uploaded borrows the buffer at once (see `Borrow`), making no copy of them; so do
    /// indices that are sized anew.
    void SetMesh(RGUIBatchVertexBuffer& vertexBuffer, int vertexDataStart, RGUIBatchIndexBuffer& indexBuffer,
                 CanvasRendererFlag flag);
    /// Lets the mesh read the vertices and the indices in place instead of copies of its own, each when its buffer
    /// covers the whole of that part of the mesh. A buffer must hold what was last uploaded from it, and stay, until
    /// `ReturnVertices` or `ReturnIndices`, or `Release`.
    void Borrow(RGUIBatchVertexBuffer& vertexBuffer, RGUIBatchIndexBuffer& indexBuffer);
    /// The mesh takes a copy of what it was lent.
    void ReturnVertices();
    void ReturnIndices();
    /// Shows it, until `Release`.
    void Render();
    void SetRenderOrder(int renderOrder);
    /// Puts it on the layer whose cameras are to draw it: the UI's, or that of a world-space canvas's node.
    void SetLayer(int layer);
    /// Takes part in the full-screen culling. Call it each frame, from the bottom batch up.
    void OnRenderUpdate();
    /// Hides it, and gives its materials back and the vertices that it was lent.
    void Release();

    /// Null once its node is gone.
    RGUIMeshRenderer* GetMeshRenderer() const;
    const RMesh* GetMesh() const;

private:
    RMaterial* UseDefaultMaterial(const RGUIBatchLook& look);
    void SetMaterialInBatchDraw(const RGUIBatchLook& look);
    void SetSlot(int slot, const Ref<RTexture>& texture);
    void UpdateTextures();
    void SetCulling(bool value);
    void UploadVertices(const RGUIBatchVertexBuffer& vertexBuffer, int first, bool isGLUpload);

    Handle<RGUIMeshRenderer> meshRenderer;
    Ref<RMesh> mesh;
    /// Its own copy of the default UI material, with what that holds and what the batch needs.
    Ref<RMaterial> rguiMaterial;
    RGUIBatchLook::Textures materialTextures;
    /// The clip rect last set on that copy, which is set again only when it changes.
    std::optional<Vector4> lastClipRect;
    RGUIBatchLook::Textures useTextures;
    /// Its own material while the batch renderer draws.
    Ref<RMaterial> rbatchMaterial;
    /// What that was made from, while it has the boot shader, which the batch pipeline cannot draw with.
    std::optional<RGUIBatchLook> bootLook;

    CanvasRendererFlag rendererFlag = CanvasRendererFlag::None;
    int lastIndexCount = 0;
    int lastSortingOrder = 0;
    int layer = 0;
    bool isCulling = false;
    bool isAddToFullScreenList = false;
    bool lastIsUseGLUpload = false;
};

/// Keeps the batch renderers that are not in use. Their nodes stay for the whole run.
class RGUIBatchRendererPool {
public:
    struct Releaser {
        void operator()(RGUIBatchRenderer* renderer) const;
    };
    /// A renderer that goes back by itself.
    using Lease = std::unique_ptr<RGUIBatchRenderer, Releaser>;

    static void Initialize();
    static void OnGameStop();
    static Lease Get();
    static int GetPooledCount();
};

}  // namespace skiff
