/*
 * Connects Dear ImGui to the host: it keeps the font atlas, draws text and pictures into draw
 * lists, renders the finished lists with the host's graphics and feeds the host's input in. The
 * font is asked for through `Want` and takes effect at the next `Prepare`, the step that may
 * rebuild the atlas. Characters that the atlas lacks are noted while text is drawn and added by
 * the `Prepare` after that, so they first appear as the fallback glyph. Draw lists carry bare
 * texture pointers, so the textures must outlive the call to `GuiRenderer::Draw` that consumes the
 * lists.
 */
#include "host/gui/gui_backend.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include "host/font/font.h"
#include "host/gfx/graphics.h"
#include "host/gfx/shader.h"
#include "host/input/input.h"

namespace skiff::host {
namespace {

constexpr ImWchar kReplacement = 0xFFFD;

/// ASCII, CJK punctuation, full-width forms and the replacement mark, as pairs closed by 0.
constexpr ImWchar kBaseRanges[] = {0x0020, 0x007E, 0x3000, 0x303F, 0xFF00, 0xFFEF, kReplacement, kReplacement, 0};

// Positions arrive in pixels from the top-left corner and y is flipped on the way to clip space:
// on an 800 × 600 screen, (0, 0) becomes (-1, 1) and (800, 600) becomes (1, -1).
constexpr std::string_view kShaderText = R"(
@shader "Hidden/Gui"
@pass Gui
@cull off
@ztest always
@zwrite off
@blend SrcAlpha OneMinusSrcAlpha One OneMinusSrcAlpha
VARYING vec2 uv;
VARYING vec4 color;
@vertex
uniform vec4 _GuiScreen;
void main() {
    uv = aTexCoord0.xy;
    color = aColor;
    gl_Position = vec4(aPosition.x / _GuiScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / _GuiScreen.y * 2.0, 0.0, 1.0);
}
@fragment
uniform sampler2D _MainTex;
void main() { fragColor = color * texture(_MainTex, uv); }
)";

/// Walks UTF-8, giving the replacement mark for each broken sequence.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    // Through unsigned char, since a plain char may be negative and would break the shifts and
    // comparisons below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // A stray continuation byte, or a sequence cut off by the end, uses up one byte, so a walk
    // always moves on. `at` must be inside the text on entry.
    if (length == 0 || at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    // The mask keeps the payload bits of the lead. For E2 82 AC it leaves 2, then the loop gives
    // 0x82 and at last 0x20AC.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            // Stops at the byte that broke the sequence, which is then read as a lead: E4 41 42
            // gives the mark, then A and B.
            at += i;
            return kReplacement;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    at += length;
    // Least code for each length, to refuse overlong forms: C0 80 decodes to 0, which is below
    // 0x80. The whole sequence is already consumed here, so it gives a single mark.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
    return code;
}

void AppendUtf8(std::string& out, char32_t code) {
    char bytes[5] = {};
    ImTextCharToUtf8(bytes, static_cast<unsigned int>(code));
    out += bytes;
}

}  // namespace

// The first font that is not null wins between two calls of `Prepare`: null, A, B gives A. A null
// alone still counts as a wish, for the GUI's own font.
void GuiFonts::Want(Font* skinFont) {
    if (!isWantSeen || (skinFont && !wanted)) wanted = skinFont;
    isWantSeen = true;
}

// Must run between ImGui frames, as a rebuild replaces the atlas, its texture and the `ImFont`
// pointers that `Pick` hands out.
void GuiFonts::Prepare() {
    if (!noted.empty()) {
        extra.insert(noted.begin(), noted.end());
        noted.clear();
        isBuilt = false;
    }
    // A font destroyed meanwhile leaves the GUI's own.
    if (isWantSeen && wanted.Get() != builtFont) {
        font = wanted;
        builtFont = wanted.Get();
        isBuilt = false;
    }
    isWantSeen = false;
    wanted = nullptr;
    if (!isBuilt) Build();
}

