#include <GLES3/gl3.h>
#include <unistd.h>

#include <random>
#include <set>

#include "host/base/filled_pages.h"
#include "object/object_engine.h"
#include "quads.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/gl/gl_engine.h"
#include "render/objects/gl/js_cmd.h"
#include "render/objects/material_object.h"
#include "render/objects/mesh.h"
#include "render/objects/render_engine.h"
#include "render/objects/shader_object.h"
#include "support/allocations.h"
#include "ui/canvas/batching/batch_buffer.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/canvas_manager.h"
#include "ui/canvas/property_id.h"
#include "ui/canvas/render_manager.h"

namespace skiff::test {
namespace {

using testing::ElementsAre;
using testing::Not;
using Batching = PipelineTest;
using BatchBuilding = CanvasTest;

constexpr std::string_view kEmptyView = R"({"RectTransform": {"stretch": true}})";
constexpr Color32 kYellow(255, 255, 0);

/// The vertex and index bytes of each of the canvas's own batches.
std::vector<std::vector<uint8_t>> ReadBatches(const RGUICanvas& canvas) {
    std::vector<std::vector<uint8_t>> contents;
    for (const RGUIBatchItem& batch : canvas.GetBatches().GetItems()) {
        for (const ByteSpan bytes : {BytesOf(batch.vertexBuffer.GetWritten()), BytesOf(batch.indexBuffer.GetWritten())})
            contents.emplace_back(bytes.begin(), bytes.end());
    }
    return contents;
}

/// The bytes of vertices and of indices that one frame uploads.
std::pair<int64_t, int64_t> MeasureUploads() {
    const host::GraphicsCounters before = host::Graphics::GetCounters();
    StepFrames();
    const host::GraphicsCounters& after = host::Graphics::GetCounters();
    return {after.vertexBytes - before.vertexBytes, after.indexBytes - before.indexBytes};
}

TEST_P(Batching, ThreeTexturesShareABatchAndAFourthStartsAnother) {
    ui.Show(kEmptyView);
    AddSquare({-60, 0}).SetTexture(MakeTexture(kRed));
    AddSquare({-30, 0}, kYellow);
    AddSquare({0, 0}).SetTexture(MakeTexture(kGreen));
    const Ref<RTexture> blue = MakeTexture(kBlue);
    AddSquare({30, 0}).SetTexture(blue);
    StepFrames();
    EXPECT_THAT(GetBatchSizes(), ElementsAre(16));

    AddSquare({60, 0}).SetTexture(MakeTexture(kMagenta));
    AddSquare({90, 0}).SetTexture(blue);
    ui.Screenshot(PictureName("canvas_textures"));
    EXPECT_THAT(GetBatchSizes(), ElementsAre(16, 8));
    for (float x = -60; const Color32 expected : {kRed, kYellow, kGreen, kBlue, kMagenta, kBlue, kBlack}) {
        EXPECT_THAT(ColorAt({std::exchange(x, x + 30), 0}), IsColor(expected));
    }
    const auto batches = GetStageCanvas().GetBatches().GetItems();
    EXPECT_EQ(std::ranges::find(batches[0].look.textures, blue) - batches[0].look.textures.begin(),
              std::ranges::find(batches[1].look.textures, blue) - batches[1].look.textures.begin());
}

TEST_P(Batching, BatchesEndAtTenThousandVerticesAndAMeshBeyondSixteenBitsIsLeftOut) {
    ui.Show(kEmptyView);
    Quads& first = AddSquare({-30, 0}, kRed).SetCount(1500);
    AddSquare({0, 0}, kGreen).SetCount(1000);
    AddSquare({30, 0}, kBlue);
    ui.Screenshot(PictureName("canvas_vertex_limit"));
    EXPECT_THAT(GetBatchSizes(), ElementsAre(10000, 4));
    EXPECT_THAT(ColorAt({0, 0}), IsColor(kGreen));
    EXPECT_THAT(ColorAt({30, 0}), IsColor(kBlue));

    first.SetCount(3000);
    StepFrames();
    EXPECT_THAT(GetBatchSizes(), ElementsAre(12000, 4004));

    first.SetCount(16385);
    StepFrames();
    first.SetColor(Color::White());
    StepFrames();
    EXPECT_THAT(GetBatchSizes(), ElementsAre(4004));
    EXPECT_EQ(ui.log.Count("65540 vertices"), 1);
}

TEST_F(BatchBuilding, ATextureTakesASlotEvenWhenTheVertexLimitEndsTheBatchBeforeItAndKeepsThatSlotInTheNext) {
    ui.Show(kEmptyView);
    const Ref<RTexture> red = MakeTexture(kRed);
    const Ref<RTexture> green = MakeTexture(kGreen);
    AddSquare({-30, 0}).SetCount(2250).SetTexture(red);
    AddSquare({30, 0}).SetCount(500).SetTexture(green);
    StepFrames();
    ASSERT_THAT(GetBatchSizes(), ElementsAre(9000, 2000));
    const auto batches = GetStageCanvas().GetBatches().GetItems();
    // With no batch before it, the first batch's two textures change places, as empty slots count as equal.
    EXPECT_EQ(batches[0].look.textures[0], green);
    EXPECT_EQ(batches[0].look.textures[1], red);
    EXPECT_EQ(batches[1].look.textures[0], green);
    EXPECT_THAT(ColorAt({-30, 0}), IsColor(kRed));
    EXPECT_THAT(ColorAt({30, 0}), IsColor(kGreen));
}

// Clip rects that differ only by rounding share a batch; a clipped graphic and an unclipped one never do.
TEST_F(BatchBuilding, ClipRectsSplitABatchUnlessTheyAreAlmostTheSame) {
    ui.Show(kEmptyView);
    RGUICanvasRenderer& first = *AddSquare({-30, 0}).GetCanvasRenderer();
    RGUICanvasRenderer& second = *AddSquare({0, 0}).GetCanvasRenderer();
    AddSquare({30, 0});
    // A clip rect is the masks' to give, and the first frame takes away any that none of them gave.
    StepFrames();
    const Rect clip(-1000000, -1000000, 2000000, 2000000);
    first.EnableRectClipping(clip);
    second.EnableRectClipping({-1000000.125f, -1000000, 2000000, 2000000.25f});
    StepFrames();
    EXPECT_THAT(GetBatchSizes(), ElementsAre(8, 4));

    second.EnableRectClipping({-999980, -1000000, 2000000, 2000000});
    StepFrames();
    EXPECT_THAT(GetBatchSizes(), ElementsAre(4, 4, 4));

    // Switched off, it keeps the rect that it had, which is the first one's.
    second.EnableRectClipping(clip);
    second.DisableRectClipping();
    StepFrames();
    EXPECT_THAT(GetBatchSizes(), ElementsAre(4, 8));
}

TEST_P(Batching, OnlyWhatChangedIsUploadedAndSteadyFramesAllocateNothing) {
    ui.Show(kEmptyView);
    std::vector<Quads*> squares;
    for (float x = -100; x < 100; x += 20) squares.push_back(&AddSquare({x, 0}));
    StepFrames(3);
    EXPECT_EQ(MeasureUploads(), std::pair(0L, 0L));

    squares[7]->SetColor(kRed.ToColor());
    EXPECT_EQ(MeasureUploads(), std::pair(3 * 4 * 48L, 0L));
    EXPECT_THAT(ColorAt({40, 0}), IsColor(kRed));

    squares[9]->node->SetGoActive(false);
    EXPECT_EQ(MeasureUploads(), std::pair(0L, 9 * 6 * 2L));

    const auto moveAll = [&] {
        for (const Quads* square : squares)
            square->node->rectTransform->SetAnchoredPosition(square->node->rectTransform->GetAnchoredPosition() +
                                                             Vector2(0, 20));
        RGUICanvasManager::WillRenderCanvases();
    };
    moveAll();
    EXPECT_EQ(CountAllocations(moveAll), 0);
    EXPECT_LE(CountAllocations(RGUICanvasManager::OnRenderCanvases), 1) << "the driver takes a block for the upload";
    EXPECT_EQ(CountAllocations(RGUIEngine::OnGameLateUpdateEnd), 0);
    ui.Screenshot(PictureName("canvas_partial_uploads"));
    EXPECT_THAT(ColorAt({40, 40}), IsColor(kRed));
    EXPECT_THAT(ColorAt({80, 40}), IsColor(kBlack)) << "hidden";
    EXPECT_THAT(ColorAt({60, 40}), IsColor(kWhite));
}

/// Does what a web page does with the vertex uploads that go past the host: writes them into the GL buffer.
class BufferPage final : public RGLJsCmd {
public:
    BufferPage() {
        Install(this);
        RGLEngine::isUseRGLEngine = true;
    }
    ~BufferPage() override {
        RGLEngine::isUseRGLEngine = false;
        Install(nullptr);
    }

