/*
 * Steps frames over a chain of four probe nodes, a to d, and compares as text which hooks the UI
 * pass called on them. A probe notes a hook as `hook:node` in `heard` before the test's `reaction`
 * runs, which is how a test acts from inside a pass. The order read back is calc from child to
 * parent, then control and render from parent to child. The later tests turn to component kinds,
 * pool group ids, colour conversion and signals. Part of what those touch, such as the exclusion
 * mask of RGUICore, is static and outlives a single test.
 */
#include <array>
#include <tuple>

#include "host/input/event_system.h"
#include "host/render/renderer.h"
#include "host/scene/transform.h"
#include "object/com_core.h"
#include "object/com_kinds.h"
#include "object/entity.h"
#include "object/execute_event.h"
#include "object/probe.h"
#include "object/signal.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "support/kept_values.h"
#include "support/log_capture.h"
#include "ui/canvas/rect_transform.h"

namespace skiff::test {
namespace {

// The filter for `Heard`, which leaves out any other hook a probe notes. A test that cares for one
// step passes that hook alone.
constexpr std::string_view kPassHooks = "calc control render";

/// Stands where a layout would, and asks for whatever sizes it is given.
struct Sized : RGUICom {
    // The argument is ignored, so the same sizes come back whatever is asked for. Sized overrides
    // no step of the pass, so adding one to a node puts no entry of its own into the expected
    // strings.
    LayoutSize GetLayoutElementSize(int) override { return size; }
    int GetLayoutPriority() const override { return priority; }

    // Given as minimum, preferred and flexible size, in that order; a negative or NaN value counts
    // as not given.
    LayoutSize size;
    int priority = 0;
};

class UiPass : public ProbeTest {
protected:
    // The kind replacements are members, so they are in force before this body builds the tree.
    // The two passes use up the marks that building leaves, so a test starts with nothing queued.
    UiPass() {
        a = world.Build(Probed("a", {Probed("b", {Probed("c", {Probed("d")})})}));
        b = a->firstChild;
        c = b->firstChild;
        d = c->firstChild;
        Pass();
        Pass();
    }

    // Clears before it steps, so the text holds what this step caused and nothing from the calls
    // leading up to it.
    std::string Pass(std::string_view hooks = kPassHooks) {
        heard.clear();
        StepFrames();
        return Heard(hooks);
    }

