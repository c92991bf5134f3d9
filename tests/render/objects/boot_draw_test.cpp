/*
 * Tests how the loading view is drawn while the client boots, and the GL command layer that a web
 * page would serve. Draws are recorded into an RGLCommandBuffer, and ExecuteCommandBuffer plays
 * the commands to a page object. GlPage turns them into real GL calls whose pixels can be read
 * back, while other pages write the calls down or give a fixed reply. A page answers the making of
 * a program with text, and later commands name a uniform by its place in that text, so a page must
 * exist before the shaders it serves. Switches and counters outlive a test: switches are put back,
 * and counters are compared with a value read beforehand.
 */
#include "render/objects/gl/boot_draw.h"

#include <GLES3/gl3.h>

#include <functional>

#include "core/native_mems.h"
#include "core/system_infos.h"
#include "host/gfx/command_buffer.h"
#include "host/render/camera.h"
#include "object/com_core.h"
#include "object/node_tree.h"
#include "render/batch/batch_core.h"
#include "render/components/renderer.h"
#include "render/objects/gl/gl_command_buffer.h"
#include "render/objects/gl/gl_engine.h"
#include "render/objects/gl/js_cmd.h"
#include "render/objects/gl/uploads.h"
#include "render/objects/material_object.h"
#include "render/objects/mesh.h"
#include "render/objects/property_sheet.h"
#include "render/objects/render_engine.h"
#include "render/objects/shader_object.h"
#include "render/objects/texture_object.h"
#include "support/game/gl_page.h"
#include "support/log_capture.h"
#include "ui/canvas/quads.h"

namespace skiff::test {
namespace {

/// Draws through the GL command layer as well, as a web page would.
class GlPage : public GlUploadPage {
public:
    GlPage() { RGLEngine::isUseRGLDraw = true; }
    // The switch lasts for the process: the next test draws as it would have without this page.
    ~GlPage() override { RGLEngine::isUseRGLDraw = false; }

    // The reply is one line of fields parted by commas: program id, number of uniforms, then name,
    // type and size for each uniform. With a single tint it could read "3,1,_Tint,35666,1", where
    // 35666 is the type GL reports for a vec4. The client takes a uniform's place in this list as
    // its location, so the real locations are stored in the same order.
    std::string RGL_glCreateProgram(std::string_view vs, std::string_view ps) override {
        const GLuint program = glCreateProgram();
        for (const auto& [stage, text] : {std::pair(GL_VERTEX_SHADER, vs), std::pair(GL_FRAGMENT_SHADER, ps)}) {
            const GLuint shader = glCreateShader(stage);
            const GLchar* source = text.data();
            const auto length = static_cast<GLint>(text.size());
            // The length is passed because a string_view need not end in a null; without it GL
            // would look for one past the end of the text.
            glShaderSource(shader, 1, &source, &length);
            glCompileShader(shader);
            glAttachShader(program, shader);
        }
        // Uniforms can be listed only after linking, and a uniform that neither stage uses may be
        // missing from the list, so the count can be lower than the number declared.
        glLinkProgram(program);

        GLint count = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        std::string reply = Format("{0},{1}", program, count);
        for (int i = 0; i < count; ++i) {
            // GL cuts a longer name to 63 characters and the closing null. An array goes by its
            // first element, as in "glsl_mtx4x4_ObjectToWorld[0]".
            char name[64];
            GLint size;
            GLenum type;
            glGetActiveUniform(program, i, sizeof(name), nullptr, &size, &type, name);
            // A place in the list and a GL location are different numbers. If an array of four
            // sits at location 0, the next uniform may be at 4, yet it is second in the reply and
            // the client calls it 1.
            locations[program].push_back(glGetUniformLocation(program, name));
            reply += Format(",{0},{1},{2}", name, type, size);
        }
        return reply;
    }

    /// Every recording starts with its viewport.
    void RGL_glViewport(int x, int y, int width, int height) override {
        // Playback begins on a magenta screen, so a pixel that no draw covers cannot pass for a
        // drawn one. The host's calls come before the raw GL ones, so that nothing they do to the
        // GL state can undo the tests, blending and viewport set here.
        host::Graphics::SetRenderTarget({});
        host::Graphics::Clear(true, true, kMagenta.ToColor());
        host::Graphics::ResetState();
        for (const GLenum test : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE}) glDisable(test);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(x, y, width, height);
    }
    void RGL_glScissor(int x, int y, int width, int height) override { glScissor(x, y, width, height); }
    // The program is remembered as well as bound, because the uniform calls carry only a place in
    // a list and need to know whose list it is.
    void RGL_glUseProgram(int programId) override { glUseProgram(current = programId); }
    // The location is a place in the reply and is translated for the program in use. at() throws
    // for a program that this page did not make, or for a place past the end of its list, where a
    // plain index would read beyond the vector.
    void RGL_glUniform1i(int location, int value) override { glUniform1i(locations[current].at(location), value); }
    void RGL_glUniform4fv(int location, int count, const float* values) override {
        glUniform4fv(locations[current].at(location), count, values);
    }
    void RGL_glActiveTexture(int unit) override { glActiveTexture(unit); }
    void RGL_glEnableVertexAttribArray(int index) override { glEnableVertexAttribArray(index); }
    void RGL_glVertexAttribPointer(int index, int size, int type, int normalized, int stride, int offset) override {
        // With a vertex buffer bound, GL reads this argument as a byte offset into that buffer and
        // not as an address, hence the cast from a number.
        glVertexAttribPointer(index, size, type, normalized, stride, reinterpret_cast<void*>(intptr_t{offset}));
    }
    void RGL_glDrawElements(int mode, int count, int type, int /*offset*/) override {
        // A null pointer means offset 0 of the bound index buffer: indices are read from its front
        // whatever offset the command carries.
        glDrawElements(mode, count, type, nullptr);
        // The state was changed by raw calls that did not go through the host, so it is reset
        // before the host draws again.
        host::Graphics::ResetState();
        ++drawCount;
    }

    // Draws that reached GL through this page. A count above 0 shows that a picture came by way of
    // the command layer and not from the host's own drawing.
    int drawCount = 0;

private:
    // Real GL locations by program id, in the order of the reply. An entry is filled when this
    // page makes the program, so a program made under another page has no locations here.
    std::map<GLuint, std::vector<GLint>> locations;
    // The program of the latest RGL_glUseProgram. It starts at 0, an id that GL gives to no
    // program.
    GLuint current = 0;
};

/// The client while its launch query goes unanswered, with host renderers stripped.
class BootDraw : public CanvasTest {
protected:
    // A game that stops before its scripts have run keeps the render engine's state for the next, the boot draw's
    // command buffer included, which was made for the switches of that game: each test starts from a fresh one.
    BootDraw() { REngine::OnGameStop(); }

