#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/gfx/shader_source.h"
#include "pack/package.h"

/// The host's shaders, materials and textures, as assets of its bundles.
namespace skiff::pack {

/// A shader file with its includes expanded and its directives checked. Its GLSL is first compiled in the client.
struct ShaderFile {
    std::string path;
    /// The bytes of its asset.
    std::string text;
    host::ShaderSource source;
};

/// Includes are looked for beside the shader, then below "shaders/" and "builtin/shaders/". Each of `directives`, such
/// as "@define BUFFER_FORM 2" or "@version 310", is read as a line before the file's first.
ShaderFile ReadShader(const Package& package, std::string_view path, std::span<const std::string> directives = {});

// A shader or texture in a bundle is named by its source path, and adding it again does nothing.
void AddShader(Package& package, std::string_view bundle, const ShaderFile& shader);
/// A PNG or JPEG file, with the settings of "<path>.json".
void AddHostTexture(Package& package, std::string_view bundle, std::string_view path);
/// The same for a picture of a cube map's six faces, +x at the top.
void AddHostCubemap(Package& package, std::string_view bundle, std::string_view path);

/// A mesh file (".mesh.json" or ".obj") as a host mesh, named by its path.
void AddHostMesh(Package& package, std::string_view bundle, std::string_view path);
/// Adds the material with its shader and textures. `settings` may give a "queue", "keywords" and "properties"; without
/// it the material has the shader's defaults.
void AddHostMaterial(Package& package, std::string_view bundle, std::string_view name, const ShaderFile& shader,
                     const Source& settings = {});

void AddBuiltinShader(Package& package, std::string_view name, const ShaderFile& shader);

/// Packs "assets/<bundle>/<name>.material.json" as "<name>.mat", and the pictures of "builtin/" as resources.
void PackHostGraphics(Package& package);

}  // namespace skiff::pack
