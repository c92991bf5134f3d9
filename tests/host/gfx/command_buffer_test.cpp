/*
 * Draws thin coloured stripes through recorded command buffers and compares the bottom row of an 8
 * by 8 screen with a string of letters, so that a wrong order, place or colour shows as a wrong
 * letter. Tests record into the fixture's buffer, then execute it and read the screen back.
 * Executing empties neither the buffer nor the screen, so a second run replays the same commands
 * over the old pixels unless the test clears first. Global shader values and draw offsets also
 * carry over from one run to the next, and several tests rely on that. A derived fixture repeats
 * the draw offset tests with the offset stream allowed and disallowed.
 */
#include "host/gfx/command_buffer.h"

#include "host/base/files.h"
#include "host/loop/window.h"
#include "support/allocations.h"
#include "support/graphics.h"
#include "support/temp_folder.h"

namespace skiff::host {
namespace {

using namespace test;

// Clip space is 2 wide and the screen 8 pixels, so 0.25 is one pixel. Each instance therefore
// lands 0.5, or two pixels, to the right of the one before. ShiftRight reads two texels to the
// left of the pixel it fills, which moves the picture two pixels to the right.
constexpr std::string_view kEffects = R"(
    @shader Test/Effects
    @ztest always
    VARYING vec2 uv;
    @vertex
    void main() {
        uv = aTexCoord0.xy;
        gl_Position = _MatrixVP * _ObjectToWorld * (aPosition + vec4(0.5 * float(gl_InstanceID), 0, 0, 0));
    }
    @fragment
    uniform sampler2D _MainTex;
    uniform vec4 _Tint, _MainTex_TexelSize;
    @pass Tint
    @fragment
    void main() { fragColor = _Tint; }
    @pass ShiftRight
    @fragment
    void main() { fragColor = texture(_MainTex, uv - vec2(2.0 * _MainTex_TexelSize.x, 0.0)); }
)";
// These are positions in the text above, counted from 0, so they must change if its passes are
// reordered.
constexpr int kTintPass = 0, kShiftPass = 1;

class CommandBufferTest : public testing::Test {
protected:
    /// Runs the commands and gives the bottom row of pixels, one letter each.
    std::string Run() {
        // Nothing is cleared here before the commands execute, so pixels left by an earlier run or
        // an immediate draw are part of the row that is read.
        Graphics::ExecuteCommandBuffer(commands);
        const Image screen = Graphics::ReadPixels();
        std::string row;
        for (int x = 0; x < screen.width; ++x) {
            const Color32 pixel = screen.GetPixel(x, 0);
            // Red counts 1, green 2 and blue 4, and the sum picks the letter. Red with blue gives
            // 5, which is 'm', and all three give 7, which is 'w'. Black gives 0, which is '.'.
            row += ".rgybmcw"[(pixel.r > 127) + 2 * (pixel.g > 127) + 4 * (pixel.b > 127)];
        }
        return row;
    }
    // The colour travels as a global and not in the material, so it stays set for later draws that
    // bring no tint of their own. Column 3 moves the stripe by 0.75, which is three pixels.
    void DrawColumn(int column, Color32 color) {
        commands.SetGlobalColor(tint, color.ToColor());
        commands.DrawMesh(stripe.Get(), Matrix4x4::Translate({0.25f * column, 0, 0}), effects.Get(), 0, kTintPass);
    }

