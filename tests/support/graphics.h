#pragma once

#include <gmock/gmock.h>

#include <string>
#include <string_view>

#include "host/gfx/graphics.h"
#include "host/gfx/material.h"
#include "host/gfx/mesh.h"
#include "support/math_matchers.h"

namespace skiff::test {

constexpr Color32 kBlack(0, 0, 0), kWhite(255, 255, 255), kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);
/// What the error shader draws.
constexpr Color32 kMagenta(255, 0, 255);

/// A headless window with a real GL context, cleared to black. As it goes, any GL error raised meanwhile fails the
/// test. Keep one as a member of a fixture, or as a local.
class HeadlessGraphics {
public:
    explicit HeadlessGraphics(Vector2Int size = {64, 64});
    HeadlessGraphics(const HeadlessGraphics&) = delete;
    HeadlessGraphics& operator=(const HeadlessGraphics&) = delete;
    ~HeadlessGraphics();
};

/// The text of a shader `name` of one pass, `pass`, that fills what it draws with its `_Color` (white unless set),
/// declared through `colorMacro` (`MATERIAL_VECTOR` or `DYNAMIC_VECTOR`) and read through `MATERIAL`.
std::string OneColorShader(std::string_view name, std::string_view colorMacro, std::string_view pass);

/// One pixel of the back buffer or a target, from the bottom left. For many, take `Graphics::ReadPixels` once.
Color32 ReadPixel(int x, int y, host::RenderTexture* target = nullptr);

/// The largest difference in red, green or blue. Alpha is not compared, since the screen does not show it.
int ColorDistance(Color32 a, Color32 b);

/// `EXPECT_THAT(ReadPixel(1, 2), IsColor(kRed))`
inline auto IsColor(Color32 expected, int tolerance = 2) {
    return testing::ResultOf(
        "distance to " + ToText(expected), [expected](Color32 actual) { return ColorDistance(actual, expected); },
        testing::Le(tolerance));
}

int CountPixels(const host::Image& image, Color32 color, int tolerance = 2);
/// Pictures of different sizes differ everywhere.
int CountDifferentPixels(const host::Image& a, const host::Image& b, int tolerance = 2);

/// Writes the back buffer to pictures/<name>.png in the build tree, to be looked at.
void SavePicture(std::string_view name);

/// A rectangle at z = 0 with texture coordinates from 0 to 1, facing a camera that looks along z. With identity
/// matrices the default one covers the viewport.
Ref<host::Mesh> MakeQuad(const Rect& rect = {-1, -1, 2, 2});

/// What the device holds in one vertex stream of a mesh, read back from its GL buffer.
Bytes ReadDeviceVertices(const host::Mesh& mesh, int stream = 0);
/// The same for the indices of a readable mesh, as many as its copy holds.
Bytes ReadDeviceIndices(const host::Mesh& mesh);

/// From the text of a shader file.
Ref<host::Material> MakeMaterial(std::string_view shaderText);
/// A shader file for content folders, "Test/Plain": one colour, `_Color`, red unless a material sets it. Directives
/// appended to it apply to its pass.
inline constexpr std::string_view kPlainShader = R"(
    @shader Test/Plain
    @property _Color color 1 0 0 1
    @vertex
    void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0); }
    @fragment
    uniform vec4 _Color;
    void main() { fragColor = _Color; }
    @pass Forward
)";

/// Draws "_MainTex" times "_Color" in a pass tagged "Forward". `directives` are added to the pass, as in "@zwrite off".
Ref<host::Material> MakeUnlitMaterial(Color color = Color::White(), std::string_view directives = "");

}  // namespace skiff::test