    // Puts a two-colour banner on the loading view, checks the picture and then hides the view.
    // The callback runs after the picture has been checked and before the view is hidden, the last
    // moment at which the boot draw is still at work.
    void ExpectTheLoadingViewUntilItIsHidden(std::string_view pictureName,
                                             const std::function<void()>& whileBooting = {}) {
        ui.Pack();
        // The fault and both switches are set before Start, so that the client meets them from its
        // first step: a query that had already been answered would let the boot go on.
        ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "init-query"});
        ui.Set("isUseRBatch", "true").Set("isUseRBatchDraw", "true");
        ui.Start();
        host::GameObject* view = host::GameObject::Find("LoadingView");
        // A failed ASSERT leaves only this helper; the test that called it carries on with its own
        // checks.
        ASSERT_TRUE(view);
        RGUINode* banner = RGUIGameObjects::CreateCanvasRendererNode("Banner", view->GetTransform());
        banner->rectTransform->SetSizeDelta({100, 60});
        const Ref<RTexture> texture = MakeTexture(std::array{kRed, kGreen});
        // Without blending between the two texels each fills its half of the banner, so one pixel
        // from either side can be compared with pure red and pure green.
        texture->SetFilterMode(host::FilterMode::Point);
        Paint(banner).SetTexture(texture);
        StepFrames(3);

        // Magenta goes down first, so a part of the view that the boot draw leaves out cannot
        // match by way of pixels from an earlier frame.
        host::Graphics::SetRenderTarget({});
        host::Graphics::Clear(true, true, kMagenta.ToColor());
        const host::Image picture = ui.Screenshot(pictureName);
        EXPECT_TRUE(REngineBootDraw::IsBooting());
        EXPECT_THAT(picture.GetPixel(150, 120), IsColor(kRed));
        EXPECT_THAT(picture.GetPixel(170, 120), IsColor(kGreen));
        EXPECT_THAT(picture.GetPixel(2, 2), IsColor(Color32(17, 35, 61), 6)) << "the view's own background";
        // By now the view has been drawn for several frames, so whatever materials it needs exist.
        // Three more frames must not add one, or a long boot would pile them up.
        const int materialCount = RMemoryTracker::GetCounter(RMemoryTracker::GroupType::Matreial);
        StepFrames(3);
        EXPECT_EQ(RMemoryTracker::GetCounter(RMemoryTracker::GroupType::Matreial), materialCount);
        if (whileBooting) whileBooting();

        view->SetActive(false);
        EXPECT_FALSE(REngineBootDraw::IsBooting());
        // Hiding the view ends the boot draw for good: showing it again must not bring it back.
        view->SetActive(true);
        EXPECT_FALSE(REngineBootDraw::IsBooting());
    }
};

TEST_F(BootDraw, DrawsTheLoadingViewUntilItIsHidden) {
    ExpectTheLoadingViewUntilItIsHidden("boot_draw", [this] {
        // A frame is the clear (matrices, viewport, quad), the camera's view and then view-projection, the two screen
        // parameters and one draw for each renderer.
        int commandCount = -1;
        int drawCount = 0;
        // Only the buffer named "Boot" is measured. If none is seen, commandCount stays at -1 and
        // the sum below cannot match.
        host::Graphics::SetCommandBufferObserver([&](const host::CommandBuffer& commands) {
            if (commands.GetName() == "Boot") commandCount = commands.GetCommandCount();
        });
        host::Graphics::SetDrawObserver([&](const host::DrawRecord&) { ++drawCount; });
        StepFrames(1);
        // Both observers hold references to locals of this lambda, so they are removed before
        // those go out of scope, and before later frames could change the counts.
        host::Graphics::SetCommandBufferObserver({});
        host::Graphics::SetDrawObserver({});
        EXPECT_GT(drawCount, 1);
        // One of the draws is the clear's quad, already counted in the 3, so only the others add a
        // command. With two renderers there are 3 draws and 3 + 2 + 2 + 2 = 9 commands.
        EXPECT_EQ(commandCount, 3 + 2 + 2 + (drawCount - 1));
        // The boot shaders read one plus the reciprocals, not the reciprocals alone.
        const host::Camera& camera = *host::GameObject::Find("GameRoot/UICamera")->GetComponent<host::Camera>();
        const Rect screen = camera.GetPixelRect();
        const float farPlane = camera.GetFarClipPlane();
        const host::ShaderGlobals& globals = host::ShaderGlobals::Get();
        // For a far plane of 100 the last component is 1.01 and not 0.01; for a screen 320 wide
        // the third component of the screen parameters is 1.003125.
        EXPECT_EQ(globals.GetVector(host::PropertyToId("_ProjectionParams")),
                  Vector4(1, camera.GetNearClipPlane(), farPlane, 1 + 1 / farPlane));
        EXPECT_EQ(globals.GetVector(host::PropertyToId("_ScreenParams")),
                  Vector4(screen.width, screen.height, 1 + 1 / screen.width, 1 + 1 / screen.height));

        // A renderer whose rendering is forced off is left out of the frame.
        std::vector<RGUIRenderer*> renderers;
        RGUINodeTree::GetNodeInGo(host::GameObject::Find("UIRenderRoot/"))
            ->GetRenderersInChildrenNodes(renderers, false, false);
        // The clear's quad belongs to no renderer. With that one taken off, the list must match
        // the draws one for one, or leaving out renderers[0] would prove nothing about the frame.
        ASSERT_EQ(std::ssize(renderers), drawCount - 1);
        renderers[0]->SetForceRenderingOff(true, RGUIRenderer::RenderingReason::Anim);
        int drawsWithoutIt = 0;
        host::Graphics::SetDrawObserver([&](const host::DrawRecord&) { ++drawsWithoutIt; });
        StepFrames(1);
        host::Graphics::SetDrawObserver({});
        // The force-off is lifted with the same reason it was set with, so the view is whole again
        // for the checks that follow this callback.
        renderers[0]->SetForceRenderingOff(false, RGUIRenderer::RenderingReason::Anim);
        // The quad of the clear is still drawn, so exactly one draw goes missing: 3 draws become
        // 2.
        EXPECT_EQ(drawsWithoutIt, drawCount - 1);
    });
}

