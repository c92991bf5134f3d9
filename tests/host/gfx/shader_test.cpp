/*
 * Checks the shader layer at two levels. The plain tests send shader text through ExpandIncludes
 * and ParseShader and look at the error thrown or at the parsed passes. The fixture tests build
 * small materials from text, draw a quad into an 8 by 8 headless back buffer and compare pixels
 * with the colours that block, material and global values should give, sometimes with the counters
 * of Graphics as well. The draw helper does not clear, so a test that expects nothing to be drawn
 * depends on what was there before, and the order of draws and clears matters. Global values live
 * in a shared object outside the fixture, and many tests take out what they set.
 */
#include <GLES3/gl3.h>

#include <functional>
#include <optional>

#include "host/base/format.h"
#include "host/gfx/gl/context.h"
#include "host/loop/window.h"
#include "support/graphics.h"
#include "support/log_capture.h"

namespace skiff::host {
namespace {

using namespace test;
using testing::HasSubstr;
using testing::ThrowsMessage;

// Passes positions straight to clip space, so the matrix given to a draw has no effect on
// materials made by Painting. The closing newline matters, because Painting puts @fragment
// directly after this text.
constexpr std::string_view kFlatVertex = "@vertex\nvoid main() { gl_Position = vec4(aPosition.xyz, 1.0); }\n";

/// A shader whose one pass covers the screen with `color`.
Ref<Material> Painting(std::string_view declarations, std::string_view color) {
    // Doubled braces are Format's escape for literal ones, so main keeps its body while {2} takes
    // the colour expression. The declarations stand ahead of @pass and may hold directives such as
    // @cull or @keywords as well as GLSL.
    return MakeMaterial(Format("@shader Test\n{0}\n@pass Only\n{1}@fragment\nvoid main() {{ fragColor = {2}; }}",
                               declarations, kFlatVertex, color));
}

/// A texture of one texel.
Ref<Texture2D> Solid(Color32 color) {
    const auto texture = MakeRef<Texture2D>(1, 1);
    texture->Fill(color.ToColor());
    texture->Apply();
    return texture;
}

// Members are built in the order they stand and destroyed in reverse, so the graphics exist before
// the quad is made and until after it is gone. gtest makes a new fixture for each test, but the
// globals are held by reference and are not renewed with it.
class ShaderTest : public testing::Test {
protected:
    // Reads a pixel near the middle of the target and clears nothing first, so a draw that is
    // culled returns the colour that an earlier draw or clear left.
    Color32 Paint(Material& material, const PropertyBlock* block = nullptr) {
        Graphics::DrawMesh(*quad, {}, material, 0, -1, block);
        return ReadPixel(4, 4);
    }

