#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "core/system_infos.h"
#include "host/base/format.h"
#include "object/node.h"
#include "render/batch/batch_context.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_settings.h"
#include "render/batch/draw_culling.h"
#include "render/batch/stage.h"
#include "render/objects/material_object.h"
#include "render/pipeline/cameras.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "support/kept_values.h"
#include "support/log_capture.h"

namespace skiff::test {
namespace {

constexpr int kDefault = 0;
/// A layer that no camera of the stage sees.
constexpr int kHidden = 9;

/// Culls for one camera of a frame after another, as the frame's cameras do, with the stage's camera standing in for
/// each in turn.
class BatchCulling : public BatchStage {
protected:
    void SetUp() override { Boot(); }

    /// Whether the camera of `index` in the frame, which sees the layers of `mask`, would draw each renderer.
    std::vector<bool> Cull(int index, int mask, const std::vector<const RGUIRenderer*>& renderers,
                           bool isUIcamera = false) {
        camera->SetCullingMask(mask);
        // Afresh for each, as a frame in between leaves its own camera current.
        RBatchPipelineContext context;
        context.SetCamera(*camera);
        Cameras::SetCurrentCamera(context);
        context.cameraRenderIndex = index;
        context.isUIcamera |= isUIcamera;
        RBatchDrawCulling::UpdateCulling(context);
        const auto& drawn = RBatchDrawCulling::GetDrawRenderers();
        std::vector<bool> isDrawn;
        for (const RGUIRenderer* renderer : renderers)
            isDrawn.push_back(std::ranges::find(drawn, &renderer->batchData) != drawn.end());
        return isDrawn;
    }

    /// The same, as the places of the drawn ones among `renderers`, in the order that they are drawn.
    std::vector<int> Order(int index, int mask, const std::vector<const RGUIRenderer*>& renderers) {
        Cull(index, mask, renderers);
        std::vector<int> order;
        for (const RBatchRendererData* drawn : RBatchDrawCulling::GetDrawRenderers()) {
            const auto found = std::ranges::find(renderers, drawn->renderer);
            if (found != renderers.end()) order.push_back(static_cast<int>(found - renderers.begin()));
        }
        return order;
    }

    /// Whether the camera took its last list again: a walk would write the sort key that this spoils.
    bool IsListKept(int index, int mask, RGUIRenderer& drawn) {
        constexpr int32_t kSpoilt = 12345;
        const int32_t key = std::exchange(drawn.batchData.batchSortingOrder1, kSpoilt);
        Cull(index, mask, {});
        return std::exchange(drawn.batchData.batchSortingOrder1, key) == kSpoilt;
    }

    static RGUIMeshRenderer& Hide(RGUIMeshRenderer& renderer) {
        renderer.GetGameObject()->SetLayer(kHidden);
        renderer.batchData.SetLayer(kHidden);
        return renderer;
    }

