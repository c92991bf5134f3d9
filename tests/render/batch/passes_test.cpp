#include "core/scheduling/frame_time.h"
#include "core/streams/mem_stream.h"
#include "host/loop/time.h"
#include "host/render/light.h"
#include "pack/byte_writer.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_settings.h"
#include "render/batch/batch_textures.h"
#include "render/batch/bind_context.h"
#include "render/batch/buffer.h"
#include "render/batch/command_buffer.h"
#include "render/batch/global_buffers.h"
#include "render/batch/passes/bloom.h"
#include "render/batch/passes/ui_blur.h"
#include "render/batch/stage.h"
#include "render/batch/texture_groups.h"
#include "render/objects/material_object.h"
#include "render/pipeline/render_textures.h"
#include "support/math_matchers.h"

namespace skiff::test {
namespace {

constexpr std::string_view kBlueImage = R"({"children": [{"name": "Mark", "Image": {"color": "#0000ff"},
    "RectTransform": {"sizeDelta": [20, 20], "anchoredPosition": [-100, 0]}}]})";

class WideStage : public BatchStage {
protected:
    WideStage() : BatchStage({1280, 720}) {}
};

TEST_F(WideStage, BloomHasEightLevelsRunsEverySecondFrameAndLeavesTheUiSharp) {
    Boot(kBlueImage, "MainCamera");
    Add("a", size / 2, 100);
    RBatchBloomPass::SetSetting(CameraTag::MainCamera, {true, 0.5f, 1, 0.7f, 100, Color::White()});
    RBatchBloomPass::SetIsEnabled(CameraTag::MainCamera, true);
    StepFrames(1);
    // The backdrop, the square, the uber pass and the UI; then the prefilter and three blits for each further level.
    EXPECT_THAT((std::array{DrawFrame().size(), DrawFrame().size()}), testing::UnorderedElementsAre(4, 4 + 1 + 3 * 7));
    const host::Image picture = ui.Screenshot("batch_bloom");
    EXPECT_GT(picture.GetPixel(700, 360).r, 30);
    EXPECT_EQ(CountPixels(picture, kBlue, 0), 20 * 20);
}

TEST_F(BatchStage, BloomOfOneLevelAddsItsPrefilterEveryFrameWhenTheRateIsNone) {
    ui.Write("game.json", R"({"qualityLevels": [{"level": "Low", "bloomPyramidSize": 1, "bloomFrameRate": 0}]})");
    Boot("{}", "MainCamera");
    RBatchPipelineSettings::SetQualityLevel(3);
    Tint(Add("a", size / 2, 100), Color32(150, 150, 150));
    StepFrames(1);
    const int plain = ui.Screenshot().GetPixel(160, 120).r;
    RBatchBloomPass::SetSetting(CameraTag::MainCamera, {true, 0.1f, 1, 0.7f, 100, Color::White()});
    RBatchBloomPass::SetIsEnabled(CameraTag::MainCamera, true);
    StepFrames(1);
    // The backdrop, the square, the prefilter and the uber pass, in every frame.
    EXPECT_THAT((std::array{DrawFrame().size(), DrawFrame().size()}), testing::ElementsAre(4, 4));
    EXPECT_GT(ui.Screenshot().GetPixel(160, 120).r, plain + 30);

    // Built-in content without the uber material still shows its picture, only without the glow.
    const Ref<RMaterial> uber = std::exchange(RMaterials::uberPostMaterial, nullptr);
    StepFrames(1);
    EXPECT_EQ(ui.Screenshot().GetPixel(160, 120).r, plain);
    RMaterials::uberPostMaterial = uber;
}