    HeadlessGraphics graphics{{8, 8}};
    Ref<Mesh> quad = MakeQuad();
    ShaderGlobals& globals = ShaderGlobals::Get();
};

TEST(ShaderFile, FaultsNameTheirFileAndLine) {
    // Each case pairs a text with a part of the message it must give. Lines count from 1, so a
    // fault after one newline is at a.shader:2, and a fault inside an include carries the
    // include's name and its own line.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"@shader A\n@colour red", "a.shader:2: unknown directive @colour"},
        {"@shader A\n\n@blend One Many", "a.shader:3: \"Many\""},
        {"@shader A\n@property _C color 1 1", "a.shader:2: the default of _C"},
        {"@shader A\n@property _T texture plaid", "no built-in texture \"plaid\""},
        {"@shader A\n@stencil ref 1 comp", "\"comp\" is not a stencil setting"},
        {"@shader A\n@queue 9000", "not a queue"},
        {"@shader A\n@pass P\n@vertex\nvoid main() {}", "pass P needs @vertex and @fragment"},
        {"@pass P", "no @shader"},
        {"@shader A\n#include \"bad.glsl\"", "bad.glsl:2: @cull has the wrong number"},
        {"@shader A\n#include \"none.glsl\"", "a.shader:2: there is no include file none.glsl"},
        {"@shader A\n#include \"loop.glsl\"", "loop.glsl includes itself"},
    };
    const IncludeReader includes = [](std::string_view name) -> std::optional<std::string> {
        if (name == "none.glsl") return std::nullopt;
        return name == "bad.glsl" ? "\n@cull" : "#include \"loop.glsl\"";
    };
    for (const auto& [text, message] : cases) {
        // Expansion and parsing both run inside the checked lambda, because a missing or looping
        // include and a bad directive are found at different steps.
        EXPECT_THAT([&] { ParseShader(ExpandIncludes(text, "a.shader", includes), "a.shader"); },
                    ThrowsMessage<GraphicsError>(HasSubstr(std::string(message))));
    }
}

TEST(ShaderFile, TheFullscreenPassComesFromTheGraphicsLayerAheadOfAnyFileOfItsName) {
    // Would make the parse fail if its text were used, since a bare @cull has the wrong number of
    // arguments. That the parse succeeds shows that the built-in include wins over the reader.
    const IncludeReader broken = [](std::string_view) -> std::optional<std::string> { return "@cull"; };
    const std::string text =
        Format("@shader A\n#include \"{0}\"\n@pass P\n@fragment\nvoid main() {{}}", kFullscreenPassInclude);
    const ShaderSource source = ParseShader(ExpandIncludes(text, "a.shader", broken), "a.shader");
    // Stops the test when the count is wrong, because the next line takes a reference to the first
    // pass.
    ASSERT_EQ(source.passes.size(), 1u);
    const ShaderPass& pass = source.passes[0];
    EXPECT_EQ(pass.state.values[RenderState::kZTest], static_cast<float>(CompareFunction::Always));
    EXPECT_EQ(pass.state.values[RenderState::kZWrite], 0);
    // The text gives pass P a fragment stage and nothing else, so the vertex code, the sampler
    // declaration and both depth states must have come from the include.
    EXPECT_THAT(source.GetCode(pass.vertex), HasSubstr("uv = aTexCoord0.xy;"));
    EXPECT_THAT(source.GetCode(pass.fragment), HasSubstr("uniform sampler2D _MainTex;"));
}

TEST(ShaderFile, PassesShareTheCodeTheyHoldAlikeAndKeepWhatEachAdds) {
    // Counted in lines of this text, A's mains are at 6 and 8, B's addition is at 12 and C's mains
    // are at 15 and 17. B starts as a copy of A, so its define and its fragment code follow what A
    // already has.
    const ShaderSource source = ParseShader(
        "@shader S\n@define BOTH\nfloat shared;\n@pass A\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n"
        "@copypass A B\n@define B_ONLY\n@fragment\nfloat more;\n"
        "@pass C\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n",
        "s.shader");
    ASSERT_EQ(source.passes.size(), 3u);
    const ShaderPass& a = source.passes[0];
    const ShaderPass& b = source.passes[1];
    const ShaderPass& c = source.passes[2];
    EXPECT_EQ(source.GetCode(a.defines), "#define BOTH 1\n");
    EXPECT_EQ(source.GetCode(b.defines), "#define BOTH 1\n#define B_ONLY 1\n");
    EXPECT_EQ(source.GetCode(a.fragment), "#line 8\nvoid main() {}\n");
    EXPECT_EQ(source.GetCode(b.fragment), "#line 8\nvoid main() {}\n#line 12\nfloat more;\n");
    // C's main reads like A's, but the #line before it says 15 instead of 6. The stored texts
    // therefore differ and cannot be shared.
    EXPECT_EQ(source.GetCode(c.vertex), "#line 15\nvoid main() {}\n");
    for (const ShaderPass* pass : {&b, &c}) {
        EXPECT_EQ(source.GetCode(pass->common), "#line 3\nfloat shared;\n");
        EXPECT_EQ(pass->common.index, a.common.index);
    }
    // Equal indices mean that two passes refer to one stored piece. B adds nothing to the vertex
    // stage and C adds no define, so both keep A's piece there.
    EXPECT_EQ(b.vertex.index, a.vertex.index);
    EXPECT_EQ(c.defines.index, a.defines.index);
    EXPECT_EQ(source.code.size(), 8u);
}

TEST_F(ShaderTest, OneThatDoesNotCompileNamesTheIncludeOnceAndDrawsMagenta) {
    const std::string text =
        Format("@shader Broken\n@pass P\n{0}@fragment\n#include \"lib.glsl\"\nvoid main() {{}}", kFlatVertex);
    // The faulty line is the fifth. The blank line and the skipped #ifdef block before it must
    // still be counted for the log to say lib.glsl:5.
    const auto library = [](std::string_view) { return "#ifdef NEVER\n\nfloat a;\n#endif\nfloat b = nonsense;"; };
    const Ref<Material> material = MakeMaterial(ExpandIncludes(text, "broken.shader", library));
    LogCapture log;
    EXPECT_FALSE(material->SetPass(0));
    EXPECT_THAT(Paint(*material), IsColor(kMagenta));
    // SetPass and the draw have both met the broken shader by now, yet its fault may be logged
    // just once.
    EXPECT_EQ(log.Count("lib.glsl:5("), 1);

    const Ref<Material> orphan = MakeUnlitMaterial(kGreen.ToColor());
    orphan->GetShader()->Destroy();
    // The broken material has just painted this pixel magenta, so without the clear an orphan that
    // drew nothing would pass too.
    Graphics::Clear(true, true, Color::Black());
    EXPECT_THAT(Paint(*orphan), IsColor(kMagenta));
}

TEST_F(ShaderTest, ValuesComeFromTheBlockThenTheMaterialThenTheGlobals) {
    const PropertyId tint = PropertyToId("_Tint");
    const Ref<Material> material = Painting("uniform vec4 _Tint;", "_Tint");
    // Nothing has set _Tint yet, so the uniform reads as zeros.
    EXPECT_THAT(Paint(*material), IsColor(kBlack));
    globals.SetColor(tint, kRed.ToColor());
    EXPECT_THAT(Paint(*material), IsColor(kRed));
    // Cloned before the material gets a tint of its own, so the clone holds none and keeps
    // following the global. It still paints red at the end, after the original has turned green.
    const Ref<Material> clone = material->Clone();
    material->SetColor(tint, kGreen.ToColor());
    EXPECT_THAT(Paint(*material), IsColor(kGreen));
    PropertyBlock block;
    block.SetColor(tint, kBlue.ToColor());
    EXPECT_THAT(Paint(*material, &block), IsColor(kBlue));
    EXPECT_THAT(Paint(*clone), IsColor(kRed));
}

TEST_F(ShaderTest, AVersionTellsMaterialsOfTheSameValuesApart) {
    const PropertyId tint = PropertyToId("_Tint"), blend = PropertyToId("_DstBlend");
    const Ref<Material> material = Painting("uniform vec4 _Tint;", "_Tint");
    material->SetFloat(blend, 1);
    material->SetColor(tint, kRed.ToColor());
    const Ref<Material> clone = material->Clone();
    EXPECT_EQ(clone->GetPropertyVersion(), material->GetPropertyVersion()) << "a clone holds the same values";
    // Writing what is already there changes nothing; anything else gives a version that nothing held before.
    clone->SetFloat(blend, 1);
    clone->SetColor(tint, kRed.ToColor());
    EXPECT_EQ(clone->GetPropertyVersion(), material->GetPropertyVersion());
    // Going from 1 to negative zero and back makes two changes, so the version moves on although
    // the values end up equal to the material's. Equal versions stand for equal values, but equal
    // values may have different versions.
    clone->SetFloat(blend, -0.0f);
    clone->SetFloat(blend, 1);
    EXPECT_NE(clone->GetPropertyVersion(), material->GetPropertyVersion()) << "a value changed and changed back";
    const uint64_t older = material->GetPropertyVersion();
    material->SetColor(tint, kGreen.ToColor());
    EXPECT_NE(material->GetPropertyVersion(), older);
    EXPECT_NE(material->GetPropertyVersion(), clone->GetPropertyVersion());
    EXPECT_THAT(Paint(*material), IsColor(kGreen));

    PropertyBlock block;
    // Zero is the version of a block that holds nothing, both before the first set and after
    // Clear.
    EXPECT_EQ(block.GetVersion(), 0u);
    block.SetFloat(blend, 2);
    EXPECT_NE(block.GetVersion(), 0u);
    block.Clear();
    EXPECT_EQ(block.GetVersion(), 0u) << "empty blocks hold the same values";
}

// A draw keeps what it found before while its sources stand, so these change them in every way that it must notice.
TEST_F(ShaderTest, WhatADrawFindsFollowsEveryChangeOfItsSources) {
    const PropertyId map = PropertyToId("_Map"), tint = PropertyToId("_Tint"), rows = PropertyToId("Rows");
    const Ref<Texture2D> red = Solid(kRed), green = Solid(kGreen), blue = Solid(kBlue);
    const Ref<Material> first =
        Painting("uniform sampler2D _Map; uniform vec4 _Tint;", "texture(_Map, vec2(0.5)) + _Tint");
    // Cloned before either material has a map, so both take the global one. With the green map,
    // the first gives green plus a zero tint, and the second gives green plus blue, which is (0,
    // 255, 255).
    const Ref<Material> second = first->Clone();
    second->SetColor(tint, kBlue.ToColor());
    globals.SetTexture(map, red.Get());
    EXPECT_THAT(Paint(*first), IsColor(kRed));
    globals.SetTexture(map, green.Get());
    EXPECT_THAT(Paint(*first), IsColor(kGreen));
    // Materials that take turns each give their own values.
    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_THAT(Paint(*second), IsColor({0, 255, 255}));
        EXPECT_THAT(Paint(*first), IsColor(kGreen));
    }
    first->SetTexture(map, blue.Get());
    EXPECT_THAT(Paint(*first), IsColor(kBlue));
    // The material still has blue set as its own map here. The lookup has to notice that it is
    // destroyed and go on to the global map, last set to green.
    blue->Destroy();
    EXPECT_THAT(Paint(*first), IsColor(kGreen)) << "a destroyed texture is looked past";