    void RGL_glBindBuffer(int target, int buffer) override { glBindBuffer(target, buffer); }
    void RGL_glBufferSubData(int target, int offset, int size, const void* data) override {
        glBufferSubData(target, offset, size, data);
        host::Graphics::ResetState();
        if (target == GL_ARRAY_BUFFER) vertexBytes += size;
    }

    int64_t vertexBytes = 0;
};

TEST_P(Batching, VerticesThatGoStraightToGLAreSentAgainWhenTheHostUploadsNext) {
    ui.Show(kEmptyView);
    std::vector<Quads*> squares;
    for (float x = -100; x < 100; x += 20) squares.push_back(&AddSquare({x, 0}));
    StepFrames(3);
    BufferPage page;
    const auto expectUploads = [&](int pageSquares, int hostSquares) {
        constexpr int64_t kSquareBytes = 4 * sizeof(RGUIBatchVertex);
        page.vertexBytes = 0;
        EXPECT_EQ(MeasureUploads().first, hostSquares * kSquareBytes) << "through the host";
        EXPECT_EQ(page.vertexBytes, pageSquares * kSquareBytes) << "straight to GL";
    };

    squares[7]->SetColor(kRed.ToColor());
    expectUploads(3, 0);
    squares[9]->node->SetGoActive(false);
    expectUploads(0, 0);
    // More indices go through the host, whose copy of the vertices lacks the red square: all are sent.
    squares[8]->SetCount(2);
    expectUploads(0, 10);
    squares[1]->SetColor(kGreen.ToColor());
    expectUploads(9, 0);
    // A batch that outgrows its buffer gets a new one, through the host, which sends all of it as the mesh is sized.
    squares[0]->SetCount(40);
    page.vertexBytes = 0;
    const int64_t sent = MeasureUploads().first;
    const RGUIBatchVertexBuffer& grown = GetStageCanvas().GetBatches().GetItems()[0].vertexBuffer;
    EXPECT_GE(grown.GetCapacity(), 49 * 4);
    EXPECT_EQ(sent, grown.GetCapacity() * int64_t{sizeof(RGUIBatchVertex)});
    EXPECT_EQ(page.vertexBytes, 0);
    ui.Screenshot(PictureName("canvas_gl_uploads"));
    for (const auto& [x, color] : {std::pair(-100, kWhite), {-80, kGreen}, {40, kRed}, {60, kWhite}, {80, kBlack}})
        EXPECT_THAT(ColorAt({static_cast<float>(x), 0}), IsColor(color)) << x;
}

TEST_P(Batching, RenderersComeBackFromThePoolInTheOrderInWhichTheyWentIn) {
    ui.Show(kEmptyView);
    std::vector<RGUIBatchRendererPool::Lease> earlier;
    while (RGUIBatchRendererPool::GetPooledCount() > 0) earlier.push_back(RGUIBatchRendererPool::Get());
    std::vector<RGUIBatchRendererPool::Lease> leases;
    for (int i = 0; i < 3; ++i) leases.push_back(RGUIBatchRendererPool::Get());
    std::vector<const RGUIBatchRenderer*> given;
    for (RGUIBatchRendererPool::Lease& lease : leases) given.push_back(std::exchange(lease, nullptr).get());
    ASSERT_EQ(RGUIBatchRendererPool::GetPooledCount(), 3);
    for (const RGUIBatchRenderer* expected : given) {
        earlier.push_back(RGUIBatchRendererPool::Get());
        EXPECT_EQ(earlier.back().get(), expected);
    }
}

TEST_P(Batching, ARenderersMeshReadsWhatItLastUploadedWhateverBecomesOfTheBatchsBuffer) {
    ui.Show(kEmptyView);
    // The pool hands out the renderer that came back first: those of the views before are kept out of it, so that
    // the renderers handed out below are the ones that this test gave back.
    std::vector<RGUIBatchRendererPool::Lease> earlier;
    while (RGUIBatchRendererPool::GetPooledCount() > 0) earlier.push_back(RGUIBatchRendererPool::Get());
    // Above the largest size class, buffers have their exact size and are freed when they go: a mesh that still read
    // one would be caught by the sanitizer.
    Quads& first = AddSquare({-40, 0}, kRed).SetCount(1500);
    Quads& second = AddSquare({0, 0}, kGreen).SetCount(1500);
    Quads& third = AddSquare({40, 0}, kBlue);
    std::set<const RGUIBatchRenderer*> renderers;
    const auto expectUploadsKept = [&](std::string_view step) {
        StepFrames();
        for (const RGUIBatchItem& batch : GetStageCanvas().GetBatches().GetItems()) {
            if (!batch.renderer) continue;
            renderers.insert(batch.renderer.get());
            const host::Mesh& mesh = *batch.renderer->GetMesh()->GetHostMesh();
            // The squares' indices follow from their number, so those uploaded are those written.
            for (const auto& [data, written] :
                 {std::pair(mesh.GetVertexData(), BytesOf(batch.vertexBuffer.GetWritten())),
                  {mesh.GetIndexData(), BytesOf(batch.indexBuffer.GetWritten())}}) {
                EXPECT_TRUE(data.size() >= written.size() && std::ranges::equal(data.first(written.size()), written))
                    << step;
            }
        }
        // Also those back in the pool, whose batches' buffers may have gone to others.
        for (const RGUIBatchRenderer* renderer : renderers) {
            const host::Mesh& mesh = *renderer->GetMesh()->GetHostMesh();
            EXPECT_TRUE(std::ranges::equal(mesh.GetVertexData(), ReadDeviceVertices(mesh))) << step;
            EXPECT_TRUE(std::ranges::equal(mesh.GetIndexData(), ReadDeviceIndices(mesh))) << step;
        }
    };
    // How many meshes read their batches' vertex buffers in place, and how many their index buffers.
    const auto countBorrowing = [&] {
        std::pair<int, int> count;
        for (const RGUIBatchItem& batch : GetStageCanvas().GetBatches().GetItems()) {
            const host::Mesh& mesh = *batch.renderer->GetMesh()->GetHostMesh();
            count.first += static_cast<const void*>(mesh.GetVertexData().data()) == batch.vertexBuffer.elements.data();
            count.second += static_cast<const void*>(mesh.GetIndexData().data()) == batch.indexBuffer.elements.data();
        }
        return count;
    };
    const auto moveAll = [&] {
        for (const Quads* square : {&first, &second, &third}) {
            RGUIRectTransform& place = *square->node->rectTransform;
            place.SetAnchoredPosition(place.GetAnchoredPosition() + Vector2(0, 0.5f));
        }
    };

    expectUploadsKept("first draw");
    EXPECT_THAT(GetBatchSizes(), ElementsAre(6000, 6004));
    EXPECT_EQ(countBorrowing(), std::pair(2, 2)) << "the new meshes read the batches' buffers from the start";
    moveAll();
    expectUploadsKept("moved");
    EXPECT_EQ(countBorrowing(), std::pair(2, 2)) << "the meshes read the batches' buffers in place";

    second.SetCount(1600);
    expectUploadsKept("a buffer exchanged for a larger one");
    first.SetCount(0);
    expectUploadsKept("a batch released, its buffer freed");
    first.SetCount(1000);
    third.SetCount(200);
    expectUploadsKept("buffers and renderers reused by other batches");
    moveAll();
    expectUploadsKept("moved again");
    EXPECT_EQ(countBorrowing(), std::pair(2, 2));
    {
        // Past the host mesh, from the very buffer that the mesh reads.
        BufferPage page;
        moveAll();
        expectUploadsKept("moved straight to GL");
    }

    // A renderer back from the pool may keep up to 256 more vertices than the buffer of its new batch can stand for.
    second.SetCount(0);
    third.SetCount(1);
    expectUploadsKept("a batch released, its renderer back in the pool");
    second.SetCount(1750);
    expectUploadsKept("a renderer's mesh larger than its new batch's buffer");
    const RGUIBatchItem& slack = GetStageCanvas().GetBatches().GetItems()[1];
    EXPECT_GT(slack.renderer->GetMesh()->GetVertexCount(), slack.vertexBuffer.GetCapacity());
    EXPECT_EQ(countBorrowing().first, 1);
    moveAll();
    expectUploadsKept("moved within the slack");

    for (const bool isOff : {true, false}) {
        GetStageCanvas().SetForceRenderOff(isOff);
        expectUploadsKept(isOff ? "forced off" : "back on");
        moveAll();
        second.SetCount(isOff ? 300 : 20);
        expectUploadsKept(isOff ? "changed while off" : "changed when back");
    }

    // A script may destroy a renderer's node, and the batch then takes another renderer. The pool drops the old one.
    const RGUIBatchRenderer* lost = GetStageCanvas().GetBatches().GetItems()[0].renderer.get();
    RGUIGameObjects::DestroyImmediate(lost->GetMeshRenderer()->GetGameObject());
    renderers.erase(lost);
    moveAll();
    expectUploadsKept("a renderer's node destroyed");
    EXPECT_NE(GetStageCanvas().GetBatches().GetItems()[0].renderer.get(), lost);
    ui.Screenshot(PictureName("canvas_borrowed_vertices"));
    EXPECT_THAT(ColorAt({0, 0}), IsColor(kGreen));
    EXPECT_THAT(ColorAt({40, 0}), IsColor(kBlue));
}

TEST_P(Batching, AfterAnyChangesTheBatchesEqualARebuild) {
    ui.Show(R"({"RectTransform": {"stretch": true}, "children": [
        {"name": "Faded", "CanvasGroup": {}}, {"name": "Clipped", "RectMask2D": {}},
        {"name": "Nested", "Canvas": {}}, {"name": "Masked", "Mask": {}}]})");
    Paint("Masked", {40, 40, 40});
    const Ref<RTexture> textures[] = {nullptr,
                                      MakeTexture(kRed),
                                      MakeTexture(kGreen),
                                      MakeTexture(kBlue),
                                      MakeTexture(kYellow),
                                      MakeTexture(kMagenta)};
    RGUINode* const parents[] = {ui.Find(),          ui.Find(),         ui.Find("Faded"),
                                 ui.Find("Clipped"), ui.Find("Nested"), ui.Find("Masked")};

