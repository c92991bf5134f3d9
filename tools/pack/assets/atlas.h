#pragma once

#include "pack/assets/picture.h"

namespace skiff::pack {

struct AtlasSprite {
    /// The source file, for messages.
    std::string path;
    std::string name;
    host::Image image;
    Border border{};
};

/// Whether the pictures of a bundle are the sprites of one atlas, rather than a texture each.
inline bool IsAtlasBundle(std::string_view bundle) {
    return bundle.ends_with("_atlas");
}

/// Lays the sprites out on as few pages as it takes, none larger than `maxSize` squared, and writes their record.
Bytes WriteAtlasRecord(Package& package, std::span<const AtlasSprite> sprites, const Sampling& sampling, int maxSize);

}  // namespace skiff::pack