TEST_F(BootDraw, StopsOnceTheViewsRootNodeWasReleasedEvenWhenItsNodeServesAnotherObject) {
    ui.Pack();
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "init-query"});
    ui.Set("isUseRBatch", "true").Set("isUseRBatchDraw", "true");
    ui.Start();
    StepFrames(1);
    RGUINode* root = RGUIGameObjects::CreateTransformNode("BootRoot", nullptr);
    // A node of the test's own takes the place of the loading view's root, so that it can be
    // destroyed without taking the rest of the screen along.
    REngineBootDraw::SetBootViewRootNode(root);
    EXPECT_TRUE(REngineBootDraw::IsBooting());

    // Released and handed out again between two frames, the node never looks inactive to the boot draw.
    RGUIGameObjects::Destroy(root->GetGameObject());
    RGUINodeTree::UpdateDestroyNodes();
    RGUINodeTree::Update();
    const RGUINode* next = RGUIGameObjects::CreateTransformNode("Other", nullptr);
    // The check below means something only if the pool returns the same pointer, so anything else
    // stops the test here. With the address unchanged and the node active, neither can tell the
    // boot draw that its view is gone: booting has to end because of the release itself.
    ASSERT_EQ(next, root) << "the released node is the next one handed out";
    EXPECT_TRUE(next->IsActive());
    EXPECT_FALSE(REngineBootDraw::IsBooting());
}

TEST_F(BootDraw, DrawsTheSameThroughTheGlCommandLayer) {
    // The page is made before the helper starts the client, so the draw switch is on and the page
    // is there when the boot draw's shaders and command buffer are made.
    const GlPage page;
    ExpectTheLoadingViewUntilItIsHidden("boot_draw_gl");
    // The helper's pixel checks would pass with the host's own drawing too; this one shows that
    // the commands really went through the page.
    EXPECT_GT(page.drawCount, 0);
}

TEST(BootSwitches, BootingFollowsTheStrippingOfThisRunNotASwitchLeftFromTheLast) {
    // A run with the batch renderer closed never sets the batch core's switch, so a restart may find it still on.
    REngine::OnGameStop();
    // exchange sets the new value and hands back the old one, which is put back at the end: both
    // switches are static and would otherwise reach the tests that follow.
    const bool wasAssetBundle = std::exchange(SystemInfos::s_isAssetBundle, true);
    // This is the switch left over from an earlier run, held on throughout. In the round where
    // isStripped is false the two disagree, and IsBooting must follow this run's stripping.
    const bool wasStripped = std::exchange(RBatchCore::isStripRenderer, true);
    for (const bool isStripped : {true, false}) {
        RGUICore::MarkExcludeComponentTypes(true, isStripped);
        REngineBootDraw::Initialize();
        EXPECT_EQ(REngineBootDraw::IsBooting(), isStripped);
    }
    // Stripping is turned off again and the boot draw initialised once more, so that neither is
    // left on for the next test. The batch core's switch is still on here, and must still not
    // count as booting.
    RGUICore::MarkExcludeComponentTypes(false, false);
    REngineBootDraw::Initialize();
    EXPECT_FALSE(REngineBootDraw::IsBooting());
    REngine::OnGameStop();
    RBatchCore::isStripRenderer = wasStripped;
    SystemInfos::s_isAssetBundle = wasAssetBundle;
}

class GlLayer : public testing::Test {
protected:
    /// Draws "_Tint" times the vertex colour.
    static Ref<RMaterial> MakeGlMaterial() {
        // The directive follows the opening bracket directly because GLSL ES wants #version on the
        // first line. Only the matrix's fourth column, its translation, moves the vertices;
        // rotation and scale play no part. The tint and the matrix are the two uniforms that a
        // draw has to supply.
        const auto shader = MakeRef<RShader>("Test/Tint", R"(#version 300 es
            layout(location = 0) in vec4 position;
            layout(location = 1) in vec4 color;
            uniform vec4 glsl_mtx4x4_ObjectToWorld[4], _Tint;
            out vec4 tint;
            void main() { tint = _Tint * color; gl_Position = vec4(position.xyz + glsl_mtx4x4_ObjectToWorld[3].xyz, 1); }
        )",
                                             R"(#version 300 es
            in mediump vec4 tint;
            out mediump vec4 fragColor;
            void main() { fragColor = tint; }
        )");
        return MakeRef<RMaterial>(shader.Get());
    }

    // Declared before the page, so it is made first and destroyed last: GL is there for as long as
    // the page may call it.
    HeadlessGraphics graphics;
    GlPage page;
};

TEST_F(GlLayer, ALongRecordingOfAMeshWithNormalsDrawsItsLastDraw) {
    // The normal lies between the two attributes that the shader reads. Position takes bytes 0 to
    // 7, the normal 8 to 19 and the colour starts at 20, in a stride of 24. A layout that lost the
    // normal would fetch the colour from the wrong bytes.
    struct Vertex {
        Vector2 position;
        Vector3 normal;
        Color32 color = kWhite;
    };
    const auto mesh = MakeRef<RMesh>();
    using enum host::VertexAttribute;
    mesh->SetVertexBufferParams(
        3, std::array<host::VertexAttributeDescriptor, 3>{
               {{Position, host::VertexFormat::Float32, 2}, {Normal}, {Color, host::VertexFormat::UNorm8, 4}}});
    mesh->SetIndexBufferParams(3, host::IndexFormat::UInt16);
    mesh->SetSubMesh(0, {.indexCount = 3}, host::MeshUpdateFlags::SkipAll);
    host::Graphics::ResetState();
    // One triangle covers the whole viewport: its long edge runs along x + y = 8, while the far
    // corner of clip space has a sum of only 2. The normals are left at zero and the colours at
    // white, so the tint comes out unchanged.
    RGLUploads::UploadMeshVertexSubData(*mesh, 0, 0,
                                        BytesOf(std::array<Vertex, 3>{{{{-1, -1}}, {{-1, 9}}, {{9, -1}}}}));
    RGLUploads::UploadMeshIndexSubData(*mesh, 0, BytesOf(std::array<uint16_t, 3>{0, 1, 2}));

    const Ref<RMaterial> material = MakeGlMaterial();
    const int tint = RShader::PropertyToID("_Tint");
    RGLCommandBuffer cmd;
    // The page's viewport takes whole numbers, so 64.9 has to arrive as 64. The pixels checked
    // below fit a viewport that starts at the origin: the corner at 100, 50 does not shift the
    // picture.
    cmd.SetViewport({100, 50, 64.9f, 64});
    // The material has no tint of its own yet, so the draws in the loop take the buffer's global
    // one.
    cmd.SetGlobalColor(tint, kRed.ToColor());
    // A draw sends one vector for the tint and four for the matrix, so 300 of them send 1500, more
    // than the 1024 that a new buffer has room for. The last draw's values must still arrive
    // intact after that.
    for (int i = 0; i < 300; ++i) cmd.DrawMesh(*mesh, {}, *material);
    // The material's own value wins over the global. Values are taken when a draw is recorded, so
    // the 300 draws already in the buffer stay red.
    material->SetColor(tint, kBlue.ToColor());
    // Moved by 1 in clip space, the triangle's left edge goes from -1 to 0, the middle of the
    // viewport. That is (0 + 1) / 2 * 64 = 32, so pixel 31 keeps the red of the earlier draws and
    // pixel 32 is the first blue one.
    cmd.DrawMesh(*mesh, Matrix4x4::Translate({1, 0, 0}), *material);
    RGLGraphics::ExecuteCommandBuffer(cmd);
    EXPECT_THAT(ReadPixel(31, 10), IsColor(kRed));
    EXPECT_THAT(ReadPixel(32, 10), IsColor(kBlue));
}

