#pragma once

#include <string_view>

#include "host/base/bytes.h"
#include "host/base/ref.h"
#include "host/gfx/formats.h"
#include "render/objects/memory_tracker.h"

namespace skiff {

class RTexture;
class RTexture2D;

/// The bits of a texture record's last header byte.
SKIFF_FLAGS(TextureRecordFlags, uint8_t, None = 0, SRGB = 1, Repeat = 2, Point = 4, Cubemap = 8);

/// Turns texture records into textures, uploading straight from the bundle's bytes. A record that is damaged, or that
/// the device refuses, is logged and gives null.
class RGUITextures {
public:
    static inline int succCount = 0;
    static inline int failCount = 0;

    static void Initialize() { succCount = failCount = 0; }
    static void OnGameStop() { Initialize(); }

    /// A cubemap if the record says so. That is counted under no memory tag.
    static Ref<RTexture> CreateTexture(ByteSpan nativeData, int offset, std::string_view abName,
                                       std::string_view assetName, MemoryTag memoryTag);
    // `record` begins with the record, and may go on past it.
    static Ref<RTexture2D> CreateTexture2D(ByteSpan record, std::string_view abName, std::string_view assetName,
                                           MemoryTag memoryTag);
    static Ref<RTexture> CreateCubemap(ByteSpan record, std::string_view abName, std::string_view assetName);

    /// Whether the device can sample the format. It is asked once.
    static bool IsGraphicSupport(host::GraphicsFormat graphicsFormat);
};

}  // namespace skiff