    const Vector4 white[] = {Vector4(1, 1, 1, 1)};
    // Four elements of 16 bytes match the std140 block of four vec4, 64 bytes in all. One row is
    // uploaded, and it is the one that the fragment reads.
    const auto buffer = MakeRef<GpuBuffer>(4, 16, GpuBufferKind::Constant);
    ASSERT_TRUE(buffer->SetData(BytesOf(white)));
    const Ref<Material> reader = Painting("layout(std140) uniform Rows { vec4 rows[4]; };", "rows[0]");
    globals.SetBuffer(rows, buffer.Get());
    EXPECT_THAT(Paint(*reader), IsColor(kWhite));
    buffer->Destroy();
    EXPECT_THAT(Paint(*reader), IsColor(kBlack)) << "a destroyed buffer reads as zeros";
    // The globals are not the test's own, so the texture and the buffer made here are taken out of
    // them before the test ends.
    globals.SetTexture(map, nullptr);
    globals.SetBuffer(rows, nullptr);
}

// Materials of one program that take turns, as a scene's do, skip what neither holds while no global was set since
// the last draw; every kind of global set between two turns must still reach the next one, whichever material draws it.
TEST_F(ShaderTest, MaterialsTakingTurnsSeeEveryGlobalSetBetweenThem) {
    const PropertyId map = PropertyToId("_Map"), tint = PropertyToId("_Tint"), gain = PropertyToId("_Gain"),
                     rows = PropertyToId("Rows"), cull = PropertyToId("_CullMode");
    const Ref<Texture2D> red = Solid(kRed), green = Solid(kGreen);
    const Vector4 blueRow[] = {Vector4(0, 0, 1, 0)}, noRow[] = {Vector4()};
    const auto blueRows = MakeRef<GpuBuffer>(1, 16, GpuBufferKind::Constant);
    const auto noRows = MakeRef<GpuBuffer>(1, 16, GpuBufferKind::Constant);
    ASSERT_TRUE(blueRows->SetData(BytesOf(blueRow)) && noRows->SetData(BytesOf(noRow)));
    // One shader reads every kind of global tried below: a texture, a vector, a buffer and a
    // render state. Its colour is map times gain plus tint plus row, so the channels tell which
    // values arrived.
    const Ref<Material> first = Painting(
        "@cull [_CullMode]\nuniform sampler2D _Map; uniform vec4 _Tint; uniform float _Gain;\n"
        "layout(std140) uniform Rows { vec4 row; };",
        "texture(_Map, vec2(0.5)) * _Gain + _Tint + row");
    first->SetFloat(gain, 1);
    const Ref<Material> second = first->Clone();
    // These two writes leave the gain at 1 but give the second material a version of its own. With
    // equal versions the draws would not count as turns between materials of different values.
    second->SetFloat(gain, 0.5f);
    second->SetFloat(gain, 1);
    ASSERT_NE(first->GetPropertyVersion(), second->GetPropertyVersion());
    globals.SetTexture(map, red.Get());
    globals.SetBuffer(rows, noRows.Get());
    // Despite its name this returns the colour painted. The clear to magenta comes first so that a
    // culled quad shows as magenta.
    const auto isDrawn = [&](Material& drawn) {
        Graphics::Clear(true, true, kMagenta.ToColor());
        return Paint(drawn);
    };

    // The changes add up from row to row. The red map gives way to green, the red tint makes it
    // (255, 255, 0) and the blue row makes it white; culling leaves the magenta clear, and Off
    // brings white back. After the globals are cleared all terms are zero, and black instead of
    // magenta shows that the quad is still drawn.
    const std::pair<std::function<void()>, Color32> changes[] = {
        {[&] {}, kRed},
        {[&] { globals.SetTexture(map, green.Get()); }, kGreen},
        {[&] { globals.SetColor(tint, kRed.ToColor()); }, Color32(255, 255, 0)},
        {[&] { globals.SetBuffer(rows, blueRows.Get()); }, kWhite},
        {[&] { globals.SetFloat(cull, ToUnderlying(CullMode::Front)); }, kMagenta},
        {[&] { globals.SetFloat(cull, ToUnderlying(CullMode::Off)); }, kWhite},
        {[&] { globals.Clear(); }, kBlack},
    };
    for (std::size_t turn = 0; turn < std::size(changes); ++turn) {
        const auto& [change, expected] = changes[turn];
        // The change comes between the two materials' draws, and then the other draws first.
        Material& before = turn % 2 == 0 ? *first : *second;
        Material& after = turn % 2 == 0 ? *second : *first;
        // Draws with the globals as they were, so that this material has something kept from
        // before the change. Its colour is not checked here.
        isDrawn(before);
        change();
        EXPECT_THAT(isDrawn(after), IsColor(expected)) << "change " << turn;
        EXPECT_THAT(isDrawn(before), IsColor(expected)) << "change " << turn << ", the other material";
    }
}

