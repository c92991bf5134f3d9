#include <functional>

#include "core/scheduling/frame_time.h"
#include "core/streams/mem_stream.h"
#include "host/loop/window.h"
#include "host/render/camera.h"
#include "object/data/data.h"
#include "object/engine_layers.h"
#include "object/entity.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "pack/byte_writer.h"
#include "quads.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/material_object.h"
#include "render/pipeline/object_names.h"
#include "support/log_capture.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/canvas_manager.h"
#include "ui/canvas/canvas_scaler.h"
#include "ui/canvas/grey.h"
#include "ui/canvas/mask.h"
#include "ui/canvas/override_canvas.h"
#include "ui/canvas/override_order.h"
#include "ui/canvas/raycaster.h"
#include "ui/canvas/rect_mask.h"
#include "ui/canvas/rect_transform_utility.h"
#include "ui/canvas/render_manager.h"
#include "ui/canvas/ui_math.h"

namespace skiff::test {
namespace {

using testing::ElementsAre;
using Canvases = PipelineTest;
using CanvasMath = CanvasTest;

int GetRenderOrder(const RGUICanvas& canvas) {
    return canvas.GetBatches().GetItems().front().renderer->GetMeshRenderer()->GetSortingOrder();
}

TEST_P(Canvases, RootCanvasesFollowTheScreen) {
    ui.Define("overlay", R"({"Canvas": {"renderMode": "ScreenSpaceOverlay"}, "CanvasScaler": {"matchWidthOrHeight": 1},
        "children": [{"RectTransform": {"anchorMin": [1, 1], "anchorMax": [1, 1]}, "name": "Corner"}]})");
    ui.Show(R"({"RectTransform": {"anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "sizeDelta": [32, 24]}})");
    Paint("", kRed);
    RGUINode* overlay = ui.Instantiate("overlay");

    host::Window::SetSize({160, 120});
    StepFrames(2);
    EXPECT_THAT(ui.PointOf("", {1, 1}), IsNear(Vector2(160, 12)));
    EXPECT_THAT(ui.ColorAt(Vector2(150, 6)), IsColor(kRed));

    RGUIRenderManager::referenceResolution = {720, 1280};
    // The stage's own scaler must agree with the UI camera's scale, or the stage no longer fills the screen.
    auto& stageScaler = *ui.GetStage()->GetCom<RGUICanvasScaler>();
    stageScaler.SetReferenceResolution(RGUIRenderManager::referenceResolution);
    stageScaler.SetMatchWidthOrHeight(1);
    for (const float width : {1080.0f, 1440.0f}) {
        host::Window::SetSize({static_cast<int>(width), 1920});
        StepFrames();
        EXPECT_EQ(RGUIRenderManager::scaleFactor, 1.5f);
        EXPECT_EQ(overlay->GetCanvas()->GetScaleFactor(), 1.5f);
        EXPECT_EQ(overlay->rectTransform->GetSizeDelta(), Vector2(width / 1.5f, 1280));
        EXPECT_THAT(overlay->firstChild->transform->GetPosition(), IsNear(Vector3(width, 1920, 0)));
        const host::Image picture = ui.Screenshot(width == 1080 ? PictureName("canvas_scaled") : "");
        EXPECT_THAT(ui.PointOf("", {1, 0}), IsNear(Vector2(width, 0)));
        EXPECT_THAT(picture.GetPixel(static_cast<int>(width) - 5, 5), IsColor(kRed));
        EXPECT_THAT(ui.ColorAt(ui.PointOf("", {-0.1f, 0.5f})), IsColor(kBlack));
    }
}

TEST_P(Canvases, NestedCanvasesDrawInPlaceUntilTheyOverrideTheSorting) {
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "Below"},
        {"name": "Nested", "Canvas": {}, "GraphicRaycaster": {}, "RectTransform": {"sizeDelta": [60, 60]}},
        {"name": "Above", "RectTransform": {"sizeDelta": [20, 20]}}]})");
    Paint("Below", kRed);
    Paint("Nested", kGreen);
    Paint("Above", kBlue);
    const auto expectTop = [&](Vector2 point, std::string_view name, Color32 color) {
        StepFrames();
        EXPECT_EQ(HitAt(point), name);
        EXPECT_THAT(ColorAt(point), IsColor(color));
    };
    expectTop({0, 0}, "Above", kBlue);
    expectTop({20, 0}, "Nested", kGreen);

    ASSERT_EQ(ui.Run("canvas = Find('Nested', 'Canvas'); canvas.sortingOrder = 9"), "");
    EXPECT_EQ(ui.Eval("canvas.sortingOrder"), "0");
    ASSERT_EQ(ui.Run("canvas.overrideSorting = true; canvas.sortingOrder = 9"), "");
    expectTop({0, 0}, "Nested", kGreen);
    ASSERT_EQ(ui.Run("canvas.overrideSorting = false"), "");
    expectTop({0, 0}, "Above", kBlue);

    ui.Find("Nested")->SetTransformAsLastSibling();
    expectTop({0, 0}, "Nested", kGreen);
    RGUIGameObjects::Destroy(ui.Find("Nested")->GetGameObject());
    expectTop({20, 0}, "Below", kRed);
}

TEST_P(Canvases, OnlyANodeThatChangesPlaceAmongItsSiblingsPutsTheDrawOrderOutOfDate) {
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}]})");
    RGUICanvasData& data = GetStageCanvas().GetCanvasData();
    RGUINode *a = ui.Find("A"), *c = ui.Find("C");
    const auto marks = [&](std::string_view name, auto move) {
        data.dirtyFlag = CanvasDirtyFlag::NotDirty;
        move();
        std::string order;
        for (const RGUINode* node = a->parent->firstChild; node; node = node->nextBrother)
            order += node->GetEntity()->goName;
        return Format("{0} {1} {2}", name, order, data.IsDirty(CanvasDirtyFlag::OrderDirty));
    };
    EXPECT_EQ(marks("last", [&] { c->SetTransformAsLastSibling(); }), "last ABC False");
    EXPECT_EQ(marks("first", [&] { a->SetTransformAsFirstSibling(); }), "first ABC False");
    EXPECT_EQ(marks("node last", [&] { c->SetNodeAsLastSibling(); }), "node last ABC False");
    EXPECT_EQ(marks("index 0", [&] { a->SetNodeSiblingIndex(0); }), "index 0 ABC False");
    EXPECT_EQ(marks("index 1", [&] { ui.Find("B")->SetNodeSiblingIndex(1); }), "index 1 ABC False");
    EXPECT_EQ(marks("beyond", [&] { c->SetNodeSiblingIndex(5); }), "beyond ABC False");
    EXPECT_EQ(marks("index 2", [&] { a->SetNodeSiblingIndex(2); }), "index 2 BCA True");
    EXPECT_EQ(marks("index 1 again", [&] { a->SetNodeSiblingIndex(1); }), "index 1 again BAC True");
    EXPECT_EQ(marks("to last", [&] { a->SetTransformAsLastSibling(); }), "to last BCA True");
}

// Moved among its siblings, a nested canvas puts its own draw order out of date as well as that of the canvas around
// it.
TEST_P(Canvases, ANestedCanvasMovedAmongItsSiblingsPutsItsOwnDrawOrderOutOfDate) {
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "A"}, {"name": "Nested", "Canvas": {}}]})");
    RGUINode* nested = ui.Find("Nested");
    ASSERT_EQ(nested->GetCanvas()->node, nested);
    RGUICanvasData& own = nested->GetCanvas()->GetCanvasData();
    RGUICanvasData& around = GetStageCanvas().GetCanvasData();
    own.dirtyFlag = around.dirtyFlag = CanvasDirtyFlag::NotDirty;
    nested->SetTransformSiblingIndex(0);
    EXPECT_EQ(nested->parent->firstChild, nested);
    EXPECT_TRUE(own.IsDirty(CanvasDirtyFlag::OrderDirty));
    EXPECT_TRUE(around.IsDirty(CanvasDirtyFlag::OrderDirty));

    // A graphic drawn by an override canvas has that canvas sort again.
    Paint("A", kRed).SetUseOverrideCanvas(true, 5);
    StepFrames();
    RGUICanvasData& override = RGUIOverrideCanvasManager::GetOverrideCanvas(5).GetCanvasData();
    override.dirtyFlag = CanvasDirtyFlag::NotDirty;
    ui.Find("A")->SetTransformSiblingIndex(0);
    EXPECT_EQ(nested->parent->firstChild->GetEntity()->goName, "A");
    EXPECT_TRUE(override.IsDirty(CanvasDirtyFlag::OrderDirty));
}

TEST_P(Canvases, AClipRectThatIsTurnedOverStillCoversWhatItSpans) {
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "A"}]})");
    RGUINode* a = ui.Find("A");
    const Rect root = RGUIRectMask2D::GeNodetRootCanvasRect(a);
    // Each case spans the node's rectangle on one axis, and on the other reaches past an edge, upright or turned over.
    const float right = root.GetXMax(), bottom = root.y;
    const std::pair<Rect, bool> kCases[] = {
        {{right - 1, root.y, 100, root.height}, false},   {{right + 99, root.y, -100, root.height}, false},
        {{right + 101, root.y, -100, root.height}, true}, {{root.x, bottom + 1, root.width, -100}, false},
        {{root.x, bottom - 1, root.width, -100}, true},   {{right + 1, root.y, 100, root.height}, true}};
    for (const auto& [clip, isOut] : kCases) {
        a->KeepClipRect(true, true, clip);
        EXPECT_EQ(a->IsOutOfRectClip(), isOut) << ToText(clip);
    }
    a->KeepClipRect(false, false, kCases[2].first);
    EXPECT_FALSE(a->IsOutOfRectClip());
}

TEST_P(Canvases, AGraphicIsHitOnlyThroughTheRaycasterOnItsOwnCanvassNode) {
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "Below"},
        {"name": "Nested", "Canvas": {}, "RectTransform": {"sizeDelta": [60, 60]}, "children": [
            {"name": "Inner", "RectTransform": {"sizeDelta": [20, 20]}}]}]})");
    Paint("Below", kRed);
    Paint("Nested/Inner", kGreen);
    StepFrames();
    // The stage's raycaster is not asked in place of the missing one.
    EXPECT_THAT(ColorAt({}), IsColor(kGreen));
    EXPECT_EQ(HitAt({}), "Below");
}

TEST_P(Canvases, GroupsFadeWhatIsBelowThem) {
    ui.Show(R"({"RectTransform": {}, "CanvasGroup": {"alpha": 0.5}, "children": [
        {"name": "Inner", "CanvasGroup": {"alpha": 0.5}, "Canvas": {}, "RectTransform": {"anchoredPosition": [-60, 0]}},
        {"name": "Own", "CanvasGroup": {"ignoreParentGroups": true}, "RectTransform": {"anchoredPosition": [60, 0]}}]})");
    Paint("Inner", kRed);
    Paint("Own", kGreen);
    StepFrames();
    EXPECT_THAT(ui.ColorAt("Inner"), IsColor({64, 0, 0}));
    EXPECT_THAT(ui.ColorAt("Own"), IsColor(kGreen));

    // The fade starts where the script says, not where the group stands.
    ASSERT_EQ(ui.Run("group = Find('', 'CanvasGroup'); group.alpha = 0.3; group:DoAlpha(1, 0.9, 1)"), "");
    StepSeconds(0.5);
    EXPECT_GT(std::stof(ui.Eval("group.alpha")), 0.9f);
    StepSeconds(0.6);
    ASSERT_EQ(ui.Run("group:DoAlpha(1, -3, 0.1)"), "");
    StepSeconds(0.2);
    EXPECT_EQ(ui.Eval("group.alpha"), "0");
    EXPECT_TRUE(ui.Find("Inner")->GetCanvas()->GetBatches().GetItems().empty());

    ASSERT_EQ(ui.Run("group.enabled = false"), "");
    StepFrames();
    EXPECT_THAT(ui.ColorAt("Inner"), IsColor({128, 0, 0}));
}