TEST_F(BatchStage, TheBlurFillsItsTextureWhateverTheIterations) {
    // Ten levels at most, none at least, with the copy and the final blit.
    for (const auto& [iterations, blitCount] : {std::pair{99, 10 + 9}, {-3, 0}}) {
        if (iterations < 0) {
            ui.Restart();
            ui.ShowDefined("view");
            AddCamera("UISceneCamera");
        } else {
            Boot();
        }
        Add("a", size / 2, 40);
        const Ref<RRenderTexture> blurred =
            RenderTextures::GetTemporary(320, 240, 0, host::RenderTextureFormat::Default);
        RBatchUIBlurPass::SetValueAll(4, iterations);
        RBatchUIBlurPass::SetOverrideDestRt(blurred.Get(), RtDimensionSize::Percent50);
        RBatchUIBlurPass::SetIsEnabled(true);
        EXPECT_EQ(DrawFrame().size(), 1 + 2 * blitCount + 2u) << iterations;
        EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), 40 * 40);
        const int edge = ReadPixel(184, 120, blurred->GetHostRenderTexture()).r;
        if (blitCount > 0) {
            EXPECT_THAT(edge, testing::AllOf(testing::Gt(20), testing::Lt(200)));
            // The last blur step is across: radius × height / (512 × width) of its 160 × 120 textures.
            EXPECT_EQ(host::ShaderGlobals::Get().GetVector(host::PropertyToId("_Offsets")),
                      Vector4(4 * 120 / (512 * 160.f), 0, 0, 0));
        } else {
            EXPECT_EQ(edge, 0) << "the copy is sharp";
        }
        EXPECT_THAT(ReadPixel(160, 120, blurred->GetHostRenderTexture()), IsColor(kWhite, 60)) << iterations;
    }
}

TEST_F(BatchStage, TheBlurRunsOnlyWhileItsPassIsStartedAndKeepsItsLevelsButNotItsDestinationOverAStop) {
    Boot();
    Add("a", size / 2, 40);
    const std::size_t plain = DrawFrame().size();
    const Ref<RRenderTexture> blurred = RenderTextures::GetTemporary(320, 240, 0, host::RenderTextureFormat::Default);
    const auto enable = [&] {
        RBatchUIBlurPass::SetOverrideDestRt(blurred.Get(), RtDimensionSize::Percent50);
        RBatchUIBlurPass::SetIsEnabled(true);
    };
    RBatchUIBlurPass::SetValueAll(4, 1);
    enable();
    const std::size_t withBlur = DrawFrame().size();
    // One level: a blit down, one across and the copy into the destination, and the picture's own blit to the screen.
    EXPECT_EQ(withBlur, plain + 4);
    RBatchUIBlurPass::SetValueAll(4, 3);
    EXPECT_EQ(DrawFrame().size(), withBlur) << "the levels made stay";
    RBatchUIBlurPass::OnGameStop();
    enable();
    EXPECT_EQ(DrawFrame().size(), plain) << "stopped";
    RBatchUIBlurPass::Initialize();
    EXPECT_EQ(DrawFrame().size(), withBlur) << "as many levels as it drew with";
    // The destination was its owner's temporary, which the pool may hand to someone else after the stop.
    RBatchUIBlurPass::OnGameStop();
    RBatchUIBlurPass::Initialize();
    RBatchUIBlurPass::SetIsEnabled(true);
    EXPECT_EQ(DrawFrame().size(), plain);
    RBatchUIBlurPass::OnGameStop();
    RBatchUIBlurPass::Initialize();
}

class OddStage : public BatchStage {
protected:
    OddStage() : BatchStage({383, 215}) {}
};

TEST_F(OddStage, TheBlurStepAcrossIsTheRadiusTimesTheHeightOverFiveHundredAndTwelveWidths) {
    Boot();
    Add("a", size / 2, 40);
    const Ref<RRenderTexture> blurred = RenderTextures::GetTemporary(383, 215, 0, host::RenderTextureFormat::Default);
    RBatchUIBlurPass::SetValueAll(2, 1);
    RBatchUIBlurPass::SetOverrideDestRt(blurred.Get(), RtDimensionSize::Full);
    RBatchUIBlurPass::SetIsEnabled(true);
    StepFrames(1);
    // In one division, bit for bit: the radius over the aspect, over 512, lies one step off at this size.
    const Vector4 across = host::ShaderGlobals::Get().GetVector(host::PropertyToId("_Offsets"));
    EXPECT_EQ((std::array{across.x, across.y, across.z, across.w}),
              (std::array{2 * 215 / (512 * 383.f), 0.f, 0.f, 0.f}));
    RBatchUIBlurPass::SetIsEnabled(false);
}