    /// Draws a frame with the stage's camera seeing only the default layer, and counts what it drew.
    int CountDrawn() {
        camera->SetCullingMask(1 << kDefault);
        return CountPixels(ui.Screenshot(), kWhite);
    }
};

// The culling keeps its own copy of each renderer's layer, so that a camera after the first need not read the
// renderers of layers it does not see: the copy follows each way the layer is changed after the renderer joined.
TEST_F(BatchCulling, EveryCameraSeesTheLayerThatARendererHasNow) {
    RGUIMeshRenderer& moved = Add("a", {20, 20});
    moved.GetGameObject()->SetName("Moved");
    RGUIMeshRenderer& still = Add("a", {40, 20});
    // Between them in the slots, so that the walk passes over the moved one with others on both sides.
    RGUIMeshRenderer& hidden = Hide(Add("a", {60, 20}));
    StepFrames(1);
    ASSERT_GE(moved.batchData.cullingSlotIndex, 0);
    const std::vector<const RGUIRenderer*> renderers{&moved, &still, &hidden};

    const struct {
        const char* how;
        std::function<void(int layer)> change;
    } ways[] = {
        {"the renderer's own", [&](int layer) { moved.batchData.SetLayer(layer); }},
        {"its node's, from a script",
         [&](int layer) {
             ASSERT_EQ(ui.Run(Format("OrvelEngine.GameObject.Find('Eye/Moved').layer = {0}", layer)), "");
             ASSERT_EQ(moved.GetGameObject()->GetLayer(), layer);
         }},
    };
    for (const auto& [how, change] : ways) {
        SCOPED_TRACE(how);
        change(kHidden);
        for (const int first : {0, 1}) {
            EXPECT_EQ(Cull(first, 1 << kDefault, renderers), (std::vector{false, true, false}));
            EXPECT_EQ(Cull(1 - first, 1 << kHidden, renderers), (std::vector{true, false, true}));
        }
        EXPECT_EQ(CountDrawn(), 100) << "only the one that stayed is in the frame";

        change(kDefault);
        for (const int first : {0, 1}) {
            EXPECT_EQ(Cull(first, 1 << kDefault, renderers), (std::vector{true, true, false}));
            EXPECT_EQ(Cull(1 - first, 1 << kHidden, renderers), (std::vector{false, false, true}));
        }
        EXPECT_EQ(CountDrawn(), 200);
    }
}

// The last scene layer is the sign bit of a camera's mask, and a camera that sees every layer but it still leaves it
// out.
TEST_F(BatchCulling, ARendererOnTheLastLayerIsSeenOnlyByCamerasWithItsBit) {
    constexpr int kLast = 31;
    constexpr int kLastBit = static_cast<int>(1u << kLast);
    RGUIMeshRenderer& top = Add("a", {20, 20});
    top.GetGameObject()->SetLayer(kLast);
    top.batchData.SetLayer(kLast);
    RGUIMeshRenderer& plain = Add("a", {40, 20});
    StepFrames(1);
    ASSERT_GE(top.batchData.cullingSlotIndex, 0);
    const std::vector<const RGUIRenderer*> renderers{&top, &plain};
    for (const int index : {0, 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Cull(index, kLastBit, renderers), (std::vector{true, false}));
        EXPECT_EQ(Cull(index, ~kLastBit, renderers), (std::vector{false, true}));
        EXPECT_EQ(Cull(index, -1, renderers), (std::vector{true, true}));
    }
}

// A camera after the first passes over the slots of layers it does not see, several at a time: it still finds a
// renderer that joins its layer, leaves it or moves into it, wherever the renderer's slot lies among the others.
TEST_F(BatchCulling, ALaterCameraSeesALayerOnceARendererJoinsItOrMovesIntoIt) {
    // Enough of them that the slots make several runs of eight and a few more.
    constexpr int kCount = 21;
    std::vector<const RGUIRenderer*> renderers;
    std::vector<RGUIMeshRenderer*> editable;
    for (int i = 0; i < kCount; ++i) {
        editable.push_back(&Add("a", {20, 20}));
        renderers.push_back(editable.back());
    }
    StepFrames(1);
    const auto cullLater = [&](int mask) {
        Cull(0, 1 << kDefault, {});
        return Cull(1, mask, renderers);
    };
    const std::vector<bool> none(kCount, false);
    EXPECT_EQ(cullLater(1 << kHidden), none);
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(editable[i]->batchData.cullingSlotIndex, 0);
        std::vector<bool> only = none;
        only[i] = true;
        editable[i]->batchData.SetLayer(kHidden);
        EXPECT_EQ(cullLater(1 << kHidden), only) << "moved into the layer";
        editable[i]->batchData.SetLayer(kDefault);
        EXPECT_EQ(cullLater(1 << kHidden), none) << "moved out of it";
    }