    std::mt19937 random(9);
    const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
    const auto anywhere = [&] { return Vector2Int{below(140) - 70, below(140) - 70}.ToVector2(); };
    std::vector<Quads*> squares(24);
    for (Quads*& square : squares) square = &AddSquare(anywhere());

    const std::function<void(Quads*&)> changes[] = {
        [&](Quads* square) {
            square->SetColor({1, below(3) / 2.0f, 1, below(3) / 2.0f});
        },
        [&](Quads* square) { square->SetTexture(textures[below(6)]); },
        [&](Quads* square) { square->SetCount(below(4) * below(8)); },
        [&](Quads* square) { square->SetIsOtherDiagonal(below(2) == 0); },
        [&](Quads* square) { square->node->rectTransform->SetAnchoredPosition(anywhere()); },
        [&](Quads* square) { square->SetIsForceRenderingOff(below(3) == 0, ForceRenderingOffType::Default); },
        [&](Quads*) { ui.Get<RGUICanvasGroup>("Faded")->SetAlpha(below(3) / 2.0f); },
        [&](Quads*) { ui.Find("Clipped")->rectTransform->SetAnchoredPosition(anywhere()); },
        // These make the canvas start afresh by itself, and so come less often.
        [&](Quads* square) { square->node->SetGoActive(below(3) > 0); },
        [&](Quads* square) { square->node->SetTransformParent(parents[below(6)], false); },
        [&](Quads* square) { square->node->SetTransformSiblingIndex(below(8)); },
        [&](Quads*& square) {
            RGUIGameObjects::Destroy(std::exchange(square, &AddSquare(anywhere()))->GetGameObject());
        }};
    const auto readBatches = [&] {
        std::vector<std::vector<uint8_t>> contents;
        for (const RGUICanvas* canvas : {&GetStageCanvas(), ui.Find("Nested")->GetCanvas()}) {
            for (const RGUIBatchItem& batch : canvas->GetBatches().GetItems()) {
                for (const ByteSpan bytes :
                     {BytesOf(batch.vertexBuffer.GetWritten()), BytesOf(batch.indexBuffer.GetWritten())})
                    contents.emplace_back(bytes.begin(), bytes.end());
            }
        }
        return contents;
    };

    for (int round = 0; round < 40; ++round) {
        for (int frame = 0; frame < 6; ++frame) {
            for (int i = 0; i < 3; ++i) changes[below(frame < 2 ? 12 : 8)](squares[below(24)]);
            StepFrames();
        }
        const host::Image incremental = ui.Screenshot(round == 0 ? PictureName("canvas_random_changes") : "");
        const auto incrementalBatches = readBatches();
        for (const bool isOff : {true, false}) {
            GetStageCanvas().SetForceRenderOff(isOff);
            StepFrames();
            ASSERT_EQ(GetBatchSizes().empty(), isOff);
        }
        ASSERT_TRUE(readBatches() == incrementalBatches) << round;
        ASSERT_EQ(CountDifferentPixels(ui.Screenshot(), incremental, 0), 0) << round;
    }
}

TEST_F(BatchBuilding, ALargeCanvasBreaksItsBatchesAsASmallOneDoesAndMatchesARebuild) {
    // Many times more graphics than the build looks at in one go, so that batches end in every part of a stretch.
    ui.Show(kEmptyView);
    const Ref<RTexture> textures[] = {MakeTexture(kRed), MakeTexture(kGreen), MakeTexture(kBlue), MakeTexture(kYellow)};
    std::vector<Quads*> squares;
    for (int i = 0; i < 1200; ++i) {
        Quads& square = AddSquare({static_cast<float>(i % 40 * 4 - 80), static_cast<float>(i / 40 * 4 - 60)});
        square.SetTexture(textures[i / 100 % 4]);
        if (i % 50 == 7) square.SetColor({1, 1, 1, 0});
        squares.push_back(&square);
    }
    StepFrames();
    // A fourth texture every 300 squares, of which six are hidden.
    EXPECT_THAT(GetBatchSizes(), ElementsAre(1176, 1176, 1176, 1176));

    const auto readBatches = [&] { return ReadBatches(GetStageCanvas()); };
    const auto expectSameAsRebuild = [&](std::string_view after) {
        const auto incremental = readBatches();
        for (const bool isOff : {true, false}) {
            GetStageCanvas().SetForceRenderOff(isOff);
            StepFrames();
        }
        EXPECT_TRUE(readBatches() == incremental) << after;
    };
    for (Quads* square : squares) {
        RGUIRectTransform& rect = *square->node->rectTransform;
        rect.SetAnchoredPosition(rect.GetAnchoredPosition() + Vector2(1, 0));
    }
    StepFrames();
    expectSameAsRebuild("a move of all");
    // Only the last ones move, so the walk over the renderers is far ahead before the build begins behind it.
    for (Quads* square : std::span(squares).last(30)) {
        RGUIRectTransform& rect = *square->node->rectTransform;
        rect.SetAnchoredPosition(rect.GetAnchoredPosition() + Vector2(0, 1));
    }
    StepFrames();
    expectSameAsRebuild("a move of the last few");

    // Without textures they run into the limit of vertices instead.
    for (Quads* square : squares) square->SetTexture(nullptr).SetCount(3);
    StepFrames();
    EXPECT_THAT(GetBatchSizes(), ElementsAre(9996, 4116));
    squares[1007]->SetColor(Color::White());
    StepFrames();
    EXPECT_THAT(GetBatchSizes(), ElementsAre(9996, 4128));
    expectSameAsRebuild("a hidden square shown");
}

