/*
 * Checks how batch command buffers are handed out and given back, and that a buffer made without a
 * host command buffer acts on the graphics state at once. The static switch
 * RBatchEngine::isUseRBatchDraw decides between one shared buffer and pooled ones, so the pool
 * tests set it before their first Get. Recorded work is judged by the host buffer's command count,
 * while immediate work is judged by shader globals and by pixels read back from small render
 * targets. Pools, switch and globals outlive a single test, which is why start states are set
 * explicitly.
 */
#include "render/batch/command_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/gfx/property_block.h"
#include "host/gfx/property_id.h"
#include "render/batch/batch_engine.h"
#include "render/objects/material_object.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"
#include "render/pipeline/buffer_action.h"
#include "support/graphics.h"

namespace skiff::test {
namespace {

TEST(BatchCommandBuffers, OneSharedBufferWhileBatchDrawingElsePooledOnesGivenBackCleared) {
    const int id = host::PropertyToId("_Pooled");
    RBatchEngine::isUseRBatchDraw = false;
    RBatchCommandBuffer& first = RBatchCommandBuffers::Get("A");
    first.SetGlobalVector(id, {1, 0, 0, 0});
    RBatchCommandBuffers::Release(first);
    RBatchCommandBuffer& again = RBatchCommandBuffers::Get("B");
    // The first buffer comes back though "B" is asked for instead of "A", so a pooled buffer is
    // not tied to the name it was first taken under.
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.GetHostCmd()->GetCommandCount(), 0);
    EXPECT_NE(&RBatchCommandBuffers::Get("C"), &again) << "a buffer in use is not handed out twice";

