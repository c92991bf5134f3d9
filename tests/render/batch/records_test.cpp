#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/system_infos.h"
#include "host/base/format.h"
#include "host/gfx/property_block.h"
#include "host/gfx/texture.h"
#include "host/scene/transform.h"
#include "render/batch/batch_context.h"
#include "render/batch/batch_textures.h"
#include "render/batch/buffer.h"
#include "render/batch/command_buffer.h"
#include "render/batch/draw_buffers.h"
#include "render/batch/draw_culling.h"
#include "render/batch/passes/draw.h"
#include "render/batch/shaders.h"
#include "render/batch/stage.h"
#include "render/batch/texture_groups.h"
#include "render/pipeline/cameras.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "support/kept_values.h"
#include "support/log_capture.h"

namespace skiff::test {
namespace {

/// In this form a buffer keeps what was uploaded to it, so the records can be read back.
class BatchRecords : public BatchStage {
protected:
    BatchRecords() { ui.Set("batchBufferType", "NoneBuffer"); }

    /// Bit for bit, which the shaders rely on no more than the tests do, but which shows the rows were not worked out
    /// in some other way.
    static std::array<float, 4> Bits(const Vector4& row) { return {row.x, row.y, row.z, row.w}; }

    static std::span<const Vector4> RecordOf(const RGUIRenderer& renderer) {
        const RBatchRendererData& data = renderer.batchData;
        return RBatchDrawBuffers::GetBatchBuffer(data).GetCacheData().subspan(data.batchBuffer.offset, 13);
    }