// A draw whose sources stand binds nothing again, so these change GL's bindings or the globals behind its back.
TEST_F(ShaderTest, ADrawWhoseSourcesStandSeesWhatOthersChangedMeanwhile) {
    const PropertyId map = PropertyToId("_Map"), other = PropertyToId("_Other"), tint = PropertyToId("_Tint");
    const Ref<Texture2D> red = Solid(kRed), green = Solid(kGreen);
    const Ref<Material> reader = Painting("uniform sampler2D _Map;", "texture(_Map, vec2(0.5))");
    const Ref<Material> another = Painting("uniform sampler2D _Other;", "texture(_Other, vec2(0.5))");
    another->SetTexture(other, green.Get());
    globals.SetTexture(map, red.Get());
    EXPECT_THAT(Paint(*reader), IsColor(kRed));
    EXPECT_THAT(Paint(*another), IsColor(kGreen));
    EXPECT_THAT(Paint(*reader), IsColor(kRed)) << "another program bound its texture to the same unit";

    // Puts the green texture on unit 0 by raw GL calls, which do not pass through Graphics. The
    // call to ResetState is what tells it that its record of the bindings no longer holds.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, green->GetNativeId());
    Graphics::ResetState();
    EXPECT_THAT(Paint(*reader), IsColor(kRed)) << "GL was changed by someone who then said so";

    const auto target = MakeRef<RenderTexture>(RenderTextureDescriptor{8, 8});
    Graphics::SetRenderTarget(target);
    Graphics::Clear(true, true, Color::Black());
    Graphics::DrawMesh(*quad, {}, *reader, 0, -1);
    // Pixel (4, 4) lies outside a 1 by 1 viewport, so the last draw can turn it red only if the
    // target's viewport is set again. The clear still reaches the whole target, because glClear
    // ignores the viewport.
    glViewport(0, 0, 1, 1);
    Graphics::ResetState();
    Graphics::Clear(true, true, Color::Black());
    Graphics::DrawMesh(*quad, {}, *reader, 0, -1);
    EXPECT_THAT(ReadPixel(4, 4, target.Get()), IsColor(kRed)) << "the viewport was changed behind the target's back";
    Graphics::SetRenderTarget({});

    const Ref<Material> tinted = Painting("uniform vec4 _Tint;", "_Tint");
    globals.SetColor(tint, kBlue.ToColor());
    EXPECT_THAT(Paint(*tinted), IsColor(kBlue));
    GLint program = 0;
    // glUniform4f writes to the program in use, so GL is asked which one that is. Uniform values
    // stay with their program, so a draw that sent nothing again would come out red.
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glUniform4f(glGetUniformLocation(static_cast<GLuint>(program), "_Tint"), 1, 0, 0, 1);
    Graphics::ResetState();
    EXPECT_THAT(Paint(*tinted), IsColor(kBlue)) << "someone sent the program's uniform and then said so";
    globals.Clear();
    EXPECT_THAT(Paint(*tinted), IsColor(kBlack)) << "the globals were cleared";
}

// Materials of one program that take turns mostly hold one texture, which stays bound while nothing else takes its
// unit.
TEST_F(ShaderTest, MaterialsTakingTurnsWithOneTextureGetItBackAfterAnotherTookTheUnit) {
    const PropertyId map = PropertyToId("_Map"), tint = PropertyToId("_Tint"), other = PropertyToId("_Other");
    const Ref<Texture2D> red = Solid(kRed), green = Solid(kGreen);
    const Ref<Material> first =
        Painting("uniform sampler2D _Map; uniform vec4 _Tint;", "texture(_Map, vec2(0.5)) + _Tint");
    first->SetTexture(map, red.Get());
    // Cloned after the map is set, so both materials hold the red texture themselves. The second
    // adds a blue tint, and red plus blue is magenta.
    const Ref<Material> second = first->Clone();
    second->SetColor(tint, kBlue.ToColor());
    const Ref<Material> another = Painting("uniform sampler2D _Other;", "texture(_Other, vec2(0.5))");
    another->SetTexture(other, green.Get());

    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_THAT(Paint(*first), IsColor(kRed)) << "turn " << turn;
        EXPECT_THAT(Paint(*second), IsColor(kMagenta)) << "turn " << turn;
    }
    EXPECT_THAT(Paint(*another), IsColor(kGreen));
    EXPECT_THAT(Paint(*first), IsColor(kRed)) << "another program bound its texture to the same unit";
    EXPECT_THAT(Paint(*second), IsColor(kMagenta));
    // From here the two materials hold different textures, so what is bound for one is wrong for
    // the other. Green plus the blue tint gives (0, 255, 255).
    second->SetTexture(map, green.Get());
    EXPECT_THAT(Paint(*second), IsColor({0, 255, 255}));
    EXPECT_THAT(Paint(*first), IsColor(kRed));
    // Set before red is destroyed, so that the first material has a map to fall back on. The
    // second holds green itself and must not change.
    globals.SetTexture(map, green.Get());
    red->Destroy();
    EXPECT_THAT(Paint(*first), IsColor(kGreen)) << "a destroyed texture is looked past";
    EXPECT_THAT(Paint(*second), IsColor({0, 255, 255}));
    globals.SetTexture(map, nullptr);
}