    RBatchEngine::isUseRBatchDraw = true;
    RBatchCommandBuffer& shared = RBatchCommandBuffers::Get("A");
    EXPECT_EQ(&RBatchCommandBuffers::Get("B"), &shared);
    // The shared buffer may still hold commands from earlier use, and the count of exactly 1 below
    // needs it to start empty.
    RBatchCommandBuffers::ClearCommandBuffer();
    shared.SetGlobalVector(id, {2, 0, 0, 0});
    RBatchCommandBuffers::Release(shared);
    EXPECT_EQ(&RBatchCommandBuffers::Get("C"), &shared);
    ASSERT_EQ(shared.GetHostCmd()->GetCommandCount(), 1) << "releasing the shared buffer keeps what it recorded";
    // The vector reaches the shader globals only through this call, since the shared buffer merely
    // recorded it.
    RBatchCommandBuffers::ExecuteCommandBuffer();
    EXPECT_EQ(host::ShaderGlobals::Get().GetVector(id), Vector4(2, 0, 0, 0));
    RBatchCommandBuffers::ClearCommandBuffer();
    EXPECT_EQ(shared.GetHostCmd()->GetCommandCount(), 0);
    // The switch is static, so leaving it on would carry shared-buffer mode into whatever runs
    // next in the process.
    RBatchEngine::isUseRBatchDraw = false;
}

TEST(BatchCommandBuffers, ANewPooledBufferRecordsOnOneFromTheHostsPool) {
    RBatchEngine::isUseRBatchDraw = false;
    host::CommandBuffer* spare = host::CommandBufferPool::Get("Spare");
    host::CommandBufferPool::Release(spare);
    // Those given back before are handed out first.
    std::vector<RBatchCommandBuffer*> taken;
    // Wrappers pooled by earlier tests already have host buffers of their own, so the loop drains
    // them until a new one records on the spare. The empty check guards back(), and the limit of
    // 64 turns a spare that never appears into a failed assertion instead of an endless loop.
    while (taken.size() < 64 && (taken.empty() || taken.back()->GetHostCmd() != spare))
        taken.push_back(&RBatchCommandBuffers::Get("Fresh"));
    ASSERT_EQ(taken.back()->GetHostCmd(), spare);
    EXPECT_EQ(spare->GetName(), "Fresh");
    for (RBatchCommandBuffer* buffer : taken) RBatchCommandBuffers::Release(*buffer);
}

TEST(BatchCommandBuffers, DirectModeActsAtOnce) {
    RBatchCommandBuffer direct(nullptr);
    EXPECT_EQ(direct.GetHostCmd(), nullptr);
    const host::BuiltinIds& ids = host::BuiltinIds::Get();
    const Matrix4x4 view = Matrix4x4::Translate({1, 2, 3});
    const Matrix4x4 projection = Matrix4x4::Scale({2, 3, 4});
    direct.SetViewProjectionMatrices(view, projection);
    const host::ShaderGlobals& globals = host::ShaderGlobals::Get();
    EXPECT_EQ(globals.GetMatrix(ids.matrixV), view);
    EXPECT_EQ(globals.GetMatrix(ids.matrixP), projection);
    // The view applies first: the origin moves to (1, 2, 3) and is then scaled to (2, 6, 12). The
    // reverse product would leave it at (1, 2, 3).
    EXPECT_EQ(globals.GetMatrix(ids.matrixVP), projection * view);
    const Matrix4x4 moved = Matrix4x4::Translate({4, 5, 6});
    direct.SetViewMatrix(moved);
    EXPECT_EQ(globals.GetMatrix(ids.matrixV), moved);
    EXPECT_EQ(globals.GetMatrix(ids.matrixVP), projection * view) << "a view matrix alone leaves the view-projection";
    const int id = host::PropertyToId("_Direct");
    direct.SetGlobalVector(id, {3, 0, 0, 0});
    // Neither call has recorded commands to act on, so the vector set just before must stand after
    // both.
    direct.Clear();
    direct.Execute();
    EXPECT_EQ(globals.GetVector(id), Vector4(3, 0, 0, 0));
}

// Acting at once, an instanced draw runs as it is asked for, and the next one runs alone.
TEST(BatchCommandBuffers, DirectModeDrawsInstancesAtOnce) {
    // On a target 8 pixels wide, one pixel spans 0.25 of clip space. The shader's shift of 0.5 per
    // instance is therefore two pixels, which puts instances 0 to 3 in columns 0, 2, 4 and 6.
    const HeadlessGraphics graphics({8, 8});
    const Ref<host::Material> columns = MakeMaterial(R"(
        @shader Test/Columns
        @ztest always
        @vertex
        void main() { gl_Position = _MatrixVP * (aPosition + vec4(0.5 * float(gl_InstanceID), 0, 0, 0)); }
        @fragment
        uniform vec4 _Tint;
        void main() { fragColor = _Tint; }
        @pass Tint
    )");
    const Ref<RMaterial> material = RMaterial::InternalCreateInHostMaterial(*columns);
    RMesh stripe;
    // The leftmost column of pixels.
    const Vector3 corners[] = {{-1, -1, 0}, {-1, 1, 0}, {-0.75f, -1, 0}, {-0.75f, 1, 0}};
    const int triangles[] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(stripe.SetVertices(corners));
    ASSERT_TRUE(stripe.SetTriangles(triangles));
    const auto bottomRow = [] {
        const host::Image screen = host::Graphics::ReadPixels();
        std::string row;
        for (int x = 0; x < screen.width; ++x) row += screen.GetPixel(x, 0).r > 127 ? 'r' : '.';
        return row;
    };

    RBatchCommandBuffer direct(nullptr);
    direct.SetGlobalVector(host::PropertyToId("_Tint"), {1, 0, 0, 1});
    direct.DrawMeshInstancedProcedural(stripe, 0, *material, 0, 4, nullptr);
    EXPECT_EQ(bottomRow(), "r.r.r.r.");
    // Without this clear, columns 4 and 6 would stay red from the first draw and hide whether the
    // second one drew two instances or four.
    host::Graphics::Clear(true, true, Color::Black());
    direct.DrawMeshInstancedProcedural(stripe, 0, *material, 0, 2, nullptr);
    EXPECT_EQ(bottomRow(), "r.r.....") << "the draw before is not made again";
    EXPECT_EQ(direct.GetHostCmd(), nullptr);
}

// A pass that draws into a picture of its own against the camera's depth keeps its depth test when drawing at once.
TEST(BatchCommandBuffers, DirectModeBindsTheDepthTextureGivenWithTheColour) {
    const HeadlessGraphics graphics;
    const Ref<RRenderTexture> color = RRenderTexture::GetTemporary({8, 8});
    const Ref<RRenderTexture> depth = RRenderTexture::GetTemporary({8, 8, host::RenderTextureFormat::Depth, 24});
    host::Graphics::SetRenderTarget(color->GetHostRenderTexture(), depth->GetHostRenderTexture());
    // Depth starts at 0, so the 255 read at the end can only come from the clear made by the bind
    // under test.
    host::Graphics::Clear(true, false, {}, 0);

    RBatchCommandBuffer direct(nullptr);
    const RenderBufferAction clearDepth(RenderBufferType::Color, RenderBufferActionType::Load_Store, ClearFlag::Depth,
                                        {});
    direct.SetRenderTarget(color.Get(), clearDepth, depth.Get());
    const auto seen = MakeRef<host::RenderTexture>(host::RenderTextureDescriptor{8, 8});
    // The depth is copied into a colour texture to be read as a pixel, where a cleared depth of 1
    // shows as 255 in red.
    host::Graphics::Blit(depth->GetHostRenderTexture(), seen);
    EXPECT_EQ(ReadPixel(4, 4, seen.Get()).r, 255) << "the clear reached the depth texture that was bound";
    RRenderTexture::ReleaseTemporary(color.Get());
    RRenderTexture::ReleaseTemporary(depth.Get());
}

// A bind clears colour for flag 1 and depth for flag 2, and records no clear at all for neither.
TEST(BatchCommandBuffers, ABindClearsWhatItsFlagsSay) {
    const HeadlessGraphics graphics;
    RBatchCommandBuffer direct(nullptr);
    RBatchCommandBuffer recording(std::make_unique<host::CommandBuffer>("Binds"));
    const struct {
        ClearFlag flags;
        Color color;
        Color32 expected;
        int commands;
    } cases[] = {{ClearFlag::Color, {1, 0, 0}, kRed, 2},
                 {ClearFlag::Depth, {0, 1, 0}, kRed, 2},
                 {ClearFlag::None, {0, 1, 0}, kRed, 1},
                 {ClearFlag::All, {0, 0, 1}, kBlue, 2}};
    for (const auto& [flags, color, expected, commands] : cases) {
        const RenderBufferAction action(RenderBufferType::Color, RenderBufferActionType::Load_Store, flags, color);
        direct.SetRenderTarget(nullptr, action);
        EXPECT_THAT(ReadPixel(0, 0), IsColor(expected)) << static_cast<int>(flags);
        // Emptied for each case, so that the count covers a single bind and does not add up over
        // the table.
        recording.Clear();
        recording.SetRenderTarget(nullptr, action);
        EXPECT_EQ(recording.GetHostCmd()->GetCommandCount(), commands) << static_cast<int>(flags);
    }
}

}  // namespace
}  // namespace skiff::test