    static void ExpectPoseRows(const RGUIRenderer& renderer) {
        const Matrix4x4& pose = renderer.GetTransform()->GetLocalToWorldMatrix();
        const Matrix4x4 inverse = pose.InverseAffine();
        const std::span<const Vector4> record = RecordOf(renderer);
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(Bits(record[row]), Bits(pose.GetRow(row))) << "row " << row;
            EXPECT_EQ(Bits(record[4 + row]), Bits(inverse.GetRow(row))) << "row " << 4 + row;
        }
    }
};

TEST_F(BatchRecords, HoldEachPoseAndItsInverseInEveryBufferOfTheFrame) {
    Boot();
    const struct {
        Vector3 angles, scale;
    } poses[] = {
        {{}, {10, 10, 10}},
        {{30, 45, 60}, {3, 5, 7}},
        // Mirrored, which also gives the renderer a material of its own.
        {{0, 0, 90}, {-4, 2, 1}},
        // Flat, so there is no inverse.
        {{10, 20, 30}, {5, 0, 5}},
    };
    // More than one buffer holds, so the records of the second are written and sent too.
    constexpr int kRenderers = 100;
    std::vector<RGUIRenderer*> renderers;
    for (int i = 0; i < kRenderers; ++i) {
        const auto& [angles, scale] = poses[i % std::size(poses)];
        RGUIRenderer& renderer = Add("a", {static_cast<float>(20 + i % 10 * 25), static_cast<float>(20 + i / 10 * 20)});
        renderer.GetTransform()->SetRotation(Quaternion::Euler(angles));
        renderer.GetTransform()->SetLocalScale(scale);
        renderers.push_back(&renderer);
    }
    StepFrames(1);

    ASSERT_GT(renderers.back()->batchData.batchBuffer.index, renderers.front()->batchData.batchBuffer.index);
    for (const RGUIRenderer* renderer : renderers) {
        ExpectPoseRows(*renderer);
        const auto materialOffset = static_cast<float>(renderer->batchData.materialBuffer.offset);
        EXPECT_EQ(Bits(RecordOf(*renderer)[8]), Bits({materialOffset, 0, 0, 0}));
    }
}

// The rows are written from the matrices that the culling read, unless the game's code moves something in between.
TEST_F(BatchRecords, FollowAMoveBetweenTheCullingAndTheRows) {
    Boot();
    RGUIRenderer& still = Add("a", {40, 40});
    RGUIRenderer& moved = Add("a", {80, 40});
    StepFrames(1);
    RBatchPipelineContext context;
    context.SetCamera(*camera);
    Cameras::SetCurrentCamera(context);

    RBatchDrawCulling::UpdateCulling(context);
    ASSERT_EQ(RBatchDrawCulling::GetCulledPoses().size(), RBatchDrawCulling::GetDrawRenderers().size());
    moved.GetTransform()->SetPosition({100, 60, 0});
    EXPECT_TRUE(RBatchDrawCulling::GetCulledPoses().empty());
    RBatchDrawPass::StartDraw();
    ExpectPoseRows(moved);
    ExpectPoseRows(still);

    // One that leaves in between is dropped from the list, whose poses then no longer line up with it.
    RBatchDrawCulling::UpdateCulling(context);
    ASSERT_EQ(RBatchDrawCulling::GetDrawRenderers().front(), &still.batchData);
    still.GetGameObject()->SetActive(false);
    RBatchDrawPass::StartDraw();
    RBatchDrawPass::StartDraw();
    ASSERT_EQ(RBatchDrawCulling::GetDrawRenderers().size(), 1u);
    ExpectPoseRows(moved);
}

// In a frame in which no transform has moved and no skin row has changed, a buffer whose records come from the same
// renderers and material rows as those that it holds is neither written nor uploaded again: each change to what a
// record is written from must still reach it.
TEST_F(BatchRecords, FollowEachChangeToWhatTheyAreWrittenFromInAStillFrame) {
    Define("c", R"({"shader": "Qel/Unlit"})");
    Boot();
    std::vector<RGUIRenderer*> renderers;
    for (int i = 0; i < 3; ++i) renderers.push_back(&Add("a", {static_cast<float>(40 + 40 * i), 40}));
    const auto expectRecords = [&] {
        for (const RGUIRenderer* renderer : renderers) {
            ExpectPoseRows(*renderer);
            const std::span<const Vector4> record = RecordOf(*renderer);
            const auto materialOffset = static_cast<float>(renderer->batchData.materialBuffer.offset);
            EXPECT_EQ(Bits(record[8]), Bits({materialOffset, 0, 0, 0}));
            for (int row = 0; row < 4; ++row)
                EXPECT_EQ(Bits(record[9 + row]), Bits(renderer->batchData.GetSkinRows()[row])) << "row " << 9 + row;
        }
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"nothing", [] {}},
        // The others move up a place, where only the renderer differs.
        {"the order", [&] { renderers[0]->SetSortingOrder(5); }},
        {"a move",
         [&] {
             renderers[1]->GetTransform()->SetPosition({90, 60, 0});
         }},
        {"skin rows",
         [&] {
             renderers[2]->batchData.SetSkinRows(nullptr, {Vector4(1, 2, 3, 4), Vector4(0, 30, 0, 1)});
         }},
        // It keeps its place, as the other material comes later in the order.
        {"the material rows", [&] { renderers[2]->SetSharedMaterial(Material("c")); }},
    };
    // The game objects that are made ahead are placed over the first frames; after them a frame moves nothing.
    for (int frame = 0, moves = -1; moves != static_cast<int>(host::Transform::GetMoveCount()); ++frame) {
        ASSERT_LT(frame, 100) << "no still frame";
        moves = static_cast<int>(host::Transform::GetMoveCount());
        StepFrames(1);
    }
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        change();
        StepFrames(1);
        expectRecords();
    }
}

