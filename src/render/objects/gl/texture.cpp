/*
 * Keeps the bookkeeping of textures whose texels go to GL directly, next to a host proxy object. A
 * 2D texture gets its texels in one load: the load asks the batch texture groups for a group and a
 * slice, stores both in the owning RTexture2D, then writes the data into the group's array. The
 * write normally goes through RGLUploads, or through a staging host texture in debug mode. Array
 * textures differ in that their proxy is the full-size host array.
 */
#include "render/objects/gl/texture.h"

#include "host/base/log.h"
#include "render/batch/batch_textures.h"
#include "render/batch/texture_groups.h"
#include "render/objects/gl/uploads.h"
#include "render/objects/texture_object.h"

namespace skiff {

// The flag turns round here: linear = false gives isDataSRGB = true and asks for the sRGB graphics
// format.
RGLTexture::RGLTexture(Ref<host::Texture> proxy, int width, int height, host::TextureFormat format, int mipmapCount,
                       bool linear)
    : proxyTexture(std::move(proxy)),
      width(width),
      height(height),
      mipmapCount(mipmapCount),
      format(format),
      graphicsFormat(host::GetGraphicsFormat(format, !linear)),
      isDataSRGB(!linear) {}

RGLTexture2D::RGLTexture2D(RTexture2D& owner, int width, int height, host::TextureFormat format, int mipmapCount,
                           bool linear)
    : RGLTexture(MakeRef<host::Texture2D>(1, 1), width, height, format, mipmapCount, linear), rtexture2D(owner) {}

// Changes the recorded size only. The shape change is counted before the new size is stored,
// because the test needs the old one.
void RGLTexture2D::Reinitialize(int newWidth, int newHeight) {
    if (width != newWidth || height != newHeight) host::Texture::CountShapeChange();
    width = newWidth;
    height = newHeight;
}

void RGLTexture2D::LoadRawTextureDataAndApply(ByteSpan data, bool updateMipmaps, bool makeNoLongerReadable) {
    // A group in the owner marks the texture as loaded, so this test has to come before anything
    // is changed.
    if (rtexture2D.textureGroup) {
        return Log::Error("[RTexture2D] LoadRawTextureDataAndApply BigBug!!! 重复LoadRawTextureDataAndApply: {0}",
                          rtexture2D.GetName());
    }
    isReadable = !makeNoLongerReadable;
    // This is a reference into the owner, so an index written by the group call below lands there,
    // and the lines after that call read the current value.
    int& slice = rtexture2D.textureIndex;
    RBatchTextureGroup* group = RBatchTextureGroups::GetOrCreateBatchTextureGroup(rtexture2D, slice);
    rtexture2D.textureGroup = group;
    RBatchTextures::OnArraysChanged();
    if (group && group->glTextureFormatDesc && group->HasSlice(slice))
        UploadToSlice(*group->texture2DArray, slice, *group->glTextureFormatDesc, data, updateMipmaps);
}

void RGLTexture2D::UploadToSlice(RTexture2DArray& array, int slice, const RGLCore::TextureFormatDesc& formatDesc,
                                 ByteSpan data, bool updateMipmaps) const {
    if (!RGLCore::isUseDebugRGLTexture) return RGLUploads::UploadTexture2dArrayData(array, slice, formatDesc, data);

    const Ref<host::Texture2D> staging = MakeRef<host::Texture2D>(width, height, format, mipmapCount, !isDataSRGB);
    staging->Upload(data, updateMipmaps, false);
    // The loop runs over the array's levels while the staging texture has this texture's count, so
    // this texture needs at least as many levels as the array.
    for (int mip = 0; mip < array.GetMipmapCount(); ++mip) {
        host::Texture::Copy(*staging, 0, mip, *array.GetHostTexture(), slice, mip);
    }
    array.Apply(updateMipmaps, false);
}

RGLTexture2DArray::RGLTexture2DArray(int width, int height, int depth, host::TextureFormat format, int mipmapCount,
                                     bool linear)
    : RGLTexture(MakeRef<host::Texture2DArray>(width, height, depth, format, mipmapCount, linear), width, height,
                 format, mipmapCount, linear) {
    // The level count is read back from the host array, which may hold another number than was
    // asked for. The parameter hides the field, hence "this->".
    this->mipmapCount = proxyTexture->GetMipmapCount();
}

// The proxy is passed on as a copy, not moved: its size is read in the same argument list, whose
// order of evaluation is not fixed.
RGLTexture2DArray::RGLTexture2DArray(Ref<host::Texture2DArray> proxy, host::TextureFormat format, bool linear)
    : RGLTexture(proxy, proxy->GetWidth(), proxy->GetHeight(), format, proxy->GetMipmapCount(), linear) {}

}  // namespace skiff