// A draw's command carries its mesh's index width: 32-bit indices read as 16-bit ones would make a degenerate triangle.
TEST_F(GlLayer, EachIndexWidthDrawsItsTriangle) {
    struct Vertex {
        Vector2 position;
        Color32 color = kWhite;
    };
    const Ref<RMaterial> material = MakeGlMaterial();
    material->SetColor(RShader::PropertyToID("_Tint"), kRed.ToColor());
    // Each format gets a mesh and a buffer of its own, so no index width can carry over from the
    // round before.
    for (const host::IndexFormat format : {host::IndexFormat::UInt16, host::IndexFormat::UInt32}) {
        SCOPED_TRACE(static_cast<int>(format));
        const auto mesh = MakeRef<RMesh>();
        using enum host::VertexAttribute;
        mesh->SetVertexBufferParams(
            3, std::array<host::VertexAttributeDescriptor, 2>{
                   {{Position, host::VertexFormat::Float32, 2}, {Color, host::VertexFormat::UNorm8, 4}}});
        mesh->SetIndexBufferParams(3, format);
        mesh->SetSubMesh(0, {.indexCount = 3}, host::MeshUpdateFlags::SkipAll);
        host::Graphics::ResetState();
        RGLUploads::UploadMeshVertexSubData(*mesh, 0, 0,
                                            BytesOf(std::array<Vertex, 3>{{{{-1, -1}}, {{-1, 9}}, {{9, -1}}}}));
        // The uploaded bytes have to match the declared width. On a little-endian machine the
        // 32-bit indices 0, 1, 2 read as 16-bit ones give 0, 0, 1 for the first three: two equal
        // corners and no area.
        if (format == host::IndexFormat::UInt32) {
            RGLUploads::UploadMeshIndexSubData(*mesh, 0, BytesOf(std::array<uint32_t, 3>{0, 1, 2}));
        } else {
            RGLUploads::UploadMeshIndexSubData(*mesh, 0, BytesOf(std::array<uint16_t, 3>{0, 1, 2}));
        }
        RGLCommandBuffer cmd;
        // The page clears to magenta on this command, so the second format cannot pass on red
        // pixels left by the first.
        cmd.SetViewport({0, 0, 64, 64});
        cmd.DrawMesh(*mesh, {}, *material);
        RGLGraphics::ExecuteCommandBuffer(cmd);
        EXPECT_THAT(ReadPixel(10, 10), IsColor(kRed));
    }
}

// The buffer that the commands bind is the mesh's first stream: attributes of its other streams are not in it, and
// take no part in its stride or offsets.
TEST_F(GlLayer, OnlyTheFirstStreamsAttributesArePointedAtWithThatStreamsStride) {
    // Made later than the fixture's page, this one receives the commands, as the pointers it
    // collects show. It keeps the arguments and calls no GL for them.
    class PointerPage final : public GlPage {
    public:
        void RGL_glVertexAttribPointer(int index, int size, int type, int normalized, int stride, int offset) override {
            pointers.push_back({index, size, type, normalized, stride, offset});
        }
        // The mesh is given a layout but no vertices or indices, so nothing is drawn from it.
        void RGL_glDrawElements(int /*mode*/, int /*count*/, int /*type*/, int /*offset*/) override {}

        std::vector<std::array<int, 6>> pointers;
    } pointerPage;
    // Made after pointerPage on purpose: the uniform calls look up locations in the page that made
    // the program, and at() would throw if that had been the fixture's page.
    const Ref<RMaterial> material = MakeGlMaterial();
    const auto mesh = MakeRef<RMesh>();
    using enum host::VertexAttribute;
    using host::VertexFormat;
    // The 1 after the colour's size is its stream; the other two attributes stay in stream 0.
    mesh->SetVertexBufferParams(
        3, std::array<host::VertexAttributeDescriptor, 3>{{{Position, VertexFormat::Float32, 3},
                                                           {Color, VertexFormat::UNorm8, 4, 1},
                                                           {TexCoord0, VertexFormat::Float16, 2}}});
    mesh->SetIndexBufferParams(3, host::IndexFormat::UInt16);
    mesh->SetSubMesh(0, {.indexCount = 3}, host::MeshUpdateFlags::SkipAll);
    RGLCommandBuffer cmd;
    cmd.DrawMesh(*mesh, {}, *material);
    RGLGraphics::ExecuteCommandBuffer(cmd);
    using Pointer = std::array<int, 6>;
    // Position is 3 floats, bytes 0 to 11, and the texture coordinates are 2 half floats from byte
    // 12, which makes a stride of 16; counting the colour too would give 20. The index goes with
    // the attribute: TexCoord0 keeps 2 although it is only the second in its stream.
    EXPECT_THAT(pointerPage.pointers,
                testing::ElementsAre(Pointer{0, 3, GL_FLOAT, 0, 16, 0}, Pointer{2, 2, GL_HALF_FLOAT, 0, 16, 12}));
}

