#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "host/gfx/image.h"
#include "host/gfx/property_block.h"
#include "host/gfx/render_texture.h"
#include "host/math/rect.h"

namespace skiff::host {

class CommandBuffer;
class Material;
class Mesh;
class Shader;

enum class ColorSpace : int { Gamma, Linear };

/// What the device can do. With no window open, that is the least that OpenGL ES 3.0 promises.
struct GraphicsCaps {
    std::string deviceName;
    std::string deviceVendor;
    std::string deviceVersion;
    int maxTextureSize = 2048;
    int maxTextureArraySlices = 256;
    int constantBufferOffsetAlignment = 256;
    /// Compute kernels and structured buffers.
    bool supportsComputeShaders = false;
    /// The largest work group along x, y and z, and in all; zero without compute kernels.
    int maxComputeGroupSize[3] = {};
    int maxComputeGroupInvocations = 0;
    bool supportsTextureCopy = false;
    /// Instanced draws that start their instanced inputs at a base instance.
    bool supportsBaseInstance = false;
    bool supportsFloatTargets = false;
    bool supportsFloatFiltering = false;
    bool supportsDxt = false;
    bool supportsBc7 = false;
    bool supportsAstc = false;
    bool supportsAstcHdr = false;
    bool usesLoadStoreActions = false;
    bool uvStartsAtTop = false;
};

/// Counts since the process began; take the difference around what you measure.
struct GraphicsCounters {
    /// GL objects alive now.
    int64_t textures = 0, buffers = 0, vertexArrays = 0, framebuffers = 0, programs = 0;

    int64_t programsCompiled = 0;
    /// Times the driver was told that it may drop its compiler's state until the next compile.
    int64_t compilerReleases = 0;
    /// Every draw call, blits and instanced ones too.
    int64_t draws = 0;
    int64_t instancedDraws = 0;
    /// Summed over the instanced draws.
    int64_t instances = 0;
    int64_t indicesDrawn = 0;
    int64_t dispatches = 0;
    /// GL calls that changed a binding, a uniform or a piece of state.
    int64_t stateChanges = 0;
    int64_t vertexBytes = 0, indexBytes = 0, bufferBytes = 0, textureBytes = 0;
};

/// What `Graphics::SetDrawObserver` is told of a draw.
struct DrawRecord {
    const Mesh* mesh;
    const Material* material;
    int pass;
    int indexCount;
    /// 0 for a draw that is not instanced.
    int instanceCount;
};

/// The device, acting at once. A command buffer records the same operations for later. Drawing needs the window's GL
/// context; without one, objects keep their CPU side and nothing is drawn.
///
/// The back buffer is a render texture of the screen's size, with depth and stencil, which `Present` shows. Until a
/// frame needs the texture itself (to sample or read it, or to test depth in it), what is drawn into it goes straight
/// to the window's surface, and the texture is made only then, holding what the frame had drawn so far.
class Graphics {
public:
    /// Colours are drawn and blended as they are stored, so no texture or colour is converted on its way to a shader.
    static ColorSpace GetActiveColorSpace() { return ColorSpace::Gamma; }
    static const GraphicsCaps& GetCaps();
    static const GraphicsCounters& GetCounters();
    /// GL takes a projection as it is, for the screen and for a texture.
    static Matrix4x4 GetGpuProjectionMatrix(const Matrix4x4& projection, bool /*renderIntoTexture*/) {
        return projection;
    }

    /// Mip levels of 2D textures to leave unsampled: 1 halves their resolution.
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int levels);

    static RenderTexture& GetBackBuffer();
    /// The bound colour target, or the depth target when there is none.
    static RenderTexture& GetActiveTarget();
    /// Sets the viewport to all of the target, or to the camera's rectangle for the camera target, and ends scissoring.
    static void SetRenderTarget(const RenderTargetId& color, const RenderTargetId& depth = {});
    /// Decides what `RenderTargetId::CameraTarget()` means until the frame ends; null is the back buffer.
    static void SetCameraTarget(RenderTexture* target, const Rect& pixelRect);
    static void SetViewport(const Rect& pixelRect);
    static void EnableScissor(const Rect& pixelRect);
    static void DisableScissor();
    /// Clears the viewport. Stencil is zeroed with the depth.
    static void Clear(bool clearDepth, bool clearColor, const Color& color, float depth = 1);