TEST_P(Canvases, OverrideOrdersAreDealtOutInHierarchyOrder) {
    constexpr std::string_view kMember = R"("Canvas": {}, "UIOverrideOrder": {"incOrder": 2})";
    ui.Show(Format(R"({{"RectTransform": {{}}, "children": [{{"name": "A", {0}, "children": [{{"name": "B", {0}}}]}},
        {{"name": "C", {0}}}, {{"name": "D", "Canvas": {{}}, "UIOverrideOrder": {{"forceOrder": 7}}}}]}})",
                   kMember));
    // Nested squares, the largest at the bottom of the hierarchy: the pixels tell which is drawn last.
    const std::pair<const char*, Color32> members[] = {{"A", kRed}, {"A/B", kGreen}, {"C", kBlue}, {"D", kWhite}};
    for (int size = 80; const auto& [path, color] : members) {
        Paint(path, color).node->rectTransform->SetSizeDelta(Vector2Int(size, size).ToVector2());
        size = size == 40 ? 100 : size - 20;
    }
    const auto getOrders = [&] {
        StepFrames(2);
        std::vector<int> orders;
        for (const auto& [path, color] : members) orders.push_back(ui.Find(path)->GetCanvas()->GetSortingOrder());
        return orders;
    };
    GetStageCanvas().SetSortingOrder(100);
    EXPECT_THAT(getOrders(), ElementsAre(102, 105, 108, 7));
    ui.Screenshot(PictureName("canvas_override_orders"));
    for (const auto& [x, color] : {std::pair(0, kBlue), {25, kGreen}, {35, kRed}, {45, kWhite}})
        EXPECT_THAT(ColorAt({static_cast<float>(x), 0}), IsColor(color)) << x;

    ASSERT_EQ(ui.Run("RGUIOverrideOrderGroupMgr.Instance:SetGroupCanvasOrderInterval(7)"), "");
    ui.Find("C")->SetTransformAsFirstSibling();
    GetStageCanvas().SetSortingOrder(200);
    EXPECT_THAT(getOrders(), ElementsAre(205, 206, 202, 7));
    StepFrames();
    EXPECT_THAT(ColorAt({}), IsColor(kGreen));
    EXPECT_THAT(ColorAt({35, 0}), IsColor(kRed));
    // The window outlives the game: the next test starts from the default.
    RGUIOverrideOrderGroupMgr::Instance().SetGroupCanvasOrderInterval(60);
}

/// Stands where a model in the UI does: a mesh renderer whose sorting order the canvas manager deals out.
class Model : public RGUICom {
public:
    int GetLogicSortingOrder() override { return order; }
    int GetRenderIndex() override { return slot; }
    void SetRenderIndex(int index) override { slot = index; }
    int SetRenderOrderOffset(int orderOffset) override {
        renderer->SetSortingOrder(orderOffset);
        return 1;
    }
    void OnRenderUpdate() override { isCulled = RGUICanvasManager::IsGlobalCulling(); }

    RGUIMeshRenderer* renderer = nullptr;
    int order = 0;
    int slot = 0;
    bool isCulled = false;
};

/// A triangle with corners in stage units, drawn by a batch renderer of its own, as a model would draw its mesh.
RGUIBatchRendererPool::Lease MakeTriangle(const RGUINode& stage, const std::array<Vector2, 3>& corners, Color32 color) {
    RGUIBatchVertexBuffer vertices;
    RGUIBatchIndexBuffer indices;
    RGUIBatchBufferPool::EnsureCapacity(vertices, 3);
    RGUIBatchBufferPool::EnsureCapacity(indices, 3);
    for (const Vector2 corner : corners) {
        indices.elements[indices.count++] = static_cast<uint16_t>(vertices.count);
        vertices.elements[vertices.count++] = {
            Vector4(stage.transform->TransformPoint(Vector3(corner))), color.ToColor(), {}};
    }
    RGUIBatchRendererPool::Lease triangle = RGUIBatchRendererPool::Get();
    triangle->SetMaterial({.material = RGUICore::defaultRGUIMaterial, .textures = {}, .clipRect = {-9, -9, 9, 9}});
    triangle->SetMesh(vertices, 0, indices, {});
    triangle->Render();
    RGUIBatchBufferPool::Release(vertices);
    RGUIBatchBufferPool::Release(indices);
    return triangle;
}

TEST_P(Canvases, AModelIsDrawnBetweenCanvasesAndAFullScreenPictureHidesWhatIsBelow) {
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "Top", "Canvas": {"overrideSorting": true, "sortingOrder": 5}, "RectTransform": {"sizeDelta": [20, 20]}}]})");
    Paint("", kRed);
    Quads& top = Paint("Top", kBlue);

    const auto triangle = MakeTriangle(*ui.GetStage(), {{{-30, -30}, {0, 40}, {30, -30}}}, kGreen);
    Model model;
    model.renderer = triangle->GetMeshRenderer();
    model.order = 5;
    RGUICanvasManager::AddModelEffectRenderer(&model);
    ui.Screenshot(PictureName("canvas_model_between"));
    EXPECT_THAT(ColorAt({0, 0}), IsColor(kBlue));
    EXPECT_THAT(ColorAt({0, -20}), IsColor(kGreen));
    EXPECT_THAT(ColorAt({40, 40}), IsColor(kRed));
    EXPECT_EQ(GetRenderOrder(GetStageCanvas()), -29999);
    EXPECT_EQ(model.renderer->GetSortingOrder(), -29700);
    EXPECT_EQ(GetRenderOrder(*ui.Find("Top")->GetCanvas()), -29499 + 5);

    top.node->rectTransform->SetSizeDelta({720, 1280});
    top.GetCanvasRenderer()->SetIsFullScreenRender(true);
    top.SetColor({0, 0, 1, 0.5f});
    top.SetTexture(MakeTexture(kWhite));
    StepFrames(2);
    EXPECT_THAT(ColorAt({40, 40}), IsColor({0, 0, 128}));
    EXPECT_TRUE(model.isCulled);
    top.node->SetGoActive(false);
    StepFrames();
    EXPECT_THAT(ColorAt({40, 40}), IsColor(kRed));
    EXPECT_FALSE(model.isCulled);
    RGUICanvasManager::RemoveModelEffectRenderer(&model);
}

/// A model that only notes the offset that it was given, and spans as many orders as it is told.
class OrderMarker final : public Model {
public:
    int SetRenderOrderOffset(int orderOffset) override {
        given = orderOffset;
        return span;
    }

    int given = 0;
    int span = 0;
};

TEST_P(Canvases, ModelsOfOneOrderStartAtOneOffsetAndTheLastOneMovesItOn) {
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "Top", "Canvas": {"overrideSorting": true, "sortingOrder": 5}, "RectTransform": {"sizeDelta": [20, 20]}}]})");
    Paint("", kRed);
    Paint("Top", kBlue);
    OrderMarker first, second, later;
    first.order = second.order = 5;
    later.order = 6;
    first.span = 50;
    second.span = 150;
    for (OrderMarker* marker : {&later, &first, &second}) RGUICanvasManager::AddModelEffectRenderer(marker);
    StepFrames();

    EXPECT_EQ(first.given, -29700);
    EXPECT_EQ(second.given, -29700);
    // (-29700 + 150 + 100) / 100 × 100: the span of the last of the order counts, not the first's.
    const int top = GetRenderOrder(*ui.Find("Top")->GetCanvas());
    EXPECT_EQ(top, -29399 + 5);
    EXPECT_GT(later.given, top) << "a model above the canvas's order is drawn after it";
    for (OrderMarker* marker : {&later, &first, &second}) RGUICanvasManager::RemoveModelEffectRenderer(marker);
}

// Of two canvases of one mode and one sorting order, the one of the lower node id is drawn first, whichever joined the
// list first: one that leaves only empties its slot, and comes back at the end of the list.
TEST_P(Canvases, CanvasesOfOneOrderAreDrawnByTheirNodeIdsWhateverOrderTheyCameIn) {
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "A", "Canvas": {"overrideSorting": true, "sortingOrder": 5}, "RectTransform": {"sizeDelta": [40, 40]}},
        {"name": "B", "Canvas": {"overrideSorting": true, "sortingOrder": 5}, "RectTransform": {"sizeDelta": [40, 40]}}]})");
    Paint("A", kRed);
    Paint("B", kBlue);
    const bool isAFirst = ui.Find("A")->nodeId < ui.Find("B")->nodeId;
    RGUINode* lower = ui.Find(isAFirst ? "A" : "B");
    const Color32 upperColor = isAFirst ? kBlue : kRed;
    StepFrames();
    ASSERT_THAT(ColorAt({0, 0}), IsColor(upperColor));

    lower->SetGoActive(false);
    StepFrames();
    lower->SetGoActive(true);
    StepFrames();
    EXPECT_THAT(ColorAt({0, 0}), IsColor(upperColor));
    EXPECT_LT(GetRenderOrder(*lower->GetCanvas()), GetRenderOrder(*ui.Find(isAFirst ? "B" : "A")->GetCanvas()));
}

/// Runs a step of the scripts' from the hook before the UI pass, as a toggle's change event does.
class BeforeUIPass final : public RGUICom {
public:
    explicit BeforeUIPass(std::function<void()> step) : step(std::move(step)) {
        RGUIRunners::AddPreRenderCanvasesUpdate(this);
    }
    ~BeforeUIPass() { RGUIRunners::RemovePreRenderCanvasesUpdate(this); }
    void OnPreWillRenderCanvases() override { std::exchange(step, nullptr)(); }

private:
    std::function<void()> step;
};

TEST_P(Canvases, OrdersChangedDuringTheUIPassAreDrawnInTheFrameThatChangedThem) {
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "Top", "Canvas": {"overrideSorting": true, "sortingOrder": 5}, "RectTransform": {"sizeDelta": [20, 20]}}]})");
    Paint("", kRed);
    Paint("Top", kBlue);
    OrderMarker rising, falling;
    rising.order = 3;
    falling.order = 6;
    for (OrderMarker* marker : {&rising, &falling}) RGUICanvasManager::AddModelEffectRenderer(marker);
    StepFrames();
    ASSERT_LT(rising.given, falling.given);

    // The two swap places around the canvas while the frame's UI pass runs.
    const BeforeUIPass swap([&] {
        std::swap(rising.order, falling.order);
        RGUICanvasManager::SortModelEffectRenderer();
    });
    StepFrames();
    const int top = GetRenderOrder(*ui.Find("Top")->GetCanvas());
    EXPECT_LT(falling.given, top) << "a model that fell below the canvas is drawn before it at once";
    EXPECT_GT(rising.given, top);
    for (OrderMarker* marker : {&rising, &falling}) RGUICanvasManager::RemoveModelEffectRenderer(marker);
}

/// Stands where an effect in the UI does: the view's group deals out its order, which effects of one name under one
/// canvas share, and the canvas manager draws its mesh there.
class Effect final : public Model, public IRGUIOverrideOrder {
public:
    Effect(RGUINode& place, RGUIBatchRendererPool::Lease mesh) : triangle(std::move(mesh)) {
        node = &place;
        renderer = triangle->GetMeshRenderer();
        RGUIOverrideOrderGroupMgr::Instance().AddToGroup(this);
        RGUICanvasManager::AddModelEffectRenderer(this);
    }
    ~Effect() {
        RGUICanvasManager::RemoveModelEffectRenderer(this);
        RGUIOverrideOrderGroupMgr::Instance().RemoveFromGroup(this);
    }

    host::GameObject* GetTarget() const override { return node->GetGameObject(); }
    RGUINode* GetRGUINode() const override { return node; }
    RGUICanvasScaler* GetCanvasScalerInParent() const override {
        return static_cast<RGUICanvasScaler*>(node->GetComInParentNodes(ComType::CanvasScaler, true, true));
    }
    int SetOverrideOrder(int value, int /*orderInterval*/, int /*maxOrder*/) override {
        if (std::exchange(order, value) != value) RGUICanvasManager::SortModelEffectRenderer();
        return 1;
    }
    const RGUICanvas* GetSharedOrderCanvas() const override { return node->GetCanvas(); }

private:
    RGUIBatchRendererPool::Lease triangle;
};

