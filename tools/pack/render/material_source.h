#pragma once

#include <optional>
#include <set>

#include "host/base/bytes.h"
#include "host/gfx/shader_source.h"
#include "pack/source.h"

namespace skiff::pack {

class Package;

using KeywordSet = std::set<std::string>;

/// With single spaces between them.
std::string JoinKeywords(const KeywordSet& keywords);

/// A material as its source file gives it, checked against its shader.
struct MaterialSource {
    struct Value {
        const host::ShaderProperty* property;
        /// A number is in x; of a texture, this is the scale and the offset.
        Vector4 value;
    };
    struct Texture {
        const host::ShaderProperty* property;
        int guid = 0;
        int reducedGuid = 0;
    };

    std::string name;
    /// Scripts and the runtime can ask for it by name.
    bool isMisc = false;
    int shaderIndex = 0;
    KeywordSet keywords;
    int renderQueue = 0;
    bool isCombinable = false;
    std::vector<Value> values;
    std::vector<Texture> textures;
};

/// The built-in materials, then the game's. They point into `shaders`.
std::vector<MaterialSource> ReadMaterials(Package& package, std::span<const host::ShaderSource> shaders);

/// The material database. A material's id is its position plus one.
Bytes WriteMaterialDatabase(Package& package, std::span<const host::ShaderSource> shaders,
                            std::span<const MaterialSource> materials);

}  // namespace skiff::pack
