#include <gtest/gtest.h>

#include "core/system_infos.h"
#include "host/base/enum_names.h"
#include "host/gfx/graphics.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/batch/batch_materials.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

using enum BatchBufferType;

/// Puts the table back as the next test expects it.
class BatchCore : public testing::Test {
protected:
    ~BatchCore() override {
        RBatchEngine::isUseRBatchDraw = wasDrawing;
        RBatchCore::Initialize(CBuffer);
        RBatchCore::isUseGpuInstance = RBatchCore::isUseDynamicBatch = true;
        RBatchCore::isForceOffMeshLod = wasMeshLodOff;
        RBatchCore::isStripRenderer = wasStripping;
        RBatchCore::constBufferFloat4OffsetAlignment = alignment;
    }

    bool wasDrawing = RBatchEngine::isUseRBatchDraw;
    bool wasMeshLodOff = RBatchCore::isForceOffMeshLod;
    bool wasStripping = RBatchCore::isStripRenderer;
    int alignment = RBatchCore::constBufferFloat4OffsetAlignment;
    test::LogCapture log;
};

TEST_F(BatchCore, EachFormBindsItsBuffersUnderItsOwnNamesAndForms) {
    RBatchEngine::isUseRBatchDraw = true;
    const int global = host::PropertyToId("GlobalBuffer");
    const int batch = host::PropertyToId("BatchBuffer");
    const int material = host::PropertyToId("MaterialBuffer");
    const int other = host::PropertyToId("_SceneBuffer");
    const struct {
        BatchBufferType form;
        int globalId, batchId, materialId;
        BatchBufferType globalForm, batchForm, materialForm, otherForm;
    } cases[] = {
        {CBuffer, global, batch, material, CBuffer, CBuffer, CBuffer, CBuffer},
        {Texture, host::PropertyToId("_GlobalBufferTex"), host::PropertyToId("_BatchBufferTex"),
         host::PropertyToId("_MaterialBufferTex"), Texture, Texture, Texture, Texture},
        {StructBuffer, global, batch, material, StructBuffer, StructBuffer, StructBuffer, StructBuffer},
        {RangeCBuffer, global, host::PropertyToId("_BatchBufferTex"), material, CBuffer, Texture, RangeCBuffer,
         Texture},
        {NoneBuffer, global, batch, material, NoneBuffer, NoneBuffer, NoneBuffer, Texture},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(EnumName(each.form));
        RBatchCore::Initialize(each.form);
        EXPECT_EQ(RBatchCore::globalBufferID, each.globalId);
        EXPECT_EQ(RBatchCore::batchBufferID, each.batchId);
        EXPECT_EQ(RBatchCore::materialBufferID, each.materialId);
        EXPECT_EQ(RBatchCore::GetBufferType(RBatchCore::globalBufferID), each.globalForm);
        EXPECT_EQ(RBatchCore::GetBufferType(RBatchCore::batchBufferID), each.batchForm);
        for (const int id :
             {RBatchCore::materialBufferID, RBatchCore::materialDynamicBufferID, RBatchCore::textureIndexBufferID})
            EXPECT_EQ(RBatchCore::GetBufferType(id), each.materialForm);
        EXPECT_EQ(RBatchCore::GetBufferType(other), each.otherForm);
        EXPECT_EQ(RBatchCore::isUseGpuInstance, each.form != NoneBuffer);
        EXPECT_EQ(RBatchCore::isUseDynamicBatch, each.form != NoneBuffer);
        EXPECT_TRUE(RBatchCore::isStripRenderer && RBatchCore::isForceOffMeshLod);
    }
    EXPECT_EQ(log.Count("[RBatchCore] 注意!!!，当前使用了NoneBuffer，将导致DC大量增加!!! ", LogLevel::Error), 1);
}