TEST_F(GlLayer, EveryLevelOfASliceGoesStraightIntoItsArray) {
    const auto array = MakeRef<RTexture2DArray>(2, 2, 2, host::TextureFormat::RGBA32, 2, true);
    ASSERT_TRUE(array->GetRGLTexture());
    array->Apply(false, true);
    const RGLCore::TextureFormatDesc& format = *RGLCore::GetGLTextureFormatDesc(array->GetGraphicsFormat());
    // The levels of one slice lie end to end: four red texels for the 2x2 level, then one green
    // for the 1x1 level, 20 bytes in all.
    const std::array texels{kRed, kRed, kRed, kRed, kGreen};
    RGLUploads::UploadTexture2dArrayData(*array, 1, format, BytesOf(texels));
    // One byte short of the 20 that both levels need, the upload has to be refused and not read
    // past the end.
    EXPECT_THROW(RGLUploads::UploadTexture2dArrayData(*array, 0, format, BytesOf(texels).first(19)),
                 host::GraphicsError);

    const auto copy = MakeRef<host::Texture2D>(1, 1, host::TextureFormat::RGBA32, 1, true);
    // Copies level 1 of slice 1 into a texture of one texel. Green can come only from the fifth
    // texel, so this checks the second level's place in the data as well as the slice.
    ASSERT_TRUE(host::Texture::Copy(*array->GetHostTexture(), 1, 1, *copy, 0, 0));
    host::Graphics::Blit(copy.Get(), {});
    EXPECT_THAT(ReadPixel(5, 5), IsColor(kGreen));

    const RGLCore::TextureFormatDesc* astc =
        RGLCore::GetGLTextureFormatDesc(host::GetGraphicsFormat(host::TextureFormat::ASTC_6x6, true));
    // Blocks are counted upwards: 100 / 6 gives 17 and 60 / 6 gives 10, so 170 blocks of 16 bytes
    // make 2720.
    EXPECT_EQ(RGLCore::GetTextureMipmapByteSize(100, 60, 0, *astc), 2720);
    // Halved seven times, both sides would fall below 1; they stop there, and even a single texel
    // takes a whole block of 16 bytes.
    EXPECT_EQ(RGLCore::GetTextureMipmapByteSize(100, 60, 7, *astc), 16);
}

// An array made from a graphics format is shaped by its creation flags and its format, on the GL path as on the host's.
TEST_F(GlLayer, AnArrayMadeFromAGraphicsFormatTakesItsLevelsFromItsFlags) {
    // The 1 after the flags does not limit the levels: MipChain asks for the full chain, which for
    // a side of 4 is 4, 2, 1.
    const auto chained =
        MakeRef<RTexture2DArray>(4, 4, 2, host::GraphicsFormat::RGBA8_SRGB, TextureCreationFlags::MipChain, 1, false);
    ASSERT_TRUE(chained->GetRGLTexture());
    EXPECT_EQ(chained->GetHostTexture()->GetMipmapCount(), 3);
    EXPECT_EQ(chained->GetMipmapCount(), 3);
    EXPECT_TRUE(chained->GetHostTexture()->IsDataSRGB());

    // The opposite case: without MipChain there is one level, even though 3 is passed.
    const auto single =
        MakeRef<RTexture2DArray>(4, 4, 2, host::GraphicsFormat::RGBA8_UNorm, TextureCreationFlags::None, 3, true);
    ASSERT_TRUE(single->GetRGLTexture());
    EXPECT_EQ(single->GetHostTexture()->GetMipmapCount(), 1);
    EXPECT_EQ(single->GetMipmapCount(), 1);
    EXPECT_FALSE(single->GetHostTexture()->IsDataSRGB());
}

TEST_F(GlLayer, ATextureThatNoGroupTakesIsLoadedIntoNothing) {
    // The batch renderer has not started, so there is no array to give it a slice.
    const auto texture = MakeRef<RTexture2D>(2, 2, host::TextureFormat::RGBA32, 1, true, true);
    ASSERT_TRUE(texture->GetRGLTexture());
    // The counter is static and carries on from earlier tests, so only its change says anything.
    const int before = RGLUploads::uploadTexture3DDataCount;
    texture->LoadRawTextureDataAndApply(BytesOf(std::array{kRed, kRed, kRed, kRed}), false, true, MemoryTag::Default);
    EXPECT_FALSE(texture->textureGroup);
    EXPECT_EQ(RGLUploads::uploadTexture3DDataCount, before);
}

TEST_F(GlLayer, ARegionUploadOfCompressedTexelsIsIgnoredAndUncounted) {
    const auto array = MakeRef<RTexture2DArray>(2, 2, 1, host::TextureFormat::RGBA32, 1, true);
    array->Apply(false, true);
    const RGLCore::TextureFormatDesc& rgba = *RGLCore::GetGLTextureFormatDesc(array->GetGraphicsFormat());
    const RGLCore::TextureFormatDesc* astc =
        RGLCore::GetGLTextureFormatDesc(host::GetGraphicsFormat(host::TextureFormat::ASTC_6x6, true));
    ASSERT_TRUE(astc);
    const int before = RGLUploads::uploadTexture3DDataCount;
    // Four texels of a compressed block format cannot be written one by one, so the call returns
    // without touching the array or the counter. The empty data would otherwise be too short for a
    // 2x2 region.
    RGLUploads::UploadTexture2dArrayUnCompressedSubData(*array, 0, *astc, {}, 0, 0, 2, 2);
    EXPECT_EQ(RGLUploads::uploadTexture3DDataCount, before);
    // The same region in a plain format does count, which shows that the unchanged counter above
    // was no accident.
    RGLUploads::UploadTexture2dArrayUnCompressedSubData(
        *array, 0, rgba, BytesOf(std::array{kGreen, kGreen, kGreen, kGreen}), 0, 0, 2, 2);
    EXPECT_EQ(RGLUploads::uploadTexture3DDataCount, before + 1);

    // The same for a region of a 2D texture, as the batch renderer writes one row of its half-float data textures.
    const auto rows = MakeRef<RTexture2D>(2, 1, host::TextureFormat::RGBAHalf, 1, true, false);
    const RGLCore::TextureFormatDesc& half = *RGLCore::GetGLTextureFormatDesc(rows->GetGraphicsFormat());
    const int before2D = RGLUploads::uploadTexture2DDataCount;
    RGLUploads::UploadTexture2DUnCompressedSubData(*rows, *astc, {}, 0, 0, 2, 1);
    EXPECT_EQ(RGLUploads::uploadTexture2DDataCount, before2D);
    // Two texels of four half floats each: 8 values of 2 bytes, 16 bytes for the row.
    RGLUploads::UploadTexture2DUnCompressedSubData(*rows, half, BytesOf(std::array<uint16_t, 8>{}), 0, 0, 2, 1);
    EXPECT_EQ(RGLUploads::uploadTexture2DDataCount, before2D + 1);
}

/// Writes down the storage that it is asked to allocate, a row a level: target, level, internal format, width, height,
/// depth (0 for a 2D texture) and byte size (0 for an uncompressed level).
class StoragePage final : public GlUploadPage {
public:
    using Level = std::array<int, 7>;