TEST_F(BatchRecords, ABufferTakesRowsThatReachThroughTheRangeAndNoMore) {
    Boot();
    constexpr int kRows = RBatchCore::bufferFloat4Count;
    const auto buffer = RBatchBuffers::CreateBuffer(BatchBufferType::NoneBuffer, RBatchCore::batchBufferID);
    std::vector<Vector4> rows(kRows + 1);
    for (int i = 0; i < std::ssize(rows); ++i)
        rows[static_cast<size_t>(i)] = Vector4(static_cast<float>(i + 1), 0, 0, 0);
    const struct {
        int size, offset, length;
        bool isTaken;
    } cases[] = {
        {kRows, 10, 5, true},
        // Rows from the first up to the range's end are enough; a block of instances need not be padded.
        {30, 0, 30, true},
        {30, 20, 10, true},
        {30, 20, 11, false},
        {kRows + 1, 0, 1, false},
        {30, -1, 5, false},
        {30, 5, 0, false},
    };
    for (const auto& [size, offset, length, isTaken] : cases) {
        SCOPED_TRACE(Format("{0} rows, {1} from {2}", size, length, offset));
        const std::span<const Vector4> kept = buffer->GetCacheData();
        buffer->UpdateData(std::span(rows).first(static_cast<size_t>(size)), offset, length);
        for (int row = 0; row < kRows; ++row) {
            const bool isSent = isTaken && row >= offset && row < offset + length;
            EXPECT_EQ(kept[static_cast<size_t>(row)].x, isSent ? static_cast<float>(row + 1) : 0) << "row " << row;
        }
        buffer->UpdateData(std::vector<Vector4>(kRows), 0, kRows);
    }

    // A refused call is reported only on builds for the inside network.
    const test::LogCapture log;
    for (const bool isInside : {false, true}) {
        SystemInfos::s_isInsideNetWork = isInside;
        buffer->UpdateData(std::span(rows).first(30), 20, 11);
    }
    SystemInfos::s_isInsideNetWork = false;
    EXPECT_EQ(log.Count("[RBatchBuffer] UpdateData BigBug!!!, 参数无效: 30, 20, 11", LogLevel::Error), 1);
}

// A buffer holds 78 records (1,014 of its 1,024 rows) and the family 512 buffers: every renderer that fits gets its
// record, the last buffer's too, and only those past them get none, with one report.
TEST_F(BatchRecords, AreRefusedOnlyWhenTheLastBufferIsFull) {
    Boot();
    constexpr int kPerBuffer = RBatchCore::bufferFloat4Count / RBatchCore::strideFloat4Count;
    constexpr int kBuffers = 512;
    std::vector<RBatchRendererData> renderers(kBuffers * kPerBuffer + 2);
    const Matrix4x4 pose = Matrix4x4::Identity();
    test::LogCapture log;
    RBatchDrawBuffers::StartUpdateBatch();
    for (RBatchRendererData& data : renderers) RBatchDrawBuffers::UpdateBatch(data, &pose);
    RBatchDrawBuffers::StopUpdateBatch();

    const RBatchRendererData& last = renderers[kBuffers * kPerBuffer - 1];
    EXPECT_EQ(last.batchBuffer, (RBatchRows{kBuffers - 1, (kPerBuffer - 1) * RBatchCore::strideFloat4Count,
                                            RBatchCore::strideFloat4Count}));
    EXPECT_EQ(RBatchDrawBuffers::GetBatchBuffer(last).GetCacheData()[last.batchBuffer.offset].x, 1);
    EXPECT_FALSE(renderers[kBuffers * kPerBuffer].batchBuffer.Exists());
    EXPECT_FALSE(renderers.back().batchBuffer.Exists());
    EXPECT_EQ(log.Count("[RBatchDrawBuffers] TryCreateBatchBuffer, BigBug!!! Buffer大小超出设计！ 511, 512"), 1);
    // So that nothing points into the renderers once they are gone.
    RBatchDrawBuffers::StartUpdateBatch();
}

TEST_F(BatchRecords, ARendererThatGetsNoMaterialRowsKeepsNoneFromBefore) {
    Boot();
    RBatchRendererData data;
    // Rows in a material buffer that a clean-up has dropped since.
    data.materialBuffer = {3, 64, 16};
    const Matrix4x4 pose = Matrix4x4::Identity();
    RBatchDrawBuffers::StartUpdateBatch();
    RBatchDrawBuffers::UpdateBatch(data, &pose);
    RBatchDrawBuffers::StopUpdateBatch();
    EXPECT_FALSE(data.materialBuffer.Exists());
    ASSERT_TRUE(data.batchBuffer.Exists());
    EXPECT_EQ(RBatchDrawBuffers::GetBatchBuffer(data).GetCacheData()[data.batchBuffer.offset + 8], Vector4(0, 0, 0, 0));
    RBatchDrawBuffers::StartUpdateBatch();
}