TEST_F(ShaderTest, EveryKindOfUniformArrives) {
    // Each channel tests a different path. The default 0.25 times the integer 2 is 0.5, stored as
    // 128; z of the second array element is 1, stored as 255; y of the matrix's fourth column is
    // the translation 0.25, stored as 64.
    const Ref<Material> material =
        Painting("@property _F float 0.25\nuniform float _F; uniform int _I; uniform vec3 _V[2]; uniform mat4 _M;",
                 "vec4(_F * float(_I), _V[1].z, _M[3].y, 1.0)");
    // The values have four components while the shader declares vec3, so the fourth must be
    // dropped without shifting the element after it.
    const Vector4 rows[] = {{}, {0, 0, 1, 0}};
    material->SetInt(PropertyToId("_I"), 2);
    material->SetVectorArray(PropertyToId("_V"), rows);
    material->SetMatrix(PropertyToId("_M"), Matrix4x4::Translate({0, 0.25f, 0}));
    EXPECT_THAT(Paint(*material), IsColor({128, 255, 64}));
}

TEST_F(ShaderTest, VariantsCompileOnFirstUseForMaterialAndGlobalKeywords) {
    // RED and GREEN fall back to 0 unless their keyword is on, so the red and green channels show
    // which variant was drawn.
    const Ref<Material> material = Painting(R"(
        @keywords RED GREEN
        #ifndef RED
        #define RED 0
        #endif
        #ifndef GREEN
        #define GREEN 0
        #endif)",
                                            "vec4(RED, GREEN, 0, 1)");
    const int64_t before = Graphics::GetCounters().programsCompiled;
    // The shader does not declare the second keyword, so the material drops it and lists RED
    // alone.
    material->SetShaderKeywords(std::vector<std::string>{"RED", "UNDECLARED"});
    EXPECT_THAT(material->GetShaderKeywords(), testing::ElementsAre("RED"));
    EXPECT_TRUE(material->SetPass(0));
    EXPECT_EQ(Graphics::GetCounters().programsCompiled - before, 1);
    EXPECT_THAT(Paint(*material), IsColor(kRed));

    globals.EnableKeyword("GREEN");
    globals.EnableKeyword("UNDECLARED");
    EXPECT_THAT(Paint(*material), IsColor({255, 255, 0}));
    globals.DisableKeyword("GREEN");
    EXPECT_THAT(Paint(*material), IsColor(kRed));
    // The two programs are RED alone and RED with GREEN. The undeclared global keyword makes no
    // variant, and turning GREEN off returns to the program compiled first.
    EXPECT_EQ(Graphics::GetCounters().programsCompiled - before, 2);
}

TEST_F(ShaderTest, TheCompilerIsLetGoOnceFramesCompileNothingAndCompilesAfterwardsAsBefore) {
    const auto releases = [] { return Graphics::GetCounters().compilerReleases; };
    const auto frames = [](int count) {
        for (int frame = 0; frame < count; ++frame) Graphics::Present();
    };
    EXPECT_THAT(Paint(*Painting("", "vec4(1, 0, 0, 1)")), IsColor(kRed));
    // Lets the idle time after the first compile pass before the releases are counted.
    frames(GlContext::kCompilerIdleFrames);
    const int64_t before = releases();

    // Compiles closer together than the idle frames keep the compiler; it goes the idle frames after the last.
    for (const std::string_view color : {"vec4(0, 1, 0, 1)", "vec4(0, 0, 1, 1)"}) {
        Paint(*Painting("", color));
        // Stops one frame short of the limit. The two stretches together come to almost twice the
        // limit, so the count stays the same only if the second compile starts the wait again.
        frames(GlContext::kCompilerIdleFrames - 1);
    }
    EXPECT_EQ(releases(), before);
    // With the stretch before, this makes one frame more than the limit since the last compile.
    frames(2);
    EXPECT_EQ(releases(), before + 1);
    // With nothing compiled since the release, another full idle time must not count a second one.
    frames(GlContext::kCompilerIdleFrames);
    EXPECT_EQ(releases(), before + 1);

    EXPECT_THAT(Paint(*Painting("", "vec4(1, 1, 0, 1)")), IsColor({255, 255, 0}));
    frames(GlContext::kCompilerIdleFrames + 1);
    EXPECT_EQ(releases(), before + 2);
}

TEST_F(ShaderTest, AnotherShaderKeepsValuesAndSharedKeywords) {
    const Ref<Material> material = Painting("@keywords A B\n@property _Kept float 1", "vec4(0)");
    const Ref<Material> other =
        Painting("@keywords B\n@queue Transparent\n@property _Kept float 2\n@property _New float 3", "vec4(0)");
    material->SetShaderKeywords(std::vector<std::string>{"A", "B"});
    // The new shader declares B but not A, so A is dropped. _Kept stays at the material's 1
    // instead of taking the new default 2, while _New starts at its default 3 and the queue comes
    // from the new shader.
    material->SetShader(other->GetShader());
    EXPECT_THAT(material->GetShaderKeywords(), testing::ElementsAre("B"));
    EXPECT_EQ(material->GetFloat(PropertyToId("_Kept")), 1);
    EXPECT_EQ(material->GetFloat(PropertyToId("_New")), 3);
    EXPECT_EQ(material->GetRenderQueue(), RenderQueue::kTransparent);

    material->SetFloat(PropertyToId("_Own"), 4);
    // The other material has _Kept and takes the value 1 for it. It has no _Own, and copying must
    // not add one.
    other->CopyMatchingPropertiesFrom(*material);
    EXPECT_EQ(other->GetFloat(PropertyToId("_Kept")), 1);
    EXPECT_FALSE(other->HasFloat(PropertyToId("_Own")));
}

