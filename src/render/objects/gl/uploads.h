#pragma once

#include "host/base/bytes.h"
#include "render/objects/gl/formats.h"

namespace skiff {

class RComputeBuffer;
class RMesh;
class RTexture2D;
class RTexture2DArray;

/// Has the page allocate every mip level of a texture.
class RGLGens {
public:
    /// Between these two, the page allocates nothing for new textures by itself.
    static void StopDefaultGens();
    static void ResumeDefaultGens();

    static void GenTexture2D(const RTexture2D& texture, const RGLCore::TextureFormatDesc& formatDesc);
    static void GenTexture2DArray(const RTexture2DArray& texture, const RGLCore::TextureFormatDesc& formatDesc);
};

/// Has the page write straight into the GL object behind a texture or a buffer. Texel data that is shorter than its
/// region throws host::GraphicsError.
class RGLUploads {
public:
    using TextureFormatDesc = RGLCore::TextureFormatDesc;

    /// Since the process began.
    static inline int uploadTexture2DDataCount = 0;
    static inline int uploadTexture3DDataCount = 0;

    /// Between these two, the page uploads no texture data by itself.
    static void StopDefaultUpload();
    static void ResumeDefaultUpload();

    // These two write a region of mip level 0, and ignore compressed formats.
    static void UploadTexture2DUnCompressedSubData(const RTexture2D& texture, const TextureFormatDesc& formatDesc,
                                                   ByteSpan subData, int offsetX, int offesetY, int width, int height);
    static void UploadTexture2dArrayUnCompressedSubData(const RTexture2DArray& dst, int layer,
                                                        const TextureFormatDesc& formatDesc, ByteSpan subData,
                                                        int offsetX, int offesetY, int width, int height);
    /// `data` holds every mip level of the slice, the largest first.
    static void UploadTexture2dArrayData(const RTexture2DArray& dst, int layer, const TextureFormatDesc& formatDesc,
                                         ByteSpan data);

    // Offsets count bytes.
    static void UploadMeshVertexSubData(const RMesh& mesh, int stream, int offset, ByteSpan data);
    static void UploadMeshIndexSubData(const RMesh& mesh, int offset, ByteSpan data);
    static void UploadCBufferData(const RComputeBuffer& buffer, int offset, ByteSpan data);
};

}  // namespace skiff