    RGUIMeshRenderer& joined = Hide(Add("a", {40, 20}));
    renderers.push_back(&joined);
    StepFrames(1);
    ASSERT_GE(joined.batchData.cullingSlotIndex, 0);
    std::vector<bool> last(kCount + 1, false);
    last.back() = true;
    EXPECT_EQ(cullLater(1 << kHidden), last) << "joined in the layer";
    joined.SetIsEnabled(false);
    EXPECT_EQ(cullLater(1 << kHidden), std::vector<bool>(kCount + 1, false)) << "gone";
    joined.SetIsEnabled(true);
    StepFrames(1);
    EXPECT_EQ(cullLater(1 << kHidden), last) << "back";
}

// While no transform moves, the culling tests the copy of each renderer's matrix that it took from the transform;
// a move, or another renderer in the slot, makes it read the transform again.
TEST_F(BatchCulling, AStillFrameTestsTheCopiedPoseUntilAMoveOrAnotherRendererInTheSlot) {
    RGUIMeshRenderer& first = Add("a", {20, 20});
    RGUIMeshRenderer& second = Add("a", {40, 20});
    RGUIMeshRenderer& last = Add("a", {60, 20});
    StepFrames(1);
    const int slot = first.batchData.cullingSlotIndex;
    ASSERT_GE(slot, 0);
    const std::vector<const RGUIRenderer*> renderers{&first, &second, &last};
    EXPECT_EQ(Cull(0, 1 << kDefault, renderers), (std::vector{true, true, true}));
    const Vector3 inView = first.GetTransform()->GetPosition();
    const Vector3 outOfView = inView + Vector3(10 * size.x, 0, 0);
    for (int turn = 0; turn < 2; ++turn) {
        first.GetTransform()->SetPosition(outOfView);
        EXPECT_EQ(Cull(0, 1 << kDefault, renderers), (std::vector{false, true, true}));
        EXPECT_EQ(Cull(1, 1 << kDefault, renderers), (std::vector{false, true, true})) << "still, from the copy";
        first.GetTransform()->SetPosition(inView);
        EXPECT_EQ(Cull(0, 1 << kDefault, renderers), (std::vector{true, true, true}));
    }

    // The last takes the first one's slot, whose copy put it out of view, and nothing moves.
    first.GetTransform()->SetPosition(outOfView);
    EXPECT_EQ(Cull(0, 1 << kDefault, renderers), (std::vector{false, true, true}));
    first.SetIsEnabled(false);
    EXPECT_EQ(Cull(0, 1 << kDefault, renderers), (std::vector{false, true, true}));
    EXPECT_EQ(last.batchData.cullingSlotIndex, slot);
    EXPECT_EQ(CountDrawn(), 200);
}

// What only the first camera of a frame does for renderers that it does not see, and what a later one still does.
TEST_F(BatchCulling, ALaterCameraStillLetsGoOfARendererThatStoppedBeingActiveAndEnabledUnheard) {
    const struct {
        const char* how;
        void (*stop)(RGUIMeshRenderer& renderer);
    } ways[] = {
        {"its node", [](RGUIMeshRenderer& renderer) { renderer.node->SetActiveState(ActiveState::Disable); }},
        {"the renderer itself", [](RGUIMeshRenderer& renderer) { renderer.SetIsEnabled(false, false); }},
    };
    for (const auto& [how, stop] : ways) {
        SCOPED_TRACE(how);
        RGUIMeshRenderer& seen = Add("a", {20, 20});
        RGUIMeshRenderer& hidden = Hide(Add("a", {40, 20}));
        StepFrames(1);
        ASSERT_GE(hidden.batchData.cullingSlotIndex, 0);

        hidden.batchData.SetVisibleInMonitor(true);
        Cull(0, 1 << kDefault, {});
        EXPECT_FALSE(hidden.batchData.IsVisibleInMonitor()) << "the first camera marks what it does not see";
        hidden.batchData.SetVisibleInMonitor(true);
        Cull(1, 1 << kDefault, {});
        EXPECT_TRUE(hidden.batchData.IsVisibleInMonitor()) << "a later one leaves the mark to the first";

        // Between the cameras of a frame, unheard by its renderer.
        stop(hidden);
        EXPECT_EQ(Cull(1, 1 << kDefault, {&seen}), std::vector{true});
        EXPECT_LT(hidden.batchData.cullingSlotIndex, 0);
        EXPECT_FALSE(hidden.batchData.IsVisibleInMonitor());
    }
}

// The culling knows a renderer's material alive without reading it while no material has changed since its render
// state was taken; each way that a material dies or is replaced under a renderer that was drawn makes it look again.
TEST_F(BatchCulling, ARendererWhoseMaterialIsDestroyedIsNoLongerDrawn) {
    const struct {
        const char* how;
        const char* material;
        bool isCloned;
        std::function<void(RGUIMeshRenderer&, RMaterial& dead)> kill;
    } ways[] = {
        {"its clone is destroyed", "a", true,
         [](RGUIMeshRenderer& renderer, RMaterial&) { renderer.batchData.batchMaterial.material->Destroy(); }},
        {"the shared material that it draws with is destroyed", "b", false,
         [](RGUIMeshRenderer& renderer, RMaterial&) { renderer.batchData.batchMaterial.material->Destroy(); }},
        {"it is given a destroyed one", "a", false,
         [](RGUIMeshRenderer& renderer, RMaterial& dead) {
             renderer.batchData.batchMaterial.SetMaterial(&dead, &renderer, false);
             EXPECT_EQ(renderer.batchData.batchMaterial.material.GetEvenIfDestroyed(), &dead);
         }},
        {"its clone is destroyed and its render state asked after", "a", true,
         [](RGUIMeshRenderer& renderer, RMaterial&) {
             renderer.batchData.batchMaterial.material->Destroy();
             renderer.batchData.batchMaterial.GetRenderQueue();
         }},
    };
    for (const auto& [how, material, isCloned, kill] : ways) {
        SCOPED_TRACE(how);
        RGUIMeshRenderer& renderer = Add(material, {20, 20});
        RGUIMeshRenderer& other = Add("a", {40, 20});
        // Made before the frame, so that its making and its destroy do not move the count after the frame.
        const Ref<RMaterial> dead = MakeRef<RMaterial>(renderer.GetMaterial());
        dead->Destroy();
        if (isCloned) renderer.EnsureUseClonedMaterial();
        StepFrames(1);
        ASSERT_EQ(renderer.batchData.batchMaterial.material->isCloned, isCloned);
        EXPECT_EQ(Cull(0, 1 << kDefault, {&renderer, &other}), (std::vector{true, true}));
        EXPECT_TRUE(renderer.batchData.batchMaterial.HasMaterial());

        kill(renderer, *dead);
        EXPECT_FALSE(renderer.batchData.batchMaterial.HasMaterial());
        EXPECT_EQ(Cull(0, 1 << kDefault, {&renderer, &other}), (std::vector{false, true}));
        EXPECT_EQ(CountDrawn(), 100) << "only the other one is in the frame";
        renderer.node->SetActiveState(ActiveState::Disable);
        other.node->SetActiveState(ActiveState::Disable);
    }
}

// A camera whose view and inputs have not changed takes its last list again; a change of anything that the tests or
// the sort keys read, made between two such cameras, must reach the list all the same.
TEST_F(BatchCulling, AKeptListFollowsEachChangeOfWhatItWasMadeFrom) {
    const Bounds away{{100, 0, 0}, {0.5f, 0.5f, 0}};
    using Change = std::function<void(RGUIMeshRenderer & first, RGUIMeshRenderer & second, RMesh & thirds,
                                      RTexture2D & secondsBones)>;
    // The third has a mesh of its own, made last, which sorts it last; the second is skinned in the cases that say so.
    const struct {
        const char* how;
        Change change;
        std::vector<int> order;
        bool isSkinned = false;
    } ways[] = {
        {"a layer", [](auto&, auto& second, auto&, auto&) { second.batchData.SetLayer(kHidden); }, {0, 2}},
        {"rendering layers", [](auto&, auto& second, auto&, auto&) { second.SetRenderingLayerMask(2); }, {0, 2}},
        {"forced off",
         [](auto&, auto& second, auto&, auto&) {
             second.SetForceRenderingOff(true, RGUIRenderer::RenderingReason::Anim);
         },
         {0, 2}},
        {"switched off unheard", [](auto&, auto& second, auto&, auto&) { second.SetIsEnabled(false, false); }, {0, 2}},
        {"its mesh taken",
         [](auto&, auto& second, auto&, auto&) { second.GetMeshFilter()->SetSharedMesh(nullptr); },
         {0, 2}},
        {"its own bounds out of view", [&](auto&, auto& second, auto&, auto&) { second.SetLocalBounds(away); }, {0, 2}},
        {"a mesh destroyed", [](auto&, auto&, auto& thirds, auto&) { thirds.Destroy(); }, {0, 1}},
        {"a mesh's particles gone",
         [](auto&, auto&, auto& thirds, auto&) { thirds.SetParticleCanDraw(false); },
         {0, 1}},
        {"a mesh's bounds out of view", [&](auto&, auto&, auto& thirds, auto&) { thirds.SetBounds(away); }, {0, 1}},
        {"a sorting order", [](auto& first, auto&, auto&, auto&) { first.SetSortingOrder(5); }, {1, 2, 0}},
        {"a material's queue",
         [](auto& first, auto&, auto&, auto&) {
             first.GetMaterial()->SetRenderQueue(first.GetMaterial()->GetRenderQueue() + 1);
         },
         {1, 2, 0}},
        // These order it within its mesh.
        {"a skinning mode", [](auto& first, auto&, auto&, auto&) { first.batchData.SetGPUSkinAnimMode(1); }, {1, 0, 2}},
        {"a post effect", [](auto& first, auto&, auto&, auto&) { first.batchData.SetUsePostEffect(true); }, {1, 0, 2}},
        {"skinned, without rows",
         [](auto&, auto& second, auto&, auto&) { second.batchData.SetGPUSkinRenderer(true); },
         {0, 2}},
        {"skin rows without frames",
         [](auto&, auto& second, auto&, auto& bones) { second.batchData.SetSkinRows(&bones, {}); },
         {0, 2},
         true},
        {"a bone texture resized",
         [](auto&, auto&, auto&, auto& bones) { bones.Reinitialize(2 * bones.GetWidth(), 8, false); },
         {0, 2},
         true},
        {"a bone texture destroyed", [](auto&, auto&, auto&, auto& bones) { bones.Destroy(); }, {0, 2}, true},
    };
    for (const auto& [how, change, order, isSkinned] : ways) {
        SCOPED_TRACE(how);
        const Ref<RMesh> thirds = MakeSquare();
        const Ref<RTexture2D> bones = MakeTexture(kWhite);
        // Each joins in a frame of its own, so that their slots, which order the ties, follow the same order.
        RGUIMeshRenderer& first = Add("a", {20, 20});
        first.EnsureUseClonedMaterial();
        StepFrames(1);
        RGUIMeshRenderer& second = Add("a", {40, 20});
        if (isSkinned) {
            std::array<Vector4, 4> rows{};
            rows[1].y = 30;
            rows[2].z = static_cast<float>(bones->GetWidth());
            second.batchData.SetGPUSkinRenderer(true);
            second.batchData.SetSkinRows(bones.Get(), rows);
        }
        StepFrames(1);
        RGUIMeshRenderer& third = Add("a", {60, 20}, 10, thirds.Get());
        StepFrames(1);
        const std::vector<const RGUIRenderer*> renderers{&first, &second, &third};
        EXPECT_EQ(Order(0, 1 << kDefault, renderers), (std::vector{0, 1, 2}));
        ASSERT_TRUE(IsListKept(0, 1 << kDefault, first));

        change(first, second, *thirds, *bones);
        EXPECT_EQ(Order(0, 1 << kDefault, renderers), order);
        // A walk that let a renderer go is made once more before it is kept.
        Cull(0, 1 << kDefault, {});
        EXPECT_TRUE(IsListKept(0, 1 << kDefault, first)) << "and keeps the new list";
        for (RGUIMeshRenderer* each : {&first, &second, &third}) each->node->SetActiveState(ActiveState::Disable);
    }
}

// The marks that loads wait on stand as the walks leave them when the cameras take their kept lists: the first camera
// clears those that only a later one set, and the later one sets them again, of the drawn and of those whose assets
// are not there yet.
TEST_F(BatchCulling, KeptListsLeaveTheMarksAsTheWalksDo) {
    RGUIMeshRenderer& seen = Add("a", {20, 20});
    RGUIMeshRenderer& hidden = Hide(Add("a", {40, 20}));
    RGUIMeshRenderer& waiting = Hide(Add("a", {60, 20}));
    waiting.batchData.SetGPUSkinRenderer(true);
    StepFrames(1);
    const auto marks = [&] {
        return std::vector{seen.batchData.IsVisibleInMonitor(), hidden.batchData.IsVisibleInMonitor(),
                           waiting.batchData.IsVisibleInMonitor()};
    };
    for (const bool isKept : {false, true}) {
        SCOPED_TRACE(isKept ? "kept" : "walked");
        if (isKept) {
            EXPECT_TRUE(IsListKept(0, 1 << kDefault, seen));
        } else {
            Cull(0, 1 << kDefault, {});
        }
        EXPECT_EQ(marks(), (std::vector{true, false, false}));
        if (isKept) {
            EXPECT_TRUE(IsListKept(1, 1 << kHidden, hidden));
        } else {
            EXPECT_EQ(Cull(1, 1 << kHidden, {&hidden, &waiting}), (std::vector{true, false}));
        }
        EXPECT_EQ(marks(), (std::vector{true, true, true}));
    }
    // From outside the culling, which then walks.
    seen.batchData.SetVisibleInMonitor(false);
    Cull(0, 1 << kDefault, {});
    EXPECT_EQ(marks(), (std::vector{true, false, false}));
}

// Each quality level draws the rendering layers limited to it or to a lower one, and those drawn at every level; the
// interface camera draws them all at any level.
TEST_F(BatchCulling, EachQualityLevelDrawsTheRenderingLayersItAllows) {
    // Limited to the best, to good and better, to normal and better, then the default, toon edge and x-ray layers,
    // and one that no level draws.
    std::vector<const RGUIRenderer*> renderers;
    for (const int mask : {32, 64, 128, 1, 512, 2048, 2}) {
        RGUIMeshRenderer& renderer = Add("a", {20.0f + 20.0f * static_cast<float>(renderers.size()), 20});
        renderer.SetRenderingLayerMask(mask);
        renderers.push_back(&renderer);
    }
    StepFrames(1);
    const std::vector<bool> expected[] = {{true, true, true, true, true, true, false},
                                          {false, true, true, true, true, true, false},
                                          {false, false, true, true, true, true, false},
                                          {false, false, false, true, true, true, false}};
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        RBatchPipelineSettings::SetQualityLevel(level);
        EXPECT_EQ(Cull(0, 1 << kDefault, renderers), expected[level]);
        EXPECT_EQ(Cull(0, 1 << kDefault, renderers, true), expected[0]) << "the interface camera";
    }
}

