/*
 * Turns allocations and uploads for textures, meshes and constant buffers into GL calls that the
 * page carries out through RGLJsCmd. Each operation first binds the native object and then issues
 * calls that act on whatever is bound to that target, so bind and write must stay together. Format
 * descriptions decide between the compressed and the uncompressed GL entry points and supply the
 * byte sizes. Texel data is measured against those sizes before its pointer is handed over.
 */
#include "render/objects/gl/uploads.h"

#include "render/objects/compute_buffer.h"
#include "render/objects/gl/enums.h"
#include "render/objects/gl/js_cmd.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

using namespace RGLEnum;
using Desc = RGLCore::TextureFormatDesc;

// One mip level: its size in texels and the bytes that a single layer of it takes.
struct Level {
    int width;
    int height;
    int byteSize;
};

Level GetLevel(const RTexture& texture, int mip, const Desc& desc) {
    const int width = texture.GetWidth();
    const int height = texture.GetHeight();
    return {RGLCore::GetMipSize(width, mip), RGLCore::GetMipSize(height, mip),
            RGLCore::GetTextureMipmapByteSize(width, height, mip, desc)};
}

// The texture stays bound to the target for the calls that follow. Returning the page lets a
// caller chain its one write onto the bind.
RGLJsCmd& Bind(int target, const RTexture& texture) {
    RGLJsCmd& page = RGLJsCmd::Get();
    page.RGL_glBindTexture(target, static_cast<int>(texture.GetNativeTexturePtr()));
    return page;
}

// GL gets a bare pointer and cannot tell how long the data is, so the length is checked here. For
// a size of 64, 63 bytes throw while 64 or 80 pass. A negative size throws too.
void RequireBytes(ByteSpan data, int size) {
    if (size < 0 || std::ssize(data) < size) throw host::GraphicsError("too few bytes for the texels to upload");
}

// glBufferSubData cannot enlarge a buffer, so offset plus data size must fit in the storage that
// it already has.
void WriteBuffer(int target, uint32_t buffer, int offset, ByteSpan data) {
    RGLJsCmd& page = RGLJsCmd::Get();
    page.RGL_glBindBuffer(target, static_cast<int>(buffer));
    page.RGL_glBufferSubData(target, offset, static_cast<int>(data.size()), data.data());
}

}  // namespace

void RGLGens::StopDefaultGens() {
    RGLJsCmd::Get().RGL_SetIsStopDefaultGens(1);
}

void RGLGens::ResumeDefaultGens() {
    RGLJsCmd::Get().RGL_SetIsStopDefaultGens(0);
}

// The null data pointer makes GL reserve storage without filling it. Every level is reserved
// because GL treats a texture with missing levels as incomplete when it is sampled with mipmaps.
void RGLGens::GenTexture2D(const RTexture2D& texture, const Desc& desc) {
    RGLJsCmd& page = Bind(GL_TEXTURE_2D, texture);
    for (int mip = 0; mip < texture.GetMipmapCount(); ++mip) {
        const auto [width, height, size] = GetLevel(texture, mip, desc);
        if (desc.isCompressFormat) {
            page.RGL_glCompressedTexImage2D(GL_TEXTURE_2D, mip, desc.internalFormat, width, height, 0, size, nullptr);
        } else {
            page.RGL_glTexImage2D(GL_TEXTURE_2D, mip, desc.internalFormat, width, height, 0, desc.externalFormat,
                                  desc.type, nullptr);
        }
    }
}

void RGLGens::GenTexture2DArray(const RTexture2DArray& texture, const Desc& desc) {
    RGLJsCmd& page = Bind(GL_TEXTURE_2D_ARRAY, texture);
    const int depth = texture.GetDepth();
    for (int mip = 0; mip < texture.GetMipmapCount(); ++mip) {
        const auto [width, height, size] = GetLevel(texture, mip, desc);
        if (desc.isCompressFormat) {
            // The compressed call wants the bytes of the whole level, across its layers: 1024
            // bytes a layer at depth 4 gives 4096.
            page.RGL_glCompressedTexImage3D(GL_TEXTURE_2D_ARRAY, mip, desc.internalFormat, width, height, depth, 0,
                                            size * depth, nullptr);
        } else {
            page.RGL_glTexImage3D(GL_TEXTURE_2D_ARRAY, mip, desc.internalFormat, width, height, depth, 0,
                                  desc.externalFormat, desc.type, nullptr);
        }
    }
}