TEST_F(ShaderTest, BuffersAreBoundWholeOrByRange) {
    const int alignment = Graphics::GetCaps().constantBufferOffsetAlignment;
    const Vector4 red[] = {kRed.ToColor().ToVector4()}, green[] = {kGreen.ToColor().ToVector4()};
    // 1024 rows of 16 bytes make 16384 bytes, the size of the uniform block below and the largest
    // that GLES 3.0 requires an implementation to accept.
    const auto buffer = MakeRef<GpuBuffer>(1024, 16, GpuBufferKind::Constant);
    // Red goes to byte 0 and green to the alignment, because GL refuses a uniform buffer range
    // whose offset is not a multiple of it.
    ASSERT_TRUE(buffer->SetData(BytesOf(red)) && buffer->SetData(BytesOf(green), alignment));
    // Sixteen bytes that start 8 before the end would run past it, so the write must be refused.
    EXPECT_FALSE(buffer->SetData(BytesOf(red), buffer->GetByteSize() - 8));

    const PropertyId id = PropertyToId("Rows");
    for (const char* block : {"layout(std140) uniform Rows { vec4 rows[1024]; };",
                              "@version 310\nlayout(std430, binding = 2) readonly buffer Rows { vec4 rows[]; };"}) {
        const Ref<Material> material = Painting(block, "rows[0]");
        // In the second round this also has to replace the range that the first round left in the
        // globals.
        globals.SetBuffer(id, buffer.Get());
        EXPECT_THAT(Paint(*material), IsColor(kRed));
        // Inside a range rows[0] means the row at its offset, which is the green one.
        globals.SetConstantBuffer(id, buffer.Get(), alignment, 16);
        EXPECT_THAT(Paint(*material), IsColor(kGreen));
        // This range starts where the buffer ends and so covers none of it. The shader must read
        // zeros.
        globals.SetConstantBuffer(id, buffer.Get(), buffer->GetByteSize(), 16);
        EXPECT_THAT(Paint(*material), IsColor(kBlack));
    }
}

TEST_F(ShaderTest, BlendingAndCullingFollowProperties) {
    const Ref<Material> material =
        MakeUnlitMaterial({1, 0, 0, 0.5f}, "@blend [_SrcBlend] [_DstBlend]\n@cull [_CullMode]");
    material->SetInt(PropertyToId("_SrcBlend"), ToUnderlying(BlendFactor::SrcAlpha));
    material->SetInt(PropertyToId("_DstBlend"), ToUnderlying(BlendFactor::OneMinusSrcAlpha));
    // Half of red over half of blue is 127.5 in both channels, stored as 128. Mode 1 culls the
    // quad and leaves the blue clear. 1e20 does not fit an int, where a plain cast is undefined in
    // C++, and it must draw as 0 does.
    const std::pair<float, Color32> cases[] = {
        {0, {128, 0, 128}}, {1, kBlue}, {2, {128, 0, 128}}, {1e20f, {128, 0, 128}}};
    for (const auto& [cullMode, expected] : cases) {
        Graphics::Clear(true, true, kBlue.ToColor());
        material->SetFloat(PropertyToId("_CullMode"), cullMode);
        EXPECT_THAT(Paint(*material), IsColor(expected)) << cullMode;
    }
}

// Draws that take turns among states they resolved before are told apart by them; these change, between such draws,
// what GL is given besides. Nothing is cleared between them, since a clear sets a state of its own.
TEST_F(ShaderTest, StatesResolvedBeforeMeetTheInvertedCullingAndTheStatesOfOtherDraws) {
    const PropertyId cull = PropertyToId("_CullMode");
    // Culling Front hides the quad and culling Back does not. The three materials paint red, green
    // and blue, so the pixel names the last draw that got through.
    const Ref<Material> front = MakeUnlitMaterial({1, 0, 0, 1}, "@cull [_CullMode]");
    front->SetFloat(cull, ToUnderlying(CullMode::Front));
    const Ref<Material> back = front->Clone();
    back->SetColor(PropertyToId("_Color"), {0, 1, 0, 1});
    back->SetFloat(cull, ToUnderlying(CullMode::Back));
    const Ref<Material> another = MakeUnlitMaterial({0, 0, 1, 1}, "@cull off");
    PropertyBlock off;
    off.SetFloat(cull, ToUnderlying(CullMode::Off));
    for (int turn = 0; turn < 2; ++turn) {
        Graphics::Clear(true, true, kBlack.ToColor());
        // This draw is culled and the pixel keeps the black of the clear. While culling is not
        // inverted, the later checks of this material likewise expect the colour that the draw
        // before them left.
        EXPECT_THAT(Paint(*front), IsColor(kBlack)) << turn;
        EXPECT_THAT(Paint(*another), IsColor(kBlue)) << turn << ", another program";
        EXPECT_THAT(Paint(*front), IsColor(kBlue)) << turn;
        EXPECT_THAT(Paint(*back, &off), IsColor(kGreen)) << turn << ", a block";
        EXPECT_THAT(Paint(*front), IsColor(kGreen)) << turn << ", after a block";
        EXPECT_THAT(Paint(*back), IsColor(kGreen)) << turn;
        // Inverting swaps the two: the first material now paints red, and the second is culled and
        // leaves that red in place.
        Graphics::SetInvertCulling(true);
        EXPECT_THAT(Paint(*front), IsColor(kRed)) << turn << ", inverted";
        EXPECT_THAT(Paint(*back), IsColor(kRed)) << turn << ", inverted";
        Graphics::SetInvertCulling(false);
        EXPECT_THAT(Paint(*back), IsColor(kGreen)) << turn << ", no longer inverted";
        EXPECT_THAT(Paint(*front), IsColor(kGreen)) << turn << ", no longer inverted";
        Graphics::ResetState();
    }
}

// A draw keeps the state that it resolved while its sources stand, so these change each source of a state property.
TEST_F(ShaderTest, StateFollowsTheBlockTheMaterialAndTheGlobals) {
    const PropertyId cull = PropertyToId("_CullMode");
    const float front = ToUnderlying(CullMode::Front), off = ToUnderlying(CullMode::Off);
    const Ref<Material> material = MakeUnlitMaterial({1, 0, 0, 1}, "@cull [_CullMode]");
    const Ref<Material> culled = material->Clone();
    culled->SetFloat(cull, front);
    PropertyBlock block;
    block.SetFloat(cull, front);
    // The quad is red on a blue clear, so any colour other than blue means that it was drawn.
    const auto isDrawn = [&](Material& drawn, const PropertyBlock* with = nullptr) {
        Graphics::Clear(true, true, kBlue.ToColor());
        return Paint(drawn, with) != kBlue;
    };
    globals.SetFloat(cull, front);
    EXPECT_FALSE(isDrawn(*material)) << "the global";
    globals.SetFloat(cull, off);
    EXPECT_TRUE(isDrawn(*material)) << "the global changed";
    // The block's Front wins over the global Off, and in the next draw, without the block, nothing
    // of it may remain. Further down the material's own Front wins over the global in the same
    // way.
    EXPECT_FALSE(isDrawn(*material, &block)) << "the block";
    EXPECT_TRUE(isDrawn(*material)) << "the block gone";
    EXPECT_FALSE(isDrawn(*culled)) << "another material";
    EXPECT_TRUE(isDrawn(*material)) << "the first again";
    material->SetFloat(cull, front);
    EXPECT_FALSE(isDrawn(*material)) << "the material changed";
    globals.Clear();
}