void GuiFonts::Build() {
    isBuilt = true;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    // The closing 0 is left off so that the extra characters can follow, each as a range of one:
    // 0x4E00 adds the pair 0x4E00, 0x4E00. ImGui keeps only a pointer to the ranges, so they must
    // stay unchanged until the atlas is built below.
    ranges.assign(std::begin(kBaseRanges), std::end(kBaseRanges) - 1);
    for (const ImWchar code : extra) ranges.insert(ranges.end(), {code, code});
    ranges.push_back(0);

    const ByteSpan file = font ? font->GetFileData() : ByteSpan();
    for (std::size_t i = 0; i < std::size(kSizes); ++i) {
        ImFontConfig config;
        config.SizePixels = static_cast<float>(kSizes[i]);
        config.OversampleH = 1;
        config.PixelSnapH = true;
        if (file.empty()) {
            fonts[i] = atlas.AddFontDefault(&config);
            continue;
        }
        // The atlas reads the file only while it is built, and the font keeps it.
        config.FontDataOwnedByAtlas = false;
        fonts[i] = atlas.AddFontFromMemoryTTF(const_cast<uint8_t*>(file.data()), static_cast<int>(file.size()),
                                              config.SizePixels, &config, ranges.data());
        if (!fonts[i]) fonts[i] = atlas.AddFontDefault(&config);
    }

    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // This call is what builds the atlas; the fonts above were only registered.
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    texture = MakeRef<Texture2D>(width, height);
    texture->SetName("GuiFontAtlas");
    texture->Upload({pixels, static_cast<std::size_t>(width) * height * 4}, false, true);
    // Stored as the base class pointer because `Draw` reads the id back as `Texture*`.
    atlas.SetTexID(static_cast<Texture*>(texture.Get()));
    // Frees the pixels in main memory, so it has to come after the upload.
    atlas.ClearTexData();
}

// Gives the font of the nearest built size, which the callers then scale to the exact one. On a
// tie the earlier entry stays: between 16 and 24, a request for 20 takes whichever is listed
// first.
ImFont* GuiFonts::Pick(int size) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < std::size(kSizes); ++i) {
        if (std::abs(kSizes[i] - size) < std::abs(kSizes[best] - size)) best = i;
    }
    return fonts[best];
}

// Measures the same cleaned text that `Draw` shows, so the two agree. The height is at least
// `size`, even for empty text, so an empty row does not collapse.
Vector2 GuiFonts::Measure(std::string_view text, int size) {
    if (text.empty()) return {0, static_cast<float>(size)};
    std::string scratch;
    const std::string_view shown = Shown(text, scratch);
    const ImVec2 measured =
        Pick(size)->CalcTextSizeA(static_cast<float>(size), FLT_MAX, 0, shown.data(), shown.data() + shown.size());
    return {measured.x, std::max(measured.y, static_cast<float>(size))};
}

void GuiFonts::Draw(ImDrawList& list, std::string_view text, int size, ImVec2 at, ImU32 color) {
    std::string scratch;
    const std::string_view shown = Shown(text, scratch);
    // The atlas always has the printable ASCII characters.
    if (shown.data() != text.data()) Note(shown);
    list.AddText(Pick(size), static_cast<float>(size), at, color, shown.data(), shown.data() + shown.size());
}

// Replaces what the atlas cannot hold: a tab or a character above 0xFFFF becomes the mark, while a
// newline stays. The result can be longer than the input, since a tab of one byte turns into a
// mark of three.
std::string GuiFonts::Clean(std::string_view text) const {
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char32_t code = NextCodePoint(text, at);
        const bool isControl = (code < 0x20 && code != '\n') || code == 0x7F;
        // The atlas holds the basic plane only.
        AppendUtf8(clean, isControl || code > 0xFFFF ? kReplacement : code);
    }
    return clean;
}