TEST_F(BatchBuilding, AChangeInPlaceIsWrittenThereAndOneThatMovesRecordsRebatchesBothAsARebuildWould) {
    // Thirty squares of three textures share one batch, the last ten in a clipping rectangle that comes first; each
    // change comes to a canvas at rest, where a build may write the changed squares where they lie.
    ui.Show(R"({"RectTransform": {"stretch": true}, "children": [{"name": "Clipped", "RectMask2D": {},
        "RectTransform": {"sizeDelta": [300, 200]}}]})");
    const Ref<RTexture> textures[] = {MakeTexture(kRed), MakeTexture(kGreen), MakeTexture(kBlue), MakeTexture(kYellow)};
    std::vector<Quads*> squares;
    for (int i = 0; i < 30; ++i) {
        squares.push_back(&AddSquare({static_cast<float>(i % 10 * 22 - 110), static_cast<float>(i / 10 * 22 - 30)}));
        squares.back()->SetTexture(textures[i / 10]);
        if (i >= 20) squares.back()->node->SetTransformParent(ui.Find("Clipped"), false);
    }
    StepFrames();
    ASSERT_THAT(GetBatchSizes(), ElementsAre(40, 80));

    const auto readBatches = [&] {
        std::vector<std::vector<uint8_t>> contents;
        for (const RGUIBatchItem& batch : GetStageCanvas().GetBatches().GetItems()) {
            for (const ByteSpan bytes :
                 {BytesOf(batch.vertexBuffer.GetWritten()), BytesOf(batch.indexBuffer.GetWritten()),
                  BytesOf(std::span(&batch.look.clipRect, 1))})
                contents.emplace_back(bytes.begin(), bytes.end());
        }
        return contents;
    };
    const auto move = [](RGUINode* node) {
        RGUIRectTransform& rect = *node->rectTransform;
        rect.SetAnchoredPosition(rect.GetAnchoredPosition() + Vector2(1, 2));
    };
    const struct {
        std::string_view name;
        std::function<void()> change;
        std::vector<int> sizes;
    } changes[] = {
        {"a colour",
         [&] {
             squares[15]->SetColor({1, 0.5f, 1, 1});
         },
         {40, 80}},
        {"a move", [&] { move(squares[15]->node); }, {40, 80}},
        {"the other diagonal", [&] { squares[15]->SetIsOtherDiagonal(true); }, {40, 80}},
        {"two colours and a move",
         [&] {
             squares[0]->SetColor({0.5f, 1, 1, 1});
             squares[29]->SetColor({1, 1, 0.5f, 1});
             move(squares[14]->node);
         },
         {40, 80}},
        {"the clipping rectangle moved", [&] { move(ui.Find("Clipped")); }, {40, 80}},
        {"a fourth texture", [&] { squares[15]->SetTexture(textures[3]); }, {40, 80}},
        {"a colour in the clipped batch",
         [&] {
             squares[25]->SetColor({0.5f, 0.5f, 1, 1});
         },
         {40, 80}},
        {"a square hidden",
         [&] {
             squares[3]->SetColor({1, 1, 1, 0});
         },
         {40, 76}},
        {"a square shown", [&] { squares[3]->SetColor(Color::White()); }, {40, 80}},
        {"a square culled",
         [&] { squares[4]->SetIsForceRenderingOff(true, ForceRenderingOffType::Default); },
         {40, 76}},
        {"more quads", [&] { squares[25]->SetCount(3); }, {48, 76}},
        {"fewer quads of the same count in all",
         [&] {
             squares[25]->SetCount(2);
             squares[26]->SetCount(2);
         },
         {48, 76}},
        {"the texture back", [&] { squares[15]->SetTexture(textures[1]); }, {48, 76}},
    };
    for (const auto& [name, change, sizes] : changes) {
        change();
        StepFrames();
        EXPECT_EQ(GetBatchSizes(), sizes) << name;
        const auto inPlace = readBatches();
        for (const bool isOff : {true, false}) {
            GetStageCanvas().SetForceRenderOff(isOff);
            StepFrames();
        }
        EXPECT_TRUE(readBatches() == inPlace) << name;
    }
}

TEST_F(BatchBuilding, AChangeAtRestReachesEveryDrawOfItsRendererAsARebuildWould) {
    // A mask draws before its children and again after them, and a renderer with a second mesh draws both. A canvas at
    // rest looks only at the renderers that changed, and must still find all their draws.
    ui.Show(R"({"RectTransform": {"stretch": true}, "children": [{"name": "Masked", "Mask": {},
        "RectTransform": {"sizeDelta": [100, 100]}}]})");
    Quads& mask = Paint("Masked", {40, 40, 40});
    std::vector<Quads*> squares;
    for (int i = 0; i < 8; ++i) squares.push_back(&AddSquare({static_cast<float>(i * 22 - 80), 80}));
    Quads& twin = *squares[7];
    RGUICanvasRenderer& doubled = *squares[2]->GetCanvasRenderer();
    doubled.SetSubRenderer(RGUICanvasSubRenderer::GetFromPool());
    doubled.SetSubMesh(twin.graphicMesh);
    StepFrames(3);

    const auto readBatches = [&] { return ReadBatches(GetStageCanvas()); };
    const struct {
        std::string_view name;
        std::function<void()> change;
    } changes[] = {
        {"the mask's colour",
         [&] {
             mask.SetColor({0.5f, 0.25f, 1, 1});
         }},
        {"the second mesh",
         [&] {
             twin.glyphCode = 3;
             twin.SetVertexDirty();
             doubled.SetSubMesh(twin.graphicMesh);
         }},
        {"the first mesh's colour",
         [&] {
             squares[2]->SetColor({1, 0.5f, 0.5f, 1});
         }},
        {"a colour beside them",
         [&] {
             squares[5]->SetColor({0.25f, 1, 0.5f, 1});
         }},
    };
    for (const auto& [name, change] : changes) {
        // Until a frame has moved nothing, the next one looks at every renderer.
        for (uint32_t moves = 0; moves != host::Transform::GetMoveCount();) {
            moves = host::Transform::GetMoveCount();
            StepFrames();
        }
        const auto before = readBatches();
        change();
        StepFrames();
        const auto changed = readBatches();
        EXPECT_FALSE(changed == before) << name;
        for (const bool isOff : {true, false}) {
            GetStageCanvas().SetForceRenderOff(isOff);
            StepFrames();
        }
        EXPECT_TRUE(readBatches() == changed) << name;
    }
}

/// A batch vertex as the build makes it, a lane at a time: the node's matrix applied to the mesh vertex with the terms
/// added in that order, the vertex type in place of `w`, and the colour faded by the inherited alpha.
std::array<float, 12> MakeBatchVertex(const UIInstruction& instruction, const RGUIVertex& vertex) {
    using Lanes = std::array<float, 4>;
    const auto& [right, up, forward, origin] = instruction.transform.columns;
    const auto lanes = [](const auto& value) { return std::bit_cast<Lanes>(value); };
    const Lanes x = lanes(right), y = lanes(up), z = lanes(forward), o = lanes(origin);
    const Lanes color = lanes(instruction.meshData->useVertexColor ? vertex.color : instruction.color);
    const Lanes uv = lanes(vertex.uv);
    const Vector4& p = vertex.position;
    std::array<float, 12> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        out[i] = x[i] * p.x + y[i] * p.y + z[i] * p.z + o[i];
        out[4 + i] = color[i] * 1.0f;
        out[8 + i] = uv[i];
    }
    const float zero = 0;
    out[3] = zero * p.x + zero * p.y + zero * p.z + static_cast<float>(instruction.lastPlacement.vertexType);
    out[7] = color[3] * instruction.inheritedAlpha;
    out[11] = uv[3];
    return out;
}

TEST_F(BatchBuilding, EveryBatchVertexIsItsNodesMatrixTimesItsMeshVertexToTheBit) {
    ui.Show(kEmptyView);
    const struct {
        std::string_view name;
        Vector3 position;
        Vector3 euler;
        Vector3 scale;
        bool useVertexColor;
    } cases[] = {
        {"identity", {}, {}, Vector3::One(), false},
        {"translation", {37.25f, -12.5f, 3}, {}, Vector3::One(), true},
        {"scale", {-50, 20, 0}, {}, {2.5f, 0.75f, 1}, false},
        {"rotation", {10, -40, 0}, {0, 0, 33}, Vector3::One(), true},
        {"a tilt in depth", {-20.3f, 30.7f, -5}, {41.3f, 27.9f, 13.1f}, {1.25f, 1, 3}, false},
        {"a negative scale", {60, 60, 0}, {0, 0, -71}, {-1.5f, 2, -1}, true},
        {"large values", {3e7f, -2e7f, 1e5f}, {0, 180, 90}, {4e3f, -4e3f, 1}, false},
        {"large values in depth", {-1e6f, 4e6f, 2e5f}, {-63.7f, 12.1f, 0}, {7e3f, 3e3f, -5e3f}, true},
    };
    std::vector<Quads*> squares;
    for (const auto& row : cases) {
        Quads& square = AddSquare({}, {200, 120, 40});
        // Odd sizes, so that the products and sums round.
        square.node->rectTransform->SetSizeDelta({23.37f, 17.91f});
        square.SetCount(40);
        square.SetColor({0.75f, 0.5f, 0.25f, 0.625f});
        square.useVertexColor = row.useVertexColor;
        square.depth = row.name.starts_with("identity") ? -0.0f : 0.3712f;
        host::Transform& transform = *square.node->transform;
        transform.SetLocalPosition(row.position);
        transform.SetLocalEulerAngles(row.euler);
        transform.SetLocalScale(row.scale);
        squares.push_back(&square);
    }
    // A canvas group's alpha fades what the vertices' own colours say too.
    ui.Find()->GetOrAddCom<RGUICanvasGroup>()->SetAlpha(0.75f);

    const auto expectMatrixTimesMesh = [&](std::string_view after) {
        const auto batches = GetStageCanvas().GetBatches().GetItems();
        for (std::size_t i = 0; i < squares.size(); ++i) {
            const auto& records = GetStageCanvas().GetCanvasData().rendererDatas;
            const auto record =
                std::ranges::find(records, squares[i]->GetCanvasRenderer(), &RGUIRendererData::renderer);
            ASSERT_NE(record, records.end()) << cases[i].name;
            const UIInstruction& instruction = (*record)->instruction;
            const auto batch = std::ranges::find(batches, instruction.lastPlacement.batchId, &RGUIBatchItem::batchId);
            ASSERT_NE(batch, batches.end()) << cases[i].name << " after " << after;
            const std::span<const RGUIVertex> vertices = instruction.meshData->GetVertices();
            const auto written =
                batch->vertexBuffer.GetWritten().subspan(instruction.lastPlacement.vertexStart, vertices.size());
            for (std::size_t v = 0; v < vertices.size(); ++v) {
                const auto expected = MakeBatchVertex(instruction, vertices[v]);
                ASSERT_EQ(std::memcmp(&written[v], expected.data(), sizeof expected), 0)
                    << cases[i].name << " after " << after << ", vertex " << v;
            }
        }
    };
    StepFrames();
    expectMatrixTimesMesh("a whole build");
    // A change of colour alone is written in place.
    for (Quads* square : squares) square->SetColor({0.25f, 1, 0.5f, 0.875f});
    StepFrames();
    expectMatrixTimesMesh("a change in place");
    // Past a megabyte of vertices, a build writes around the cache.
    squares[0]->SetCount(6000);
    StepFrames();
    expectMatrixTimesMesh("a large build");
    for (Quads* square : squares) square->SetColor({1, 0.5f, 0.75f, 0.5f});
    StepFrames();
    expectMatrixTimesMesh("a large change in place");
}

