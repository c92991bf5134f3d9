#pragma once

#include <deque>
#include <string>
#include <vector>

#include "render/objects/gl/formats.h"
#include "render/objects/texture_object.h"

namespace skiff {

class MemStream;

/// A texture array whose slices hold textures of one size, format and sampling. It lasts as long as any of them.
class RBatchTextureGroup {
public:
    bool HasSlice(int index) const { return index >= 0 && index < sliceCount; }

    int incId = 0;
    std::string key;
    int sliceCount = 0;
    /// Set when the GL command layer fills the slices.
    const RGLCore::TextureFormatDesc* glTextureFormatDesc = nullptr;
    Ref<RTexture2DArray> texture2DArray;
    /// Each leaves as it is destroyed.
    std::vector<RTexture2D*> textures;
    /// The longest free comes first.
    std::deque<int> freeSlots;
};

/// Gathers textures into arrays, so that renderers with different textures can share a draw. A texture that has joined
/// keeps no texels of its own: only batch shaders can show it.
class RBatchTextureGroups {
public:
    static inline int totalBatchTextureCount = 0;
    // Bytes of all arrays, and of their occupied slices.
    static inline int totalBatchTextureMemSize = 0;
    static inline int totalUsingMemSize = 0;

    static void Initialize();
    /// Destroys the arrays, and with them the textures that are left in them.
    static void OnGameStop();
    /// What the content says of single textures and keys. Ignored unless the batch renderer is running.
    static void ReadDataInBuffer(MemStream& stream, int offset, int size);

    static bool IsUseGroup(const AssetKey& assetKey, host::TextureFormat format);
    /// Textures with the same key share arrays.
    static std::string GetGroupKey(const RTexture2D& texture);
    static std::string CalcGroupKey(host::TextureFormat format, int width, int height, bool isDataSRGB,
                                    host::FilterMode filterMode, host::TextureWrapMode wrapMode, int mipmapCount);
    /// The slices of a new array.
    static int CalcSliceCount(const RTexture2D& texture, std::string_view key);

    /// Gives the texture a slice. Null where no shader samples arrays. The caller stores both in the texture.
    static RBatchTextureGroup* GetOrCreateBatchTextureGroup(RTexture2D& texture, int& textureIndex);
    static void UploadTextureDataInDefault(const RBatchTextureGroup& group, int textureIndex,
                                           const RTexture2D& texture);
    /// Gives the texture's slice back, if it has one.
    static void FreeTexture(const RTexture2D& texture);

    /// Logs the use and the memory of each key.
    static void DebugInfo();
};

}  // namespace skiff