TEST_P(Canvases, EffectsOfOneNameUnderOneCanvasShareTheirOrder) {
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "Back", "Canvas": {}, "UIOverrideOrder": {"incOrder": 1}, "RectTransform": {"sizeDelta": [100, 100]}},
        {"name": "Front", "Canvas": {}, "UIOverrideOrder": {"incOrder": 1}, "RectTransform": {"sizeDelta": [20, 20]}}]})");
    Paint("Back", kRed);
    Paint("Front", kBlue);
    GetStageCanvas().SetSortingOrder(100);
    // Two triangles that meet in the middle, drawn between the two canvases.
    std::vector<std::unique_ptr<Effect>> effects;
    for (const float side : {-1.0f, 1.0f}) {
        RGUINode* place = RGUIGameObjects::CreateCanvasRendererNode("Spark", ui.Find()->transform);
        place->SetTransformSiblingIndex(static_cast<int>(effects.size()) + 1);
        effects.push_back(std::make_unique<Effect>(
            *place, MakeTriangle(*ui.GetStage(), {{{45 * side, -45}, {45 * side, 45}, {-10 * side, 0}}}, kGreen)));
    }
    const auto getOrders = [&] {
        StepFrames(2);
        return std::vector{ui.Find("Back")->GetCanvas()->GetSortingOrder(), effects[0]->order, effects[1]->order,
                           ui.Find("Front")->GetCanvas()->GetSortingOrder()};
    };
    EXPECT_THAT(getOrders(), ElementsAre(101, 103, 103, 105));
    ui.Screenshot(PictureName("canvas_shared_effect_order"));
    for (const auto& [x, y, color] : {std::tuple(0, 0, kBlue), {-35, 0, kGreen}, {35, 0, kGreen}, {0, 40, kRed}})
        EXPECT_THAT(ColorAt(Vector2Int(x, y).ToVector2()), IsColor(color)) << x << ", " << y;

    // Renamed the way scripts rename, an effect leaves the shared order.
    ObjectNames::Instance().SetObjectName(*effects[1]->GetTarget(), "Flash");
    RGUIOverrideOrderGroupMgr::Instance().SetGroupCanvasDirty(effects[1].get());
    EXPECT_THAT(getOrders(), ElementsAre(101, 103, 105, 107));
    EXPECT_THAT(ColorAt({}), IsColor(kBlue));

    // The orders go by the names that the name cache holds: a rename behind its back is not seen.
    effects[1]->GetTarget()->SetName("Spark");
    RGUIOverrideOrderGroupMgr::Instance().SetGroupCanvasDirty(effects[1].get());
    EXPECT_THAT(getOrders(), ElementsAre(101, 103, 105, 107));
}

TEST_P(Canvases, AWorldSpaceCanvasKeepsItsSizeIsDrawnFirstAndIsHitWhereItIsSeen) {
    ui.Define("board", R"({"Canvas": {"renderMode": "WorldSpace", "sortingOrder": 50}, "GraphicRaycaster": {},
        "RectTransform": {"sizeDelta": [100, 60]}, "children": [{"name": "Face", "RectTransform": {"stretch": true}}]})");
    ui.Show(R"({"RectTransform": {"sizeDelta": [40, 40], "anchoredPosition": [20, 0]}})");
    Paint("", kRed);
    RGUINode* board = ui.Instantiate("board");
    RGUICanvas& canvas = *board->GetCanvas();
    canvas.SetCamera(RGUICanvas::baseViewCamera.Get());
    // Right of the stage's middle, overlapping the view, and turned about its vertical axis.
    const host::Transform& stage = *ui.GetStage()->transform;
    board->transform->SetLocalScale(stage.GetLocalScale());
    board->transform->SetPositionAndRotation(stage.TransformPoint(Vector3(60, 0, 0)),
                                             stage.GetRotation() * Quaternion::Euler(0, 60, 0));
    RGUINode* face = board->firstChild;
    Paint(face, kGreen);
    // A model of the lowest order comes after the world-space canvas, and still before the stage.
    const auto triangle = MakeTriangle(*ui.GetStage(), {{{25, -18}, {47, -5}, {70, -18}}}, kBlue);
    Model model;
    model.renderer = triangle->GetMeshRenderer();
    model.order = -10;
    RGUICanvasManager::AddModelEffectRenderer(&model);
    ui.Screenshot(PictureName("canvas_world_space"));
    RGUICanvasManager::RemoveModelEffectRenderer(&model);

    EXPECT_EQ(canvas.GetRenderMode(), RenderMode::WorldSpace);
    EXPECT_EQ(board->rectTransform->GetSizeDelta(), Vector2(100, 60));
    EXPECT_EQ(board->rectTransform->GetDrivenProperties(), DrivenProperties::None);
    // The stage is drawn over both, whatever the canvas's order.
    for (const auto& [x, color] : {std::pair(38, kRed), {55, kBlue}, {75, kGreen}})
        EXPECT_THAT(ColorAt({static_cast<float>(x), -15}), IsColor(color)) << x;
    // Turned by 60 degrees, its 100 units look half as wide.
    for (const auto& [x, color, hit] : {std::tuple(50, kGreen, "Face"), {75, kGreen, "Face"}, {90, kBlack, ""}}) {
        const Vector2 point = ui.ToScreen(Vector2Int(x, 0).ToVector2());
        EXPECT_THAT(ui.ColorAt(point), IsColor(color)) << x;
        EXPECT_EQ(ui.HitAt(point), hit) << x;
    }
}

TEST_P(Canvases, AWorldSpaceCanvasIsDrawnOnItsNodesLayerByTheCamerasThatDrawThatLayer) {
    // A camera of the world's own, beneath the UI's, which sees the default layer only; a board ten units before it.
    ui.Define("world", R"({"name": "World", "children": [
        {"name": "Eye", "Camera": {"depth": -1, "cullingMask": 1, "clearFlags": "SolidColor",
          "backgroundColor": "#000000"}},
        {"name": "Board", "layer": "Default", "RectTransform": {"sizeDelta": [100, 60]},
          "Canvas": {"renderMode": "WorldSpace"}, "children": [{"name": "Face", "RectTransform": {"stretch": true}}]}]})");
    ui.Show(R"({"RectTransform": {"sizeDelta": [20, 20], "anchoredPosition": [-120, 0]}})");
    Paint("", kRed);
    RGUICanvas::baseViewCamera->SetClearFlags(host::CameraClearFlags::Depth);
    RGUINode* world = ui.Instantiate("world");
    RGUINode* board = world->FindChildNodeByPath("Board");
    board->transform->SetPosition({0, 0, 10});
    board->transform->SetLocalScale(Vector3(0.02f, 0.02f, 0.02f));
    Paint(board->firstChild, kGreen);
    host::Camera& eye = *world->FindChildNodeByPath("Eye")->GetGameObject()->GetComponent<host::Camera>();
    const auto boardColor = [&] {
        StepFrames();
        return ui.ColorAt(eye.WorldToScreenPoint(board->transform->GetPosition()).XY());
    };
    EXPECT_THAT(boardColor(), IsColor(kGreen));
    ui.Screenshot(PictureName("canvas_world_layer"));
    const RGUIMeshRenderer* batch = board->GetCanvas()->GetBatches().GetItems().front().renderer->GetMeshRenderer();
    EXPECT_EQ(batch->GetGameObject()->GetLayer(), RGameLayers::GetDefault());
    EXPECT_EQ(batch->batchData.GetLayer(), RGameLayers::GetDefault());
    EXPECT_THAT(ColorAt({-120, 0}), IsColor(kRed)) << "the view stays the UI camera's";

    // On a layer that no camera draws it is seen nowhere, until a camera takes that layer.
    board->GetGameObject()->SetLayer(RGameLayers::GetWater());
    EXPECT_THAT(boardColor(), IsColor(kBlack));
    eye.SetCullingMask(1 << RGameLayers::GetWater());
    EXPECT_THAT(boardColor(), IsColor(kGreen));

    // Before the UI camera, on the UI's layer, the UI camera draws it instead.
    eye.SetEnabled(false);
    const host::Transform& stage = *ui.GetStage()->transform;
    board->transform->SetLocalScale(stage.GetLocalScale());
    board->transform->SetPositionAndRotation(stage.TransformPoint(Vector3(60, 0, 0)), stage.GetRotation());
    EXPECT_THAT(ColorAt({60, 0}), IsColor(kBlack)) << "still on the water's layer";
    board->GetGameObject()->SetLayer(RGameLayers::GetUI());
    StepFrames();
    EXPECT_THAT(ColorAt({60, 0}), IsColor(kGreen));
}

TEST_P(Canvases, AnOverrideCanvasLiftsAGraphicUntilAFullScreenViewOpens) {
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "Marker"}, {"name": "Cover"}]})");
    Quads& marker = Paint("Marker", kRed);
    Paint("Cover", kGreen);
    for (const bool isLifted : {true, false, true}) {
        marker.SetUseOverrideCanvas(isLifted, 5);
        StepFrames();
        EXPECT_THAT(ColorAt({}), IsColor(isLifted ? kRed : kGreen));
        EXPECT_EQ(HitAt({}), isLifted ? "Marker" : "Cover");
    }
    for (const bool isFullScreen : {true, false}) {
        ASSERT_EQ(ui.Run(Format("WebGLGameEngineEvent.SetIsInFullScreenView({0})", isFullScreen ? "true" : "false")),
                  "");
        StepFrames();
        EXPECT_THAT(ColorAt({}), IsColor(isFullScreen ? kGreen : kRed));
    }
    // One made while a full-screen view is open draws until the view changes again.
    ASSERT_EQ(ui.Run("WebGLGameEngineEvent.SetIsInFullScreenView(true)"), "");
    marker.SetUseOverrideCanvas(true, 6);
    StepFrames();
    EXPECT_THAT(ColorAt({}), IsColor(kRed));
    for (const bool isFullScreen : {false, true}) {
        ASSERT_EQ(ui.Run(Format("WebGLGameEngineEvent.SetIsInFullScreenView({0})", isFullScreen ? "true" : "false")),
                  "");
        StepFrames();
        EXPECT_THAT(ColorAt({}), IsColor(isFullScreen ? kGreen : kRed));
    }
    ASSERT_EQ(ui.Run("WebGLGameEngineEvent.SetIsInFullScreenView(false)"), "");
    RGUIGameObjects::Destroy(marker.GetGameObject());
    StepFrames();
    EXPECT_THAT(ColorAt({}), IsColor(kGreen));
    EXPECT_EQ(HitAt({}), "Cover");
}

TEST_P(Canvases, AnOverrideCanvasDrawsInTheOrderOfJoiningAndRedrawsOnlyWhenItsOffsetMoves) {
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "A"}, {"name": "B"}]})");
    Quads& first = Paint("A", kRed);
    Quads& second = Paint("B", kGreen);
    second.SetUseOverrideCanvas(true, 5);
    first.SetUseOverrideCanvas(true, 5);
    StepFrames();
    EXPECT_THAT(ColorAt({}), IsColor(kRed)) << "the one that joined last is drawn last";

    RGUIUnrealCanvas& canvas = RGUIOverrideCanvasManager::GetOverrideCanvas(5);
    EXPECT_EQ(&RGUIOverrideCanvasManager::GetOverrideCanvas(5), &canvas);
    EXPECT_LT(RGUIOverrideCanvasManager::GetOverrideCanvas(0).GetNodeId(), canvas.GetNodeId())
        << "leaving order 0 made its canvas first";
    EXPECT_EQ(RGUIOverrideCanvasManager::GetOverrideCanvas(6).GetNodeId(), canvas.GetNodeId() + 1);
    int batches = 0;
    const auto outgoing = [&](int incoming) {
        CanvasPass pass{.orderOffset = incoming};
        canvas.Render(pass);
        batches = pass.batchCount;
        return pass.orderOffset;
    };
    const int drawn = outgoing(-29900);
    ASSERT_EQ(batches, 1);
    EXPECT_EQ(drawn, -29850) << "(-29899 + 30) / 30 truncates toward zero";
    EXPECT_EQ(outgoing(-29920), drawn) << "the last draw still lies above";
    EXPECT_EQ(outgoing(-29960), -29910);
    EXPECT_EQ(batches, 1);
    // New batches are always drawn, even from an offset at which the old ones would have been kept.
    canvas.SetForceRenderOff(true);
    canvas.SetForceRenderOff(false);
    canvas.UpdateBatches();
    EXPECT_EQ(outgoing(-29980), -29940);
}