// More materials take turns than a program's first guess at their entries can tell apart, with more different states
// than it lists at once; a global set between their turns reaches those that leave the state to it.
TEST_F(ShaderTest, ManyMaterialsTakingTurnsKeepTheirOwnStatesAndSeeTheGlobals) {
    const PropertyId cull = PropertyToId("_CullMode"), units = PropertyToId("_OffsetUnits");
    const float front = ToUnderlying(CullMode::Front), off = ToUnderlying(CullMode::Off);
    const Ref<Material> base = MakeUnlitMaterial({1, 0, 0, 1}, "@cull [_CullMode]\n@offset 0 [_OffsetUnits]");
    // A third of them hold "off", a third "front" and a third leave the culling to the global. Their offsets, which a
    // flat quad does not show, make fifty different states.
    constexpr int kMaterials = 300;
    std::vector<Ref<Material>> materials;
    for (int i = 0; i < kMaterials; ++i) {
        // The reference that emplace_back returns may end when the vector next grows, so it is
        // used within this round and not kept.
        const Ref<Material>& material = materials.emplace_back(base->Clone());
        material->SetFloat(units, static_cast<float>(i % 50));
        // Material 0 holds Off, 1 holds Front, 2 holds neither, and so on in threes. So 1 is
        // culled under both global values, 0 under neither, and 2 just while the global is Front.
        if (i % 3 != 2) material->SetFloat(cull, i % 3 == 0 ? off : front);
    }
    const auto isDrawn = [&](Material& drawn) {
        Graphics::Clear(true, true, kBlue.ToColor());
        return Paint(drawn) != kBlue;
    };
    // Front returns at the end, so a state resolved under Off must not be kept for it. The second
    // turn under each value meets what the first turn resolved.
    for (const float global : {front, off, front}) {
        globals.SetFloat(cull, global);
        for (int turn = 0; turn < 2; ++turn) {
            for (int i = 0; i < kMaterials; ++i) {
                const bool isCulled = i % 3 == 1 || (i % 3 == 2 && global == front);
                // Stops at the first mismatch instead of reporting up to 1800 draws.
                ASSERT_EQ(isDrawn(*materials[i]), !isCulled) << i << " under " << global << ", turn " << turn;
            }
        }
    }
    globals.Clear();
}

TEST_F(ShaderTest, TheBackBufferHasDepthAndStencilWhichClearingResets) {
    // Writing the reference 3 through a write mask of 1 stores 1, and neither colour nor depth is
    // touched. The other material compares with 1, so it draws just where this one has been.
    const Ref<Material> mask =
        MakeUnlitMaterial(Color::White(), "@stencil ref 3 pass replace writemask 1\n@colormask 0\n@zwrite off");
    const Ref<Material> masked = MakeUnlitMaterial(kGreen.ToColor(), "@stencil ref 1 comp equal");
    Graphics::DrawMesh(*MakeQuad({-1, -1, 1, 2}), {}, *mask);
    Graphics::DrawMesh(*quad, {}, *masked);
    // Lies farther away, at 0.5. On the left the green quad wrote its depth and hides it; on the
    // right green was kept out by the stencil, so the cleared depth lets red through.
    Graphics::DrawMesh(*quad, Matrix4x4::Translate({0, 0, 0.5f}), *MakeUnlitMaterial(kRed.ToColor()));
    EXPECT_THAT(ReadPixel(1, 4), IsColor(kGreen));
    EXPECT_THAT(ReadPixel(6, 4), IsColor(kRed));

    // The last draw leaves all three write masks narrowed.
    Graphics::DrawMesh(*quad, {}, *mask);
    // GL's clear obeys the write masks, so Clear has to open them first. A stencil left at 1 would
    // let the green quad through, and a closed colour mask would keep the blue out; 64 blue pixels
    // rule out both.
    Graphics::Clear(true, true, kBlue.ToColor());
    Graphics::DrawMesh(*quad, {}, *masked);
    EXPECT_EQ(CountPixels(Graphics::ReadPixels(), kBlue), 64);
}

TEST_F(ShaderTest, ATargetGetsItsDepthBufferAtTheFirstDrawThatUsesItClearedAsItWasLastCleared) {
    const Ref<Material> flat = MakeUnlitMaterial(kGreen.ToColor(), "@ztest always\n@zwrite off");
    const Ref<Material> tested = MakeUnlitMaterial(kRed.ToColor(), "@zwrite off");
    struct Case {
        float depth;
        std::optional<float> leftHalfDepth;
        Color32 left, right;
    };
    // The red quad lies at depth 0.5, so it passes where the depth was cleared to 1 and fails
    // where it was cleared to 0, leaving blue. In the third case 0 everywhere and then 1 on the
    // left gives red on the left alone.
    const Case cases[] = {{1, {}, kRed, kRed}, {0, {}, kBlue, kBlue}, {0, 1, kRed, kBlue}, {1, 0, kBlue, kRed}};
    for (const auto& [depth, leftHalfDepth, left, right] : cases) {
        const auto target = MakeRef<RenderTexture>(RenderTextureDescriptor{8, 8, RenderTextureFormat::Default, 24});
        Graphics::SetRenderTarget(target);
        const int64_t before = Graphics::GetCounters().textures;
        Graphics::Clear(true, true, kBlue.ToColor(), depth);
        if (leftHalfDepth) {
            // Limits the next clear to columns 0 to 3, after which no single value describes the
            // depth of the whole target.
            Graphics::EnableScissor({0, 0, 4, 8});
            Graphics::Clear(true, false, {}, *leftHalfDepth);
            Graphics::DisableScissor();
        }
        // This material neither tests nor writes depth, so after a whole clear the count is 1, for
        // the colour. A height of 0.25 is one of the eight pixel rows, row 0, and the red quad
        // starts above it at -0.5.
        Graphics::DrawMesh(*MakeQuad({-1, -1, 2, 0.25f}), {}, *flat);
        // A clear of part of the depth cannot wait for a draw that needs it.
        EXPECT_EQ(Graphics::GetCounters().textures - before, leftHalfDepth ? 2 : 1) << depth;
        Graphics::DrawMesh(*MakeQuad({-1, -0.5f, 2, 1.5f}), Matrix4x4::Translate({0, 0, 0.5f}), *tested);
        // The depth test needs the buffer, so by now it exists in all four cases. The colours
        // below show that it holds what the clears asked for, even where it was made after them.
        EXPECT_EQ(Graphics::GetCounters().textures - before, 2);
        EXPECT_THAT(ReadPixel(1, 0, target.Get()), IsColor(kGreen));
        EXPECT_THAT(ReadPixel(1, 4, target.Get()), IsColor(left)) << depth;
        EXPECT_THAT(ReadPixel(6, 4, target.Get()), IsColor(right)) << depth;
    }
}