// An upload made before the matching resume can throw GraphicsError, so the caller has to make
// sure that the resume still runs.
void RGLUploads::StopDefaultUpload() {
    RGLJsCmd::Get().RGL_SetIsStopDefaultUpload(1);
}

void RGLUploads::ResumeDefaultUpload() {
    RGLJsCmd::Get().RGL_SetIsStopDefaultUpload(0);
}

void RGLUploads::UploadTexture2DUnCompressedSubData(const RTexture2D& texture, const Desc& desc, ByteSpan subData,
                                                    int offsetX, int offesetY, int width, int height) {
    if (desc.isCompressFormat) return;
    // The region is measured as if it were level 0 of a texture of its own size: 8 by 4 texels of
    // 4 bytes need 128 bytes. The rows must be packed for that region, not for the full texture.
    RequireBytes(subData, RGLCore::GetTextureMipmapByteSize(width, height, 0, desc));
    ++uploadTexture2DDataCount;
    Bind(GL_TEXTURE_2D, texture)
        .RGL_glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offesetY, width, height, desc.externalFormat, desc.type,
                             subData.data());
}

void RGLUploads::UploadTexture2dArrayUnCompressedSubData(const RTexture2DArray& dst, int layer, const Desc& desc,
                                                         ByteSpan subData, int offsetX, int offesetY, int width,
                                                         int height) {
    if (desc.isCompressFormat) return;
    RequireBytes(subData, RGLCore::GetTextureMipmapByteSize(width, height, 0, desc));
    ++uploadTexture3DDataCount;
    // The layer is passed as the z offset with a depth of 1, so one slice is written.
    Bind(GL_TEXTURE_2D_ARRAY, dst)
        .RGL_glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, offsetX, offesetY, layer, width, height, 1, desc.externalFormat,
                             desc.type, subData.data());
}

// Walks down the mip chain, eating the data as it goes. With levels of 64, 16 and 4 bytes the
// reads start at 0, 64 and 80, and 84 bytes are needed in all. The counter rises once a slice, not
// once a level.
void RGLUploads::UploadTexture2dArrayData(const RTexture2DArray& dst, int layer, const Desc& desc, ByteSpan data) {
    ++uploadTexture3DDataCount;
    RGLJsCmd& page = Bind(GL_TEXTURE_2D_ARRAY, dst);
    for (int mip = 0; mip < dst.GetMipmapCount(); ++mip) {
        const auto [width, height, size] = GetLevel(dst, mip, desc);
        RequireBytes(data, size);
        if (desc.isCompressFormat) {
            page.RGL_glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, mip, 0, 0, layer, width, height, 1,
                                               desc.internalFormat, size, data.data());
        } else {
            page.RGL_glTexSubImage3D(GL_TEXTURE_2D_ARRAY, mip, 0, 0, layer, width, height, 1, desc.externalFormat,
                                     desc.type, data.data());
        }
        // RequireBytes has already shown that this many bytes are left, which subspan needs.
        data = data.subspan(size);
    }
}

void RGLUploads::UploadMeshVertexSubData(const RMesh& mesh, int stream, int offset, ByteSpan data) {
    // A mesh without vertices is skipped before its native buffer is even asked for.
    if (mesh.GetVertexCount() > 0) WriteBuffer(GL_ARRAY_BUFFER, mesh.GetNativeVertexBufferPtr(stream), offset, data);
}

void RGLUploads::UploadMeshIndexSubData(const RMesh& mesh, int offset, ByteSpan data) {
    // The mesh's indices may start partway into the native buffer, so the caller's offset counts
    // from that start: a start of 512 and an offset of 12 write at 524.
    WriteBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.GetNativeIndexBufferPtr(), mesh.GetNativeIndexBufferOffset() + offset,
                data);
}

void RGLUploads::UploadCBufferData(const RComputeBuffer& buffer, int offset, ByteSpan data) {
    WriteBuffer(GL_UNIFORM_BUFFER, buffer.GetNativeBufferPtr(), offset, data);
}

}  // namespace skiff