TEST_P(Canvases, GreyReachesASubtreeAndGivesTheMaterialsBack) {
    constexpr Color32 kGreyOfRed(76, 76, 76);
    ui.Show(R"({"RectTransform": {}, "UIGrey": {}, "children": [{"name": "A", "children": [{"name": "B"}]}]})");
    Quads& graphic = Paint("A/B", kRed);
    graphic.material = RGUICore::defaultMaskMaterial;
    const auto setGrey = [&](std::string_view value) {
        EXPECT_EQ(ui.Run(Format("Find('', 'UIGrey'):SetIsGrey({0})", value)), "");
        StepFrames();
        return ColorAt({});
    };
    EXPECT_THAT(setGrey("false"), IsColor(kRed));
    EXPECT_THAT(setGrey("true"), IsColor(kGreyOfRed));
    EXPECT_THAT(setGrey("false"), IsColor(kRed));
    EXPECT_EQ(graphic.material, RGUICore::defaultMaskMaterial);

    // A pooled instance that comes back is told of its move node by node, the moved one and each below it, and each
    // node takes its own look back.
    setGrey("true");
    RGUINode* const moved[] = {ui.Find("A"), ui.Find("A/B")};
    RGUIGrey::OnStartResumeInGoPool();
    moved[0]->SetTransformParent(ui.GetStage(), false);
    RGUIGrey::OnStopResumeInGoPool();
    StepFrames();
    EXPECT_THAT(ColorAt({}), IsColor(kRed));
    for (const RGUINode* node : moved) EXPECT_FALSE(node->HasFlag(RGUINodeFlag::Gray)) << node->GetDebugName();
}

// Greying walks the subtree as it stands: a node added below afterwards keeps its colours, also through a second
// switch to grey, which finds the switch made and walks nothing; the next real switch reaches it.
TEST_P(Canvases, GreyLeavesANodeAddedAfterTheSwitchAloneUntilTheNextSwitch) {
    constexpr Color32 kGreyOfRed(76, 76, 76);
    ui.Show(R"({"RectTransform": {}, "UIGrey": {}})");
    RGUIGrey& grey = *ui.Find()->GetCom<RGUIGrey>();
    grey.SetIsGrey(true);
    AddSquare({}, kRed);
    grey.SetIsGrey(true);
    StepFrames();
    EXPECT_THAT(ColorAt({}), IsColor(kRed));
    grey.SetIsGrey(false);
    grey.SetIsGrey(true);
    StepFrames();
    EXPECT_THAT(ColorAt({}), IsColor(kGreyOfRed));
}

// A graphic whose mesh carries its colour in the vertices, such as a text field's caret, is rebuilt when recoloured;
// one drawn in its renderer's colour only takes the new colour.
TEST_P(Canvases, ARecolouredGraphicShowsItsNewColourWhereverItKeepsIt) {
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "A"}]})");
    for (const bool isInVertices : {false, true}) {
        Quads& graphic = Paint("A", kRed);
        graphic.useVertexColor = isInVertices;
        graphic.SetVertexDirty();
        StepFrames();
        ASSERT_THAT(ColorAt({}), IsColor(kRed)) << isInVertices;
        graphic.SetColor(kBlue.ToColor());
        StepFrames();
        EXPECT_THAT(ColorAt({}), IsColor(kBlue)) << isInVertices;
    }
}

// Each batch takes the next order, and a canvas leaves the offset at the next hundred above its last, so that the
// canvas after it starts clear of it.
TEST_P(Canvases, ACanvasTakesAnOrderForEachBatchAndLeavesTheNextHundred) {
    ui.Show(R"({"RectTransform": {}})");
    RGUICanvas& canvas = GetStageCanvas();
    const auto render = [&](int batches) {
        CanvasPass pass{.orderOffset = -30000};
        canvas.Render(pass);
        EXPECT_EQ(pass.batchCount, batches);
        return pass.orderOffset;
    };
    StepFrames();
    EXPECT_EQ(render(0), -29900);
    // A material between two of the same keeps them apart.
    AddSquare({});
    AddSquare({}).material = RGUICore::defaultMaskMaterial;
    AddSquare({});
    StepFrames();
    ASSERT_EQ(canvas.GetBatches().GetItems().size(), 3u);
    EXPECT_EQ(render(3), -29800) << "(-29997 + 100) / 100 truncates toward zero";
}

// A canvas's raycaster numbers its hits on from those already in the list, the one drawn last first, and puts each
// where the pointer's ray meets that graphic's plane.
TEST_F(CanvasMath, TheRaycasterNumbersItsHitsOnTopmostFirstWhereTheRayMeetsEachGraphic) {
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "Below", "RectTransform": {"sizeDelta": [40, 40]}},
        {"name": "Above", "RectTransform": {"sizeDelta": [20, 20], "anchoredPosition": [5, 0]}}]})");
    Paint("Below");
    Paint("Above");
    StepFrames();
    RGUIGraphicRaycaster& raycaster = *ui.GetStage()->GetCom<RGUIGraphicRaycaster>();
    const Ref<host::Camera> camera = raycaster.GetEventCamera();
    ASSERT_TRUE(camera);
    EXPECT_EQ(raycaster.GetSortOrderPriority(), kIntMin) << "a canvas in front of a camera";

    const Vector2 point = ui.ToScreen({8, 3});
    const auto event = MakeRef<host::PointerEvent>();
    event->position = point;
    std::vector<host::RaycastHit> hits(1);
    raycaster.Raycast(*event, hits);
    ASSERT_EQ(hits.size(), 3u);
    const Vector3 origin = camera->ScreenPointToRay(Vector3(point)).origin;
    const Vector3 onStage = ui.GetStage()->transform->TransformPoint({8, 3, 0});
    for (const auto& [name, index] : {std::pair{"Above", 1}, {"Below", 2}}) {
        const host::RaycastHit& hit = hits[index];
        const RGUINode& node = *ui.Find(name);
        EXPECT_EQ(hit.gameObject.Get(), node.GetGameObject()) << name;
        EXPECT_EQ(hit.index, index) << name;
        EXPECT_EQ(hit.raycaster, &raycaster) << name;
        EXPECT_EQ(hit.depth, node.canvasRenderer->GetAbsoluteDepth()) << name;
        EXPECT_EQ(hit.sortingOrder, GetStageCanvas().GetSortingOrder()) << name;
        EXPECT_EQ(hit.screenPosition, point) << name;
        EXPECT_EQ(hit.worldNormal, -node.transform->GetForward()) << name;
        EXPECT_THAT(hit.worldPosition, IsNear(onStage)) << name;
        EXPECT_NEAR(hit.distance, Distance(origin, onStage), 1e-3f) << name;
    }
    EXPECT_GT(hits[1].depth, hits[2].depth);

    // The edges of an upright graphic belong to it.
    for (const auto& [stagePoint, isHit] : {std::pair{Vector2(15, 3), true}, {Vector2(15.01f, 3), false}}) {
        hits.clear();
        event->position = ui.ToScreen(stagePoint);
        raycaster.Raycast(*event, hits);
        EXPECT_EQ(std::ranges::count(hits, ui.Find("Above")->GetGameObject(),
                                     [](const host::RaycastHit& hit) { return hit.gameObject.Get(); }),
                  isHit ? 1 : 0)
            << ToText(stagePoint);
    }
}

TEST_F(CanvasMath, ARootCanvasLeavesAScaleThatIsNearEnoughAndANestedOneGivesUpWhatDroveIt) {
    ui.Define("overlay", R"({"Canvas": {"renderMode": "ScreenSpaceOverlay"},
        "children": [{"name": "Inner", "RectTransform": {}, "Canvas": {}}]})");
    ui.Show(R"({"RectTransform": {}})");
    RGUINode* overlay = ui.Instantiate("overlay");
    RGUICanvas& root = *overlay->GetCanvas();
    RGUIRectTransform& inner = *overlay->firstChild->rectTransform;
    ASSERT_EQ(overlay->firstChild->GetCanvas()->GetRootCanvas(), &root);

    const Vector3 nearScale = overlay->transform->GetLocalScale() + Vector3(2e-6f, 0, 0);
    overlay->transform->SetLocalScale(nearScale);
    inner.AddDrivenProperty(DrivenProperties::SizeDeltaX);
    root.UpdateCanvasRectTransform(true);
    EXPECT_TRUE(overlay->transform->GetLocalScale().Equals(nearScale));
    EXPECT_EQ(inner.GetDrivenProperties(), DrivenProperties::None);

    // So is a size near enough, by the same tolerance, where it is small enough for the rect's own test to see more.
    root.SetScaleFactor(7200);
    RGUIRectTransform& rect = *overlay->rectTransform;
    const Vector2 nearSize = rect.GetSizeDelta() + Vector2(2e-6f, 0);
    ASSERT_LT(nearSize.x, 1);
    rect.SetSizeDelta(nearSize, true);
    root.UpdateCanvasRectTransform(true);
    EXPECT_EQ(rect.GetSizeDelta().x, nearSize.x);
}

/// A nested canvas shows its root's scale and the force-off of any canvas above it; a rect transform shows where its
/// transform has moved it since.
TEST_F(CanvasMath, TheInspectorSeesACanvasARectTransformAnOverrideOrderAndAGreyAsTheyStand) {
    ui.Define("overlay", R"({"Canvas": {"renderMode": "ScreenSpaceOverlay"},
        "children": [{"name": "Inner", "Canvas": {"useTextOrderOptimize": true}, "UIGrey": {},
            "UIOverrideOrder": {"incOrder": 3, "orderOffset": 2, "forceOrder": 5},
            "RectTransform": {"anchoredPosition": [4, 6], "anchorMin": [0, 0.25], "anchorMax": [1, 0.75],
                "sizeDelta": [-10, 20], "pivot": [0, 1]}}]})");
    ui.Show(R"({"RectTransform": {}})");
    RGUINode* overlay = ui.Instantiate("overlay");
    RGUINode& inner = *overlay->firstChild;
    overlay->GetCanvas()->SetScaleFactor(2);
    overlay->GetCanvas()->SetForceRenderOff(true);

    float planeDistance = 0, scaleFactor = 0;
    bool forceRenderOff = false, useTextOrderOptimize = false;
    inner.GetCanvas()->GetInspectorInfo(planeDistance, scaleFactor, forceRenderOff, useTextOrderOptimize);
    EXPECT_EQ(planeDistance, 100);
    EXPECT_EQ(scaleFactor, 2);
    EXPECT_TRUE(forceRenderOff);
    EXPECT_TRUE(useTextOrderOptimize);

    inner.transform->SetLocalPosition(inner.transform->GetLocalPosition() + Vector3(3, -1, 0));
    Vector2 anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
    inner.rectTransform->GetInspectorInfo(anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot);
    EXPECT_EQ(anchoredPosition, Vector2(7, 5));
    EXPECT_EQ(anchorMin, Vector2(0, 0.25f));
    EXPECT_EQ(anchorMax, Vector2(1, 0.75f));
    EXPECT_EQ(sizeDelta, Vector2(-10, 20));
    EXPECT_EQ(pivot, Vector2(0, 1));

    int incOrder = 0, orderOffset = 0, forceOrder = 0;
    inner.GetCom<RGUIOverrideOrder>()->GetInspectorInfo(incOrder, orderOffset, forceOrder);
    EXPECT_THAT((std::array{incOrder, orderOffset, forceOrder}), ElementsAre(3, 2, 5));
    RGUIGrey& grey = *inner.GetCom<RGUIGrey>();
    for (const bool value : {true, false}) {
        grey.SetIsGrey(value);
        bool isGrey = !value;
        grey.GetInspectorInfo(isGrey);
        EXPECT_EQ(isGrey, value);
    }
    overlay->GetCanvas()->SetForceRenderOff(false);
}