TEST_F(BatchStage, DynamicValuesStartAtRowSixteenAndTakeOnlyTheShadersOwnProperties) {
    Boot();
    RGUIMeshRenderer& plain = Add("a", {20, 20});
    RGUIMeshRenderer& counted = Add("a", {60, 20});
    const int undeclared = host::PropertyToId("_NotInTheShader");
    RBatchDrawBuffers::SetPropertyBlockInt(counted, kColorId, 3);
    RBatchDrawBuffers::SetPropertyBlockFloat(counted, undeclared, 7);
    {
        const KeptValues keep(RBatchEngine::isUseRBatchDraw);
        RBatchEngine::isUseRBatchDraw = false;
        RBatchDrawBuffers::SetPropertyBlockFloat(plain, kColorId, 5);
        RBatchDrawBuffers::RemovePropertyBlock(counted, kColorId);
        RBatchDrawBuffers::ClearPropertyBlock(counted);
    }
    {
        const KeptValues keep(SystemInfos::s_isInsideNetWork);
        SystemInfos::s_isInsideNetWork = true;
        const LogCapture log;
        RBatchDrawBuffers::SetPropertyBlockFloat(plain, undeclared, 5);
        EXPECT_TRUE(log.Has("[RBatchDrawBuffers] SetPropertyBlockVector, BigBug!!! 使用了未定义的动态属性: "));
    }
    EXPECT_TRUE(plain.batchData.dynamicPropertyDic.empty()) << "off, then refused";
    ASSERT_EQ(counted.batchData.dynamicPropertyDic.size(), 2) << "neither taken back while off";
    StepFrames(1);
    EXPECT_FALSE(plain.batchData.materialDynamicBuffer.Exists());
    const RBatchRows& rows = counted.batchData.materialDynamicBuffer;
    EXPECT_EQ(std::pair(rows.index, rows.offset), std::pair(0, 16));
    const std::span<const Vector4> values = RBatchDrawBuffers::GetDynamicRows(counted.batchData);
    const int slot = RBatchShaders::GetShaderDynamicPropertySlotIndex(Material("a")->GetShader(), kColorId);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(values[slot], Vector4(3, 0, 0, 0));
    EXPECT_EQ(std::ranges::count(values, Vector4(7, 0, 0, 0)), 0) << "the shader has no slot for it";
}

// Nothing reads them, but a renderer with values of its own keeps a place among the dynamic rows even when its shader
// declares none: an empty range where the next renderer's rows begin.
TEST_F(BatchStage, ValuesForAShaderWithoutDynamicPropertiesGetAnEmptyRangeOfDynamicRows) {
    ui.Write("shaders/still.shader", OneColorShader("Test/Still", "MATERIAL_VECTOR", "Forward"));
    Define("still", R"({"shader": "Test/Still"})");
    Boot();
    RGUIMeshRenderer& still = Add("still", {20, 20});
    RGUIMeshRenderer& counted = Add("a", {60, 20});
    ASSERT_EQ(RBatchShaders::GetShaderDynamicPropertyCount(Material("still")->GetShader()), 0);
    ASSERT_GT(RBatchShaders::GetShaderPropertyCount(Material("still")->GetShader()), 0);
    for (RGUIRenderer* renderer : {static_cast<RGUIRenderer*>(&still), static_cast<RGUIRenderer*>(&counted)})
        RBatchDrawBuffers::SetPropertyBlockFloat(*renderer, kColorId, 3);
    StepFrames(1);
    ASSERT_TRUE(still.batchData.materialBuffer.Exists());
    const RBatchRows& empty = still.batchData.materialDynamicBuffer;
    const RBatchRows& rows = counted.batchData.materialDynamicBuffer;
    ASSERT_TRUE(empty.Exists());
    ASSERT_TRUE(rows.Exists());
    EXPECT_EQ(empty.stride, 0);
    EXPECT_EQ(empty.index, rows.index);
    EXPECT_EQ(std::min(empty.offset, rows.offset), 16);
}

