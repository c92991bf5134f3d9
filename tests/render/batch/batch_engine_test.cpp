#include <gtest/gtest.h>

#include "render/batch/batch_engine.h"
#include "render/batch/buffer.h"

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

}  // namespace
}  // namespace skiff