TEST_F(BatchStage, EdgesAndXRaysAreDrawnDirectlyToo) {
    RBatchCore::isUseDirectDraw = RBatchCore::isSupportToonEdge = true;
    Define("ghost", R"({"shader": "Qel/Unlit", "properties": {"_XRayColor": "#ff0000"}})");
    Boot("{}", "MainCamera");
    Add("a", {50, 50}, 40);
    RGUIRenderer& hidden = Add("ghost", {50, 50});
    hidden.GetTransform()->SetPosition({50, 50, 20});
    hidden.SetRenderingLayerMask(ToUnderlying(RenderingLayerMask::OcclusionXR));
    // The backdrop and the square, the hidden one twice, and the square's edge.
    EXPECT_EQ(DrawFrame().size(), 5u);
    EXPECT_EQ(CountPixels(ui.Screenshot(), kRed), 10 * 10);
    // The switches last for the process: the next test starts with them as they were.
    RBatchCore::isUseDirectDraw = RBatchCore::isSupportToonEdge = false;
}

TEST_F(BatchStage, MaterialAndUiRowsAreUploadedOnlyWhenTheyAreNew) {
    Boot(kBlueImage);
    Add("a", {50, 50});
    StepFrames(1);
    const int firstFrame = RBatchBuffers::totalUpdateCount;
    StepFrames(1);
    // The globals and the records of both cameras, and the model's slice.
    EXPECT_EQ(RBatchBuffers::totalUpdateCount, 5);
    EXPECT_EQ(firstFrame, 6);
}

TEST_F(BatchStage, OnlyTexturesThatBatchShadersSampleMayJoinArrays) {
    host::Image image(8, 8);
    for (const char* name : {"skin", "poster"})
        ui.Write(Format("assets/art/{0}.png", name), AsText(host::EncodePng(image)));
    Define("skin", R"({"shader": "Qel/Lit", "properties": {"_MainTex": "art/skin.png"}})");
    Boot();
    EXPECT_TRUE(RBatchTextureGroups::IsUseGroup({"art", "skin.png"}, host::TextureFormat::RGBA32));
    EXPECT_FALSE(RBatchTextureGroups::IsUseGroup({"art", "poster.png"}, host::TextureFormat::RGBA32));

    const int arrayCount = RBatchTextureGroups::totalBatchTextureCount;
    const Ref<RTexture2D> first = MakeTexture(kRed), second = MakeTexture(kGreen);
    RGUIRenderer& model = Add("a", {20, 20});
    model.EnsureUseClonedMaterial();
    // A second texture for the same property takes the place of the first.
    model.batchData.batchMaterial.SetTexture(RBatchCore::mainTexID, first.Get());
    model.batchData.batchMaterial.SetTexture(RBatchCore::mainTexID, second.Get());
    model.batchData.batchMaterial.SetTexture(host::PropertyToId("_Other"), first.Get());
    EXPECT_EQ(model.batchData.batchMaterial.overrideBatchTextures.size(), 1u);
    // A texture for a property that the batch shader does not sample is no override: it must not take a slot's row.
    EXPECT_EQ(model.batchData.batchMaterial.GetOverrideRTexture(host::PropertyToId("_Other")), nullptr);
    EXPECT_EQ(model.batchData.batchMaterial.GetOverrideRTexture(RBatchCore::mainTexID), second.Get());
    EXPECT_THAT(ui.Screenshot().GetPixel(20, 20), IsColor(kGreen));
    first->Destroy();
    EXPECT_EQ(RBatchTextureGroups::totalBatchTextureCount, arrayCount + 1);
    second->Destroy();
    EXPECT_EQ(RBatchTextureGroups::totalBatchTextureCount, arrayCount);
    EXPECT_THAT(ui.Screenshot().GetPixel(20, 20), IsColor(kWhite));
}

TEST_F(BatchStage, QualityLevelsComeFromTheGameAndAShortTableGivesTheDefaults) {
    ui.Write("game.json", R"({"qualityLevels": [{"level": "Low", "bloomFrameRate": 5}]})");
    Boot();
    RBatchPipelineSettings::SetQualityLevel(3);
    EXPECT_EQ(RBatchPipelineSettings::GetUseSetting()->bloomFrameRate, 5);
    const Bytes empty = pack::ByteWriter().Int(0).Int(54).Take();
    MemStream stream(empty);
    RBatchPipelineSettings::ReadDataInBuffer(stream, 0, 8);
    EXPECT_EQ(RBatchPipelineSettings::GetUseSetting()->bloomFrameRate, 30);
}

TEST_F(BatchStage, TheGlobalRowsTakeTheDecodeFactorsTheFogTheClockAndTheCamera) {
    using enum RBatchGlobalBuffers::PropertyIndex;
    Boot();
    EXPECT_EQ(RBatchGlobalBuffers::GetRow(LightmapHDR), Vector4(5, 1, 0, 0));
    EXPECT_EQ(RBatchGlobalBuffers::GetRow(SpecCube0HDR), Vector4(1, 1, 0, 0));
    host::FogSettings fog = host::SceneLighting::Get().GetFog();
    fog.density = 0.6931472f;
    fog.startDistance = 10;
    fog.endDistance = 110;
    host::SceneLighting::Get().SetFog(fog);
    RBatchGlobalBuffers::SetRenderSettingsDirty();
    camera->SetFarClipPlane(1000);
    StepFrames(1);
    EXPECT_THAT(RBatchGlobalBuffers::GetRow(FogParams), IsNear(Vector4(0.83255464f, 1, -0.01f, 1.1f)));
    const Vector4 projection = RBatchGlobalBuffers::GetRow(ProjectionParams);
    EXPECT_FLOAT_EQ(projection.z, 1000);
    EXPECT_FLOAT_EQ(projection.w, 1.001f);
    const Vector4 time = RBatchGlobalBuffers::GetRow(Time);
    EXPECT_GT(time.y, 0);
    EXPECT_THAT(time, IsNear(Vector4(time.y * 0.05f, time.y, time.y * 2, time.y * 3)));
    EXPECT_EQ(RBatchGlobalBuffers::GetRow(Time2), time);
    // Both cameras cover the screen, so whichever came last left the same screen row.
    const Vector2 screen = camera->GetPixelRect().GetSize();
    ASSERT_EQ(RGUICanvas::baseViewCamera->GetPixelRect().GetSize(), screen);
    EXPECT_THAT(RBatchGlobalBuffers::GetRow(ScreenParams),
                IsNear(Vector4(screen.x, screen.y, 1 + 1 / screen.x, 1 + 1 / screen.y)));
    RBatchGlobalBuffers::Release();
    for (int row = 0; row < RBatchCore::bufferFloat4Count; ++row)
        ASSERT_EQ(RBatchGlobalBuffers::GetRow(row), Vector4()) << "row " << row;
}

// While the forward renderer draws in the batch pipeline's place, the shared rows keep the clock of the forward
// shaders, the game time, on which GPU-skinned states then start as well.
TEST_F(BatchStage, ForwardFramesGiveTheGlobalRowsTheGameTime) {
    using enum RBatchGlobalBuffers::PropertyIndex;
    ui.Set("isUseRBatchDraw", "false");
    ui.Show("{}");
    ASSERT_TRUE(RBatchEngine::IsOpen());
    ASSERT_FALSE(RBatchEngine::IsCanUseRBatchPipeline());
    AddCamera("UISceneCamera");
    host::Time::SetTimeScale(0.25f);
    StepFrames(8);
    host::Time::SetTimeScale(1);
    const float t = host::Time::GetTime();
    ASSERT_GT(std::abs(SRPTime::GetFrameTime() - t), 0.01f) << "the two clocks must differ for this to tell";
    const Vector4 expected(t * 0.05f, t, t * 2, t * 3);
    EXPECT_EQ(RBatchGlobalBuffers::GetRow(Time), expected);
    EXPECT_EQ(RBatchGlobalBuffers::GetRow(Time2), expected);
}

TEST_F(BatchStage, EachBufferSlotBindsOnlyAnotherBufferOrAnotherRange) {
    Boot();
    using enum BatchBufferType;
    const auto whole = RBatchBuffers::CreateBuffer(CBuffer, RBatchCore::batchBufferID);
    const auto other = RBatchBuffers::CreateBuffer(CBuffer, RBatchCore::batchBufferID);
    const auto ranged = RBatchBuffers::CreateBuffer(RangeCBuffer, RBatchCore::materialBufferID);
    const auto plants = RBatchBuffers::CreateBuffer(CBuffer, host::PropertyToId("_PlantRows"));
    const auto grass = RBatchBuffers::CreateBuffer(CBuffer, host::PropertyToId("_GrassRows"));
    const auto asBatch = &RBatchBindContext::BindBatchBuffer;
    const auto asMaterial = &RBatchBindContext::BindMaterialBuffer;
    const auto asOther = &RBatchBindContext::BindOtherBuffer;
    const struct {
        decltype(asBatch) bind;
        const RBatchBuffer* buffer;
        int offset, length;
        bool isBound;
    } steps[] = {
        {asBatch, whole.get(), 0, 1024, true},
        {asBatch, whole.get(), 0, 1024, false},
        // A buffer bound whole takes no notice of the range.
        {asBatch, whole.get(), 4, 8, false},
        {asBatch, other.get(), 0, 1024, true},
        {asBatch, whole.get(), 0, 1024, true},
        {asMaterial, ranged.get(), 0, 4, true},
        {asMaterial, ranged.get(), 0, 4, false},
        {asMaterial, ranged.get(), 4, 4, true},
        {asMaterial, ranged.get(), 4, 4, false},
        // Each slot remembers its own buffer.
        {asBatch, whole.get(), 0, 1024, false},
        // Buffers of other properties share one slot.
        {asOther, plants.get(), 0, 1024, true},
        {asOther, plants.get(), 0, 1024, false},
        {asOther, grass.get(), 0, 1024, true},
        {asOther, plants.get(), 0, 1024, true},
    };
    int step = 0;
    for (const auto& [bind, buffer, offset, length, isBound] : steps) {
        SCOPED_TRACE(Format("step {0}", step++));
        const auto cmd = RBatchCommandBuffer::Create("Test");
        bind(*cmd, *buffer, offset, length);
        EXPECT_EQ(cmd->GetHostCmd()->GetCommandCount(), isBound ? 1 : 0);
    }
}

TEST(BatchUploadContext, SetsASliceOnlyWhenItChangesAndNeverANegativeOne) {
    RBatchUploadContext::OnGameStop();
    const auto cmd = RBatchCommandBuffer::Create("Test");
    for (const int index : {2, 2, -1, 3, 3}) RBatchUploadContext::SetBatchBufferTexIndex(*cmd, index);
    EXPECT_EQ(cmd->GetHostCmd()->GetCommandCount(), 2);
    // The material slice is remembered apart from the batch one.
    RBatchUploadContext::SetMaterialBufferTexIndex(*cmd, 3);
    EXPECT_EQ(cmd->GetHostCmd()->GetCommandCount(), 3);
    RBatchUploadContext::OnGameStop();
    RBatchUploadContext::SetBatchBufferTexIndex(*cmd, 3);
    EXPECT_EQ(cmd->GetHostCmd()->GetCommandCount(), 4);
}

TEST(BatchBindContext, SkipsRepeatsAndZeroesWhatItSetWhenTheGameStops) {
    const int id = host::PropertyToId("_Probe");
    const auto cmd = RBatchCommandBuffer::Create("Test");
    for (const float x : {0.f, 1.f, 1.000001f}) RBatchBindContext::SetGlobalVector4(*cmd, id, {x, 0, 0, 0});
    EXPECT_EQ(cmd->GetHostCmd()->GetCommandCount(), 1);
    RBatchBindContext::SetGlobalVector4(*cmd, id, {1.0001f, 0, 0, 0});
    EXPECT_EQ(cmd->GetHostCmd()->GetCommandCount(), 2);
    // Past the ids kept in a flat array nothing is assumed, not even a zero.
    const int farId = 5000;
    RBatchBindContext::SetGlobalVector4(*cmd, farId, {});
    RBatchBindContext::SetGlobalVector4(*cmd, farId, {});
    EXPECT_EQ(cmd->GetHostCmd()->GetCommandCount(), 3);

    // A matrix is the same while each column is within the vectors' tolerance; an integer only while it is equal.
    const int matrixId = host::PropertyToId("_ProbeMatrix"), intId = host::PropertyToId("_ProbeInt");
    const auto nudged = [](float by) {
        Matrix4x4 m = Matrix4x4::Translate({1, 2, 3});
        m(1, 3) += by;
        return m;
    };
    const struct {
        float by;
        int value;
        int commands;
    } sets[] = {{0, 0, 4}, {1e-6f, 0, 4}, {1e-4f, 1, 6}, {1e-4f, 1, 6}, {1e-4f, 2, 7}};
    for (const auto& [by, value, commands] : sets) {
        RBatchBindContext::SetGlobalMatrix(*cmd, matrixId, nudged(by));
        RBatchBindContext::SetGlobalInt(*cmd, intId, value);
        EXPECT_EQ(cmd->GetHostCmd()->GetCommandCount(), commands) << by << ", " << value;
    }
    cmd->Execute();
    EXPECT_EQ(host::ShaderGlobals::Get().GetInt(intId), 2);
    RBatchBindContext::OnGameStop();
    EXPECT_EQ(host::ShaderGlobals::Get().GetVector(id), Vector4());
    EXPECT_EQ(host::ShaderGlobals::Get().GetMatrix(matrixId), Matrix4x4::Zero());
    EXPECT_EQ(host::ShaderGlobals::Get().GetInt(intId), 0);
}

}  // namespace
}  // namespace skiff::test