    // Declared first, so that it is constructed before the material and the mesh and destroyed
    // after them. The size is what makes 0.25 one pixel, and the expected rows depend on it.
    HeadlessGraphics graphics{{8, 8}};
    CommandBuffer commands;
    Ref<Material> effects = MakeMaterial(kEffects);
    /// The leftmost column of pixels.
    Ref<Mesh> stripe = MakeQuad({-1, -1, 0.25f, 2});
    PropertyId tint = PropertyToId("_Tint");
};

// Columns 0 and 1 share one global, which changes between them. Column 2 takes blue from the block
// although the global is green by then, and column 3 uses a material that is changed after it was
// recorded.
TEST_F(CommandBufferTest, GlobalsAndBlocksAreCopiedWhileMaterialsAreReadWhenItRuns) {
    const Ref<Material> late = MakeUnlitMaterial();
    PropertyBlock block;
    block.SetColor(tint, kBlue.ToColor());
    DrawColumn(0, kRed);
    DrawColumn(1, kGreen);
    commands.DrawMesh(stripe.Get(), Matrix4x4::Translate({0.5f, 0, 0}), effects.Get(), 0, kTintPass, &block);
    commands.DrawMesh(stripe.Get(), Matrix4x4::Translate({0.75f, 0, 0}), late.Get());
    // Both changes come after the recording. Column 2 would turn 'w' if the buffer merely pointed
    // to the block, and column 3 must turn 'y' because the material is read late.
    block.SetColor(tint, Color::White());
    late->SetColor(BuiltinIds::Get().color, {1, 1, 0});
    EXPECT_EQ(Run(), "rgby....");

    // The draw with the destroyed material drops out. Without the clear, the yellow pixel of the
    // first run would still be there and hide that.
    late->Destroy();
    Graphics::Clear(true, true, Color::Black());
    EXPECT_EQ(Run(), "rgb.....");

    Graphics::Present();
    commands.Clear();
    // Four instances at pixels 0, 2, 4 and 6 take the green left by column 1, since the block's
    // blue never became a global. Pixel 1 is green from the run before, as the screen was not
    // cleared.
    commands.DrawMeshInstancedProcedural(stripe.Get(), 0, effects.Get(), kTintPass, 4);
    EXPECT_EQ(Run(), "ggg.g.g.") << "the last global outlives the buffer and the frame";
}

TEST_F(CommandBufferTest, EachDrawSamplesTheGlobalTextureSetLastBeforeItAndADestroyedOneIsNone) {
    const Ref<Material> sampled = MakeMaterial(R"(
        @shader Test/Sampled
        @ztest always
        @vertex
        void main() { gl_Position = _MatrixVP * _ObjectToWorld * aPosition; }
        @pass Sample
        @fragment
        uniform sampler2D _Picked;
        void main() { fragColor = texture(_Picked, vec2(0.5)); }
    )");
    // With a single texel, sampling at the middle gives exactly the filled colour.
    const auto solid = [](Color32 color) {
        const auto texture = MakeRef<Texture2D>(1, 1);
        texture->Fill(color.ToColor());
        texture->Apply();
        return texture;
    };
    const PropertyId picked = PropertyToId("_Picked");
    const Ref<Texture2D> textures[] = {solid(kRed), solid(kGreen), solid(kBlue)};
    for (int column = 0; column < 3; ++column) {
        commands.SetGlobalTexture(picked, textures[column]);
        commands.DrawMesh(stripe.Get(), Matrix4x4::Translate({0.25f * column, 0, 0}), sampled.Get());
    }
    EXPECT_EQ(Run(), "rgb.....");

    // Column 1 must go dark and not red, which it would be if the draw kept sampling the texture
    // set before the destroyed one.
    textures[1]->Destroy();
    Graphics::Clear(true, true, Color::Black());
    EXPECT_EQ(Run(), "r.b.....");
    EXPECT_EQ(ShaderGlobals::Get().GetTexture(picked), textures[2].Get());
}

// The viewport covers pixels 4 to 7, so the clear turns just those blue. The scissor ends before
// pixel 6, which leaves 4 and 5 for the white quad. Setting the target again lifts both limits, or
// the red columns 0 and 7 could not appear at the two ends.
TEST_F(CommandBufferTest, ViewportAndScissorLimitClearsAndDraws) {
    commands.SetViewport({4, 0, 4, 8});
    commands.ClearRenderTarget(true, true, kBlue.ToColor());
    commands.EnableScissorRect({0, 0, 6, 8});
    // The test keeps no reference to this quad or material past the statement, yet expects the
    // draw to work when the buffer runs later.
    commands.DrawMesh(MakeQuad().Get(), {}, MakeUnlitMaterial().Get());
    commands.SetRenderTarget({}, LoadAction::DontCare, StoreAction::DontCare);
    DrawColumn(0, kRed);
    DrawColumn(7, kRed);
    EXPECT_EQ(Run(), "r...wwbr");
}

// Red starts at pixel 1, moves to 3 on its way into the temporary and to 5 when the temporary is
// blitted onto itself. The view shift of one pixel must not touch the blits, but it does move the
// green column from 0 to 1.
TEST_F(CommandBufferTest, BlitsGoThroughTemporariesAndOntoTheirOwnSource) {
    const PropertyId scratch = PropertyToId("_Scratch");
    const RenderTargetId temporary = RenderTargetId::Temporary(scratch);
    DrawColumn(1, kRed);
    commands.SetViewProjectionMatrices(Matrix4x4::Translate({0.25f, 0, 0}), {});
    commands.GetTemporaryRT(scratch, {8, 8});
    commands.Blit(RenderTargetId::CameraTarget(), temporary, effects.Get(), kShiftPass);
    // Sampling a texture while drawing into it is undefined in OpenGL, so this blit has to read
    // the contents from before it began.
    commands.Blit(temporary, temporary, effects.Get(), kShiftPass);
    // The destination stays bound, and the blits leave the view as it was.
    DrawColumn(0, kGreen);
    commands.Blit(temporary, RenderTargetId::CameraTarget());
    EXPECT_EQ(Run(), ".g...r..");

    // The temporary is also reachable as a global texture under its own name. Presenting ends its
    // life, and both ways to it must then give null instead of a stale texture.
    EXPECT_EQ(ShaderGlobals::Get().GetTexture(scratch), Graphics::Resolve(temporary));
    Graphics::Present();
    EXPECT_EQ(Graphics::Resolve(temporary), nullptr);
    EXPECT_EQ(ShaderGlobals::Get().GetTexture(scratch), nullptr);
}

// The red stripe goes to the off-screen colour target but leaves its depth in the shared one. The
// white quad, placed behind it at 0.5, then fails the depth test in column 2 on the screen.
TEST_F(CommandBufferTest, ColourTargetsShareADepthTargetAndADestroyedOneSwallowsDraws) {
    const auto color = MakeRef<RenderTexture>(RenderTextureDescriptor{8, 8});
    const auto depth = MakeRef<RenderTexture>(RenderTextureDescriptor{8, 8, RenderTextureFormat::Depth, 24});
    commands.SetRenderTarget(color, depth);
    commands.ClearRenderTarget(true, true, Color::Black());
    DrawColumn(2, kRed);
    commands.SetRenderTarget({}, depth);
    commands.DrawMesh(MakeQuad().Get(), Matrix4x4::Translate({0, 0, 0.5f}), MakeUnlitMaterial().Get());
    EXPECT_EQ(Run(), "ww.wwwww");

    color->Destroy();
    // Pixel 2 would be 'r' if the draws meant for the destroyed target fell through to the screen,
    // and 'w' if the depth were cleared without the stripe being drawn again.
    EXPECT_EQ(Run(), "ww.wwwww");
}

// Three groups of 2 by 8 invocations fill 6 of the 8 columns, and the clear accounts for the dark
// last two. The format has a red channel alone, so the white source arrives as red.
TEST_F(CommandBufferTest, AKernelWritesATarget) {
    const Ref<Shader> shader = Shader::FromText(R"(
        @shader Test/Compute
        @kernel Fill
        layout(local_size_x = 2, local_size_y = 8) in;
        layout(r32f, binding = 1) writeonly uniform image2D _DestTex;
        uniform sampler2D _SourceTex;
        void main() { imageStore(_DestTex, ivec2(gl_GlobalInvocationID.xy), texelFetch(_SourceTex, ivec2(0), 0)); }
    )");
    const auto target = MakeRef<RenderTexture>(RenderTextureDescriptor{8, 8, RenderTextureFormat::RFloat, 0, true});
    commands.SetRenderTarget(target);
    commands.ClearRenderTarget(false, true, {});
    commands.SetComputeTextureParam(PropertyToId("_DestTex"), target);
    commands.SetComputeTextureParam(PropertyToId("_SourceTex"), Texture2D::GetWhite());
    commands.DispatchCompute(shader.Get(), shader->FindKernel("Fill"), 3, 1, 1);
    commands.Blit(target, {});
    EXPECT_EQ(Run(), "rrrrrr..");
}

TEST_F(CommandBufferTest, WarmRecordingAllocatesNothingAndReplayRepeatsNoState) {
    PropertyBlock block;
    // No shader drawn here declares this property, so a block that holds it must not cause a state
    // change.
    block.SetMatrix(PropertyToId("_Other"), {});
    const auto record = [&] {
        commands.Clear();
        for (int i = 0; i < 100; ++i) {
            commands.SetGlobalMatrix(BuiltinIds::Get().matrixVP, {});
            commands.SetGlobalColor(tint, Color::White());
            commands.DrawMesh(stripe.Get(), {}, effects.Get(), 0, kTintPass, &block);
        }
    };
    // This first recording lets the buffer grow, and the first execution sets the state. The
    // counters are read after both, so that the checks below see the warm case.
    record();
    Graphics::ExecuteCommandBuffer(commands);
    const GraphicsCounters before = Graphics::GetCounters();
    // The counted call also records the buffer anew, so the execution after it replays freshly
    // recorded commands with equal values.
    EXPECT_EQ(CountAllocations(record), 0);
    Graphics::ExecuteCommandBuffer(commands);
    EXPECT_EQ(Graphics::GetCounters().draws - before.draws, 100);
    EXPECT_EQ(Graphics::GetCounters().stateChanges, before.stateChanges);
}

/// Each draw's offsets move its column and give its colour, with and without the stream of base instances.
class DrawOffsetsTest : public CommandBufferTest, public testing::WithParamInterface<bool> {
protected:
    // The switch is static and would outlast the test, which is why TearDown puts it back to true.
    void SetUp() override { Graphics::AllowDrawOffsetStream(GetParam()); }
    void TearDown() override { Graphics::AllowDrawOffsetStream(true); }