/// The inspector reads what the records gave, and a group's alpha stays between 0 and 1.
TEST_F(CanvasMath, TheInspectorSeesWhatTheRecordsGaveAGroupAScalerAndAMask) {
    ui.Define("overlay", R"({"Canvas": {"renderMode": "ScreenSpaceOverlay"},
        "CanvasScaler": {"referenceResolution": [640, 480], "matchWidthOrHeight": 0.25},
        "children": [{"name": "Group", "RectTransform": {}, "Image": {}, "Mask": {"showMaskGraphic": false},
            "CanvasGroup": {"alpha": 0.5, "interactable": false, "ignoreParentGroups": true}}]})");
    ui.Show(R"({"RectTransform": {}})");
    RGUINode* overlay = ui.Instantiate("overlay");
    RGUICanvasGroup& group = *overlay->firstChild->GetCom<RGUICanvasGroup>();

    float alpha = 0;
    bool interactable = true, blocksRaycasts = false, ignoreParentGroups = false;
    group.GetInspectorInfo(alpha, interactable, blocksRaycasts, ignoreParentGroups);
    EXPECT_EQ(alpha, 0.5f);
    EXPECT_FALSE(interactable);
    EXPECT_TRUE(blocksRaycasts && group.IsBlocksRaycasts());
    EXPECT_TRUE(ignoreParentGroups && group.GetIgnoreParentGroups() && group.IsIgnoreParentGroups());
    for (const auto& [set, stored] : {std::pair(1.7f, 1.0f), {-3.0f, 0.0f}, {0.25f, 0.25f}}) {
        group.SetAlpha(set);
        EXPECT_EQ(group.GetAlpha(), stored) << set;
    }

    Vector2 reference;
    float match = 0;
    overlay->GetCom<RGUICanvasScaler>()->GetInspectorInfo(reference, match);
    EXPECT_EQ(reference, Vector2(640, 480));
    EXPECT_EQ(match, 0.25f);
    bool showMaskGraphic = true;
    overlay->firstChild->GetCom<RGUIMask>()->GetInspectorInfo(showMaskGraphic);
    EXPECT_FALSE(showMaskGraphic);
}

TEST(CanvasScaler, BlendsTheLogarithmsOfTheTwoRatiosInSinglePrecision) {
    const struct {
        Vector2 screen, reference;
        float match, scale;
    } cases[] = {
        {{1080, 1920}, {720, 1280}, 1, 1.5f},
        {{1440, 1920}, {720, 1280}, 0, 2},
        {{1440, 1920}, {720, 1280}, 0.5f, 1.7320508f},
        {{1440, 1920}, {720, 1280}, 7, 1.5f},
        // 16 / 9 is 1.7777778 as the nearest float: the logarithm, rounded to a float, gives the next one up.
        {{1080, 1920}, {1280, 1080}, 1, 1.7777779f},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(RGUICanvasScaler::CalculateScale(test.screen, test.reference, test.match), test.scale)
            << test.screen << " " << test.reference << " " << test.match;
    }
}

// The UI camera's factor follows the side that the screen is short of against the reference, by the same blend of
// logarithms as a scaler's: on a wide screen the height's, one float step above the plain quotient for 3840 x 2160.
TEST_F(CanvasMath, TheUICamerasFactorBlendsTheLogarithmsOfTheSideThatTheScreenIsShortOf) {
    auto* eye = host::GameObject::Create("Eye")->AddComponent<host::Camera>();
    const Ref<host::Camera> before = std::exchange(RGUICanvas::baseViewCamera, eye);
    const Vector2Int window = host::Window::GetSize();
    RGUIRenderManager::referenceResolution = {720, 1280};
    const struct {
        Vector2Int screen;
        float scale;
    } cases[] = {
        {{2400, 1080}, 0.84375f},    {{1080, 2400}, 1.5f},        {{720, 1280}, 1},
        {{3840, 2160}, 1.68750012f}, {{2436, 1125}, 0.87890619f},
    };
    for (const auto& test : cases) {
        host::Window::SetSize(test.screen);
        RGUIRenderManager::CalculateRootCanvasScale();
        EXPECT_EQ(RGUIRenderManager::scaleFactor, test.scale) << test.screen.x << " x " << test.screen.y;
    }
    RGUICanvas::baseViewCamera = before;
    host::Window::SetSize(window);
}

// The canvas scale is worked out from the UI camera's view each time, so a camera that is zoomed, or another camera
// put in its place, sizes the canvases at once, though the screen and its factor stay as they were.
TEST_F(CanvasMath, TheCanvasScaleFollowsTheUICamerasViewOnAScreenThatStaysTheSame) {
    auto* eye = host::GameObject::Create("Eye")->AddComponent<host::Camera>();
    eye->SetOrthographic(true);
    eye->SetOrthographicSize(5);
    const Ref<host::Camera> before = std::exchange(RGUICanvas::baseViewCamera, eye);
    const Vector2Int window = host::Window::GetSize();
    host::Window::SetSize({720, 1280});
    RGUIRenderManager::referenceResolution = {720, 1280};
    EXPECT_FLOAT_EQ(RGUIRenderManager::GetCanvasScale(), 10.0f / 1280);

    eye->SetOrthographicSize(10);
    RGUIRenderManager::Update();
    EXPECT_FLOAT_EQ(RGUIRenderManager::GetCanvasScale(), 20.0f / 1280) << "zoomed out";

    auto* other = host::GameObject::Create("Other")->AddComponent<host::Camera>();
    other->SetOrthographic(true);
    other->SetOrthographicSize(2);
    RGUICanvas::baseViewCamera = other;
    RGUIRenderManager::Update();
    EXPECT_FLOAT_EQ(RGUIRenderManager::GetCanvasScale(), 4.0f / 1280) << "another camera";
    RGUICanvas::baseViewCamera = before;
    host::Window::SetSize(window);
}

/// The canvas tells its node of a new factor only: a new or pooled scaler makes its first factor a change.
TEST_F(CanvasMath, AScalersFirstFactorReachesTheCanvasAsAChangeEvenWhereItHadItAlready) {
    ui.Define("overlay", R"({"Canvas": {"renderMode": "ScreenSpaceOverlay"},
        "CanvasScaler": {"referenceResolution": [320, 240]}})");
    ui.Show(R"({"RectTransform": {}})");
    RGUINode* overlay = ui.Instantiate("overlay");
    StepFrames(2);
    RGUICanvasScaler& scaler = *overlay->GetCom<RGUICanvasScaler>();
    const auto isTold = [&] { return overlay->HasFlag(RGUINodeFlag::RectTransformDimensionsChange); };
    ASSERT_EQ(overlay->GetCanvas()->GetScaleFactor(), 1.0f);
    ASSERT_FALSE(isTold());

    scaler.OnPreWillRenderCanvases();
    EXPECT_FALSE(isTold()) << "the factor that the scaler set last";
    scaler.Release();
    scaler.SetReferenceResolution({320, 240});
    scaler.OnPreWillRenderCanvases();
    EXPECT_TRUE(isTold());
    EXPECT_EQ(overlay->GetCanvas()->GetScaleFactor(), 1.0f);
}