TEST_F(BatchBuilding, AGraphicIsDrawnWhereItsNodeIsNowAfterItIsHiddenShownMovedOrMadeAfresh) {
    // The canvas walk keeps what it read of each renderer's node; every change of the node must reach it.
    ui.Show(kEmptyView);
    std::vector<Quads*> squares;
    const auto placeOf = [](int i) {
        return Vector2(static_cast<float>(i % 8 * 20 - 70), static_cast<float>(i / 8 * 20 - 40));
    };
    for (int i = 0; i < 40; ++i) squares.push_back(&AddSquare(placeOf(i)));
    // Hidden before the canvas has ever seen it.
    squares[11]->node->SetGoActive(false);
    StepFrames();
    EXPECT_THAT(ColorAt(placeOf(11)), IsColor(kBlack));

    const Vector2 away{130, 80};
    const auto moveTo = [](Quads* square, Vector2 place) { square->node->rectTransform->SetAnchoredPosition(place); };
    struct Case {
        std::string_view name;
        std::function<void()> change;
        std::vector<Vector2> whiteAt;
        std::vector<Vector2> blackAt;
    };
    const Case cases[] = {
        {"a graphic first seen hidden shown", [&] { squares[11]->node->SetGoActive(true); }, {placeOf(11)}, {}},
        {"a graphic moved while hidden shown",
         [&] {
             squares[20]->node->SetGoActive(false);
             StepFrames();
             moveTo(squares[20], away);
             StepFrames();
             squares[20]->node->SetGoActive(true);
         },
         {away},
         {placeOf(20)}},
        {"a graphic hidden as one before it went shown",
         [&] {
             squares[30]->node->SetGoActive(false);
             RGUIGameObjects::Destroy(squares[3]->GetGameObject());
             StepFrames();
             squares[30]->node->SetGoActive(true);
         },
         {placeOf(30)},
         {placeOf(3)}},
        {"a square moved after the texts went last in the order",
         [&] {
             GetStageCanvas().SetUseTextOrderOptimize(true);
             for (Quads* square : std::span(squares).first(3)) square->GetCanvasRenderer()->SetIsText(true);
             GetStageCanvas().SetOrderDirty();
             StepFrames();
             moveTo(squares[24], away + Vector2(0, -40));
         },
         {away + Vector2(0, -40)},
         {placeOf(24)}},
        {"a square made afresh from the pool where another was",
         [&] {
             RGUIGameObjects::Destroy(squares[5]->GetGameObject());
             StepFrames(5);
             squares[5] = &AddSquare(away + Vector2(-40, 0));
             StepFrames();
             moveTo(squares[5], placeOf(5) + Vector2(0, 5));
         },
         {placeOf(5) + Vector2(0, 5)},
         {away + Vector2(-40, 0)}},
    };
    for (const Case& test : cases) {
        test.change();
        StepFrames();
        for (const Vector2 place : test.whiteAt) EXPECT_THAT(ColorAt(place), IsColor(kWhite)) << test.name;
        for (const Vector2 place : test.blackAt) EXPECT_THAT(ColorAt(place), IsColor(kBlack)) << test.name;
    }
}

TEST_F(BatchBuilding, ARendererThatKeepsMovingGetsABatchOfItsOwn) {
    ui.Show(kEmptyView);
    GetStageCanvas().SetOptimizeBatchSorting(true, true);
    AddSquare({});
    Quads& mover = AddSquare({});
    AddSquare({});
    StepFrames(3);
    const auto move = [&](int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            mover.GetTransform()->Translate({0.001f, 0, 0});
            mover.GetCanvasRenderer()->ForctMaterialDirty();
            RGUIEngine::OnGameLateUpdateEnd();
        }
    };
    move(150);
    RGUIEngine::OnGameLateUpdateEnd();
    move(200);
    EXPECT_THAT(GetBatchSizes(), ElementsAre(12));
    move(1);
    EXPECT_THAT(GetBatchSizes(), ElementsAre(4, 4, 4));
}

TEST_F(BatchBuilding, ABatchWithASkeletonSendsItsIndicesOnEveryChangeAndOnceMoreAfterIt) {
    ui.Show(kEmptyView);
    Quads& square = AddSquare({});
    StepFrames();
    RGUICanvasRenderer& renderer = *square.GetCanvasRenderer();
    const auto indexBytesAfter = [&](auto change) {
        change();
        return MeasureUploads().second;
    };
    bool isRed = false;
    const auto recolour = [&] {
        isRed = !isRed;
        square.SetColor((isRed ? kRed : kGreen).ToColor());
    };
    const auto setIsSkeleton = [&](bool value) {
        return [&renderer, value] {
            renderer.SetIsSkeleton(value);
            renderer.ForctMaterialDirty();
        };
    };
    EXPECT_EQ(indexBytesAfter(recolour), 0) << "a quad's indices follow from their number";
    EXPECT_GT(indexBytesAfter(setIsSkeleton(true)), 0);
    EXPECT_GT(indexBytesAfter(recolour), 0);
    EXPECT_GT(indexBytesAfter(setIsSkeleton(false)), 0) << "the skeleton was in the batch last time";
    EXPECT_EQ(indexBytesAfter(recolour), 0);
}

TEST_F(BatchBuilding, ListItemsAreInterleavedAndTextsGoLast) {
    ui.Define("item", R"({"RectTransform": {}, "children": [{"name": "Icon"}]})").Show(kEmptyView);
    std::vector<RGUINode*> drawn;
    for (int i = 0; i < 3; ++i) {
        drawn.push_back(ui.Instantiate("item", ui.Find()));
        drawn.push_back(drawn.back()->firstChild);
    }
    for (std::size_t i = 0; i < drawn.size(); ++i) Paint(drawn[i]).SetTexture(MakeTexture(kRed));
    const auto getDepths = [&] {
        GetStageCanvas().SetOrderDirty();
        StepFrames();
        std::vector<int> depths;
        for (const RGUINode* node : drawn) depths.push_back(node->canvasRenderer->GetAbsoluteDepth());
        return depths;
    };

    ui.Find()->SetFlag(RGUINodeFlag::ChildrenSortOptimize);
    EXPECT_THAT(getDepths(), ElementsAre(0, 3, 1, 4, 2, 5));
    RGUICanvas& nested = *drawn[3]->GetOrAddCom<RGUICanvas>();
    EXPECT_THAT(getDepths(), ElementsAre(0, 1, 2, 3, 4, 5));
    // A canvas that sorts by itself draws apart from the list, which stays interleaved around it. Its own records are
    // not gathered again: they keep the depths they were numbered with.
    nested.SetOverrideSorting(true);
    EXPECT_THAT(getDepths(), ElementsAre(0, 3, 1, 3, 2, 4));
    nested.SetOverrideSorting(false);

    for (const int text : {0, 1, 4}) drawn[text]->canvasRenderer->SetIsText(true);
    GetStageCanvas().SetUseTextOrderOptimize(true);
    EXPECT_THAT(getDepths(), ElementsAre(2, 1, 0, 3, 4, 5));
}

TEST_F(BatchBuilding, AListWithAnItemOfAnotherTemplateKeepsTheTreeOrder) {
    ui.Define("item", R"({"RectTransform": {}, "children": [{"name": "Icon"}]})")
        .Define("other", R"({"RectTransform": {}, "children": [{"name": "Icon"}]})")
        .Show(kEmptyView);
    std::vector<RGUINode*> drawn;
    for (const std::string_view name : {"item", "item", "other"}) {
        drawn.push_back(ui.Instantiate(name, ui.Find()));
        drawn.push_back(drawn.back()->firstChild);
    }
    for (RGUINode* node : drawn) Paint(node).SetTexture(MakeTexture(kRed));
    ui.Find()->SetFlag(RGUINodeFlag::ChildrenSortOptimize);
    GetStageCanvas().SetOrderDirty();
    StepFrames();
    std::vector<int> depths;
    for (const RGUINode* node : drawn) depths.push_back(node->canvasRenderer->GetAbsoluteDepth());
    EXPECT_THAT(depths, ElementsAre(0, 1, 2, 3, 4, 5));
}