// The view points into `text` or into `scratch`, so both must outlive it.
std::string_view GuiFonts::Shown(std::string_view text, std::string& scratch) const {
    const bool isPlain = std::ranges::all_of(text, [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\n'; });
    if (isPlain) return text;
    scratch = Clean(text);
    return scratch;
}

// Looks at the first font alone, since `Build` makes the sizes from the same file and ranges.
void GuiFonts::Note(std::string_view text) {
    const ImFont* known = fonts[0];
    if (!known) return;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t code = NextCodePoint(text, at);
        if (code < 0x20 || code > 0xFFFF) continue;
        const auto wide = static_cast<ImWchar>(code);
        // `extra` also stops repeats: a character still without a glyph after its rebuild is not
        // noted again.
        if (known->FindGlyphNoFallback(wide) || extra.contains(wide)) continue;
        // A character that the file lacks would rebuild the atlas every frame for nothing.
        if (font && !font->HasCharacter(code)) {
            extra.insert(wide);
            continue;
        }
        noted.insert(wide);
    }
}

void GuiRenderer::AddImage(ImDrawList& list, Texture2D& texture, ImVec2 min, ImVec2 max) {
    texturesInUse.emplace_back(&texture);
    // The v coordinates are swapped because texture rows count from the bottom while y grows
    // downwards here.
    list.AddImage(static_cast<Texture*>(&texture), min, max, {0, 1}, {1, 0});
}

// Joins the lists into one mesh with a submesh for each visible command, then draws these in list
// order, since later elements must cover earlier ones.
void GuiRenderer::Draw(const ImDrawData& data, Vector2 screenSize) {
    if (!material) {
        material = MakeRef<Material>(Shader::FromText(kShaderText, "gui").Get());
        mesh = MakeRef<Mesh>();
        mesh->SetName("GuiLists");
        mesh->MarkDynamic();
    }
    if (data.TotalVtxCount > 0 && screenSize.x > 0 && screenSize.y > 0) {
        static constexpr VertexAttributeDescriptor kLayout[] = {
            {VertexAttribute::Position, VertexFormat::Float32, 2},
            {VertexAttribute::TexCoord0, VertexFormat::Float32, 2},
            {VertexAttribute::Color, VertexFormat::UNorm8, 4},
        };
        // The vertices are copied byte for byte, so the layout must match: 8 bytes of position, 8
        // of texture coordinates and 4 of color. Indices are sent as UInt16.
        static_assert(sizeof(ImDrawVert) == 20 && sizeof(ImDrawIdx) == 2);

        std::vector<uint8_t> vertices;
        std::vector<uint8_t> indices;
        vertices.reserve(static_cast<std::size_t>(data.TotalVtxCount) * sizeof(ImDrawVert));
        indices.reserve(static_cast<std::size_t>(data.TotalIdxCount) * sizeof(ImDrawIdx));
        struct Command {
            SubMeshDescriptor subMesh;
            Texture* texture;
            Rect clip;
        };
        std::vector<Command> commands;
        int baseVertex = 0;
        int baseIndex = 0;
        for (int l = 0; l < data.CmdListsCount; ++l) {
            const ImDrawList& list = *data.CmdLists[l];
            const auto* vtx = reinterpret_cast<const uint8_t*>(list.VtxBuffer.Data);
            const auto* idx = reinterpret_cast<const uint8_t*>(list.IdxBuffer.Data);
            vertices.insert(vertices.end(), vtx, vtx + list.VtxBuffer.Size * sizeof(ImDrawVert));
            indices.insert(indices.end(), idx, idx + list.IdxBuffer.Size * sizeof(ImDrawIdx));
            for (const ImDrawCmd& command : list.CmdBuffer) {
                if (command.UserCallback || command.ElemCount == 0) continue;
                const ImVec4& c = command.ClipRect;
                if (c.z <= c.x || c.w <= c.y) continue;
                // Indices count from the start of their own list, so the base vertex shifts them.
                // After a list of 100 vertices and 150 indices, a command at index offset 6 starts
                // at 156 with base vertex 100. For the clip, y from 100 to 250 on a screen 600
                // high becomes rows 350 to 500.
                commands.push_back({{.indexStart = baseIndex + static_cast<int>(command.IdxOffset),
                                     .indexCount = static_cast<int>(command.ElemCount),
                                     .baseVertex = baseVertex + static_cast<int>(command.VtxOffset)},
                                    static_cast<Texture*>(command.GetTexID()),
                                    // The scissor counts rows from the bottom.
                                    Rect::MinMax(c.x, screenSize.y - c.w, c.z, screenSize.y - c.y)});
            }
            baseVertex += list.VtxBuffer.Size;
            baseIndex += list.IdxBuffer.Size;
        }

        mesh->SetVertexBufferParams(data.TotalVtxCount, kLayout);
        mesh->SetVertexBufferData(vertices);
        mesh->SetIndexBufferParams(data.TotalIdxCount, IndexFormat::UInt16);
        mesh->SetIndexBufferData(indices);
        mesh->SetSubMeshCount(static_cast<int>(commands.size()));
        for (std::size_t i = 0; i < commands.size(); ++i) {
            mesh->SetSubMesh(static_cast<int>(i), commands[i].subMesh,
                             MeshUpdateFlags::DontRecalculateBounds | MeshUpdateFlags::DontNotifyMeshUsers);
        }

        material->SetVector(PropertyToId("_GuiScreen"), {screenSize.x, screenSize.y, 0, 0});
        const PropertyId mainTex = BuiltinIds::Get().mainTex;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            Graphics::EnableScissor(commands[i].clip);
            // A command without a texture samples white, which leaves the vertex color as it is.
            block.SetTexture(mainTex, commands[i].texture ? commands[i].texture : Texture2D::GetWhite());
            Graphics::DrawMesh(*mesh, Matrix4x4::Identity(), *material, static_cast<int>(i), 0, &block);
        }
        // Otherwise later drawing would stay cut to the last command's clip.
        Graphics::DisableScissor();
    }
    // Done even when nothing was drawn, so that the references do not pile up.
    texturesInUse.clear();
}