// Buffers of one property and precision share texture arrays of 32 slices; a freed slice is taken again first.
TEST_F(BatchStage, BufferTexturesShareArraysOfThirtyTwoSlicesByPropertyAndPrecision) {
    Boot();
    const int id = RBatchCore::batchBufferID;
    RBatchCommandBuffer direct(nullptr);
    const auto arrayOf = [&](const RBatchBuffer& buffer) {
        buffer.BindBuffer(direct, 0, 0);
        return host::ShaderGlobals::Get().GetTexture(id);
    };
    std::vector<std::unique_ptr<RBatchBuffer>> buffers;
    for (int i = 0; i < 33; ++i) buffers.push_back(RBatchBuffers::CreateBuffer(BatchBufferType::Texture, id));
    const host::Texture* first = arrayOf(*buffers[0]);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(buffers[i]->GetTextureIndex(), i);
        EXPECT_EQ(arrayOf(*buffers[i]), first) << i;
    }
    EXPECT_EQ(buffers[32]->GetTextureIndex(), 0);
    const host::Texture* second = arrayOf(*buffers[32]);
    EXPECT_NE(second, first);

    buffers[5].reset();
    buffers[0].reset();
    for (const int slice : {0, 5}) {
        buffers.push_back(RBatchBuffers::CreateBuffer(BatchBufferType::Texture, id));
        EXPECT_EQ(buffers.back()->GetTextureIndex(), slice);
        EXPECT_EQ(arrayOf(*buffers.back()), first);
    }
    int halfSlice = -1;
    const auto half = RBatchBufferTextureGroups::GetOrCreateBatchTextureGroup(id, true, halfSlice);
    EXPECT_EQ(halfSlice, 0);
    EXPECT_NE(half->texture2DArray->GetHostTexture(), first);
    EXPECT_NE(half->texture2DArray->GetHostTexture(), second);
}

// Dynamic rows start from the shared material's values, so only a renderer of the same shared material with the same
// values may draw from the rows of the one before it.
TEST(BatchDynamicRows, AreSharedOnlyWithTheSameSharedMaterialAndEqualValues) {
    const int color = host::PropertyToId("_Color"), tint = host::PropertyToId("_Tint");
    const auto record = [](int sharedMaterialId, std::vector<RBatchRendererData::DynamicProperty> properties,
                           bool hasRows = true) {
        auto data = std::make_unique<RBatchRendererData>();
        data->batchMaterial.sharedMaterialId = sharedMaterialId;
        data->dynamicPropertyDic = std::move(properties);
        if (hasRows) data->materialDynamicBuffer = {0, 16, 1};
        return data;
    };
    const auto last = record(3, {{color, {1, 0, 0, 1}}, {tint, {0, 1, 0, 1}}});
    const struct {
        const char* what;
        std::unique_ptr<RBatchRendererData> data;
        bool isShared;
    } cases[] = {
        {"the same in another order", record(3, {{tint, {0, 1, 0, 1}}, {color, {1, 0, 0, 1}}}), true},
        {"within the tolerance", record(3, {{color, {1, 0, 0, 1.000001f}}, {tint, {0, 1, 0, 1}}}), true},
        {"another shared material", record(4, {{color, {1, 0, 0, 1}}, {tint, {0, 1, 0, 1}}}), false},
        {"another value", record(3, {{color, {1, 0, 0, 0.5f}}, {tint, {0, 1, 0, 1}}}), false},
        {"one value fewer", record(3, {{color, {1, 0, 0, 1}}}), false},
    };
    for (const auto& [what, data, isShared] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(data->IsUseSharedDynamicPropertyBuffer(last.get()), isShared);
    }
    const auto withoutRows = record(3, {{color, {1, 0, 0, 1}}, {tint, {0, 1, 0, 1}}}, false);
    EXPECT_FALSE(cases[0].data->IsUseSharedDynamicPropertyBuffer(withoutRows.get()));
    EXPECT_FALSE(cases[0].data->IsUseSharedDynamicPropertyBuffer(nullptr));
}

