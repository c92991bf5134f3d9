#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/gfx/property_id.h"
#include "host/gfx/render_state.h"
#include "host/math/vector.h"

// Shader files: GLSL ES with "@" directives, described in docs/content.md. Nothing here needs a device, so the packer
// checks files with the same code that reads them in the client.

namespace skiff::host {

SKIFF_ENUM(ShaderPropertyType, int, Float, Color, Vector, Texture);

struct ShaderProperty {
    std::string name;
    PropertyId id = 0;
    ShaderPropertyType type = ShaderPropertyType::Float;
    /// A float's default is in x.
    Vector4 value{};
    /// The built-in texture that stands in while a material has none; with no name, the global of that id does.
    std::string defaultTexture;
};

/// A section of a pass's code, kept by its shader: passes that hold the same code share one copy of it, since every
/// pass starts with the code written ahead of the first, and a copied pass often changes only its states.
struct ShaderCode {
    std::size_t index = 0;
};

struct ShaderPass {
    std::string name;
    /// Renderer lists pick passes by tag. It is the pass's name unless the file gives another.
    ShaderTagId tag = 0;
    /// Bit i: the pass has variants for `ShaderSource::keywords[i]`.
    uint64_t keywordMask = 0;
    RenderState state;
    /// The fields of `state` that come from properties.
    std::vector<std::pair<RenderState::Field, PropertyId>> stateProperties;
    /// A compute kernel has only common code.
    bool isKernel = false;
    ShaderCode defines, common, vertex, fragment;
};

struct ShaderSource {
    static constexpr int kMaxKeywords = 64;
    /// Drivers lose GLSL's own file numbers, so the code is numbered as file * kLinesPerFile + line.
    static constexpr int kLinesPerFile = 100'000;

    std::string name;
    int glslVersion = 300;
    int renderQueue = RenderQueue::kGeometry;
    std::vector<ShaderProperty> properties;
    std::vector<KeywordId> keywords;
    std::vector<ShaderPass> passes;
    /// The files that the text came from.
    std::vector<std::string> files;
    /// The passes' code, each text once.
    std::vector<std::string> code;

    std::string_view GetCode(ShaderCode section) const {
        return section.index < code.size() ? std::string_view(code[section.index]) : std::string_view();
    }
};

/// Reads a shader whose includes have been expanded. Throws GraphicsError with the file and line at fault.
ShaderSource ParseShader(std::string_view text, std::string_view fileName);

/// Gives the text of an included file, or nothing when there is no such file.
using IncludeReader = std::function<std::optional<std::string>(std::string_view name)>;

/// The name under which every shader may include the start of one that draws a picture, "_MainTex", over all of its
/// target with `Graphics::MakeFullscreenQuad`: its states, a vertex stage that hands on `uv`, and the fragment stage's
/// texture. The graphics layer gives the text itself, ahead of any file of that name, so its own copy shares it.
inline constexpr std::string_view kFullscreenPassInclude = "gfx/fullscreen_pass.glsl";

/// Replaces each `#include "name"` line by that file, keeping track of where every line came from. Throws GraphicsError
/// for a missing file or one that includes itself.
std::string ExpandIncludes(std::string_view text, std::string_view fileName, const IncludeReader& readInclude);

}  // namespace skiff::host