// Fills the state that ImGui reads in `NewFrame`, so it has to run before that.
void FeedInput(ImGuiIO& io, Vector2 screenSize) {
    io.DisplaySize = {screenSize.x, screenSize.y};
    // A fixed step: key repeat, double clicks and the caret's blinking count passes, 60 to a
    // second, not real time.
    io.DeltaTime = 1.0f / 60;

    // Positions come from the bottom-left.
    const std::span<const Touch> touches = Input::GetTouches();
    Vector2 position = Input::GetMousePosition();
    bool isDown = Input::GetMouseButton(PointerButton::Left);
    // While the mouse is idle the first touch plays its part; a lifted touch still gives its
    // position, so the release lands on the element under it.
    if (!Input::IsMouseInUse() && !touches.empty()) {
        position = touches.front().position;
        isDown = !touches.front().IsLifted();
    }
    io.MousePos = {position.x, screenSize.y - position.y};
    io.MouseDown[0] = isDown;
    io.MouseDown[1] = Input::GetMouseButton(PointerButton::Right);
    io.MouseWheel = Input::GetScrollDelta().y;
    io.MouseWheelH = Input::GetScrollDelta().x;

    io.KeyCtrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
    io.KeyShift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    io.KeyAlt = Input::GetKey(KeyCode::LeftAlt) || Input::GetKey(KeyCode::RightAlt);
    io.KeySuper = Input::GetKey(KeyCode::LeftCommand) || Input::GetKey(KeyCode::RightCommand);
    std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
    // Only the keys that ImGui has mapped are polled; `KeysDown` is indexed by the host's key
    // codes, and unmapped entries are negative.
    for (const int code : io.KeyMap) {
        if (code >= 0 && code < static_cast<int>(std::size(io.KeysDown))) {
            const auto key = static_cast<KeyCode>(code);
            io.KeysDown[code] = Input::GetKey(key) || Input::GetKeyDown(key);
        }
    }
    for (const KeyEvent& event : Input::GetKeyEvents()) {
        if (event.code == KeyCode::None && event.character != 0) io.AddInputCharacterUTF16(event.character);
        // Each press counts, even one that follows a press of the frame before without a frame between.
        const int code = static_cast<int>(event.code);
        if (code > 0 && code < static_cast<int>(std::size(io.KeysDown))) {
            io.KeysDown[code] = true;
            // `NewFrame` turns -1 into 0 for a key that is down, which ImGui takes as a fresh
            // press; a duration left from the frame before would read as a held key.
            io.KeysDownDuration[code] = -1;
        }
    }
}

}  // namespace skiff::host