// The rows of a renderer that overrides a texture hold that texture's slice in place of its material's, so rows are
// shared only between renderers of the same textures that override none.
TEST(BatchTextureIndexRows, AreSharedOnlyWithTheSameTexturesAndNoOverrideOnEitherSide) {
    const auto textures = std::make_shared<MaterialBatchTextures>();
    const auto others = std::make_shared<MaterialBatchTextures>();
    const auto record = [](std::shared_ptr<MaterialBatchTextures> set, bool isOverridden, bool hasRows = true) {
        auto data = std::make_unique<RBatchRendererData>();
        data->batchMaterial.materialBatchTextures = std::move(set);
        if (isOverridden) data->batchMaterial.overrideBatchTextures.push_back({host::PropertyToId("_MainTex"), {}, 0});
        if (hasRows) data->materialTextureIndexBuffer = {0, 16, 1};
        return data;
    };
    const struct {
        const char* what;
        std::unique_ptr<RBatchRendererData> data, last;
        bool isShared;
    } cases[] = {
        {"the same textures", record(textures, false), record(textures, false), true},
        {"other textures", record(others, false), record(textures, false), false},
        {"no textures", record(nullptr, false), record(textures, false), false},
        {"an override of its own", record(textures, true), record(textures, false), false},
        {"an override before it", record(textures, false), record(textures, true), false},
        {"no rows before it", record(textures, false), record(textures, false, false), false},
    };
    for (const auto& [what, data, last, isShared] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(data->IsUseSharedTextureIndexBuffer(last.get()), isShared);
    }
    EXPECT_FALSE(cases[0].data->IsUseSharedTextureIndexBuffer(nullptr));
}

// A draw binds, for each batch texture, the array of its first renderer's texture, its own or the one it overrides
// with. Renderers share a draw only when the textures of their materials lie in one array for each property, and so
// do the textures that they draw, whichever property each overrides.
TEST_F(BatchStage, RenderersShareADrawOnlyWhenTheirTexturesLieInTheSameArrays) {
    Boot();
    const RGUIRenderer& model = Add("a", {40, 40});
    DrawFrame();
    RBatchTextureGroup near, far;
    const Ref<RTexture2D> nearA = MakeTexture(kRed, false), nearB = MakeTexture(kBlue, false);
    const Ref<RTexture2D> farA = MakeTexture(kWhite, false), farB = MakeTexture(kRed, false);
    nearA->textureGroup = nearB->textureGroup = &near;
    farA->textureGroup = farB->textureGroup = &far;
    const int mainTex = host::PropertyToId("_MainTex"), mask = host::PropertyToId("_MaskTex");
    using Overrides = std::vector<RBatchMaterial::OverrideRTextureItem>;
    const auto record = [&](RTexture2D* main, RTexture2D* second, Overrides overrides) {
        auto data = std::make_unique<RBatchRendererData>();
        RBatchMaterial& batch = data->batchMaterial;
        batch.shader = model.batchData.batchMaterial.shader;
        batch.sharedMaterialId = 1;
        batch.materialBatchTextures = std::make_shared<MaterialBatchTextures>();
        batch.materialBatchTextures->properties = {{mainTex, mainTex, 0, main}, {mask, mask, 1, second}};
        batch.overrideBatchTextures = std::move(overrides);
        return data;
    };
    const struct {
        const char* what;
        std::unique_ptr<RBatchRendererData> first, second;
        bool isOneDraw;
    } cases[] = {
        {"textures of one array", record(nearA.Get(), nearA.Get(), {}), record(nearB.Get(), nearA.Get(), {}), true},
        {"a texture of another array", record(nearA.Get(), nearA.Get(), {}), record(farA.Get(), nearA.Get(), {}),
         false},
        {"overrides of one array over textures of two", record(farA.Get(), nearA.Get(), {{mainTex, nearA, 0}}),
         record(nearB.Get(), nearA.Get(), {{mainTex, nearB, 0}}), false},
        {"overrides of one array over other properties", record(nearA.Get(), nearA.Get(), {{mainTex, farA, 0}}),
         record(nearA.Get(), nearA.Get(), {{mask, farB, 1}}), false},
        {"overrides of one array over one property", record(nearA.Get(), nearA.Get(), {{mainTex, farA, 0}}),
         record(nearB.Get(), nearA.Get(), {{mainTex, farB, 0}}), true},
        {"an override on one side", record(nearA.Get(), nearA.Get(), {{mainTex, nearB, 0}}),
         record(nearA.Get(), nearA.Get(), {}), false},
    };
    for (const auto& [what, first, second, isOneDraw] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(first->IsCanBatch(*second, false, 0), isOneDraw);
    }
    for (const Ref<RTexture2D>& texture : {nearA, nearB, farA, farB}) texture->textureGroup = nullptr;
}