    // The pixel hit is the sum of the shift, the first offset and the instance number. Offsets {2,
    // 0, 0, 1} with shift 5 therefore give blue at pixel 7.
    void DrawColumnOf(Vector4 offsets, CommandBuffer& into, int shift = 0) {
        into.SetDrawOffsets(offsets);
        into.DrawMesh(stripe.Get(), Matrix4x4::Translate({0.25f * shift, 0, 0}), columns.Get());
    }

    Ref<Material> columns = MakeMaterial(R"(
        @shader Test/Columns
        @ztest always
        @pass Columns
        flat VARYING vec3 color;
        @vertex
        void main() {
            color = aDrawOffsets.yzw;
            vec4 shift = vec4(0.25 * (aDrawOffsets.x + float(gl_InstanceID)), 0, 0, 0);
            gl_Position = _MatrixVP * _ObjectToWorld * (aPosition + shift);
        }
        @fragment
        void main() { fragColor = vec4(color, 1); }
    )");
};

TEST_P(DrawOffsetsTest, EachDrawReadsItsOwnAndTheLastOnesStand) {
    DrawColumnOf({0, 1, 0, 0}, commands);
    DrawColumnOf({1, 0, 1, 0}, commands);
    commands.SetDrawOffsets({2, 0, 0, 1});
    // Both instances read the same offsets and differ by their instance number, giving blue at 2
    // and 3. The draw after it sets none of its own and still uses them.
    commands.DrawMeshInstancedProcedural(stripe.Get(), 0, columns.Get(), 0, 2);
    commands.DrawMesh(stripe.Get(), Matrix4x4::Translate({0.25f * 5, 0, 0}), columns.Get());
    EXPECT_EQ(Run(), "rgbb...b");
    Graphics::Clear(true, true, Color::Black());
    EXPECT_EQ(Run(), "rgbb...b") << "a second run finds its offsets again";

    // Drawn at once, a draw takes the offsets set last, however they were set.
    Graphics::Clear(true, true, Color::Black());
    Graphics::SetDrawOffsets({6, 1, 1, 0});
    Graphics::DrawMesh(*stripe, {}, *columns);
    // Run replays the buffer over the yellow pixel. Its first draw brings its own offsets, so
    // those set at once just before do not leak into it.
    EXPECT_EQ(Run(), "rgbb..yb");
}

TEST_P(DrawOffsetsTest, OffsetsThatStandOutliveTheStreamFillingUp) {
    DrawColumnOf({1, 0, 1, 0}, commands);
    Graphics::ExecuteCommandBuffer(commands);
    // A buffer whose own offsets fill the stream, drawing first with those that stand.
    CommandBuffer filling;
    filling.DrawMesh(stripe.Get(), Matrix4x4::Translate({0.25f * 3, 0, 0}), columns.Get());
    // Filler that no draw may pick up. It is there to use up the room in the stream between the
    // draw above and the one below.
    for (int i = 0; i < 5000; ++i) filling.SetDrawOffsets({7, 1, 1, 1});
    DrawColumnOf({2, 1, 0, 1}, filling);
    Graphics::ExecuteCommandBuffer(filling);
    // The first run draws its opening stripe with the offsets left by the other buffer, green at 3
    // + 1 = 4. The second run finds its own last offsets standing, which gives magenta at 3 + 2 =
    // 5.
    Graphics::ExecuteCommandBuffer(filling);
    // Emptied, so that Run draws nothing more and just reads the screen.
    commands.Clear();
    EXPECT_EQ(Run(), ".gm.gm..");
}

TEST_P(DrawOffsetsTest, BuffersRunAgainReadTheOffsetsThatTheStreamHoldsAndWriteWhatChanged) {
    CommandBuffer other;
    const auto record = [&](Vector4 second) {
        commands.Clear();
        DrawColumnOf({0, 1, 0, 0}, commands);
        DrawColumnOf(second, commands);
    };
    record({1, 0, 1, 0});
    DrawColumnOf({2, 0, 0, 1}, other);
    DrawColumnOf({3, 1, 1, 0}, other);
    const auto runBoth = [&] {
        Graphics::Clear(true, true, Color::Black());
        Graphics::ExecuteCommandBuffer(other);
        return Run();
    };
    const auto writtenBy = [&](auto run) {
        const int64_t before = Graphics::GetCounters().bufferBytes;
        // The picture is checked along with the bytes, so that a low count cannot come from draws
        // that went missing.
        EXPECT_EQ(run(), "rgby....");
        return Graphics::GetCounters().bufferBytes - before;
    };
    // Two buffers with two offsets each.
    const int64_t twoRuns = 4 * static_cast<int64_t>(sizeof(Vector4));
    EXPECT_EQ(runBoth(), "rgby....");
    EXPECT_EQ(writtenBy(runBoth), 0) << "both buffers, taking turns, find what they wrote";

    // The same count with another value is another run.
    record({1, 1, 0, 1});
    const int64_t before = Graphics::GetCounters().bufferBytes;
    EXPECT_EQ(runBoth(), "rmby....");
    // One of the two buffers changed, so half is written. Without the stream no offsets go into a
    // buffer at all, and the count stays 0.
    EXPECT_EQ(Graphics::GetCounters().bufferBytes - before, GetParam() ? twoRuns / 2 : 0);

    // Once the stream is full and starts again, what it held before is gone, even where nothing was written since. A
    // buffer of more offsets than any test had the stream hold makes it anew, to twice that size at most.
    const auto offsetsOf = [](int count) {
        auto buffer = std::make_unique<CommandBuffer>();
        for (int i = 0; i < count; ++i) buffer->SetDrawOffsets({7, 1, 1, 1});
        return buffer;
    };
    constexpr int kMoreThanEver = 40000, kPastTheEnd = 30000;
    Graphics::ExecuteCommandBuffer(*offsetsOf(kMoreThanEver));
    record({1, 0, 1, 0});
    EXPECT_EQ(writtenBy(runBoth), GetParam() ? twoRuns : 0);
    Graphics::ExecuteCommandBuffer(*offsetsOf(kPastTheEnd));
    // Neither buffer was recorded again since the last check, so writing the full amount shows
    // that what they remember of the stream no longer counts.
    EXPECT_EQ(writtenBy(runBoth), GetParam() ? twoRuns : 0);
}

TEST_P(DrawOffsetsTest, DrawsThatDrawNothingStillSetTheirOffsetsForTheDrawsAfterThem) {
    const Ref<Mesh> doomed = MakeQuad({-1, -1, 0.25f, 2});
    const Ref<Material> unlit = MakeUnlitMaterial();
    DrawColumnOf({0, 1, 0, 0}, commands);
    // A visible default for mistakes: if a draw that draws nothing lost its offsets, the next
    // stripe would land on this white pixel and leave its own dark.
    DrawColumnOf({4, 1, 1, 1}, commands);
    commands.SetDrawOffsets({1, 0, 1, 0});
    commands.DrawMesh(doomed.Get(), {}, columns.Get());
    commands.DrawMesh(stripe.Get(), {}, columns.Get());
    commands.SetDrawOffsets({2, 0, 0, 1});
    // Zero instances draw nothing, but the stripe after it must still turn up blue at pixel 2.
    commands.DrawMeshInstancedProcedural(stripe.Get(), 0, columns.Get(), 0, 0);
    commands.DrawMesh(stripe.Get(), {}, columns.Get());
    // Another material between draws of this one, which must not be drawn with its program.
    commands.DrawMesh(stripe.Get(), Matrix4x4::Translate({0.25f * 6, 0, 0}), unlit.Get());
    commands.DrawMesh(stripe.Get(), Matrix4x4::Translate({0.25f * 5, 0, 0}), columns.Get());
    commands.SetDrawOffsets({3, 1, 1, 0});
    EXPECT_EQ(Run(), "rgb.w.wb");

    doomed->Destroy();
    Graphics::Clear(true, true, Color::Black());
    EXPECT_EQ(Run(), "rgb.w.wb") << "the destroyed mesh's draw is skipped, and its offsets stand";
    // The offsets set after the last draw stand for what is drawn next.
    Graphics::DrawMesh(*stripe, {}, *columns);
    EXPECT_EQ(Run(), "rgbyw.wb");
}

// Runs each TEST_P of the fixture twice, with false and true, and gives the runs readable names.
INSTANTIATE_TEST_SUITE_P(Streams, DrawOffsetsTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Stream" : "Constant"; });

TEST_F(CommandBufferTest, TheBackBufferFollowsTheWindowIntoAnOpaqueScreenshot) {
    // The alpha of 0 matters for the end of the test, where the screenshot must come out as opaque
    // blue.
    commands.ClearRenderTarget(true, true, {0, 0, 1, 0});
    DrawColumn(7, kRed);
    // Drawn at the old size first, so that the back buffer holds what these draws need before it is made anew.
    Run();
    const int64_t textures = Graphics::GetCounters().textures;
    Window::SetSize({16, 32});
    EXPECT_EQ(Run(), "bbbbbbbbbbbbbbrr");
    // The same number of textures after the resize means that those of the old size were released
    // when the new ones were made. The red column is now two pixels wide, because the width
    // doubled.
    EXPECT_EQ(Graphics::GetCounters().textures, textures);

    const TempFolder folder;
    ASSERT_TRUE(Graphics::SaveScreenshot(folder / "shot.png"));
    const Image shot = DecodeImage(ReadFile(folder / "shot.png").value()).value();
    EXPECT_EQ(shot.height, 32);
    EXPECT_EQ(shot.GetPixel(0, 31), kBlue);
}

}  // namespace
}  // namespace skiff::host