// A camera canvas is as large as the camera's view at the plane distance, counted back into screen pixels, and stands
// that far before the camera, facing the same way; one whose camera is its own child stays where it is. Given its
// camera, it moves ahead of the overlay canvases in the drawing order.
TEST_F(CanvasMath, ACameraCanvasTakesTheSizeOfTheViewAtThePlaneAndStandsBeforeItsCamera) {
    ui.Define("camera", R"({"Canvas": {"renderMode": "ScreenSpaceCamera"}})");
    ui.Define("overlay", R"({"Canvas": {"renderMode": "ScreenSpaceOverlay"}})");
    ui.Show(R"({"RectTransform": {}})");
    RGUICanvas& overlay = *ui.Instantiate("overlay")->GetCanvas();
    RGUINode* node = ui.Instantiate("camera");
    RGUICanvas& canvas = *node->GetCanvas();
    ASSERT_EQ(canvas.GetRenderMode(), RenderMode::ScreenSpaceOverlay) << "no camera yet";
    // Drawn among the overlay canvases until then, after the older one.
    RGUICanvasManager::WillRenderCanvases();
    ASSERT_GT(canvas.GetRenderIndex(), overlay.GetRenderIndex());

    auto* eye = host::GameObject::Create("Eye")->AddComponent<host::Camera>();
    eye->SetOrthographic(true);
    eye->SetOrthographicSize(1);
    eye->SetAspect(1.5f);
    eye->GetTransform()->SetPositionAndRotation({10, 20, 30}, Quaternion::Euler(0, 90, 0));
    canvas.SetScaleFactor(2);
    EXPECT_EQ(canvas.GetFrustumPlaneSizeAt(100), Vector2()) << "nothing is seen without a camera";
    canvas.SetCamera(eye);
    ASSERT_EQ(canvas.GetRenderMode(), RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(canvas.GetFrustumPlaneSizeAt(100), Vector2(3, 2)) << "twice the orthographic size, by the aspect";
    // A camera canvas is drawn before every overlay one, from the next frame on.
    RGUICanvasManager::WillRenderCanvases();
    EXPECT_LT(canvas.GetRenderIndex(), overlay.GetRenderIndex());

    // Worked out as the view's size over the world units of one pixel, which rounds differently from the screen size.
    const float height = 2 * eye->GetOrthographicSize();
    const float unitsPerPixel = height / 240;
    const Vector2 size(height * 1.5f / unitsPerPixel, height / unitsPerPixel);
    ASSERT_NE(size, Vector2(360, 240));
    EXPECT_EQ(node->rectTransform->GetSizeDelta().x, size.x / 2);
    EXPECT_EQ(node->rectTransform->GetSizeDelta().y, size.y / 2);
    EXPECT_TRUE(node->transform->GetLocalScale().Equals(Vector3::One() * (unitsPerPixel * 2)));
    EXPECT_THAT(node->transform->GetPosition(), IsNear(Vector3(110, 20, 30)));
    EXPECT_EQ(node->transform->GetRotation(), eye->GetTransform()->GetRotation());

    eye->GetTransform()->SetParent(node->transform, true);
    eye->GetTransform()->SetPosition({0, 0, 0});
    canvas.UpdateCanvasRectTransform(true);
    EXPECT_THAT(node->transform->GetPosition(), IsNear(Vector3(110, 20, 30)));
}

// An overlay canvas under a node of its own is put back on the screen's centre wherever it stood, even where its
// anchored position is the centre as seen from that node.
TEST_F(CanvasMath, AnOverlayCanvasUnderANodeOfItsOwnIsCentredFromAnyPlace) {
    ui.Define("holder", R"({"children": [{"name": "Overlay", "Canvas": {"renderMode": "ScreenSpaceOverlay"}}]})");
    ui.Show(R"({"RectTransform": {}})");
    RGUINode* holder = ui.Instantiate("holder");
    holder->transform->SetPosition({100, 50, 0});
    RGUINode* overlay = holder->firstChild;
    RGUICanvas& canvas = *overlay->GetCanvas();
    ASSERT_TRUE(canvas.IsRootCanvas());
    const Vector2 center(160, 120);
    const Vector2 seenFromHolder(holder->transform->InverseTransformPoint(Vector3(center)).XY());
    ASSERT_NE(seenFromHolder, center);
    overlay->rectTransform->SetAnchoredPosition(seenFromHolder, true);
    canvas.UpdateCanvasRectTransform(true);
    EXPECT_EQ(overlay->rectTransform->GetAnchoredPosition(), center);
}

TEST_F(CanvasMath, AGraphicKeepsItsMarksWhileForcedOffAndIsShownAgainOnlyWithSomethingToDraw) {
    ui.Show(R"({"RectTransform": {"stretch": true}})");
    Quads& square = AddSquare({0, 0});
    StepFrames();
    RGUICanvasRenderer& renderer = *square.GetCanvasRenderer();
    ASSERT_NE(renderer.GetMesh(), nullptr);
    ASSERT_FALSE(renderer.GetCull());

    // A change below rounding is no change.
    square.SetColor({1, 1, 1, 1 - 1e-6f});
    EXPECT_TRUE(square.GetColor().Equals(Color::White()));

    square.SetIsForceRenderingOff(true, ForceRenderingOffType::UIBlock);
    square.SetIsForceRenderingOff(true, ForceRenderingOffType::Toggle);
    EXPECT_TRUE(renderer.GetCull());
    square.SetCount(0);
    StepFrames();
    EXPECT_TRUE(square.isVertexDirty);
    EXPECT_NE(renderer.GetMesh(), nullptr);
    square.SetIsForceRenderingOff(false, ForceRenderingOffType::UIBlock);
    EXPECT_TRUE(renderer.GetCull());
    EXPECT_TRUE(square.GetIsForceRenderingOff(ForceRenderingOffType::Toggle));

    // With nothing to draw the mesh goes back, and the graphic stays hidden.
    square.SetIsForceRenderingOff(false, ForceRenderingOffType::Toggle);
    StepFrames();
    EXPECT_FALSE(square.isVertexDirty);
    EXPECT_EQ(square.graphicMesh, nullptr);
    EXPECT_EQ(renderer.GetMesh(), nullptr);
    square.SetIsForceRenderingOff(true, ForceRenderingOffType::Default);
    square.SetIsForceRenderingOff(false, ForceRenderingOffType::Default);
    EXPECT_TRUE(renderer.GetCull());

    square.SetCount(1);
    StepFrames();
    square.SetIsForceRenderingOff(true, ForceRenderingOffType::Default);
    square.SetIsForceRenderingOff(false, ForceRenderingOffType::Default);
    EXPECT_FALSE(renderer.GetCull());
}

// A canvas renderer that is switched off while its graphic stays on is not drawn from its last instructions: its
// canvas drops it at the next frame, and takes it back when it is switched on again.
TEST_F(CanvasMath, ARendererSwitchedOffLeavesItsCanvasThoughItsGraphicStaysOn) {
    ui.Show(R"({"RectTransform": {"stretch": true}})");
    Quads& square = AddSquare({0, 0});
    StepFrames();
    RGUICanvasRenderer& renderer = *square.GetCanvasRenderer();
    const auto isListed = [&] {
        StepFrames();
        const auto& records = GetStageCanvas().GetCanvasData().rendererDatas;
        return std::ranges::count(records, &renderer, &RGUIRendererData::renderer) > 0;
    };
    ASSERT_TRUE(isListed());
    renderer.SetIsEnabled(false);
    EXPECT_FALSE(isListed());
    renderer.SetIsEnabled(true);
    EXPECT_TRUE(isListed());
}

// The graphic of a node going inactive culls its renderer at once, while the canvas no longer syncs it. A culling
// that was still waiting for the sync has to reach the draw then too, although the value is the one already stored.
TEST_F(CanvasMath, ARendererCulledJustBeforeItsNodeGoesInactiveIsNotDrawn) {
    ui.Show(R"({"RectTransform": {"stretch": true}})");
    Quads& square = AddSquare({0, 0}, kRed);
    StepFrames();
    ASSERT_THAT(ColorAt({}), IsColor(kRed));
    square.GetCanvasRenderer()->SetCull(true);
    square.node->SetGoActive(false);
    StepFrames();
    EXPECT_THAT(ColorAt({}), testing::Not(IsColor(kRed)));
}

TEST_F(CanvasMath, ACanvasBringsItsRenderersUpToDateEachTimeItIsForcedOff) {
    ui.Show(R"({"RectTransform": {"stretch": true}})");
    Quads& square = AddSquare({0, 0});
    StepFrames();
    square.node->rectTransform->SetAnchoredPosition({30, 0});
    RGUICanvas& canvas = GetStageCanvas();
    canvas.SetForceRenderOff(true);
    const auto& records = canvas.GetCanvasData().rendererDatas;
    const auto record = std::ranges::find(records, square.GetCanvasRenderer(), &RGUIRendererData::renderer);
    ASSERT_NE(record, records.end());
    EXPECT_EQ((*record)->instruction.transform, square.node->transform->GetLocalToWorldMatrix());

    // Forced off again, it syncs again; while it stays off, a move is not synced.
    square.node->rectTransform->SetAnchoredPosition({60, 0});
    canvas.SetForceRenderOff(true);
    EXPECT_EQ((*record)->instruction.transform, square.node->transform->GetLocalToWorldMatrix());
    square.node->rectTransform->SetAnchoredPosition({90, 0});
    StepFrames();
    EXPECT_NE((*record)->instruction.transform, square.node->transform->GetLocalToWorldMatrix());
    canvas.SetForceRenderOff(false);
}

TEST_F(CanvasMath, ANestedCanvasThatNoRendererPlacedStaysUnplacedAndLast) {
    ui.Show(R"({"RectTransform": {"stretch": true}, "children": [
        {"name": "Empty", "Canvas": {}, "RectTransform": {}},
        {"name": "Drawn", "Canvas": {}, "RectTransform": {"anchoredPosition": [30, 20]}}]})");
    Paint("Drawn", kRed);
    StepFrames();
    EXPECT_EQ(ui.Find("Empty")->GetCanvas()->GetNestedRenderDepth(), RGUICanvas::kNotPlaced);
    EXPECT_EQ(ui.Find("Drawn")->GetCanvas()->GetNestedRenderDepth(), 0);
    EXPECT_THAT(ColorAt({30, 20}), IsColor(kRed));
    EXPECT_NE(ui.Find("Empty")->GetCanvas()->GetInstanceID(), ui.Find("Drawn")->GetCanvas()->GetInstanceID());
    EXPECT_EQ(ui.Find("Drawn")->GetCanvas()->GetInstanceID(), ui.Find("Drawn")->GetCanvas()->GetInstanceID());
    // The record that places it in its parent's order stands where the nested canvas stands.
    RGUINode& drawn = *ui.Find("Drawn");
    const std::vector<RGUIRendererData*>& records = drawn.GetCanvas()->GetRootCanvas()->GetCanvasData().rendererDatas;
    const auto injection = std::ranges::find_if(
        records, [](const RGUIRendererData* record) { return record->instruction.isCanvasInjectionIndex; });
    ASSERT_NE(injection, records.end());
    EXPECT_EQ((*injection)->instruction.transform, drawn.transform->GetLocalToWorldMatrix());
}

TEST_F(CanvasMath, ADisabledCanvasGivesItsBatchesBackForTheNextCanvasThatIsEnabled) {
    ui.Show(R"({"RectTransform": {"stretch": true}, "children": [
        {"name": "First", "Canvas": {}, "RectTransform": {}}, {"name": "Second", "Canvas": {}, "RectTransform": {}}]})");
    Paint("First", kRed);
    Paint("Second", kGreen);
    StepFrames();
    RGUICanvas& first = *ui.Find("First")->GetCanvas();
    RGUICanvas& second = *ui.Find("Second")->GetCanvas();
    ASSERT_FALSE(first.GetBatches().GetItems().empty());
    const RGUIBatches* taken = &first.GetBatches();

    second.SetIsEnabled(false, true);
    first.SetIsEnabled(false, true);
    EXPECT_TRUE(first.GetBatches().GetItems().empty());
    second.SetIsEnabled(true, true);
    EXPECT_EQ(&second.GetBatches(), taken);
    StepFrames();
    EXPECT_THAT(ColorAt({}), IsColor(kGreen));
    first.SetIsEnabled(true, true);
    StepFrames();
    EXPECT_FALSE(first.GetBatches().GetItems().empty());
    EXPECT_THAT(ColorAt({}), IsColor(kGreen));
}

TEST_F(CanvasMath, ARendererAddsWhatItMayDrawToItsCanvasAndMovesByItsMeshChangesInARow) {
    ui.Show(R"({"RectTransform": {"stretch": true}})");
    Quads& square = AddSquare({0, 0});
    Quads& other = AddSquare({40, 0}).SetCount(2);
    StepFrames();
    RGUICanvasRenderer& renderer = *square.GetCanvasRenderer();
    const RGUICanvasData& data = GetStageCanvas().GetCanvasData();
    const auto sums = [&] {
        StepFrames();
        return std::pair(data.vertexCount, data.indexCount);
    };
    EXPECT_EQ(sums(), std::pair(12, 18));
    renderer.SetSubRenderer(RGUICanvasSubRenderer::GetFromPool());
    renderer.SetSubMesh(other.graphicMesh);
    EXPECT_EQ(sums(), std::pair(20, 30)) << "the second mesh counts with the first";
    renderer.SetHasPopInstruction(true);
    EXPECT_EQ(sums(), std::pair(32, 48)) << "a second draw counts both meshes again";
    square.SetIsForceRenderingOff(true, ForceRenderingOffType::Toggle);
    EXPECT_EQ(sums(), std::pair(8, 12)) << "a culled renderer counts nothing";

    const auto changeMesh = [&](int times) {
        for (int i = 0; i < times; ++i) renderer.SetMesh(renderer.GetMesh());
        return HasAny(renderer.GetFlag(), CanvasRendererFlag::Moving);
    };
    SRPTime::frameCount += 3;
    EXPECT_FALSE(changeMesh(201)) << "the first change after a pause only starts the count";
    EXPECT_TRUE(changeMesh(1));
    SRPTime::frameCount += 2;
    EXPECT_TRUE(changeMesh(1)) << "two frames on, the run goes on";
    SRPTime::frameCount += 3;
    EXPECT_TRUE(changeMesh(1)) << "a pause starts the count again and leaves the mark";
    EXPECT_FALSE(changeMesh(1));
}

// A material or texture stored without a sync reaches the instruction only once a change is noted.
TEST_F(CanvasMath, AValueStoredWithoutASyncIsDrawnOnlyOnceAChangeIsNoted) {
    ui.Show(R"({"RectTransform": {"stretch": true}})");
    Quads& square = AddSquare({0, 0});
    StepFrames();
    RGUICanvasRenderer& renderer = *square.GetCanvasRenderer();
    const auto& records = GetStageCanvas().GetCanvasData().rendererDatas;
    const auto record = std::ranges::find(records, &renderer, &RGUIRendererData::renderer);
    ASSERT_NE(record, records.end());
    const UIInstruction& instruction = (*record)->instruction;
    EXPECT_EQ(renderer.GetSyncFlag(), SyncFlag::SyncPushHandle);

    RMaterial* const drawn = renderer.GetMaterial();
    ASSERT_NE(drawn, nullptr);
    const Ref<RMaterial> copy = MakeRef<RMaterial>(drawn);
    const Ref<RTexture> texture = MakeTexture(kRed);
    EXPECT_FALSE(renderer.SetMaterialNoSync(drawn, true));
    EXPECT_TRUE(renderer.SetMaterialNoSync(copy.Get(), true));
    EXPECT_TRUE(renderer.SetMaterialNoSync(copy.Get(), false)) << "the pop material is its own";
    EXPECT_EQ(renderer.GetMaterial(), copy.Get());
    EXPECT_TRUE(renderer.SetTextureNoSync(texture.Get()));
    EXPECT_FALSE(renderer.SetTextureNoSync(texture.Get()));
    StepFrames();
    EXPECT_EQ(instruction.material.Get(), drawn);
    EXPECT_NE(instruction.texture.Get(), texture.Get());
    renderer.ForctMaterialDirty();
    StepFrames();
    EXPECT_EQ(instruction.material.Get(), copy.Get());
    EXPECT_EQ(instruction.texture.Get(), texture.Get());
    EXPECT_THAT(ColorAt({}), IsColor(kRed));
    texture->Destroy();
    EXPECT_FALSE(renderer.SetTextureNoSync(nullptr)) << "a destroyed texture is none";

    renderer.SetHasPopInstruction(true);
    StepFrames();
    EXPECT_EQ(renderer.GetSyncFlag(), SyncFlag::SyncBothHandles);
}