/// A back buffer of the window's surface size that nothing has asked for as a texture yet.
RenderTexture& FreshBackBuffer() {
    // Asking for the back buffer at one pixel wider replaces the old one, and asking again at the
    // proper size gives a new one. Without the request in between, the size would be back before
    // anything had noticed the change.
    const Vector2Int surface = Window::GetSurfaceSize();
    Window::SetSize({surface.x + 1, surface.y});
    Graphics::GetBackBuffer();
    Window::SetSize(surface);
    return Graphics::GetBackBuffer();
}

TEST_F(ShaderTest, TheBackBufferLeavesTheFrameToTheWindowUntilSomethingNeedsItsTextureWhichThenHoldsThePicture) {
    const Ref<Material> flat = MakeUnlitMaterial(kGreen.ToColor(), "@ztest always\n@zwrite off");
    const Ref<Material> tested = MakeUnlitMaterial(kRed.ToColor());
    const auto copied = MakeRef<RenderTexture>(RenderTextureDescriptor{8, 8});
    const Vector2Int surface = Window::GetSurfaceSize();
    // Has the surface's size, since it is used together with the colour of the back buffer.
    const auto depthOnly =
        MakeRef<RenderTexture>(RenderTextureDescriptor{surface.x, surface.y, RenderTextureFormat::Depth, 24});
    // The action runs on a back buffer whose left half is green and right half blue. The flag says
    // whether the picture is still on the window right after it, and the last colour is what the
    // right half then shows.
    struct Case {
        std::string_view what;
        std::function<void()> then;
        bool isOnWindow;
        Color32 right;
    };
    const Case cases[] = {
        {"a draw that leaves depth alone",
         [&] {
             Graphics::DrawMesh(*MakeQuad({0, -1, 1, 2}), {}, *flat);
         },
         true, kGreen},
        {"a depth-tested draw",
         [&] {
             Graphics::DrawMesh(*MakeQuad({0, -1, 1, 2}), {}, *tested);
         },
         false, kRed},
        {"a depth buffer of its own",
         [&] {
             // The empty first argument means the back buffer's colour, here joined with the
             // test's own depth. GL cannot attach a texture to the window's framebuffer, so the
             // picture has to move to a texture.
             Graphics::SetRenderTarget({}, depthOnly);
             Graphics::Clear(true, false, {});
             Graphics::DrawMesh(*MakeQuad({0, -1, 1, 2}), {}, *tested);
         },
         false, kRed},
        {"a blit of the picture", [&] { Graphics::Blit(RenderTargetId::CameraTarget(), copied); }, false, kBlue},
        {"a blit onto itself", [&] { Graphics::Blit(RenderTargetId::CameraTarget(), {}); }, true, kBlue},
    };
    for (const auto& [what, then, isOnWindow, right] : cases) {
        RenderTexture& backBuffer = FreshBackBuffer();
        const int width = backBuffer.GetWidth(), height = backBuffer.GetHeight();
        Graphics::SetRenderTarget({});
        Graphics::Clear(true, true, kBlue.ToColor());
        Graphics::DrawMesh(*MakeQuad({-1, -1, 1, 2}), {}, *flat);
        // If the setup itself had moved the picture off the window, the cases would prove nothing.
        ASSERT_TRUE(backBuffer.IsOnWindow());
        then();
        EXPECT_EQ(backBuffer.IsOnWindow(), isOnWindow) << what;
        // The picture is in one place at a time: a back buffer that is on the window has no
        // texture created.
        EXPECT_FALSE(backBuffer.IsCreated() && backBuffer.IsOnWindow()) << what;
        // Reading moves the picture into the texture, so the checks of where it was must come
        // before this line.
        const Image picture = Graphics::ReadPixels();
        EXPECT_THAT(picture.GetPixel(1, height / 2), IsColor(kGreen)) << what;
        EXPECT_THAT(picture.GetPixel(width - 2, height / 2), IsColor(right)) << what;
        // Reading the picture needs the texture too.
        EXPECT_FALSE(backBuffer.IsOnWindow()) << what;
    }
    // One of the cases fills this texture, and it copies the picture while the right half is still
    // blue.
    EXPECT_THAT(ReadPixel(1, 4, copied.Get()), IsColor(kGreen));
    EXPECT_THAT(ReadPixel(6, 4, copied.Get()), IsColor(kBlue));
    // A size that the surface does not have is drawn into the texture from the start.
    Window::SetSize({Window::GetSurfaceSize().x + 2, Window::GetSurfaceSize().y});
    Graphics::SetRenderTarget({});
    // This material leaves depth alone, so a need for a depth buffer cannot be why the picture is
    // off the window here.
    Graphics::DrawMesh(*quad, {}, *flat);
    EXPECT_FALSE(Graphics::GetBackBuffer().IsOnWindow());
    EXPECT_THAT(ReadPixel(1, 1), IsColor(kGreen));
}

}  // namespace
}  // namespace skiff::host