// A grid: each row is an instance of one template, and the items in it instances of another. The items of all rows
// are interleaved as one list.
TEST_F(BatchBuilding, TheItemsOfEveryRowOfAGridAreInterleavedTogether) {
    ui.Define("item", R"({"RectTransform": {}, "children": [{"name": "Icon"}]})")
        .Define("row", R"({"RectTransform": {}})")
        .Show(kEmptyView);
    std::vector<RGUINode*> drawn;
    for (int row = 0; row < 2; ++row) {
        RGUINode* rowNode = ui.Instantiate("row", ui.Find());
        for (int item = 0; item < 2; ++item) {
            drawn.push_back(ui.Instantiate("item", rowNode));
            drawn.push_back(drawn.back()->firstChild);
        }
    }
    for (RGUINode* node : drawn) Paint(node).SetTexture(MakeTexture(kRed));
    ui.Find()->SetFlag(RGUINodeFlag::ChildrenSortOptimize);
    GetStageCanvas().SetOrderDirty();
    StepFrames();
    std::vector<int> depths;
    for (const RGUINode* node : drawn) depths.push_back(node->canvasRenderer->GetAbsoluteDepth());
    EXPECT_THAT(depths, ElementsAre(0, 4, 1, 5, 2, 6, 3, 7));
}

TEST_F(BatchBuilding, TextsThatGoLastAreGroupedByMaterialUntilOneDoesNotComeAgain) {
    ui.Show(kEmptyView);
    std::vector<Quads*> texts;
    for (float x = -60; x <= 60; x += 30) texts.push_back(&AddSquare({x, 0}));
    for (Quads* text : texts) text->GetCanvasRenderer()->SetIsText(true);
    GetStageCanvas().SetUseTextOrderOptimize(true);
    const auto getDepths = [&](std::vector<int> masked) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const bool isMasked = std::ranges::count(masked, static_cast<int>(i)) > 0;
            texts[i]->SetMaterial(isMasked ? RGUICore::defaultMaskMaterial.Get() : nullptr);
        }
        GetStageCanvas().SetOrderDirty();
        StepFrames();
        std::vector<int> depths;
        for (const Quads* text : texts) depths.push_back(text->GetCanvasRenderer()->GetAbsoluteDepth());
        return depths;
    };
    EXPECT_THAT(getDepths({1, 3}), ElementsAre(0, 4, 1, 3, 2)) << "each twin is swapped in behind the last";
    EXPECT_THAT(getDepths({0}), ElementsAre(0, 1, 2, 3, 4)) << "the first material does not come again";
}

TEST_F(BatchBuilding, TextsGoBehindOnlyTheRenderersBeforeTheFirstNestedCanvas) {
    ui.Show(kEmptyView);
    Quads& text = AddSquare({-60, 0});
    Quads& before = AddSquare({-30, 0});
    AddSquare({0, 0}).node->GetOrAddCom<RGUICanvas>();
    Quads& after = AddSquare({30, 0});
    text.GetCanvasRenderer()->SetIsText(true);
    GetStageCanvas().SetUseTextOrderOptimize(true);
    GetStageCanvas().SetOrderDirty();
    StepFrames();
    const auto depthOf = [](Quads& square) { return square.GetCanvasRenderer()->GetAbsoluteDepth(); };
    EXPECT_LT(depthOf(before), depthOf(text));
    EXPECT_LT(depthOf(text), depthOf(after));
}

TEST_F(BatchBuilding, InDebugModeRenderersAreNamedAfterWhatTheyDrawAndPutAwayHidden) {
    ui.Show(kEmptyView);
    ASSERT_EQ(ui.Run("LuaCall.SetIsOpenDebug(true)"), "");
    std::vector<Quads*> squares;
    for (float x = -80; const char* name : {"Sun", "Moon", "Star", "Comet", "Nebula", "Quasar", "Nova", "Pulsar"}) {
        squares.push_back(&AddSquare({std::exchange(x, x + 25), 0}));
        squares.back()->GetGameObject()->SetName(name);
    }
    // A material of its own starts a second batch.
    squares.back()->SetMaterial(RGUICore::defaultMaskMaterial.Get());
    ui.Screenshot("canvas_debug_names");
    const auto getNames = [&] {
        std::vector<std::string> names;
        for (const RGUIBatchItem& batch : GetStageCanvas().GetBatches().GetItems())
            names.emplace_back(batch.renderer->GetMeshRenderer()->GetGameObject()->GetName());
        return names;
    };
    EXPECT_THAT(getNames(), ElementsAre("Sun|Moon|Star|Comet|Nebula|Quasar|...", "Pulsar"));

    squares[1]->SetColor(kRed.ToColor());
    squares[4]->node->SetGoActive(false);
    StepFrames();
    EXPECT_THAT(getNames(), ElementsAre("Sun|Moon|Star|Comet|Quasar|Nova", "Pulsar"));
    EXPECT_THAT(ColorAt({-55, 0}), IsColor(kRed));

    const host::GameObject* last =
        GetStageCanvas().GetBatches().GetItems()[1].renderer->GetMeshRenderer()->GetGameObject();
    squares.back()->node->SetGoActive(false);
    StepFrames();
    EXPECT_FALSE(last->GetActiveSelf());
    // Renderers taken again from the pool show themselves.
    squares[4]->node->SetGoActive(true);
    squares[4]->SetMaterial(RGUICore::defaultMaskMaterial.Get());
    StepFrames();
    EXPECT_THAT(getNames(), ElementsAre("Sun|Moon|Star|Comet", "Nebula", "Quasar|Nova"));
    for (const RGUIBatchItem& batch : GetStageCanvas().GetBatches().GetItems())
        EXPECT_TRUE(batch.renderer->GetMeshRenderer()->GetGameObject()->GetActiveSelf());
    EXPECT_THAT(ColorAt({20, 0}), IsColor(kWhite));
    EXPECT_THAT(ColorAt({45, 0}), IsColor(kWhite));
    // One that replaces a renderer whose node a script destroyed is named too, though nothing was built again.
    RGUIGameObjects::DestroyImmediate(
        GetStageCanvas().GetBatches().GetItems()[0].renderer->GetMeshRenderer()->GetGameObject());
    StepFrames();
    EXPECT_THAT(getNames(), ElementsAre("Sun|Moon|Star|Comet", "Nebula", "Quasar|Nova"));
    // One put away hidden shows itself again when it is taken after debug mode was closed.
    squares[4]->node->SetGoActive(false);
    StepFrames();
    EXPECT_THAT(ColorAt({20, 0}), Not(IsColor(kWhite)));
    ASSERT_EQ(ui.Run("LuaCall.SetIsOpenDebug(false)"), "");
    squares[4]->node->SetGoActive(true);
    StepFrames();
    EXPECT_THAT(ColorAt({20, 0}), IsColor(kWhite));
    // The debug window would stay for the rest of the process, drawing its button in every frame.
    if (host::GameObject* window = host::GameObject::Find("RGUIRuntimeDebug")) window->Destroy();
}

TEST_P(Batching, AlphaTexturesAndDistanceFieldsTakeTheGraphicsColour) {
    ui.Show(R"({"RectTransform": {"sizeDelta": [200, 40]}})");
    const auto alphaOnly = MakeRef<RTexture2D>(1, 1, host::TextureFormat::Alpha8, 1, false);
    alphaOnly->LoadRawTextureDataAndApply(std::array<uint8_t, 1>{128}, false, false, MemoryTag::Default);
    AddSquare({0, 60}, kGreen).SetTexture(alphaOnly);
    // In the blue channel, a field that falls from 1 to 0 between x = -50 and x = 50.
    Quads& glyph = Paint("", kRed).SetTexture(MakeTexture({{{0, 0, 255, 0}, {255, 255, 0, 255}}}));
    glyph.glyphCode = 2001.5f;
    StepFrames();
    EXPECT_THAT(ColorAt({0, 60}), IsColor({0, 128, 0}));
    EXPECT_THAT(ColorAt({-3, 0}), IsColor(kRed));
    EXPECT_THAT(ColorAt({3, 0}), IsColor(kBlack));

    glyph.glyphCode = -2001.5f;
    glyph.SetVertexDirty();
    StepFrames();
    EXPECT_THAT(ColorAt({3, 0}), IsColor(kRed));
}