// Renderers are drawn in the order of the queue and the sorting order, and then kept together by what lets them share
// a draw: the material, then the keywords and the mesh, or, with ranged buffers, the mesh before the material. Each
// key wraps as 32-bit arithmetic does.
TEST_F(BatchStage, SortKeysWeighTheQueueTheOrderTheMaterialTheKeywordsAndTheMesh) {
    Define("cut", R"({"shader": "Qel/Unlit", "keywords": ["_ALPHA_TEST"]})");
    Boot();
    RGUIMeshRenderer& renderer = Add("cut", {20, 20});
    RBatchRendererData& data = renderer.batchData;
    StepFrames(1);
    const RBatchMaterial& material = data.batchMaterial;
    ASSERT_EQ(material.GetRenderQueue(), 2000);
    ASSERT_GT(material.keywordIndex, 0);
    EXPECT_EQ(data.batchSortingOrder1, 1'000'002'000);

    renderer.SetSortingOrder(-7);
    data.SetGPUSkinAnimMode(2);
    data.SetUsePostEffect(true);
    data.CalcBatchSortingOrder();
    const auto wrap = [](int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); };
    const int64_t mesh = data.mesh->GetInstanceID(), shared = material.sharedMaterialId;
    ASSERT_GT(shared, 0);
    EXPECT_EQ(data.batchSortingOrder1, 2000 - 70'000 + 1'000'000'000);
    EXPECT_EQ(data.batchSortingOrder2, wrap(shared * 1'000'000));
    EXPECT_EQ(data.batchSortingOrder3, wrap(200 + material.keywordIndex * 1000 + mesh * 100'000 + 1));

    const KeptValues keep(RBatchCore::batchBufferType);
    RBatchCore::batchBufferType = BatchBufferType::RangeCBuffer;
    data.CalcBatchSortingOrder();
    EXPECT_EQ(data.batchSortingOrder2, wrap(200 + mesh * 100'000 + 1)) << "no keywords";
    EXPECT_EQ(data.batchSortingOrder3, wrap(shared * 1'000'000));
}

// A GPU-skinned renderer is drawn only once its bone texture, its frame length and the texture's width in its rows are
// there; on the inside network each lack is reported.
TEST_F(BatchCulling, AGpuSkinnedRendererIsDrawnOnlyWithTheBonesItsRowsWereMadeFor) {
    const KeptValues keep(SystemInfos::s_isInsideNetWork);
    SystemInfos::s_isInsideNetWork = true;
    RGUIMeshRenderer& renderer = Add("a", {20, 20});
    renderer.batchData.SetGPUSkinRenderer(true);
    const auto bones = MakeRef<RTexture2D>(512, 4, host::TextureFormat::RGBAHalf, 1, true, false);
    const struct {
        const char* what;
        RTexture* texture;
        float frameLength, width;
        const char* report;
    } cases[] = {
        {"no bone texture", nullptr, 1, 512, "BoneTexture贴图未准备好"},
        {"no frame length", bones.Get(), 0, 512, "GpuSkinInfo数据异常, frameLength为0"},
        {"rows for a texture 256 wide", bones.Get(), 1, 256, "纹理大小不一致"},
        {"ready", bones.Get(), 1, 512, nullptr},
    };
    for (const auto& [what, texture, frameLength, width, report] : cases) {
        SCOPED_TRACE(what);
        LogCapture log;
        renderer.batchData.SetSkinRows(texture, {Vector4(), {0, frameLength, 0, 0}, {0, 0, width, 0}, Vector4()});
        EXPECT_EQ(Cull(0, 1 << kDefault, {&renderer}), std::vector{report == nullptr});
        if (report) {
            EXPECT_EQ(log.Count(Format("[RBatchRendererData] BigBug!!! {0}", report)), 1);
        }
    }
}

}  // namespace
}  // namespace skiff::test
