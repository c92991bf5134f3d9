/*
 * Prepares a GL context for tests, builds the simple shaders, meshes and materials that they draw,
 * and reads back pixels or buffer bytes to compare. A `HeadlessGraphics` comes first, since
 * drawing and reading need its context. The window outlives it and is shared by the tests of a
 * process, so the constructor resets what it relies on and the destructor clears the shader
 * globals.
 */
#include "support/graphics.h"

#include <GLES3/gl3.h>

#include <cstring>

#include "host/base/format.h"
#include "host/loop/window.h"
#include "support/paths.h"

namespace skiff::test {

std::string OneColorShader(std::string_view name, std::string_view colorMacro, std::string_view pass) {
    // The shader's own braces are doubled because `Format` takes single ones for its arguments:
    // `main() {{` comes out as `main() {`.
    return Format(R"(
        @shader {0}
        @property _Color color 1 1 1 1
        #include "include/inputs.glsl"
        {1}(_Color)
        @pass {2}
        @vertex
        void main() {{ BeginVertex(); gl_Position = WorldToClip(ObjectToWorld(aPosition.xyz)); }}
        @fragment
        void main() {{ fragColor = MATERIAL(_Color); }})",
                  name, colorMacro, pass);
}

using host::Graphics;

HeadlessGraphics::HeadlessGraphics(Vector2Int size) {
    if (!host::Window::IsOpen() && !host::Window::Open({.size = size, .isHeadless = true}))
        throw std::runtime_error("there is no GL context to test with");
    // A window that an earlier test opened still has that test's size, so the size is set even
    // when nothing was opened here.
    host::Window::SetSize(size);
    // The clear works on the current target, so the back buffer has to be selected before it.
    Graphics::SetRenderTarget({});
    Graphics::SetViewProjectionMatrices({}, {});
    Graphics::Clear(true, true, Color::Black());
}

HeadlessGraphics::~HeadlessGraphics() {
    EXPECT_EQ(Graphics::TakeErrors(), "") << "MESA_DEBUG=1 names the calls";
    // The window stays for the next test in the process; what a test set for every draw does not.
    host::ShaderGlobals::Get().Clear();
}

Color32 ReadPixel(int x, int y, host::RenderTexture* target) {
    return Graphics::ReadPixels(target).GetPixel(x, y);
}

int ColorDistance(Color32 a, Color32 b) {
    // The worst channel decides: (255, 0, 0) against (250, 3, 0) differs by 5, 3 and 0, which
    // gives 5.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

int CountPixels(const host::Image& image, Color32 color, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) count += ColorDistance(image.GetPixel(x, y), color) <= tolerance;
    }
    return count;
}

int CountDifferentPixels(const host::Image& a, const host::Image& b, int tolerance) {
    // The larger area is the answer, so 4x4 against 8x2 counts 16 even though both hold the same
    // number of pixels.
    if (a.width != b.width || a.height != b.height) return std::max(a.width * a.height, b.width * b.height);
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        // A distance equal to the tolerance still counts as the same colour, as in `CountPixels`.
        for (int x = 0; x < a.width; ++x) count += ColorDistance(a.GetPixel(x, y), b.GetPixel(x, y)) > tolerance;
    }
    return count;
}

void SavePicture(std::string_view name) {
    EXPECT_TRUE(Graphics::SaveScreenshot(BuildPath(Format("pictures/{0}.png", name))));
}

Ref<host::Mesh> MakeQuad(const Rect& rect) {
    // Lower left, upper left, lower right, upper right; `uvs` and `indices` depend on this order.
    const Vector3 corners[] = {{rect.x, rect.y, 0},
                               {rect.x, rect.GetYMax(), 0},
                               {rect.GetXMax(), rect.y, 0},
                               {rect.GetXMax(), rect.GetYMax(), 0}};
    const Vector2 uvs[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // Both triangles share the edge from 1 to 2 and run clockwise with x to the right and y up.
    // Reversing just one would let culling drop half of the quad.
    const int indices[] = {0, 1, 2, 2, 1, 3};
    auto mesh = MakeRef<host::Mesh>();
    mesh->SetVertices(corners);
    mesh->SetUVs(0, uvs);
    mesh->SetIndices(indices);
    return mesh;
}

Ref<host::Material> MakeMaterial(std::string_view shaderText) {
    return MakeRef<host::Material>(host::Shader::FromText(shaderText).Get());
}

Ref<host::Material> MakeUnlitMaterial(Color color, std::string_view directives) {
    constexpr std::string_view kShader = R"(
        @shader Test/Unlit
        @property _MainTex texture white
        @property _Color color 1 1 1 1
        VARYING vec2 uv;
        VARYING vec4 tint;
        @vertex
        uniform vec4 _MainTex_ST, _Color;
        void main() {
            uv = aTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
            tint = aColor * _Color;
            gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0);
        }
        @fragment
        uniform sampler2D _MainTex;
        void main() { fragColor = texture(_MainTex, uv) * tint; }
        @pass Forward
    )";
    // The text ends with its `@pass` line, so whatever is appended belongs to that pass.
    Ref<host::Material> material = MakeMaterial(std::string(kShader).append(directives));
    material->SetColor(host::BuiltinIds::Get().color, color);
    return material;
}

namespace {

Bytes ReadDeviceBuffer(uint32_t name, std::size_t offset, std::size_t size) {
    Bytes bytes(size);
    // Mapping a range of length zero is a GL error, so an empty read ends before any call.
    if (size == 0) return bytes;
    // Index buffers are bound here too: binding one as the element array would change the vertex
    // array that is current.
    glBindBuffer(GL_ARRAY_BUFFER, name);
    if (const void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset),
                                              static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT)) {
        // The mapped pointer is valid only until the unmap, so the bytes are copied out first.
        std::memcpy(bytes.data(), mapped, size);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        ADD_FAILURE() << "the buffer cannot be read back";
    }
    // The context's record of what is bound no longer holds.
    Graphics::ResetState();
    return bytes;
}

}  // namespace

Bytes ReadDeviceVertices(const host::Mesh& mesh, int stream) {
    const std::size_t size = mesh.GetVertexCount() * static_cast<std::size_t>(mesh.GetVertexStride(stream));
    return ReadDeviceBuffer(mesh.GetNativeVertexBufferId(stream), 0, size);
}

Bytes ReadDeviceIndices(const host::Mesh& mesh) {
    // Unlike the vertices, which are read from 0, the indices are read from the offset that the
    // mesh reports.
    return ReadDeviceBuffer(mesh.GetNativeIndexBufferId(), mesh.GetNativeIndexBufferOffset(),
                            mesh.GetIndexData().size());
}

}  // namespace skiff::test