TEST_P(Batching, AnAlphaTextureIsStillKnownForOneAfterItsCanvasClearedAndRebuiltItsRecords) {
    // A renderer's texture kind and mesh id lie in the last bytes of its push record's memory: clearing the record
    // as the canvas goes, and writing it again as it comes back, must leave them.
    ui.Show(
        R"({"RectTransform": {"stretch": true}, "children": [{"name": "Inner", "Canvas": {}, "RectTransform": {}}]})");
    const auto alphaOnly = MakeRef<RTexture2D>(1, 1, host::TextureFormat::Alpha8, 1, false);
    alphaOnly->LoadRawTextureDataAndApply(std::array<uint8_t, 1>{128}, false, false, MemoryTag::Default);
    Paint("Inner", kGreen).SetTexture(alphaOnly);
    StepFrames();
    ASSERT_THAT(ColorAt({}), IsColor({0, 128, 0}));

    RGUICanvas& inner = *ui.Find("Inner")->GetCanvas();
    for (int round = 0; round < 2; ++round) {
        inner.SetIsEnabled(false, true);
        StepFrames();
        inner.SetIsEnabled(true, true);
        StepFrames();
        EXPECT_THAT(ColorAt({}), IsColor({0, 128, 0})) << round;
    }
}

TEST_P(Batching, AClippedGraphicFollowsItsMaterialAndTheCopiesEndWithTheRun) {
    // Forward frames draw a clipped graphic with a copy of its material that has the keyword on. Batch frames copy no
    // keywords, and their twin of the pass, which defines BATCH, must clip by itself.
    ui.Write("shaders/level.shader", R"(@shader Level
        @keywords UI_CLIP_RECT
        @property _Level float 0
        #include "ui.glsl"
        MATERIAL_FLOAT(_Level)
        void main() {
        #if defined(UI_CLIP_RECT) || defined(BATCH)
            fragColor = vec4(MATERIAL(_Level), 1.0 - MATERIAL(_Level), 0.0, InsideClipRect());
        #else
            fragColor = vec4(1.0);
        #endif
        }
        @pass Forward)");
    ui.Write("materials/level.mat.json", R"({"shader": "Level"})");
    ui.Show(R"({"RectTransform": {}, "RectMask2D": {}, "children": [
        {"name": "A", "RectTransform": {"sizeDelta": [300, 300]}}, {"name": "B"}]})");
    const auto material = MakeRef<RMaterial>(RShaders::Find("Level").Get());
    Paint("B");
    Paint("A").SetMaterial(material.Get());
    ui.Find("B")->rectTransform->SetSizeDelta({4, 4});
    ui.Screenshot(PictureName("canvas_clipped_material"));
    EXPECT_THAT(ColorAt({20, 20}), IsColor(kGreen));
    EXPECT_THAT(ColorAt({60, 20}), IsColor(kBlack)) << "outside the mask";
    ui.Get<Quads>("A")->SetMaterialFloat("_Level", 1);
    StepFrames();
    EXPECT_THAT(ColorAt({20, 20}), IsColor(kRed));

    const Ref<RMaterial> copy = RGUIRenderManager::GetRenderMaterial(*material);
    ui.Restart();
    EXPECT_FALSE(copy);
    ui.ShowDefined("view");
    Paint("A", kBlue);
    StepFrames();
    EXPECT_THAT(ColorAt({20, 20}), IsColor(kBlue));
}

SKIFF_IN_BOTH_PIPELINES(Batching);

TEST(BatchBuffers, SpareBuffersGoOutByClassInTheOrderTheyCameBack) {
    using Pool = RGUIBatchBufferPool;
    Pool::Initialize();
    const int64_t memory = Pool::totalMeshMemory;
    RGUIBatchVertexBuffer first, second, small, huge;
    for (auto [buffer, count] : {std::pair{&first, 31}, {&second, 70}, {&small, 30}, {&huge, 5001}}) {
        EXPECT_TRUE(Pool::EnsureCapacity(*buffer, count));
    }
    EXPECT_FALSE(Pool::EnsureCapacity(first, 70));
    EXPECT_THAT((std::array{first.GetCapacity(), second.GetCapacity(), small.GetCapacity(), huge.GetCapacity()}),
                ElementsAre(70, 70, 30, 5001));
    // Only a buffer of the exact size is written whole by a build.
    EXPECT_TRUE(host::FilledPages::Holds(huge.elements.data()));
    EXPECT_FALSE(host::FilledPages::Holds(second.elements.data()));
    constexpr int64_t kMade = (70 + 70 + 30 + 5001) * int64_t{sizeof(RGUIBatchVertex)};
    EXPECT_EQ(Pool::totalMeshMemory - memory, kMade);

    const RGUIBatchVertex* firstMemory = first.elements.data();
    const RGUIBatchVertex* secondMemory = second.elements.data();
    first.count = 5;
    for (RGUIBatchVertexBuffer* buffer : {&first, &second, &huge}) Pool::Release(*buffer);
    EXPECT_FALSE(first.elements.IsCreated());
    EXPECT_TRUE(Pool::EnsureCapacity(small, 40)) << "it gives its 30 back for one of 70";
    EXPECT_EQ(small.elements.data(), firstMemory);
    EXPECT_EQ(small.count, 0);
    RGUIBatchVertexBuffer next, again;
    Pool::EnsureCapacity(next, 64);
    EXPECT_EQ(next.elements.data(), secondMemory);
    Pool::EnsureCapacity(again, 5001);
    EXPECT_EQ(Pool::totalMeshMemory - memory, kMade + 5001 * int64_t{sizeof(RGUIBatchVertex)})
        << "a buffer beyond the largest class is not kept";
    RGUIBatchIndexBuffer indices;
    Pool::EnsureCapacity(indices, 51);
    EXPECT_EQ(indices.GetCapacity(), 100);
    // A build's exact buffers lie end to end, each from the page after the last.
    RGUIBatchVertexBuffer built[2];
    Pool::BeginBuild();
    for (RGUIBatchVertexBuffer& buffer : built) Pool::EnsureCapacity(buffer, 9000);
    Pool::EndBuild();
    const auto page = static_cast<std::ptrdiff_t>(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(reinterpret_cast<const char*>(built[1].elements.data()) -
                  reinterpret_cast<const char*>(built[0].elements.data()),
              (9000 * std::ptrdiff_t{sizeof(RGUIBatchVertex)} + page - 1) / page * page);
    for (RGUIBatchVertexBuffer& buffer : built) Pool::Release(buffer);

    Pool::OnGameStop();
    RGUIBatchVertexBuffer afterStop;
    const int64_t beforeStop = Pool::totalMeshMemory;
    Pool::EnsureCapacity(afterStop, 30);
    EXPECT_EQ(Pool::totalMeshMemory - beforeStop, 30 * int64_t{sizeof(RGUIBatchVertex)}) << "the spare 30 went";

    // A stop frees the spares once for each start; the next start begins without them.
    const RGUIBatchVertex* afterStopMemory = afterStop.elements.data();
    Pool::Release(afterStop);
    Pool::OnGameStop();
    Pool::EnsureCapacity(afterStop, 30);
    EXPECT_EQ(afterStop.elements.data(), afterStopMemory) << "a second stop frees nothing";
    Pool::Release(afterStop);
    Pool::Initialize();
    const int64_t beforeStart = Pool::totalMeshMemory;
    Pool::EnsureCapacity(afterStop, 30);
    EXPECT_EQ(Pool::totalMeshMemory - beforeStart, 30 * int64_t{sizeof(RGUIBatchVertex)}) << "a start frees them";
    for (RGUIBatchVertexBuffer* buffer : {&small, &next, &again, &afterStop}) Pool::Release(*buffer);
    Pool::Release(indices);
    Pool::OnGameStop();

    // The total of every buffer made in a long run may pass what 32 bits hold, and still counts on.
    const int64_t total = Pool::totalMeshMemory;
    Pool::totalMeshMemory = std::numeric_limits<int32_t>::max();
    RGUIBatchVertexBuffer past;
    Pool::EnsureCapacity(past, 30);
    EXPECT_EQ(Pool::totalMeshMemory - std::numeric_limits<int32_t>::max(), 30 * int64_t{sizeof(RGUIBatchVertex)});
    Pool::Release(past);
    Pool::totalMeshMemory = total + 30 * int64_t{sizeof(RGUIBatchVertex)};
}

}  // namespace

// A renderer that goes on to another material keeps the textures of its last batch of the default material, and
// still hands them on to the slots that the next batch of the default material leaves free.
TEST_F(BatchBuilding, ARendererOnAnotherMaterialStillHandsOnTheTexturesOfItsLastDefaultBatch) {
    ui.Show(kEmptyView);
    StepFrames();
    const Ref<RTexture> red = MakeTexture(kRed), green = MakeTexture(kGreen), blue = MakeTexture(kBlue),
                        yellow = MakeTexture(kYellow);
    const RGUIBatchRendererPool::Lease first = RGUIBatchRendererPool::Get();
    first->SetMaterial({.material = RGUICore::defaultRGUIMaterial, .textures = {red, green, blue}});
    first->SetMaterial({.material = RGUICore::defaultMaskMaterial, .textures = {yellow}});
    RGUIBatchRenderer::ForgetLastTextures();
    first->OnRenderUpdate();

    const RGUIBatchRendererPool::Lease second = RGUIBatchRendererPool::Get();
    second->SetMaterial({.material = RGUICore::defaultRGUIMaterial, .textures = {yellow}});
    second->OnRenderUpdate();
    const RMaterial& drawn = *second->GetMeshRenderer()->GetSharedMaterial();
    ASSERT_NE(&drawn, RGUICore::defaultRGUIMaterial.Get());
    EXPECT_EQ(drawn.GetTexture(RGUIPropertyID::UIMainTexs[0]), yellow.Get());
    EXPECT_EQ(drawn.GetTexture(RGUIPropertyID::UIMainTexs[1]), green.Get());
    EXPECT_EQ(drawn.GetTexture(RGUIPropertyID::UIMainTexs[2]), blue.Get());
}