    // Expected as 1 when the default storage is stopped and 0 when it is resumed.
    void RGL_SetIsStopDefaultGens(int isStop) override { stops.push_back(isStop); }
    void RGL_glBindTexture(int target, int texture) override { bound.emplace_back(target, texture); }
    void RGL_glTexImage2D(int target, int level, int internalFormat, int width, int height, int, int, int,
                          const void* data) override {
        Add({target, level, internalFormat, width, height, 0, 0}, data);
    }
    void RGL_glCompressedTexImage2D(int target, int level, int internalFormat, int width, int height, int,
                                    int imageSize, const void* data) override {
        Add({target, level, internalFormat, width, height, 0, imageSize}, data);
    }
    void RGL_glTexImage3D(int target, int level, int internalFormat, int width, int height, int depth, int, int, int,
                          const void* data) override {
        Add({target, level, internalFormat, width, height, depth, 0}, data);
    }
    void RGL_glCompressedTexImage3D(int target, int level, int internalFormat, int width, int height, int depth, int,
                                    int imageSize, const void* data) override {
        Add({target, level, internalFormat, width, height, depth, imageSize}, data);
    }

    std::vector<int> stops;
    std::vector<std::pair<int, int>> bound;
    // Kept in the order of the calls, so a test can check the order of textures and levels as well
    // as their sizes.
    std::vector<Level> levels;
    bool isGivenTexels = false;

private:
    void Add(const Level& level, const void* data) {
        levels.push_back(level);
        // Once set, the flag stays set: a single allocation that came with texels is enough to
        // show.
        isGivenTexels |= data != nullptr;
    }
};

// Storage is made for every level of the chain, with no texels; an array's levels hold all its slices at once.
TEST(GlStorage, EveryLevelIsAllocatedEmptyAndAnArraysLevelsHoldEverySlice) {
    const HeadlessGraphics graphics;
    StoragePage page;
    RGLGens::StopDefaultGens();
    RGLGens::ResumeDefaultGens();
    EXPECT_THAT(page.stops, testing::ElementsAre(1, 0));

    using Level = StoragePage::Level;
    const auto plain = MakeRef<RTexture2D>(8, 4, host::TextureFormat::RGBA32, 3, true, true);
    const auto packed = MakeRef<RTexture2D>(12, 12, host::TextureFormat::ASTC_6x6, 2, true, true);
    const auto array = MakeRef<RTexture2DArray>(4, 4, 3, host::TextureFormat::RGBA32, 2, true);
    const auto packedArray = MakeRef<RTexture2DArray>(6, 6, 2, host::TextureFormat::ASTC_6x6, 1, true);
    // A texture without a GL counterpart would have no storage to speak of, so the test stops
    // before the allocations if one is missing.
    for (const RTexture* texture : {static_cast<RTexture*>(plain.Get()), static_cast<RTexture*>(packed.Get()),
                                    static_cast<RTexture*>(array.Get()), static_cast<RTexture*>(packedArray.Get())})
        ASSERT_TRUE(texture->GetRGLTexture());
    const RGLCore::TextureFormatDesc& rgba = *RGLCore::GetGLTextureFormatDesc(plain->GetGraphicsFormat());
    const RGLCore::TextureFormatDesc& astc = *RGLCore::GetGLTextureFormatDesc(packed->GetGraphicsFormat());
    ASSERT_TRUE(astc.isCompressFormat);

    // The rows checked below come from these four calls alone: making the textures above must not
    // add any, or the exact list would not match.
    RGLGens::GenTexture2D(*plain, rgba);
    RGLGens::GenTexture2D(*packed, astc);
    RGLGens::GenTexture2DArray(*array, rgba);
    RGLGens::GenTexture2DArray(*packedArray, astc);
    const int rgbaFormat = rgba.internalFormat, astcFormat = astc.internalFormat;
    // Sides halve from level to level: 8x4, 4x2, 2x1. A compressed level also states its bytes:
    // 12x12 is 2 by 2 blocks of 16, so 64, and its next level is one block, 16. The compressed
    // array has one block a slice and two slices, so 32 for both at once.
    EXPECT_THAT(page.levels, testing::ElementsAre(Level{GL_TEXTURE_2D, 0, rgbaFormat, 8, 4, 0, 0},
                                                  Level{GL_TEXTURE_2D, 1, rgbaFormat, 4, 2, 0, 0},
                                                  Level{GL_TEXTURE_2D, 2, rgbaFormat, 2, 1, 0, 0},
                                                  Level{GL_TEXTURE_2D, 0, astcFormat, 12, 12, 0, 64},
                                                  Level{GL_TEXTURE_2D, 1, astcFormat, 6, 6, 0, 16},
                                                  Level{GL_TEXTURE_2D_ARRAY, 0, rgbaFormat, 4, 4, 3, 0},
                                                  Level{GL_TEXTURE_2D_ARRAY, 1, rgbaFormat, 2, 2, 3, 0},
                                                  Level{GL_TEXTURE_2D_ARRAY, 0, astcFormat, 6, 6, 2, 32}));
    EXPECT_FALSE(page.isGivenTexels);
    using Binding = std::pair<int, int>;
    // The native pointer holds a GL texture name, a plain number, which is what the bind command
    // carries.
    const auto id = [](const RTexture& texture) { return static_cast<int>(texture.GetNativeTexturePtr()); };
    // One binding for each texture, not one for each level, and on the target that fits its kind.
    EXPECT_THAT(
        page.bound,
        testing::ElementsAre(Binding{GL_TEXTURE_2D, id(*plain)}, Binding{GL_TEXTURE_2D, id(*packed)},
                             Binding{GL_TEXTURE_2D_ARRAY, id(*array)}, Binding{GL_TEXTURE_2D_ARRAY, id(*packedArray)}));
}