    /// These set the built-in view, projection and view-projection globals.
    static void SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection);
    static void SetViewMatrix(const Matrix4x4& view);
    static void SetProjectionMatrix(const Matrix4x4& projection);
    /// Swaps front and back faces, as drawing a reflection needs.
    static void SetInvertCulling(bool invert);
    static bool GetInvertCulling();
    /// Added to the depth offset of every pass.
    static void SetGlobalDepthBias(float units, float slope);

    /// The first rows of the records, material, dynamic values and slices that the next draws read, which a vertex
    /// stage finds as `aDrawOffsets`. They stand until they are set again. Where the device has base instances, each
    /// draw finds its own in one stream that a command buffer writes once as it runs.
    static void SetDrawOffsets(const Vector4& offsets);
    /// For tests: whether draws may read their offsets from the stream, as they do wherever the device allows.
    static void AllowDrawOffsetStream(bool isAllowed);

    /// Pass -1 draws every pass. A matrix that mirrors does not swap the faces; renderer lists do that themselves.
    static void DrawMesh(Mesh& mesh, const Matrix4x4& matrix, Material& material, int subMesh = 0, int pass = -1,
                         const PropertyBlock* block = nullptr);
    /// Shaders tell the instances apart by `gl_InstanceID`.
    static void DrawMeshInstancedProcedural(Mesh& mesh, int subMesh, Material& material, int pass, int count,
                                            const PropertyBlock* block = nullptr);
    static void SetImmediatePass(Material& material, int pass);
    /// Draws with the pass last chosen by `SetImmediatePass` or `Material::SetPass`; sub-mesh -1 draws them all.
    static void DrawMeshNow(Mesh& mesh, const Matrix4x4& matrix, int subMesh = -1);
    /// A new mesh that covers clip space, with texture coordinates from 0 to 1.
    static Ref<Mesh> MakeFullscreenQuad();
    /// Draws a quad over all of the destination, with identity matrices and the source as "_MainTex", and leaves the
    /// destination bound. The two may be the same. Without a material it copies.
    static void Blit(const RenderTargetId& source, const RenderTargetId& destination, Material* material = nullptr,
                     int pass = -1);
    /// The kernel finds its values in `block`, then in the globals.
    static void DispatchCompute(Shader& shader, int kernel, int groupsX, int groupsY, int groupsZ,
                                const PropertyBlock* block = nullptr);
    static void ExecuteCommandBuffer(const CommandBuffer& commands);

    /// Takes a temporary under the id, and makes it the global texture of that id.
    static void GetTemporaryRT(PropertyId id, const RenderTextureDescriptor& descriptor, FilterMode filter);
    static void ReleaseTemporaryRT(PropertyId id);
    static void ReleaseAllTemporaryRTs();
    /// Null for no target, a destroyed texture or a temporary that was not taken.
    static Texture* Resolve(const RenderTargetId& id);

    /// Ends the frame: gives temporaries back, and copies the back buffer to the window if that can be seen.
    static void Present();
    /// The colour of a target, the back buffer by default, clamped to 8 bits.
    static Image ReadPixels(RenderTexture* target = nullptr);
    /// Writes the back buffer as an opaque PNG.
    static bool SaveScreenshot(const std::string& path);
    /// Lets the back buffer keep its own copy of every frame from now on, so that the last one can still be read once
    /// the window has shown it.
    static void KeepFrames();

    /// Call before and after making GL calls of your own. It binds the active target, the default render state and no
    /// vertex array, and forgets what GL was told.
    static void ResetState();
    /// The errors that GL has raised since the last call, in words; empty when there were none.
    static std::string TakeErrors();
    /// For tests and profilers: called for each draw. An empty function ends it.
    static void SetDrawObserver(std::function<void(const DrawRecord&)> observer);
    /// For tests and profilers: called for each command buffer that runs, before its commands do. An empty function
    /// ends it.
    static void SetCommandBufferObserver(std::function<void(const CommandBuffer&)> observer);

    /// For `CommandBuffer` alone: a global that a command buffer sets between its draws, the texture or buffer held by
    /// the buffer and given as none once destroyed.
    struct RecordedGlobal {
        enum class Kind : uint8_t { Float, Vector, Texture, ConstantBuffer };
        Kind kind;
        PropertyId id;
        Vector4 value;
        Texture* texture;
        GpuBuffer* buffer;
        int byteOffset, byteSize;
    };
    /// For `CommandBuffer` alone: a draw as a command buffer keeps it, with the offsets and the global set just before
    /// it: `DrawMesh` or, with instances, `DrawMeshInstancedProcedural`. The buffer holds the mesh and the material;
    /// either may be null or destroyed, and then only the offsets and the global are set.
    struct RecordedDraw {
        Mesh* mesh;
        Material* material;
        int subMesh;
        int pass;
        /// 0 for a draw that is not instanced.
        int instanceCount;
        /// Indices into `RecordedOperands`; -1 for the identity, no block, no offsets and no global.
        int matrix;
        int block;
        int offsets;
        int global;
    };
    /// What recorded draws refer to, and where the command buffer put its offsets in the stream (-1 when it did not).
    struct RecordedOperands {
        std::span<const Matrix4x4> matrices;
        std::span<const PropertyBlock> blocks;
        std::span<const Vector4> offsets;
        std::span<const RecordedGlobal> globals;
        int offsetsPlace;
        uint64_t offsetsGeneration;
    };

private:
    friend class CommandBuffer;
    /// As `SetDrawOffsets`, for offsets that a command buffer wrote to the stream at `place` in that generation.
    static void UseDrawOffsets(const Vector4& offsets, int place, uint64_t generation);

    /// Plays draws that a command buffer recorded one after another, with no command between them but globals that
    /// change neither keywords nor targets: what they share with the draw before (the target, the program) is looked
    /// up once.
    static void DrawRecorded(std::span<const RecordedDraw> draws, const RecordedOperands& operands);
};

}  // namespace skiff::host