// The textures and clip of another material lie in the renderer's property block, which would cover those of the
// default material's copy if the renderer kept it when its batch goes back to the default material.
TEST_F(BatchBuilding, ARendererBackOnTheDefaultMaterialDrawsWithoutTheBlockOfTheMaterialBefore) {
    ui.Show(kEmptyView);
    StepFrames();
    const Ref<RTexture> red = MakeTexture(kRed), yellow = MakeTexture(kYellow);
    const RGUIBatchRendererPool::Lease renderer = RGUIBatchRendererPool::Get();
    const auto& mirror = *static_cast<const host::Renderer*>(renderer->GetMeshRenderer()->GetComponent());
    renderer->SetMaterial({.material = RGUICore::defaultMaskMaterial, .textures = {yellow}});
    ASSERT_FALSE(mirror.GetPropertyBlock().IsEmpty());

    renderer->SetMaterial({.material = RGUICore::defaultRGUIMaterial, .textures = {red}});
    EXPECT_TRUE(mirror.GetPropertyBlock().IsEmpty());
    EXPECT_EQ(renderer->GetMeshRenderer()->GetSharedMaterial()->GetTexture(RGUIPropertyID::UIMainTexs[0]), red.Get());
}

// Materials come and go all through a run, and the clipping copy of one that is gone goes too, once another is asked
// for, rather than staying for the rest of the run.
TEST_F(BatchBuilding, TheClippingCopyOfADestroyedMaterialGoesWhenAnotherIsAskedFor) {
    ui.Write("shaders/clipped.shader", R"(@shader Clipped
        @keywords UI_CLIP_RECT
        #include "ui.glsl"
        void main() { fragColor = vec4(1.0); }
        @pass Forward)");
    ui.Show(kEmptyView);
    StepFrames();
    RShader* shader = RShaders::Find("Clipped").Get();
    const auto first = MakeRef<RMaterial>(shader), second = MakeRef<RMaterial>(shader);
    const Ref<RMaterial> copy = RGUIRenderManager::GetRenderMaterial(*first);
    ASSERT_NE(copy.Get(), first.Get());
    EXPECT_EQ(RGUIRenderManager::GetRenderMaterial(*first), copy.Get());
    first->Destroy();
    EXPECT_TRUE(copy);
    EXPECT_NE(RGUIRenderManager::GetRenderMaterial(*second), second.Get());
    EXPECT_FALSE(copy);
}

TEST_F(BatchBuilding, TheDefaultMaterialsCopyTakesTheClipRectOnlyWhenItChanges) {
    ui.Show(kEmptyView);
    Quads& square = AddSquare({0, 0});
    StepFrames();
    RMaterial* copy = GetStageCanvas().GetBatches().GetItems().front().renderer->GetMeshRenderer()->GetSharedMaterial();
    ASSERT_NE(copy, RGUICore::defaultRGUIMaterial.Get());
    const Vector4 clip = copy->GetVector(RGUIPropertyID::UIClipRect);
    // A new look with the same clip leaves the copy's value alone, whoever wrote it.
    const Vector4 written(1, 2, 3, 4);
    copy->SetVector(RGUIPropertyID::UIClipRect, written);
    square.SetColor(kRed.ToColor());
    StepFrames();
    EXPECT_EQ(copy->GetVector(RGUIPropertyID::UIClipRect), written);
    EXPECT_NE(clip, written);
}

TEST_F(BatchBuilding, ABatchDrawsWithTheDefaultMaterialsShaderAfterTheDefaultIsGivenAnother) {
    ui.Show(kEmptyView);
    Quads& square = AddSquare({0, 0});
    StepFrames();
    const auto drawnShader = [&] {
        const RGUIBatchItem& batch = GetStageCanvas().GetBatches().GetItems().front();
        return batch.renderer->GetMeshRenderer()->GetSharedMaterial()->GetShader();
    };
    RMaterial& uiDefault = *RGUICore::defaultRGUIMaterial;
    RShader* const shader = uiDefault.GetShader();
    ASSERT_EQ(drawnShader(), shader);
    // As the boot default is given the downloaded default's shader.
    uiDefault.SetShader(RGUICore::defaultMaskMaterial->GetShader());
    square.SetColor(kRed.ToColor());
    StepFrames();
    EXPECT_EQ(drawnShader(), RGUICore::defaultMaskMaterial->GetShader());
    uiDefault.SetShader(shader);
}

/// The stage, drawn by the batch renderer's own frames.
class BatchFrames : public CanvasTest {
protected:
    BatchFrames() { ui.Set("isUseRBatch", "true").Set("isUseRBatchDraw", "true"); }
};

// What was drawn while booting has the boot shader, which the batch renderer cannot draw with. The default material is
// given the downloaded shader later, in place, and its batches take it up without any change of their own.
TEST_F(BatchFrames, ABatchMadeWithTheBootShaderDrawsWithTheShaderTheDefaultIsGivenLater) {
    ui.Show(kEmptyView);
    RMaterial& uiDefault = *RGUICore::defaultRGUIMaterial;
    RShader* const shader = uiDefault.GetShader();
    const Ref<RShader> boot = RResources::LoadShader("Shaders/BootUI", RShaders::bootUIShaderName);
    ASSERT_TRUE(boot);
    ASSERT_NE(boot.Get(), shader);
    uiDefault.SetShader(boot.Get());
    AddSquare({0, 0}, kRed);
    StepFrames();
    const auto drawnShader = [&] {
        const RGUIBatchItem& batch = GetStageCanvas().GetBatches().GetItems().front();
        return batch.renderer->GetMeshRenderer()->GetSharedMaterial()->GetShader();
    };
    ASSERT_EQ(drawnShader(), boot.Get());

    uiDefault.SetShader(shader);
    StepFrames();
    EXPECT_EQ(drawnShader(), shader);
    EXPECT_THAT(ColorAt({0, 0}), IsColor(kRed));
}

TEST_F(BatchBuilding, SpareMaterialsGoOutInTheOrderTheyCameBackAndStaleDefaultCopiesAreDropped) {
    ui.Show(kEmptyView);
    using Manager = RGUIRenderManager;
    const Ref<RMaterial> first = Manager::GetRguiCloneMaterial(), second = Manager::GetRguiCloneMaterial();
    for (const Ref<RMaterial>& copy : {first, second}) Manager::ReleaseRguiCloneMaterial(copy);
    EXPECT_EQ(Manager::GetRguiCloneMaterial(), first);
    EXPECT_EQ(Manager::GetRguiCloneMaterial(), second);

    const Ref<RMaterial> batchFirst = Manager::GetRBatchRenderMaterial(*RGUICore::defaultMaskMaterial);
    const Ref<RMaterial> batchSecond = Manager::GetRBatchRenderMaterial(*RGUICore::defaultMaskMaterial);
    for (const Ref<RMaterial>& material : {batchFirst, batchSecond}) Manager::ReleaseRBatchRenderMaterial(material);
    EXPECT_EQ(Manager::GetRBatchRenderMaterial(*RGUICore::defaultMaskMaterial), batchFirst);

    // A copy of some other shader comes from a default material that has been replaced since.
    const Ref<RMaterial> foreign = MakeRef<RMaterial>(RGUICore::defaultMaskMaterial.Get());
    Manager::ReleaseRguiCloneMaterial(foreign);
    EXPECT_FALSE(foreign);
    // Nor is a copy of the default's shader handed out once the default draws with another.
    Manager::ReleaseRguiCloneMaterial(first);
    const Ref<RMaterial> uiDefault = std::exchange(RGUICore::defaultRGUIMaterial, RGUICore::defaultMaskMaterial);
    const Ref<RMaterial> fresh = Manager::GetRguiCloneMaterial();
    RGUICore::defaultRGUIMaterial = uiDefault;
    EXPECT_FALSE(first);
    EXPECT_EQ(fresh->GetShader(), RGUICore::defaultMaskMaterial->GetShader());
    for (const Ref<RMaterial>& material : {second, fresh, batchFirst, batchSecond}) RObject::Destroy(material);
}

}  // namespace skiff::test
