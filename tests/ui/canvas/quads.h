#pragma once

#include <array>

#include "app/game_root.h"
#include "host/scene/game_object.h"
#include "object/com_kinds.h"
#include "object/node_objects.h"
#include "render/batch/batch_engine.h"
#include "render/objects/texture_object.h"
#include "support/game/ui.h"
#include "ui/canvas/batching/batches.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/graphic.h"
#include "ui/canvas/rect_transform.h"

namespace skiff::test {

/// The plainest graphic: its rect, once or many times over.
class Quads final : public RGUIGraphic {
public:
    static constexpr ComType kComType = ComType::SkeletonGhostRenderer;

    void NoneReadInPool() override {
        maskable = maskStencilable = raycastTarget = true;
        count = 1;
    }

    bool UpdateMesh() override {
        TryCreateGraphicMesh(count * 4);
        const Rect rect = GetPixelAdjustedRect();
        graphicMesh->BeginWrite();
        graphicMesh->SetUseVertexColor(useVertexColor);
        for (int i = 0; i < count; ++i)
            graphicMesh->WriteQuad(rect.GetMin(), rect.GetMax(), graphicColor, {}, Vector2::One());
        for (int i = 0; RGUIVertex & vertex : graphicMesh->GetVertices()) {
            vertex.uv.z = glyphCode;
            vertex.position.z = depth * static_cast<float>(1 + i++ % 61);
        }
        // The same triangles' count, split along the other diagonal.
        const std::span<int> indices = graphicMesh->GetIndices();
        for (std::size_t first = 0; isOtherDiagonal && first + 6 <= indices.size(); first += 6) {
            const int corner = indices[first];
            for (const int i : {0, 1, 2, 3, 4, 5}) indices[first + i] = corner + std::array{0, 1, 3, 1, 2, 3}[i];
        }
        graphicMesh->EndWrite();
        return count > 0;
    }

    Quads& SetCount(int value) {
        count = value;
        SetVertexDirty();
        return *this;
    }

    Quads& SetIsOtherDiagonal(bool value) {
        isOtherDiagonal = value;
        SetVertexDirty();
        return *this;
    }

    Quads& SetTexture(const Ref<RTexture>& value) {
        texture = value;
        SetMaterialDirty();
        return *this;
    }

    float glyphCode = 0;
    /// The local z of the first vertex: the next ones step by it, sixty-one steps over and over.
    float depth = 0;
    bool useVertexColor = false;

private:
    int count = 1;
    bool isOtherDiagonal = false;
};

inline Ref<RTexture> MakeTexture(std::span<const Color32> row) {
    const auto texture = MakeRef<RTexture2D>(static_cast<int>(row.size()), 1, host::TextureFormat::RGBA32, 1, false);
    texture->LoadRawTextureDataAndApply(BytesOf(row), false, false, MemoryTag::Default);
    texture->SetWrapMode(host::TextureWrapMode::Clamp);
    return texture;
}

inline Ref<RTexture> MakeTexture(Color32 color) {
    return MakeTexture({&color, 1});
}

/// A stage whose nodes are given `Quads` by the test.
class CanvasTest : public testing::Test {
protected:
    explicit CanvasTest(Vector2Int screenSize = {320, 240}) : ui(screenSize) {}

    static Quads& Paint(RGUINode* node, Color32 color = kWhite) {
        node->GetOrAddCom<RGUICanvasRenderer>();
        Quads& quads = *node->GetOrAddCom<Quads>();
        quads.SetColor(color.ToColor());
        return quads;
    }

    Quads& Paint(std::string_view path, Color32 color = kWhite) { return Paint(ui.Find(path), color); }

    /// A new square of 20 pixels, last among the view's children.
    Quads& AddSquare(Vector2 position, Color32 color = kWhite) {
        RGUINode* node = RGUIGameObjects::CreateCanvasRendererNode("Square", ui.Find()->transform);
        node->rectTransform->SetSizeDelta({20, 20});
        node->rectTransform->SetAnchoredPosition(position);
        return Paint(node, color);
    }

    Color32 ColorAt(Vector2 stagePoint) const { return ui.ColorAt(ui.ToScreen(stagePoint)); }
    std::string HitAt(Vector2 stagePoint) const { return ui.HitAt(ui.ToScreen(stagePoint)); }
    RGUICanvas& GetStageCanvas() const { return *ui.GetStage()->GetCanvas(); }

    /// The vertices of each of the stage's own batches.
    std::vector<int> GetBatchSizes() const {
        std::vector<int> sizes;
        for (const RGUIBatchItem& batch : GetStageCanvas().GetBatches().GetItems())
            sizes.push_back(batch.vertexBuffer.count);
        return sizes;
    }

    // First, so that the kind is given back only once the stage has gone.
    const ComKinds::Replacement quadsKind = ComKinds::Replace(Kind<Quads>());
    Ui ui;
};

/// A `CanvasTest` that runs twice: in forward frames, and in the batch renderer's own frames. Instantiate it with
/// `SKIFF_IN_BOTH_PIPELINES`.
class PipelineTest : public CanvasTest, public testing::WithParamInterface<bool> {
protected:
    explicit PipelineTest(Vector2Int screenSize = {320, 240}) : CanvasTest(screenSize) {
        ui.Set("isUseRBatch", IsBatch() ? "true" : "false").Set("isUseRBatchDraw", IsBatch() ? "true" : "false");
    }

    /// A test that ran in the wrong frames would prove nothing.
    void TearDown() override {
        if (GameRoot::Instance()) {
            EXPECT_EQ(RBatchEngine::IsCanUseRBatchPipeline(), IsBatch());
        }
    }

    static bool IsBatch() { return GetParam(); }
    /// A picture's name, with the pipeline's.
    static std::string PictureName(std::string_view name) {
        return Format("{0}_{1}", name, GetPipelineName(IsBatch()));
    }

public:
    static std::string_view GetPipelineName(bool isBatch) { return isBatch ? "batch" : "forward"; }
};

#define SKIFF_IN_BOTH_PIPELINES(Suite)                       \
    INSTANTIATE_TEST_SUITE_P(Frames, Suite, testing::Bool(), \
                             [](const auto& info) { return std::string(PipelineTest::GetPipelineName(info.param)); })

}  // namespace skiff::test