// A run that draws without batches after one that drew with them must make host renderers again, and one that draws
// with them after one that did not must instance again.
TEST_F(BatchCore, EachRunTakesItsSwitchesFromItsOwnBatchDrawing) {
    for (const bool isDrawing : {true, false, true}) {
        SCOPED_TRACE(isDrawing);
        RBatchEngine::isUseRBatchDraw = isDrawing;
        RBatchCore::Initialize(CBuffer);
        EXPECT_EQ(RBatchCore::isStripRenderer, isDrawing);
        EXPECT_EQ(RBatchCore::isUseGpuInstance, isDrawing);
        EXPECT_EQ(RBatchCore::isUseDynamicBatch, isDrawing);
    }
}

TEST_F(BatchCore, OnlyRangesRoundTheirRowsToTheDevicesAlignment) {
    RBatchEngine::isUseRBatchDraw = false;
    RBatchCore::Initialize(CBuffer);
    EXPECT_EQ(RBatchCore::CaclcCBufferAlignment(13), 13);
    EXPECT_FALSE(RBatchCore::isUseGpuInstance || RBatchCore::isUseDynamicBatch || RBatchCore::isStripRenderer);

    RBatchCore::Initialize(RangeCBuffer);
    const int rows = host::Graphics::GetCaps().constantBufferOffsetAlignment / 16;
    ASSERT_GT(rows, 1);
    EXPECT_EQ(RBatchCore::constBufferFloat4OffsetAlignment, rows);
    for (const auto& [count, rounded] : {std::pair{0, 0}, {1, rows}, {rows, rows}, {rows + 1, 2 * rows}})
        EXPECT_EQ(RBatchCore::CaclcCBufferAlignment(count), rounded) << count;
    EXPECT_FALSE(log.Has("BigBug"));
}

// A device whose alignment is below one row cannot bind ranges where they start: that is reported, and rows are left
// as they are rather than divided by nothing.
TEST_F(BatchCore, RangesTakeTheirRowAlignmentFromTheDeviceAndReportOneBelowARow) {
    const int deviceAlignment = SystemInfos::s_constantBufferOffsetAlignment;
    const struct { int bytes, rows, roundedThirteen; } cases[] = {{256, 16, 16}, {64, 4, 16}, {8, 0, 13}};
    for (const auto& [bytes, rows, roundedThirteen] : cases) {
        SCOPED_TRACE(bytes);
        SystemInfos::s_constantBufferOffsetAlignment = bytes;
        RBatchCore::Initialize(RangeCBuffer);
        EXPECT_EQ(RBatchCore::constBufferFloat4OffsetAlignment, rows);
        EXPECT_EQ(RBatchCore::CaclcCBufferAlignment(13), roundedThirteen);
        EXPECT_EQ(
            log.Count("[RBatchCore] BigBug!!!，使用了RangeCBuffer，但是字节不对齐，将导致渲染错误! 0", LogLevel::Error),
            rows == 0 ? 1 : 0);
    }
    SystemInfos::s_constantBufferOffsetAlignment = deviceAlignment;
}

TEST(BatchMaterials, NameTheSkinningKeywordsOfAFlagInTheOrderOfTheirBits) {
    using Names = std::vector<std::string_view>;
    const struct {
        int flag;
        Names names;
    } cases[] = {
        {0, {}},
        {5, {"ENABLE_SKIN_GPU_SIMPLE", "ENABLE_SKIN_GPU_SIMPLE_LERP"}},
        {2, {"ENABLE_SKIN_GPU_ONE_RUNTIME"}},
        {7 | 8, {"ENABLE_SKIN_GPU_SIMPLE", "ENABLE_SKIN_GPU_ONE_RUNTIME", "ENABLE_SKIN_GPU_SIMPLE_LERP"}},
    };
    for (const auto& [flag, names] : cases) {
        const std::span<const std::string_view> found = RBatchMaterials::GetKeywordFlagNames(flag);
        EXPECT_EQ(Names(found.begin(), found.end()), names) << flag;
        EXPECT_EQ(RBatchMaterials::GetKeywordFlagNames(flag).data(), found.data()) << "kept for the next ask";
    }
}

}  // namespace
}  // namespace skiff
