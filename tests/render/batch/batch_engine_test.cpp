#include <gtest/gtest.h>

#include "core/streams/mem_stream.h"
#include "render/batch/batch_engine.h"
#include "render/batch/buffer.h"
#include "render/batch/shaders.h"

namespace skiff {
namespace {

// A run without the batch renderer turns every switch of its own off, whatever it is asked for and whatever the last
// run left; a stop clears the scene's switch and the count of uploads, and leaves the mesh levels as they are until the
// next start.
TEST(BatchEngine, AStartWithoutTheBatchRendererLeavesItsSwitchesOffAndAStopClearsTheScenesAndTheUploadCount) {
    RBatchEngine::isUseRBatchDraw = true;
    RBatchEngine::isUseMeshLod = true;
    RBatchEngine::Initialize(false, true, BatchBufferType::CBuffer, true, PipelineGroupType{});
    EXPECT_FALSE(RBatchEngine::IsOpen());
    EXPECT_FALSE(RBatchEngine::IsUseRBatchDraw());
    EXPECT_FALSE(RBatchEngine::IsUseRBatchSkybox());
    EXPECT_FALSE(RBatchEngine::IsUseMeshLod());
    EXPECT_FALSE(RBatchEngine::IsCanUseRBatchPipeline());

    RBatchEngine::SetIsEnableRBatchMeshLod(true);
    RBatchEngine::SetSceneForceRenderingOff(true);
    EXPECT_TRUE(RBatchEngine::IsSceneForceRenderingOff());
    RBatchBuffers::totalUpdateCount = 3;
    RBatchEngine::OnGameStop();
    EXPECT_FALSE(RBatchEngine::IsSceneForceRenderingOff());
    EXPECT_EQ(RBatchBuffers::totalUpdateCount, 0) << "the last frame's uploads are no part of the next game";
    EXPECT_TRUE(RBatchEngine::IsUseMeshLod());
    RBatchEngine::isUseMeshLod = false;
}

// The rows that callers gather before an upload are one buffer's worth of zeros from a start, with the batch renderer
// or without it, counted as native memory; they go with the stop, and the next start gives zeros again.
TEST(BatchEngine, AStartGivesTheSharedStagingRowsAsZerosAndAStopFreesThem) {
    const int64_t sizeBefore = NativeMems::totalSize;
    RBatchEngine::Initialize(false, true, BatchBufferType::CBuffer, false, PipelineGroupType{});
    ASSERT_EQ(RBatchShaders::tempBufferData.Length(), RBatchCore::bufferFloat4Count);
    EXPECT_EQ(NativeMems::totalSize - sizeBefore, int64_t{RBatchCore::bufferFloat4Count} * 16);
    EXPECT_TRUE(
        std::ranges::all_of(RBatchShaders::tempBufferData, [](const Vector4& row) { return row == Vector4(); }));
    RBatchShaders::tempBufferData[7] = Vector4(1, 2, 3, 4);
    RBatchEngine::OnGameStop();
    EXPECT_FALSE(RBatchShaders::tempBufferData.IsCreated());
    EXPECT_EQ(NativeMems::totalSize, sizeBefore);

    RBatchEngine::Initialize(false, false, BatchBufferType::CBuffer, false, PipelineGroupType{});
    EXPECT_EQ(RBatchShaders::tempBufferData[7], Vector4()) << "a new start begins from zeros";
    RBatchEngine::OnGameStop();
}

// The shader layouts are wanted even when the batch renderer is off, since whether they came is one of the tests of
// its pipeline; after a stop, a section that still arrives is not taken.
TEST(BatchEngine, AStartWithoutTheBatchRendererStillTakesTheShaderLayoutsAndAStoppedOneDoesNot) {
    const uint8_t noLayouts[4] = {};
    RBatchEngine::Initialize(false, false, BatchBufferType::CBuffer, false, PipelineGroupType{});
    MemStream first(noLayouts);
    RBatchShaders::ReadDataInBuffer(first, 0, std::ssize(noLayouts));
    EXPECT_TRUE(RBatchShaders::IsDataInitialized());
    RBatchEngine::OnGameStop();

    MemStream late(noLayouts);
    RBatchShaders::ReadDataInBuffer(late, 0, std::ssize(noLayouts));
    EXPECT_FALSE(RBatchShaders::IsDataInitialized());
}

}  // namespace
}  // namespace skiff