TEST_F(BatchStage, HalfTexelsHoldEachValueAsAHalfAndEveryZeroAsPlusZero) {
    Boot();
    const int id = RBatchCore::materialDynamicBufferID;
    const auto buffer = RBatchBuffers::CreateBuffer(BatchBufferType::Texture, id);
    std::vector<Vector4> rows(RBatchCore::bufferFloat4Count);
    rows[0] = {5, -2, 1, 0};
    buffer->UpdateData(rows, 0, 1);
    rows[0] = {-0.0f, 1.5f, -0.0f, 0};
    buffer->UpdateData(rows, 0, 1);
    RBatchCommandBuffer direct(nullptr);
    buffer->BindBuffer(direct, 0, 0);
    auto* texture = dynamic_cast<host::Texture2D*>(host::ShaderGlobals::Get().GetTexture(id));
    ASSERT_TRUE(texture);
    std::array<uint16_t, 4> halves{};
    const std::span<const uint8_t> texels = texture->GetRawTextureData();
    ASSERT_GE(texels.size(), sizeof(halves));
    std::memcpy(halves.data(), texels.data(), sizeof(halves));
    EXPECT_EQ(halves, (std::array<uint16_t, 4>{0, 0x3E00, 0, 0}));
}

// Without copies on the GPU a slice cannot be filled: the rows stop in the buffer's staging texture, and the batch
// renderer is told once that this form needs the GL layer's uploads.
TEST_F(BatchStage, WithoutGpuCopiesTheRowsOfABufferInAnArrayStopInItsStagingTexture) {
    Boot();
    const KeptValues keep(RBatchCore::isGraphicCopyInGPU);
    RBatchCore::isGraphicCopyInGPU = false;
    const auto buffer = RBatchBuffers::CreateBuffer(BatchBufferType::Texture, RBatchCore::batchBufferID);
    std::vector<Vector4> rows(RBatchCore::bufferFloat4Count);
    rows[2] = {1, 2, 3, 4};
    buffer->UpdateData(rows, 2, 1);
    buffer->UpdateData(rows, 2, 1);
    EXPECT_EQ(ui.log.Count(
                  "[RBatchBufferTextureGroups] UploadTextureDataInDefault, BigBug!!！应使用UploadTextureDataInGL方式"),
              1);

    ASSERT_TRUE(buffer->GetTexture());
    auto* staging = dynamic_cast<host::Texture2D*>(buffer->GetTexture()->GetHostTexture());
    ASSERT_TRUE(staging);
    const std::span<const uint8_t> texels = staging->GetRawTextureData();
    ASSERT_EQ(texels.size(), rows.size() * sizeof(Vector4));
    Vector4 staged;
    std::memcpy(&staged, texels.data() + 2 * sizeof(Vector4), sizeof(staged));
    EXPECT_EQ(staged, rows[2]);
}

}  // namespace
}  // namespace skiff::test