    // Kept in members so that they last as long as the fixture. The tests' static_casts to Sized
    // rely on them, since GetOrAddCom returns a plain RGUICom.
    const ComKinds::Replacement gridKind = ComKinds::Replace(Kind<Sized>(ComType::GridLayoutGroup));
    const ComKinds::Replacement elementKind = ComKinds::Replace(Kind<Sized>(ComType::LayoutElement));
    RGUINode *a, *b, *c, *d;
};

// b and c carry a layout and a carries none, so a resize of d takes in d, c and b but stops short
// of a.
TEST_F(UiPass, AResizeLaysOutTheParentsInTheSamePass) {
    for (RGUINode* layout : {b, c}) layout->GetOrAddCom(ComType::GridLayoutGroup);
    // Two resizes before one frame still give one visit per node and step.
    d->rectTransform->SetSizeDelta({10, 10});
    d->rectTransform->SetSizeDelta({20, 20});
    EXPECT_EQ(Pass(), "calc:d calc:c calc:b control:b control:c control:d render:b render:c render:d");
    EXPECT_EQ(Pass(), "");

    // Moving a node changes no size, so it queues neither the node nor the layouts above it.
    d->rectTransform->SetAnchoredPosition({5, 5});
    EXPECT_EQ(Pass(), "");
    d->SetGoActive(false);
    // Switching d off lays its parents out again. d itself gets no calc and no control any more,
    // but its render still comes.
    EXPECT_EQ(Pass(), "calc:c calc:b control:b control:c render:b render:c render:d");
}

TEST_F(UiPass, AMarkMadeWhileRenderingWaitsAndAFailureStaysWithItsNode) {
    reaction = [&](Probe& probe, std::string_view hook) {
        // Without the check on the node, b's render would throw as well, and the test could not
        // tell a failure that stays with its node from one that spreads.
        if (hook != "render" || probe.node != a) return;
        RGUINodeTree::SetDirty(d);
        throw std::runtime_error("cannot render");
    };
    RGUINodeTree::SetDirty(a);
    RGUINodeTree::SetDirty(b);
    // a is noted before it throws, b still renders after the failure, and d, marked during the
    // render step, is missing here.
    EXPECT_EQ(Pass("render"), "render:a render:b");
    EXPECT_TRUE(log.Has("cannot render"));
    // d's turn comes one pass later. a does not return, so a failed render is not tried again by
    // itself.
    EXPECT_EQ(Pass("render"), "render:d");
}

TEST_F(UiPass, ASwitchedOffLogicRootParksItsNodes) {
    host::GameObject* layer = world.GetLayer()->GetGameObject();
    RGUINodeTree::SetIsOffLoigcInLogicRoot(layer, true);
    // b is marked twice on purpose: once the root is switched on again, it may appear just once.
    for (RGUINode* node : {b, c, d, b}) RGUINodeTree::SetDirty(node);
    b->SetGoActive(false);
    EXPECT_EQ(Pass(), "");
    EXPECT_TRUE(a->IsOffUILogic());

    // d leaves for a layer whose logic is still on, and its parked mark is served there in the
    // next pass.
    d->SetTransformParent(world.GetLayer("EffectLayer"), false);
    EXPECT_EQ(Pass("render"), "render:d");
    Pass();
    RGUINodeTree::SetIsOffLoigcInLogicRoot(layer, false);
    // b and c are inactive by now, so they get the render without the layout steps, as d did after
    // its switch-off in the resize test. a comes along although no line here marks it directly,
    // and d stays away because it has moved out.
    EXPECT_EQ(Pass(), "calc:a control:a render:a render:b render:c");
    EXPECT_EQ(Pass(), "");
}

TEST_F(UiPass, NodesOutOfThePassAreNeitherQueuedNorVisited) {
    // The flag makes SetDirty refuse the mark at once, so Dirty is not even set.
    d->SetFlag(RGUINodeFlag::IgnoreDirty);
    RGUINodeTree::SetDirty(d);
    EXPECT_FALSE(d->HasFlag(RGUINodeFlag::Dirty));
    EXPECT_EQ(Pass(), "");

    // An object made inactive is not awake, so the pass drops the mark of its making, and the one of a resume.
    RGUINode* asleep = world.Build(Probed("asleep", {}, R"("active": false,)"));
    ASSERT_EQ(asleep->activeState, ActiveState::UnAwake);
    EXPECT_EQ(Pass(), "");
    RGUINodeTree::SetDirty(asleep);
    EXPECT_FALSE(asleep->HasFlag(RGUINodeFlag::Dirty));
    // The same call was refused two lines above; the resume flag lets the mark in although the
    // node is still not awake.
    asleep->SetFlag(RGUINodeFlag::ResumeUILogic);
    RGUINodeTree::SetDirty(asleep);
    EXPECT_TRUE(asleep->HasFlag(RGUINodeFlag::Dirty));
    EXPECT_EQ(Pass(), "");
    EXPECT_FALSE(asleep->HasFlag(RGUINodeFlag::Dirty)) << "it may be marked again";
}

// A forced rebuild runs the layout steps at once, without a frame, on the marked nodes from b
// downwards: d and b, but not a above it nor the unmarked c. It renders nothing and takes nothing
// off the queue, so the next pass still finds a, b and d.
TEST_F(UiPass, AForcedRebuildLeavesTheNodesQueued) {
    for (RGUINode* node : {a, b, d}) RGUINodeTree::SetDirty(node);
    RGUINodeTree::ForceRebuildLayoutImmediate(b->GetGameObject());
    EXPECT_EQ(Heard(kPassHooks), "calc:d calc:b control:b control:d");
    EXPECT_EQ(Pass("render"), "render:a render:b render:d");
}

TEST_F(UiPass, DepthHasNoLimit) {
    RGUINode* deep = d;
    // Each new node becomes the parent of the next, which puts the last one 300 levels below d. It
    // alone gets a probe, so the others pass unheard.
    for (int i = 0; i < 300; ++i) deep = RGUIGameObjects::CreateRectTransformNode("deep", deep->transform);
    deep->GetOrAddCom<Probe>();
    EXPECT_EQ(Pass("render"), "render:deep");
    // Destroying the top node takes the whole chain with it, so the teardown is put to the same
    // depth as the pass.
    RGUIGameObjects::Destroy(a->GetGameObject());
    world.Drain();
}

TEST_F(UiPass, ANewChildInheritsTheClipRectInItsOneRender) {
    // Set before the child exists, so the child can have the rectangle from nowhere but its
    // parent. The points below lie inside and outside it on x: 5 is within 0 to 10, 15 is not.
    c->KeepClipRect(true, true, {0, 0, 10, 10});
    RGUINode* child = RGUIGameObjects::CreateRectTransformNode("child", c->transform);
    child->GetOrAddCom<Probe>();
    EXPECT_EQ(Pass("render"), "render:child");
    EXPECT_TRUE(child->RaycastInParentMask({5, 5}, nullptr));
    EXPECT_FALSE(child->RaycastInParentMask({15, 5}, nullptr));
    // Taking the clip rect over is part of that render, and asks for no other.
    EXPECT_EQ(Pass("render"), "");
}

// Each of the three sizes is settled by itself. The reporter of higher priority wins if its value
// is given, otherwise the next one is asked; a size that nobody gives is 0, and the preferred size
// is raised to at least the minimum.
TEST_F(UiPass, LayoutSizesGoByPriorityThenBySize) {
    auto* group = static_cast<Sized*>(d->GetOrAddCom(ComType::GridLayoutGroup));
    auto* element = static_cast<Sized*>(d->GetOrAddCom(ComType::LayoutElement));
    group->size = {0, 100, -1};
    element->priority = 1;
    // The group always offers {0, 100, -1} at the lower priority. In the first case the preferred
    // 100 comes from the group. In the second the element's 50 beats 100 by priority, and its NaN
    // ends as 0. In the third the group's 100 is lifted to the minimum of 120.
    const std::pair<LayoutSize, std::array<float, 3>> cases[] = {
        {{20, -1, -1}, {20, 100, 0}}, {{20, 50, NAN}, {20, 50, 0}}, {{120, -1, 2}, {120, 120, 2}}};
    for (const auto& [asked, expected] : cases) {
        element->size = asked;
        const LayoutSize size = d->comBlock->GetBlockLayoutElementSize(0);
        EXPECT_EQ((std::array{size.minSize, size.preferredSize, size.flexibleSize}), expected);
    }
    // Of two reporters at one priority, the larger value of each kind stands, whichever of them comes first.
    element->priority = 0;
    element->size = {20, 50, 3};
    const LayoutSize size = d->comBlock->GetBlockLayoutElementSize(0);
    // Against the group's {0, 100, -1} the larger values are 20 from the element, 100 from the
    // group and 3 from the element.
    EXPECT_EQ((std::array{size.minSize, size.preferredSize, size.flexibleSize}), (std::array<float, 3>{20, 100, 3}));
}

TEST_F(UiPass, EventsReachEnabledHandlersOfActiveNodes) {
    struct Clickable : RGUICom, host::PointerClickHandler {
        void OnPointerClick(host::PointerEvent&) override {}
    };
    const auto clickableKind = ComKinds::Replace(Kind<Clickable>(ComType::Button));
    RGUICom* button = d->GetOrAddCom(ComType::Button);
    // Collects into a fresh list on each call, so a count never includes handlers found by an
    // earlier one.
    const auto count = [&](host::UiEventKind kind) {
        std::vector<host::UiHandler*> handlers;
        RGUIExcuteEvent().GetEventList(*d->GetGameObject(), kind, handlers);
        return handlers.size();
    };
    EXPECT_EQ(count(host::UiEventKind::PointerClick), 1u);
    // Clickable implements the click interface alone, so a press finds no handler on the same
    // node.
    EXPECT_EQ(count(host::UiEventKind::PointerDown), 0u);
    button->SetIsEnabled(false);
    EXPECT_EQ(count(host::UiEventKind::PointerClick), 0u);
    button->SetIsEnabled(true);
    // Between the awake and enable sweeps only a node whose object is active and enabled counts as active.
    d->SetActiveState(ActiveState::Awake);
    EXPECT_EQ(count(host::UiEventKind::PointerClick), 0u);
    d->SetFlag(RGUINodeFlag::AwakeAndWaitEnable);
    EXPECT_EQ(count(host::UiEventKind::PointerClick), 1u);
    // Puts d back to fully enabled, so that the last count can drop to 0 only because its ancestor
    // a is switched off.
    d->ClearFlag(RGUINodeFlag::AwakeAndWaitEnable);
    d->SetActiveState(ActiveState::Enable);
    a->SetGoActive(false);
    EXPECT_EQ(count(host::UiEventKind::PointerClick), 0u);
}

// A node's block calls only the components whose class has a step of the pass, wherever in its line the step came
// from.
TEST(ComponentKinds, AKindHasTheStepsOfThePassThatItsClassOrAnyAboveItOverrides) {
    // The rows list calc, control and render in that order. This is a plain TEST without the
    // fixture's replacements, so Find gives the real grid kind with its two layout steps, while
    // the row "none" describes a Sized kind that is not registered.
    struct CalcOnly : RGUICom {
        void OnCalcLayout() override {}
    };
    // Overrides nothing itself, so all three of its steps have to be found in Probe.
    struct Heir : Probe {};
    const std::tuple<std::string_view, ComKind, std::array<bool, 3>> cases[] = {
        {"none", Kind<Sized>(ComType::GridLayoutGroup), {false, false, false}},
        {"calc", Kind<CalcOnly>(ComType::GridLayoutGroup), {true, false, false}},
        {"all", Kind<Probe>(), {true, true, true}},
        {"inherited", Kind<Heir>(), {true, true, true}},
        {"text", *ComKinds::Find(ComType::Text), {false, true, true}},
        {"emoji text", *ComKinds::Find(ComType::EmojiText), {false, true, true}},
        {"image", *ComKinds::Find(ComType::Image), {false, false, true}},
        {"fitter", *ComKinds::Find(ComType::ContentSizeFitter), {true, false, false}},
        {"grid", *ComKinds::Find(ComType::GridLayoutGroup), {true, true, false}},
        {"rect", *ComKinds::Find(ComType::RectTransform), {false, false, false}},
    };
    for (const auto& [name, row, steps] : cases) {
        EXPECT_EQ((std::array{row.hasCalcLayout, row.hasControlLayout, row.hasRender}), steps) << name;
    }
}

TEST_F(UiPass, AComponentAddedDuringAStepTakesItsStepsInTheSamePass) {
    struct Late : RGUICom {
        void OnCalcLayout() override { seen->push_back("calc:late"); }
        void OnControlLayout() override { seen->push_back("control:late"); }
        void OnRender() override { seen->push_back("render:late"); }
        // Has to be set right after the component is added, since its steps write through it
        // without a check.
        std::vector<std::string>* seen = nullptr;
    };
    const auto lateKind = ComKinds::Replace(Kind<Late>(ComType::UIAttachName));
    // Components without steps come before and after it in the block.
    d->GetOrAddCom(ComType::GridLayoutGroup);
    std::string_view addingHook = "calc";
    reaction = [&](Probe& probe, std::string_view hook) {
        // The look-up keeps the component from being added again on the second resize, where it
        // takes its steps as a member that is already there.
        if (hook != addingHook || probe.node != d || d->comBlock->GetCom(ComType::UIAttachName)) return;
        static_cast<Late*>(d->GetOrAddCom(ComType::UIAttachName))->seen = &heard;
        d->GetOrAddCom(ComType::LayoutElement);
    };
    d->rectTransform->SetSizeDelta({10, 10});
    EXPECT_EQ(Pass(), "calc:d calc:late control:d control:late render:d render:late");
    d->rectTransform->SetSizeDelta({20, 20});
    EXPECT_EQ(Pass(), "calc:d calc:late control:d control:late render:d render:late");
    d->comBlock->GetCom(ComType::UIAttachName)->SetIsEnabled(false);
    // Uses up whatever the switch itself marked, so the next string shows the resize alone.
    Pass();
    d->rectTransform->SetSizeDelta({30, 30});
    // A render reaches a component whatever its switch says.
    EXPECT_EQ(Pass(), "calc:d control:d render:d render:late");

    // A new node whose block has no Late component yet, to repeat the addition one step later in
    // the pass.
    RGUINode* e = world.Build(Probed("e"));
    addingHook = "render";
    reaction = [&](Probe& probe, std::string_view hook) {
        if (hook != addingHook || probe.node != e || e->comBlock->GetCom(ComType::UIAttachName)) return;
        static_cast<Late*>(e->GetOrAddCom(ComType::UIAttachName))->seen = &heard;
    };
    e->rectTransform->SetSizeDelta({10, 10});
    // Added during the render step, the component gets that render, but the calc and control steps
    // have gone by and are not made up for.
    EXPECT_EQ(Pass(), "calc:e control:e render:e render:late");
}

// Group ids are sums of bits. 10 is 8 + 2, two bits for the three kinds given. In 96 | 30, the 30
// (2 + 4 + 8 + 16) is dropped as UI, 96 (32 + 64) stays and the base bit 1 is added, which makes
// 97.
TEST(ComponentGroups, ExcludedKindsLeaveThePoolKey) {
    constexpr ComType kinds[] = {ComType::Image, ComType::RectTransform, ComType::Canvas};
    EXPECT_EQ(RGUICore::CalcComponentGroupId(kinds), 10);
    EXPECT_EQ(RGUICore::CalcComponentGroupIdExcludeUI(96 | 30), 97);
    RGUICore::isUseRAnimator = true;
    RGUICore::MarkExcludeComponentTypes(true, false);
    EXPECT_EQ(RGUICore::GetExcludeComponentGroupId(), 48128);
    RGUICore::MarkExcludeComponentTypes(true, true);
    // With both arguments true the mesh bits 32 and 64 are excluded too, so that only the base bit
    // 1 remains of 96.
    EXPECT_EQ(RGUICore::CalcComponentGroupIdExcludeUI(96), 1);
    EXPECT_EQ(RGUICore::GetComponentTypes(97, true).size(), 1u);

    // The object engine's start marks them from the batch renderer's switches as they stand.
    const KeptValues keep(RBatchEngine::isUseRBatchDraw, RBatchCore::isStripRenderer);
    // Empties the mask first, so that the value checked below can only come from Initialize.
    RGUICore::MarkExcludeComponentTypes(false, false);
    RBatchEngine::isUseRBatchDraw = true;
    RBatchCore::isStripRenderer = false;
    RGUICore::Initialize();
    EXPECT_EQ(RGUICore::GetExcludeComponentGroupId(), 48128);
    RBatchEngine::isUseRBatchDraw = false;
    // A second start works the mask out anew instead of adding to the old one, so it falls back to
    // 0.
    RGUICore::Initialize();
    EXPECT_EQ(RGUICore::GetExcludeComponentGroupId(), 0);
}

// Host types convert back to their kinds, and only those that objects are made with count as host components.
TEST(ComponentGroups, HostTypesConvertToTheirKindsUnlessExcluded) {
    KeptValues keep(RGUICore::isUseRAnimator);
    EXPECT_TRUE(RGUICore::GetComTypes(0).empty());
    // 7 is 1 + 2 + 4, and the kinds come back in the order of their bits, lowest first.
    EXPECT_THAT(RGUICore::GetComTypes(7),
                testing::ElementsAre(ComType::Transform, ComType::RectTransform, ComType::CanvasRenderer));

    RGUICore::MarkExcludeComponentTypes(false, false);
    EXPECT_EQ(RGUICore::TryConvertOrvelComToRGUICom(typeid(host::Transform), true), ComType::Transform);
    EXPECT_TRUE(RGUICore::IsOrvelComponentType(typeid(host::MeshFilter)));
    EXPECT_EQ(RGUICore::GetComponentTypes(97, false).size(), 4u) << "the entity, the transform and the two meshes";

    EXPECT_EQ(RGUICore::CalcComponentGroupId(std::span<const HostComponentType>{}), 1);
    const HostComponentType made[] = {HostComponentType::Of<RGUIEntity>(), HostComponentType::Of<host::MeshRenderer>()};
    // The entity type adds no bit of its own: the 1 is there even for an empty list, and 64 stands
    // for the mesh renderer.
    EXPECT_EQ(RGUICore::CalcComponentGroupId(made), 1 | 64);

    RGUICore::MarkExcludeComponentTypes(true, true);
    EXPECT_FALSE(RGUICore::IsOrvelComponentType(typeid(host::MeshFilter)));
    EXPECT_EQ(RGUICore::TryConvertOrvelComToRGUICom(typeid(host::MeshFilter), true), std::nullopt);
    // The last argument decides whether the exclusions count. With false, an excluded host type
    // still converts; the entity has no kind in either case.
    EXPECT_EQ(RGUICore::TryConvertOrvelComToRGUICom(typeid(host::MeshFilter), false), ComType::MeshFilter);
    EXPECT_EQ(RGUICore::TryConvertOrvelComToRGUICom(typeid(RGUIEntity), false), std::nullopt);
    // The mask is static, so it is emptied again for whatever test runs next.
    RGUICore::MarkExcludeComponentTypes(false, false);

    LogCapture log;
    EXPECT_EQ(RGUICore::GetComponentGroupId(-5, 2), 0);
    EXPECT_TRUE(log.Has("[RGUICore] GetComponentGroupId, rguiData不存在, BigBug!!! -5, 2"));
}

// A start takes the host's colour space anew, whatever a run before it used.
TEST_F(ProbeTest, VertexColoursFollowTheColourSpaceThatAStartFinds) {
    KeptValues keep(RGUICore::isLinearColorSpace);
    RGUICore::isLinearColorSpace = true;
    const Color grey(0.5f, 0.5f, 0.5f, 0.5f);
    const Color linear = RGUICore::ConvertColor(grey);
    // The sRGB curve gives ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.2140. Alpha is not a colour
    // value and stays 0.5.
    EXPECT_NEAR(linear.r, 0.2140f, 1e-4f);
    EXPECT_EQ(linear.a, 0.5f);
    EXPECT_EQ(RGUICore::ConvertColor(Color(0.5f, 0.5f, 0.5f + 1e-6f, 0.5f)), linear) << "a near colour is the same";
    // 0.02 lies below the curve's threshold of 0.04045, where the conversion is a plain division
    // by 12.92.
    EXPECT_NEAR(RGUICore::ConvertColor(Color(0.02f, 1, 2, 1)).r, 0.02f / 12.92f, 1e-6f);

    RGUICore::Initialize();
    // The start overwrote the true set above with the test host's colour space, so colours now
    // pass through unchanged.
    EXPECT_FALSE(RGUICore::isLinearColorSpace);
    EXPECT_EQ(RGUICore::ConvertColor(grey), grey);
}

TEST(Signal, ListenersMayLeaveWhileItFires) {
    RGUISignal signal;
    std::string calls;
    const auto note = [&](char name) { return [&calls, name](std::string_view, auto*) { calls += name; }; };
    // Both handles are captured by reference, because the first listener is made before `later`
    // exists and before `own` is assigned. Both are set by the time the signal fires.
    RGUISignalHandle* later = nullptr;
    RGUISignalHandle* own = signal.Add(
        [&](std::string_view, auto*) {
            later->Dispose();
            own->Dispose();
            // It gets the handle that this one-shot listener had, and must outlive that.
            signal.Add(note('n'), false);
        },
        true);
    signal.Add(note('a'), false);
    signal.Add(note('1'), true);
    later = signal.Add(note('x'), false);

    // The first firing gives "a1": x was disposed of before its turn, and n, added while firing,
    // is not called yet. The second gives "an", since the one-shot 1 has gone.
    signal.Invoke("", nullptr);
    signal.Invoke("", nullptr);
    signal.Clear();
    // Disposing of a handle whose listener has long gone must do no harm, even after Clear.
    own->Dispose();
    signal.Invoke("", nullptr);
    EXPECT_EQ(calls, "a1an");
}

}  // namespace
}  // namespace skiff::test