// A vector that neither the material nor the buffer's globals hold is reported and left out; the draw goes on. A
// matrix found nowhere is left out without a word, and a cleared buffer has forgotten its globals.
TEST_F(GlLayer, AVectorFoundNowhereIsReportedAndLeftOutWhileTheDrawGoesOn) {
    const auto mesh = MakeRef<RMesh>();
    mesh->SetVertexBufferParams(3, std::array<host::VertexAttributeDescriptor, 1>{
                                       {{host::VertexAttribute::Position, host::VertexFormat::Float32, 2}}});
    mesh->SetIndexBufferParams(3, host::IndexFormat::UInt16);
    mesh->SetSubMesh(0, {.indexCount = 3}, host::MeshUpdateFlags::SkipAll);
    const Ref<RMaterial> material = MakeGlMaterial();
    material->SetName("Tinted");
    // In a glUniform4fv command param2 is the number of vectors: 1 for the tint, 4 for a matrix.
    // Counting the ones separates the tint from the matrix, which is sent by the same command.
    const auto vectorsRecorded = [](const RGLCommandBuffer& cmd) {
        return std::ranges::count_if(cmd.GetCommands(), [](const RGLCommand& command) {
            return command.type == RGLCommandType::glUniform4fv && command.param2 == 1;
        });
    };
    RGLCommandBuffer cmd;
    cmd.SetGlobalColor(RShader::PropertyToID("_Tint"), kRed.ToColor());
    // Capture begins before the first draw, so the single report expected below also shows that
    // the draw which found its tint in the globals reported nothing.
    LogCapture log;
    cmd.DrawMesh(*mesh, {}, *material);
    EXPECT_EQ(vectorsRecorded(cmd), 1);
    // Clears both the commands and the globals, so the second draw is counted by itself and finds
    // no tint anywhere.
    cmd.Clear();
    cmd.DrawMesh(*mesh, {}, *material);
    EXPECT_EQ(vectorsRecorded(cmd), 0);
    EXPECT_EQ(log.Count("[RGLCommandBuffer]"), 1);
    // The report ends with the material's name, the uniform's name, its type and its array size.
    EXPECT_EQ(log.Count("GenerateMaterialCmds，找不到对应的属性，可能导致渲染错误: Tinted, _Tint, 35666, 1"), 1);
    ASSERT_FALSE(cmd.GetCommands().empty());
    EXPECT_EQ(cmd.GetCommands().front().type, RGLCommandType::glUseProgram);
    EXPECT_EQ(cmd.GetCommands().back().type, RGLCommandType::glDrawElements);
    // The draw still covers the mesh's three indices.
    EXPECT_EQ(cmd.GetCommands().back().param1, 3);
    // The draw's own placement is all that goes to the matrix uniform, which no global holds.
    EXPECT_EQ(std::ranges::count_if(cmd.GetCommands(),
                                    [](const RGLCommand& command) {
                                        return command.type == RGLCommandType::glUniform4fv && command.param2 == 4;
                                    }),
              1);
}

/// Answers every program with one reply, and counts the programs that draws use.
class ReplyPage : public RGLJsCmd {
public:
    // The page registers itself by bare pointer, so the destructor has to take it off again before
    // the object is gone.
    explicit ReplyPage(std::string reply) : reply(std::move(reply)) { Install(this); }
    ~ReplyPage() override { Install(nullptr); }

    std::string RGL_glCreateProgram(std::string_view, std::string_view) override { return reply; }
    // The buffers played here hold one draw, so a program used is a draw played.
    void RGL_glUseProgram(int) override { ++programsUsed; }

    int programsUsed = 0;

private:
    std::string reply;
};

// A matrix arrives as an indexed array under its prefixed name, and samplers take the units in order.
TEST(GlPrograms, TakeTheirUniformsFromThePagesReply) {
    // After the id 9 and the count 4 come three fields for each uniform. 35666 is GL's type for a
    // vec4 and 35678 for a sampler2D, and a matrix is sent as four vec4.
    const ReplyPage page("9,4,_Tint,35666,1,glsl_mtx4x4_ObjectToWorld[0],35666,4,_MainTex,35678,1,_Mask,35678,1");
    LogCapture log;
    const RGLShader shader("Test/Reply", "vs", "ps");
    EXPECT_EQ(shader.programId, 9);
    // The matrix is the second uniform of the reply, and places are counted from 0.
    EXPECT_EQ(shader.objectToWorldLocation, 1);
    using Uniform = std::tuple<int, std::string, int, int, int, int>;
    std::vector<Uniform> uniforms;
    for (const RGLShader::UniformItem& item : shader.uniforms)
        uniforms.emplace_back(item.location, item.name, item.type, item.arraySize, item.nameId, item.textureUnit);
    const int mask = RShader::PropertyToID("_Mask");
    // The name loses both its "glsl_mtx4x4" prefix and its "[0]", which leaves the id that the
    // host uses for the object matrix. Units are given to samplers only: _MainTex, third in the
    // list, gets 0 and _Mask gets 1, while the others stay at 0.
    EXPECT_THAT(uniforms,
                testing::ElementsAre(Uniform{0, "_Tint", 35666, 1, RShader::PropertyToID("_Tint"), 0},
                                     Uniform{1, "_ObjectToWorld", 35666, 4, host::BuiltinIds::Get().objectToWorld, 0},
                                     Uniform{2, "_MainTex", 35678, 1, RShader::PropertyToID("_MainTex"), 0},
                                     Uniform{3, "_Mask", 35678, 1, mask, 1}));
    // Making the shader also links the sampler to the id of its scale and offset vector, named
    // after it with "_ST".
    EXPECT_EQ(RPropertySheet::mainTextureSTIdDic[mask], RShader::PropertyToID("_Mask_ST"));
    EXPECT_TRUE(log.Has("[RGLShader] CreateProgram succ! Test/Reply, 9, 4"));
    EXPECT_TRUE(log.Has("[RGLShader] uniform: _ObjectToWorld, 35666, 4"));
}

// A program that the page could not make, or described in one field, has id 0 and no uniforms; one of no uniforms is
// made all the same.
TEST(GlPrograms, AnEmptyOrOneFieldReplyLeavesNoProgram) {
    // Each case has a reply, the id expected from it and the line to be logged. "7" is a number
    // but lacks the count that must follow, so it does not become the program; "5,0" has both
    // fields and gives program 5.
    const std::tuple<std::string, int, std::string> cases[] = {
        {"", 0, "[RGLShader] CreateProgram 失败!!! Test/Reply, vs, ps"},
        {"7", 0, "[RGLShader] CreateProgram BigBug!!!，返回数据无效 Test/Reply, 7, 1"},
        {"5,0", 5, "[RGLShader] CreateProgram succ! Test/Reply, 5, 0"},
    };
    for (const auto& [reply, programId, line] : cases) {
        const ReplyPage page(reply);
        LogCapture log;
        const RGLShader shader("Test/Reply", "vs", "ps");
        EXPECT_EQ(shader.programId, programId) << reply;
        EXPECT_TRUE(shader.uniforms.empty()) << reply;
        EXPECT_TRUE(log.Has(line)) << reply;
    }
}

