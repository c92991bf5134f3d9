#pragma once

#include "pack/render/material_source.h"

namespace skiff::pack {

/// One set of the shader metadata. A pass lists the programs that the materials can ask for, not every combination of
/// its keywords.
Bytes WriteShaderMetaSet(Package& package, std::span<const host::ShaderSource> shaders,
                         std::span<const MaterialSource> materials);

/// The warm-up asset: every variant that a material draws with.
Bytes WriteWarmupList(std::span<const host::ShaderSource> shaders, std::span<const MaterialSource> materials);

}  // namespace skiff::pack