// A clip rectangle that changes in the same frame as the colour still reaches the draw.
TEST_F(CanvasMath, AClipChangedTogetherWithTheColourIsDrawn) {
    ui.Show(R"({"RectTransform": {"stretch": true}})");
    Quads& square = AddSquare({0, 0}, kRed);
    StepFrames();
    RGUICanvasRenderer& renderer = *square.GetCanvasRenderer();
    const Vector3 centre = square.node->transform->GetPosition();
    renderer.EnableRectClipping({centre.x - 1000, centre.y - 1000, 2000, 2000});
    StepFrames();
    ASSERT_THAT(ColorAt({}), IsColor(kRed));

    renderer.EnableRectClipping({centre.x + 1000, centre.y + 1000, 10, 10});
    renderer.SetColor(renderer.GetColor());
    StepFrames();
    EXPECT_THAT(ColorAt({}), testing::Not(IsColor(kRed)));
    renderer.EnableRectClipping({centre.x - 1000, centre.y - 1000, 2000, 2000});
    renderer.SetColor(renderer.GetColor());
    StepFrames();
    EXPECT_THAT(ColorAt({}), IsColor(kRed));
}

TEST_F(CanvasMath, AFullScreenMarkNeedsACentredRectOfAtLeastTheScreensSize) {
    ui.Show(R"({"RectTransform": {"stretch": true}})");
    Quads& picture = AddSquare({0, 0});
    StepFrames();
    RGUICanvasRenderer& renderer = *picture.GetCanvasRenderer();
    RGUIRectTransform& rect = *picture.node->rectTransform;
    const struct {
        Vector2 position, size;
        bool isFullScreen;
    } cases[] = {
        {{0.4f, -0.4f}, {720, 1280}, true}, {{0, 0}, {1080, 1920}, true}, {{0.5f, 0}, {720, 1280}, false},
        {{0, -0.5f}, {720, 1280}, false},   {{0, 0}, {719, 1280}, false}, {{0, 0}, {720, 1279}, false},
    };
    for (const auto& [position, size, isFullScreen] : cases) {
        SCOPED_TRACE(Format("at {0}, {1} by {2}, {3}", position.x, position.y, size.x, size.y));
        rect.SetLocalPosition({position.x, position.y, 0});
        rect.SetSizeDelta(size);
        renderer.SetIsFullScreenRender(true);
        EXPECT_EQ(HasAny(renderer.GetFlag(), CanvasRendererFlag::FullScreen), isFullScreen);
        renderer.SetIsFullScreenRender(false);
        EXPECT_FALSE(HasAny(renderer.GetFlag(), CanvasRendererFlag::FullScreen));
    }
}

TEST_F(CanvasMath, TheRectUtilityConvertsPointsAndMirrorsLayouts) {
    using Utility = RGUIRectTransformUtility;
    ui.Show(
        R"({"RectTransform": {"anchorMin": [0, 0], "anchorMax": [0.2, 1], "pivot": [0, 0.5], "anchoredPosition": [30, 5]},
        "Canvas": {}})");
    RGUIRectTransform* rect = ui.Find()->rectTransform;
    ASSERT_EQ(ui.Run(R"(
        local utility, rect = OrvelEngine.RectTransformUtility, Find("", "RectTransform")
        local camera = Find("", "Canvas").worldCamera
        local point = utility.WorldToScreenPoint(camera, view.transform.position) + Vector2.New(4, 6)
        local isOnPlane, at = utility.ScreenPointToLocalPointInRectangle(view.transform, point, camera, nil)
        assert(isOnPlane and math.abs(at.x - 4) + math.abs(at.y - 6) < 0.01, tostring(at))
        assert(utility.RectangleContainsScreenPoint(rect, point, camera))
        assert(not utility.RectangleContainsScreenPoint(rect, point, camera, Vector4.New(5, 0, 0, 0)))
        assert(utility.ScreenPointToRay(camera, point).direction.z == 1))"),
              "");

    Utility::FlipLayoutOnAxis(rect, 0, false, false);
    EXPECT_EQ(rect->GetAnchorMin(), Vector2(0.8f, 0));
    EXPECT_EQ(rect->GetAnchorMax(), Vector2(1, 1));
    EXPECT_EQ(rect->GetPivot(), Vector2(1, 0.5f));
    EXPECT_THAT(rect->GetAnchoredPosition(), IsNear(Vector2(-30, 5)));
    EXPECT_THROW(Utility::FlipLayoutOnAxis(rect, 2, false, false), std::out_of_range);
    EXPECT_EQ(Utility::PixelAdjustRect(rect, ui.Find()->GetCanvas()), Rect());
    EXPECT_EQ(Utility::PixelAdjustPoint({3, 4}, rect, ui.Find()->GetCanvas()), Vector2());
}

TEST_F(CanvasMath, WithoutACameraTheWorldPlaneIsTheScreenAndARecursiveMirrorAlwaysMovesTheChildren) {
    using Utility = RGUIRectTransformUtility;
    ui.Show(R"({"Canvas": {}, "children": [{"name": "Box", "RectTransform": {"sizeDelta": [100, 100],
        "pivot": [0, 0]}, "children": [{"name": "Inner", "RectTransform": {"anchorMin": [0, 0],
        "anchorMax": [0.25, 1], "pivot": [0.25, 0.5], "anchoredPosition": [7, 3]}}]}]})");
    RGUIRectTransform* box = ui.Find("Box")->rectTransform;
    const host::Transform& world = *box->GetTransform();
    // Points of the box's own square, seen on the world's x-y plane as the screen.
    const auto at = [&](float x, float y) { return world.TransformPoint({x, y, 0}).XY(); };
    const struct {
        Vector2 local;
        Vector4 inset;
        bool isInside;
    } cases[] = {
        {{50, 50}, {}, true},
        {{0, 0}, {}, true},
        {{100, 100}, {}, true},
        {{101, 50}, {}, false},
        {{50, -1}, {}, false},
        {{5, 50}, {10, 10, 10, 10}, false},
        {{50, 50}, {10, 10, 10, 10}, true},
        {{95, 50}, {0, 0, 10, 0}, false},
    };
    for (const auto& [local, inset, isInside] : cases) {
        SCOPED_TRACE(Format("{0}, {1} inset by {2}", local.x, local.y, inset.x + inset.z));
        EXPECT_EQ(Utility::RectangleContainsScreenPoint(box, at(local.x, local.y), nullptr, inset), isInside);
        EXPECT_EQ(Utility::PointInRectangle(at(local.x, local.y), box, nullptr, inset), isInside);
    }
    const Vector3 square[] = {{0, 0, 0}, {0, 100, 0}, {100, 100, 0}, {100, 0, 0}};
    EXPECT_EQ(Utility::DistanceToRectangle(square, {50, 50}), 0);
    EXPECT_FLOAT_EQ(Utility::DistanceToRectangle(square, {103, 104}), 5);
    EXPECT_FALSE(Utility::RectangleContainsScreenPoint(nullptr, {0, 0}));

    // The box keeps its own positioning; its child, flipped with it, mirrors anchors and position as well.
    RGUIRectTransform* inner = ui.Find("Box/Inner")->rectTransform;
    const Vector2 anchorMin = box->GetAnchorMin(), position = box->GetAnchoredPosition();
    Utility::FlipLayoutOnAxis(box, 0, true, true);
    EXPECT_EQ(box->GetPivot(), Vector2(1, 0));
    EXPECT_EQ(std::pair(box->GetAnchorMin(), box->GetAnchoredPosition()), std::pair(anchorMin, position));
    EXPECT_EQ(inner->GetPivot(), Vector2(0.75f, 0.5f));
    EXPECT_EQ(inner->GetAnchorMin(), Vector2(0.75f, 0));
    EXPECT_EQ(inner->GetAnchorMax(), Vector2(1, 1));
    EXPECT_THAT(inner->GetAnchoredPosition(), IsNear(Vector2(-7, 3)));

    // The camera-less ray starts in front of the world plane and runs along z: a plane behind its start is never met.
    host::Transform& moved = *box->GetTransform();
    EXPECT_TRUE(Utility::ScreenPointToLocalPointInRectangle(box, at(50, 50), nullptr));
    moved.SetPosition({0, 0, -200});
    EXPECT_EQ(Utility::ScreenPointToLocalPointInRectangle(box, {0, 0}, nullptr), std::nullopt);
    EXPECT_EQ(Utility::ScreenPointToLocalPointInRectangle(nullptr, {0, 0}, nullptr), std::nullopt);
}

TEST(RectUtility, ARayTestScalesByTheInverseOfTheDeterminantAsTheHitTestRoundsIt) {
    // A point on the edge from b to c, where dividing by the determinant and scaling by its inverse round apart.
    const Vector3 a{-35.285244f, 28.6730576f, 0}, b{15.8748245f, 14.0781021f, 0}, c{-43.0747948f, -0.398292542f, 0};
    const Ray ray{{-5.17435265f, 8.90900612f, -100}, Vector3::Forward()};
    EXPECT_TRUE(RGUIRectTransformUtility::IntersectRayTriangle(ray, a, b, c));
    // Parallel to the triangle: never a hit.
    EXPECT_FALSE(RGUIRectTransformUtility::IntersectRayTriangle({{0, 0, -1}, Vector3::Right()}, a, b, c));
}

TEST(RectUtility, BeyondAnEndOfASegmentTheDistanceIsToThatEnd) {
    // Far from a, b - a added back to a rounds to another float than b.
    const Vector3 a{50.1884766f, 0, 0}, b{-29212.1816f, 0, 0};
    ASSERT_NE((a + (b - a)).x, b.x);
    EXPECT_EQ(RGUIRectTransformUtility::DistancePointToLineSegment(b - Vector3(10, 0, 0), a, b), 10);
    EXPECT_EQ(RGUIRectTransformUtility::DistancePointToLineSegment(a + Vector3(0, 0, 3), a, b), 3);
    EXPECT_EQ(RGUIRectTransformUtility::DistancePointToLineSegment({1, 4, 0}, a, a), Distance(Vector3(1, 4, 0), a));
}

// Laid out by hand: length, override byte, sorting order, shader channels, render mode, camera link, text-order byte.
TEST(CanvasRecords, AnyRenderModeFromTwoOnIsWorldSpaceAndTheSwitchesCountOnlyAsOne) {
    pack::ByteWriter records;
    const auto record = [&](int overrideSorting, int channels, int renderMode, int textOrder) {
        records.Int(10).Byte(overrideSorting).Int(-7).Byte(channels).Byte(renderMode).Short(-1).Byte(textOrder);
    };
    record(1, 3, 0, 1);
    record(2, 31, 7, 2);
    record(0, 0, 1, 0);
    const Bytes bytes = records.Take();
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    RGUICanvasComDataPool pool;
    MemStream stream(bytes);
    pool.ReadBuffer(*file, 3, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 3);
    using enum RenderMode;
    const struct {
        bool overrideSorting;
        int channels;
        RenderMode renderMode;
        bool useTextOrderOptimize;
    } expected[] = {
        {true, 3, ScreenSpaceOverlay, true}, {false, 31, WorldSpace, false}, {false, 0, ScreenSpaceCamera, false}};
    for (int i = 0; i < 3; ++i) {
        const CanvasItem& item = pool.GetItem(i);
        EXPECT_EQ(item.overrideSorting, expected[i].overrideSorting) << i;
        EXPECT_EQ(item.sortingOrder, -7) << i;
        EXPECT_EQ(static_cast<int>(item.additionalShaderChannels), expected[i].channels) << i;
        EXPECT_EQ(item.updateRenderMode, expected[i].renderMode) << i;
        EXPECT_EQ(item.cameraLinkId, CanvasItem::kNoLink) << i;
        EXPECT_EQ(item.useTextOrderOptimize, expected[i].useTextOrderOptimize) << i;
    }
}

using OverrideCanvases = CanvasTest;

TEST_F(OverrideCanvases, AreMadeAgainAfterAGameStop) {
    ui.Show("{}");
    const int nodeId = RGUIOverrideCanvasManager::GetOverrideCanvas(5).GetNodeId();
    ui.Restart();
    ui.Show("{}");
    EXPECT_NE(RGUIOverrideCanvasManager::GetOverrideCanvas(5).GetNodeId(), nodeId);
}

using OverrideOrders = CanvasTest;