// A sampler takes its unit even when the texture it finds is null, and binds only a texture that is there; a buffer
// executed twice draws twice.
TEST(GlPrograms, ASamplerOfANullTextureTakesItsUnitAndBindsNothing) {
    const HeadlessGraphics graphics;
    ReplyPage page("3,2,_MainTex,35678,1,_Mask,35678,1");
    const auto shader = MakeRef<RShader>("Test/Samplers", "vs", "ps");
    const auto material = MakeRef<RMaterial>(shader.Get());
    // Set on the material, though to null, so the sampler has a value that it finds there; _Mask
    // is left for the buffer's globals to supply.
    material->SetTexture(RShader::PropertyToID("_MainTex"), nullptr);
    const auto mask = MakeRef<RTexture2D>(2, 2, host::TextureFormat::RGBA32, 1, true);
    const auto mesh = MakeRef<RMesh>();
    mesh->SetVertexBufferParams(3, std::array<host::VertexAttributeDescriptor, 1>{
                                       {{host::VertexAttribute::Position, host::VertexFormat::Float32, 2}}});
    mesh->SetIndexBufferParams(3, host::IndexFormat::UInt16);
    mesh->SetSubMesh(0, {.indexCount = 3}, host::MeshUpdateFlags::SkipAll);

    RGLCommandBuffer cmd;
    cmd.SetGlobalTexture(RShader::PropertyToID("_Mask"), mask.Get());
    cmd.DrawMesh(*mesh, {}, *material);
    using enum RGLCommandType;
    const std::span<const RGLCommand> commands = cmd.GetCommands();
    // first(7) on a shorter span is undefined behaviour, so the size is made certain beforehand.
    ASSERT_GE(commands.size(), 7u);
    // Unit 0 is chosen and written to its uniform with no bind between, since _MainTex is null;
    // unit 1 binds the mask in the same place. The vertex buffer's id cannot be known in advance,
    // so commands[6] lends its own value and only the target is really checked.
    EXPECT_THAT(
        commands.first(7),
        testing::ElementsAre(RGLCommand{glUseProgram, 3}, RGLCommand{glActiveTexture, 0x84C0},
                             RGLCommand{glUniform1i, 0, 0}, RGLCommand{glActiveTexture, 0x84C1},
                             RGLCommand{glBindTexture, 0x0DE1, static_cast<int>(mask->GetNativeTexturePtr())},
                             RGLCommand{glUniform1i, 1, 1}, RGLCommand{glBindBuffer, 0x8892, commands[6].param2}));
    // Playing the buffer leaves its commands in place: one recorded draw, played twice, uses the
    // program twice.
    RGLGraphics::ExecuteCommandBuffer(cmd);
    RGLGraphics::ExecuteCommandBuffer(cmd);
    EXPECT_EQ(page.programsUsed, 2);
    mask->Destroy();
}

// A material whose shader the page never made a program for (one of the host's own) has nothing to bind: its draw is
// passed over, and the draws around it are recorded whole.
TEST_F(GlLayer, ADrawWithAMaterialOfNoGlProgramIsPassedOver) {
    const auto mesh = MakeRef<RMesh>();
    mesh->SetVertexBufferParams(3, std::array<host::VertexAttributeDescriptor, 1>{
                                       {{host::VertexAttribute::Position, host::VertexFormat::Float32, 2}}});
    mesh->SetIndexBufferParams(3, host::IndexFormat::UInt16);
    mesh->SetSubMesh(0, {.indexCount = 3}, host::MeshUpdateFlags::SkipAll);
    // The host's error shader is wrapped without any program from the page, which the assertion
    // below makes sure of.
    const auto hostMaterial = MakeRef<RMaterial>(RShaders::GetOrCreateRShader(&host::Shader::GetErrorShader()));
    ASSERT_EQ(hostMaterial->GetShader()->GetRGLShader(), nullptr);
    const Ref<RMaterial> glMaterial = MakeGlMaterial();
    RGLCommandBuffer cmd;
    cmd.DrawMesh(*mesh, {}, *glMaterial);
    const std::size_t oneDraw = cmd.GetCommands().size();
    cmd.DrawMesh(*mesh, {}, *hostMaterial);
    // Not a single command may be added: a program or buffer bound for a draw that is then dropped
    // would be left in the recording.
    EXPECT_EQ(cmd.GetCommands().size(), oneDraw);
    cmd.DrawMesh(*mesh, {}, *glMaterial);
    // The same draw takes as many commands as the first time, so the one passed over changed
    // nothing that the next relies on.
    EXPECT_EQ(cmd.GetCommands().size(), 2 * oneDraw);
    EXPECT_EQ(std::ranges::count(cmd.GetCommands(), RGLCommandType::glDrawElements, &RGLCommand::type), 2);
}

// Both operand arenas are taken with the buffer, so that its memory is counted from the start and recording a frame
// takes none; they go with the buffer.
TEST_F(GlLayer, ABufferTakesItsArenasWhenMadeAndRecordsAFrameWithoutMore) {
    const auto mesh = MakeRef<RMesh>();
    mesh->SetVertexBufferParams(3, std::array<host::VertexAttributeDescriptor, 1>{
                                       {{host::VertexAttribute::Position, host::VertexFormat::Float32, 2}}});
    mesh->SetIndexBufferParams(3, host::IndexFormat::UInt16);
    mesh->SetSubMesh(0, {.indexCount = 3}, host::MeshUpdateFlags::SkipAll);
    const Ref<RMaterial> material = MakeGlMaterial();
    material->SetColor(RShader::PropertyToID("_Tint"), kRed.ToColor());
    // Read after the mesh and the material are made, so that their memory is not mistaken for the
    // buffer's.
    const int countBefore = NativeMems::totalCount;
    const int64_t sizeBefore = NativeMems::totalSize;
    // Room for 1024 integers and 1024 vectors: 4096 + 16384 = 20480 bytes.
    constexpr int64_t kArenaBytes = 1024 * sizeof(int32_t) + 1024 * sizeof(Vector4);
    {
        RGLCommandBuffer cmd;
        EXPECT_EQ(NativeMems::totalCount, countBefore + 2);
        EXPECT_EQ(NativeMems::totalSize, sizeBefore + kArenaBytes);
        // The second round shows that Clear keeps the arenas for reuse: the size must be neither
        // larger nor smaller after it.
        for (int frame = 0; frame < 2; ++frame) {
            cmd.Clear();
            cmd.SetViewport({0, 0, 64, 64});
            cmd.DrawMesh(*mesh, {}, *material);
        }
        EXPECT_EQ(NativeMems::totalSize, sizeBefore + kArenaBytes);
    }
    // The inner scope has ended and the buffer with it, so both totals must be back exactly where
    // they were.
    EXPECT_EQ(NativeMems::totalCount, countBefore);
    EXPECT_EQ(NativeMems::totalSize, sizeBefore);
}

}  // namespace
}  // namespace skiff::test