TEST_F(OverrideOrders, TheWindowThatScriptsSetOutlivesAGameStop) {
    ui.Show("{}");
    RGUIOverrideOrderGroupMgr& groups = RGUIOverrideOrderGroupMgr::Instance();
    groups.SetGroupCanvasOrderInterval(7);
    ui.Restart();
    EXPECT_EQ(groups.GetGroupCanvasOrderInterval(), 7);
    groups.SetGroupCanvasOrderInterval(0);
    EXPECT_EQ(groups.GetGroupCanvasOrderInterval(), 7);
    groups.SetGroupCanvasOrderInterval(60);
}

// A member that keeps no orders takes none: its canvas goes one below the order that it was given, which the next
// member is given again.
TEST_F(OverrideOrders, MembersThatKeepNoOrdersGetOneBelowTheOrderGivenAndTakeNoRoom) {
    constexpr std::string_view kMember = R"("Canvas": {}, "UIOverrideOrder": {"incOrder": 0})";
    ui.Show(Format(R"({{"RectTransform": {{}}, "children": [{{"name": "A", {0}}}, {{"name": "B", {0}}},
        {{"name": "C", {0}}}]}})",
                   kMember));
    GetStageCanvas().SetSortingOrder(100);
    StepFrames(2);
    std::vector<int> orders;
    for (const char* path : {"A", "B", "C"}) orders.push_back(ui.Find(path)->GetCanvas()->GetSortingOrder());
    EXPECT_THAT(orders, ElementsAre(100, 101, 102));
}

// The window is the orders from just above the group canvas's up, whatever the group canvas's order: one at the top of
// the range does not wrap round to put every order outside it.
TEST_F(OverrideOrders, AnOrderIsInItsWindowAtTheTopOfTheRangeToo) {
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "A", "Canvas": {}, "UIOverrideOrder": {"incOrder": 1}}]})");
    StepFrames(2);
    auto* member = ui.Get<RGUIOverrideOrder>("A");
    RGUICanvas& canvas = *ui.Find("A")->GetCanvas();
    for (const int base : {100, kIntMax - 10}) {
        GetStageCanvas().SetSortingOrder(base);
        canvas.SetSortingOrder(base + 5);
        EXPECT_FALSE(member->IsSortingOrderError()) << base;
        canvas.SetSortingOrder(base - 1);
        EXPECT_TRUE(member->IsSortingOrderError()) << base;
    }
}

/// A member whose target is a plain scene object, at the end of a chain of them under the view.
class ChainMember final : public IRGUIOverrideOrder {
public:
    ChainMember(RGUINode& view, int depth) : view(view) {
        for (host::Transform* parent = view.transform; depth-- > 0; parent = target->GetTransform())
            target = host::GameObject::Create("Link", parent);
    }

    host::GameObject* GetTarget() const override { return target; }
    RGUINode* GetRGUINode() const override { return &view; }
    RGUICanvasScaler* GetCanvasScalerInParent() const override {
        return static_cast<RGUICanvasScaler*>(view.GetComInParentNodes(ComType::CanvasScaler, true, true));
    }
    int SetOverrideOrder(int value, int /*orderInterval*/, int /*maxOrder*/) override {
        order = value;
        return 0;
    }

    RGUINode& view;
    host::GameObject* target = nullptr;
    int order = 0;
};

TEST_F(OverrideOrders, TheSortClimbsAtMostFiveHundredLevelsToTheGroupCanvas) {
    ui.Show("{}");
    const int base = GetStageCanvas().GetSortingOrder();
    // The stage's canvas is the group canvas, one level above the view.
    ChainMember deepest(*ui.Find(), 499);
    ChainMember tooDeep(*ui.Find(), 500);
    // Its node is in the view, but what it draws has been taken out of it.
    ChainMember outside(*ui.Find(), 1);
    outside.target->GetTransform()->SetParent(nullptr);
    RGUIOverrideOrderGroupMgr& groups = RGUIOverrideOrderGroupMgr::Instance();
    ASSERT_EQ(groups.AddToGroup(&deepest), &GetStageCanvas());
    groups.AddToGroup(&tooDeep);
    ASSERT_EQ(groups.AddToGroup(&outside), &GetStageCanvas());
    StepFrames();
    EXPECT_EQ(deepest.order, base + 1);
    EXPECT_EQ(tooDeep.order, 0) << "no order for a member beyond the climb";
    EXPECT_EQ(outside.order, 0) << "no order for a member outside the group canvas";
    for (IRGUIOverrideOrder* member : std::initializer_list<IRGUIOverrideOrder*>{&deepest, &tooDeep, &outside})
        groups.RemoveFromGroup(member);
    outside.target->DestroyLater();
}

// A group whose canvas scaler has gone while members still point at it is reported and dropped with them, and the
// groups after it are ordered a frame later.
TEST_F(OverrideOrders, AGroupWhoseScalerHasGoneIsReportedAndDroppedAndTheNextGroupWaitsAFrame) {
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "S", "Canvas": {}, "CanvasScaler": {}}]})");
    StepFrames();
    const int base = GetStageCanvas().GetSortingOrder();
    ChainMember orphan(*ui.Find("S"), 1);
    ChainMember kept(*ui.Find(), 1);
    RGUIOverrideOrderGroupMgr& groups = RGUIOverrideOrderGroupMgr::Instance();
    ASSERT_EQ(groups.AddToGroup(&orphan), ui.Find("S")->GetCanvas());
    ASSERT_EQ(groups.AddToGroup(&kept), &GetStageCanvas());
    const test::LogCapture log;
    StepFrames();
    EXPECT_EQ(kept.order, base + 1);
    // The scaler's object goes at the end of the frame; the next one finds its group invalid.
    RGUIGameObjects::Destroy(ui.Find("S")->GetGameObject());
    StepFrames();
    kept.order = orphan.order = 0;
    groups.SetGroupCanvasDirty(&kept);
    StepFrames();
    EXPECT_EQ(log.Count("出现内存泄漏，请通知主程认真检查!!!"), 1);
    EXPECT_EQ(kept.order, 0) << "the visit ends at the dropped group";
    StepFrames();
    EXPECT_EQ(kept.order, base + 1);
    EXPECT_EQ(orphan.order, 0);
    EXPECT_EQ(log.Count("出现内存泄漏"), 1) << "the group and its members are gone";
    groups.RemoveFromGroup(&kept);
}

TEST(CanvasRecords, ClearingForgetsTheLastBuildAndLeavesRecordsOfOtherCanvasesAlone) {
    RGUICanvasData first, second;
    EXPECT_GE(first.rendererDatas.capacity(), 64u) << "room for the records of a common canvas from the start";
    RGUIRendererData mine, moved;
    first.Attach(mine);
    first.Attach(moved);
    second.Attach(moved);
    first.dirtyFlag = second.dirtyFlag = CanvasDirtyFlag::NotDirty;

    UIInstruction& instruction = mine.GetInstruction(true, true);
    EXPECT_TRUE(first.IsDirty(CanvasDirtyFlag::BatchDirty));
    EXPECT_FALSE(mine.GetInstruction(true, false).isMaterialDirty) << "the marks are replaced, not added to";
    instruction.inheritedAlpha = 0.5f;
    instruction.cull = true;
    instruction.lastPlacement = {.batchId = 2, .vertexStart = 4, .indexStart = 6, .vertexCount = 4, .indexCount = 6};
    mine.absoluteIndex = 3;

    first.ClearCanvasData();
    EXPECT_TRUE(first.rendererDatas.empty());
    EXPECT_EQ(first.dirtyFlag, CanvasDirtyFlag::NotDirty);
    EXPECT_FALSE(mine.IsValid());
    EXPECT_EQ(mine.absoluteIndex, -1);
    EXPECT_EQ(mine.instruction.lastPlacement, UIInstruction::Placement{});
    EXPECT_FALSE(mine.instruction.cull || mine.instruction.isVertexDirty || mine.instruction.isMaterialDirty);
    EXPECT_EQ(mine.instruction.inheritedAlpha, 1) << "a cleared record is opaque until its next sync";
    EXPECT_EQ(moved.canvasData, &second);
    EXPECT_EQ(RGUIRendererData{}.instruction.inheritedAlpha, 0) << "a new one draws nothing until then";
}

TEST(CanvasRecords, AnInstructionIsValidWithAMaterialAndTheMeshVersionItWasSyncedAt) {
    RGUIGraphicMesh mesh;
    UIInstruction instruction;
    instruction.meshData = &mesh;
    instruction.meshID = mesh.meshID;
    EXPECT_FALSE(instruction.IsValid()) << "no material";
    const Ref<RMaterial> material = MakeRef<RMaterial>(static_cast<RShader*>(nullptr));
    instruction.material = material;
    EXPECT_TRUE(instruction.IsValid());
    mesh.Clear();
    EXPECT_FALSE(instruction.IsValid()) << "the mesh was cleared for another user since";
    instruction.meshID = mesh.meshID;
    material->Destroy();
    EXPECT_FALSE(instruction.IsValid()) << "a destroyed material counts as none";
}

TEST(UIMath, ComparesToAMillionthOrWithinAToleranceAndConvertsGammaPastOne) {
    EXPECT_TRUE(RGUIMathEx::Approximately(Vector2(1000000, 1), Vector2(1000000.9f, 1)));
    EXPECT_FALSE(RGUIMathEx::Approximately(Vector3(1, 0, 0), Vector3(1, 0, 1.0001f)));
    EXPECT_FALSE(RGUIMathEx::Approximately(Rect(0, 0, 1, 1), Rect(0, 0, 1, 1.0001f)));
    EXPECT_TRUE(RGUIMathEx::Approximately(Vector2(0.4f, -0.4f), Vector2(), 0.5f));
    EXPECT_FALSE(RGUIMathEx::Approximately(Vector2(0.5f, 0), Vector2(), 0.5f));

    RGUIMinMaxAABB box = RGUIMinMaxAABB::zero;
    constexpr float kFar = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(box.min().x == kFar && box.min().y == kFar && box.min().z == kFar);
    EXPECT_TRUE(box.max().x == -kFar && box.max().y == -kFar && box.max().z == -kFar);
    box.Encapsulate({1, 2, 3});
    EXPECT_EQ(box.min(), Vector3(1, 2, 3));
    EXPECT_EQ(box.max(), Vector3(1, 2, 3));
    box.Init();
    EXPECT_TRUE(box.min().x == kFar && box.max().z == -kFar);

    const std::pair<float, float> kCurve[] = {{0.02f, 0.02f / 12.92f}, {0.5f, 0.21404f}, {1, 1}, {2, 4.59479f}};
    for (const auto& [gamma, linear] : kCurve) EXPECT_NEAR(RGUIBatchUtility::GammaToLinearSpace(gamma), linear, 1e-4f);
    EXPECT_EQ(RGUIBatchUtility::GammaToLinearSpace(Color(2, 0, 1, 0.5f)).a, 0.5f);
}

SKIFF_IN_BOTH_PIPELINES(Canvases);

// Its records were gathered empty while its parent was forced off; the renderers below it tell it of the move.
TEST_F(CanvasMath, ACanvasMovedOutFromUnderAForcedOffOneDrawsItsRenderersAgain) {
    ui.Show(R"({"RectTransform": {"stretch": true}, "children": [
        {"name": "Off", "Canvas": {}, "RectTransform": {"stretch": true}, "children": [
            {"name": "Inner", "Canvas": {}, "RectTransform": {"stretch": true}, "children": [
                {"name": "Square", "RectTransform": {"stretch": true}}]}]}]})");
    Paint("Off/Inner/Square", kRed);
    StepFrames();
    ASSERT_THAT(ColorAt({}), IsColor(kRed));
    ui.Find("Off")->GetCanvas()->SetForceRenderOff(true);
    StepFrames();
    ASSERT_THAT(ColorAt({}), testing::Not(IsColor(kRed)));
    ui.Find("Off/Inner")->SetTransformParent(ui.GetStage(), false);
    StepFrames();
    EXPECT_THAT(ColorAt({}), IsColor(kRed));
}

}  // namespace
}  // namespace skiff::test
