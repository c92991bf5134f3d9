// The app's UI behaviours in the real client, with real SDL clicks: host behaviours on the objects of engine nodes,
// heard through the object engine's event hook.

#include <gmock/gmock.h>

#include "assets/host_components.h"
#include "gameplay/ui/cell_node_list.h"
#include "gameplay/ui/pass_through.h"
#include "gameplay/ui/press_activator.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "support/frames.h"
#include "support/game/ui.h"

namespace skiff::Vantrel {
namespace {

/// Writes down what it hears, in order.
class Recorder final : public host::Behaviour, public host::SubmitHandler, public host::PointerClickHandler {
public:
    void OnSubmit(host::UiEvent&) override { heard += "submit "; }
    void OnPointerClick(host::PointerEvent&) override { heard += "click "; }

    std::string heard;
};

class PassThrough : public testing::Test {
protected:
    host::GameObject& ObjectOf(std::string_view path) { return *ui.Find(path)->GetGameObject(); }
    int SiblingIndex(std::string_view path) { return ObjectOf(path).GetTransform()->GetSiblingIndex(); }
    std::string LastNode() {
        const RGUINode* last = ui.Find()->firstChild;
        while (last && last->nextBrother) last = last->nextBrother;
        return last ? last->GetGameObject()->GetName() : "";
    }

    test::Ui ui;
};

TEST_F(PassThrough, AClickOnAPenetratingElementReachesTheButtonUnderItAsSubmitThenClick) {
    // The cover reaches past the button on the right, where nothing lies under it.
    ui.Show(R"({"RectTransform": {"stretch": true}, "children": [
        {"name": "Button", "RectTransform": {"sizeDelta": [100, 60]}, "Image": {"color": "#00ff00"}, "Button": {}},
        {"name": "Cover", "RectTransform": {"sizeDelta": [100, 60], "anchoredPosition": [60, 0]},
         "Image": {"color": "#0000ff80"}}]})");
    ObjectOf("Cover").AddComponent<PenetratEvent>();
    auto* recorder = ObjectOf("Button").AddComponent<Recorder>();
    ASSERT_EQ(ui.Run("clicks = 0; Find('Button', 'Button'):AddClickListener(function() clicks = clicks + 1 end)"), "");
    test::StepFrames();

    test::Click(ui.PointOf("Cover", {0.2f, 0.5f}));
    EXPECT_EQ(recorder->heard, "submit click ");
    EXPECT_EQ(ui.Eval("clicks"), "2") << "the engine's button hears both the submit and the click";

    // Alone under the pointer, the click ends with the cover.
    test::Click(ui.PointOf("Cover", {0.9f, 0.5f}));
    EXPECT_EQ(recorder->heard, "submit click ");
    EXPECT_EQ(ui.Eval("clicks"), "2");

    // Switched off, the cover takes the click itself and nothing reaches the button.
    ObjectOf("Cover").GetComponent<PenetratEvent>()->SetEnabled(false);
    test::Click(ui.PointOf("Cover", {0.2f, 0.5f}));
    EXPECT_EQ(ui.Eval("clicks"), "2");
}

TEST_F(PassThrough, APressedElementComesToTheFrontOfItsFiveSiblingsWhileThePointerHoldsIt) {
    std::string children;
    for (int i = 0; i < 5; ++i) {
        children += Format(R"({0}{{"name": "Item{1}", "RectTransform": {{"sizeDelta": [40, 40],
            "anchoredPosition": [{2}, 0]}}, "Image": {{}}}})",
                           i ? "," : "", i, -100 + 50 * i);
    }
    ui.Show(Format(R"({{"RectTransform": {{"stretch": true}}, "children": [{0}]}})", children));
    auto* activator = ObjectOf("Item2").AddComponent<PressActivator>();
    test::StepFrames();
    EXPECT_EQ(activator->count, 5);
    EXPECT_EQ(activator->real_index, 2);

    const Vector2 on = ui.PointOf("Item2"), off = ui.PointOf("Item4", {0.5f, 1.5f});
    test::PressMouse(on);
    EXPECT_EQ(SiblingIndex("Item2"), 4);
    EXPECT_EQ(LastNode(), "Item2") << "the node follows, so that it is drawn last";
    test::ReleaseMouse(on);
    EXPECT_EQ(SiblingIndex("Item2"), 2);

    // Dragged out while pressed it goes back, and dragged in again it comes to the front.
    test::PressMouse(on);
    test::MoveMouse(off);
    EXPECT_EQ(SiblingIndex("Item2"), 2);
    test::MoveMouse(on);
    EXPECT_EQ(SiblingIndex("Item2"), 4);

    // Disabled while pressed it goes back; disabled unpressed it stays where it is.
    activator->SetEnabled(false);
    EXPECT_EQ(SiblingIndex("Item2"), 2);
    EXPECT_FALSE(activator->is_click);
    test::ReleaseMouse(on);
    activator->SetEnabled(true);
    activator->SetEnabled(false);
    EXPECT_EQ(SiblingIndex("Item2"), 2);
}

// An element at the root of its scene has no parent to count: it starts with the count it was given.
TEST_F(PassThrough, AnActivatorWithoutAParentKeepsItsCount) {
    const Ref<host::GameObject> alone = host::GameObject::Create("Alone");
    auto* activator = alone->AddComponent<PressActivator>();
    test::StepFrames();
    EXPECT_EQ(activator->count, 0);
    EXPECT_EQ(activator->real_index, alone->GetTransform()->GetSiblingIndex());
    alone->Destroy();
}

// Host templates carry these types, whose work (where there is any) an engine component does; each must be a known
// name, so that a template that carries one loads without a word about it.
constexpr std::string_view kShellNames[] = {
    // Actors and cameras.
    "ActorAnimController", "ActorAttachment", "ActorQingGong", "ActorRender", "AttachObject", "ChangeSkin",
    "CharacterGhost", "MoveableObject", "CameraFadeInAndOut", "CameraFollow", "CameraShake", "Clickable",
    "ClickableObject", "ClickManager", "UICameraSnapshotK7", "UISceneCameraFollow",
    // The app's behaviours.
    "AttachTransform", "CGController", "Fazhen", "OverrideOrderGroupMgr", "Projectile", "ProjectileMulitiply",
    "ProjectileSingle", "SafeAreaAdpater", "UI3DModel", "UI3DShadow", "UIEffect", "UIGrey", "UIOverrideOrder",
    "UIReAdjustLocalPosToInt", "LimitSceneEffects",
    // Controls, lists, texts and terrain.
    "ButtonClickScale", "ButtonClickSound", "CircleLayoutGroup", "DropdownEx", "FloatTween", "ImageFont",
    "ListViewCell", "ListViewPageScroll", "ListViewSimpleDelegate", "LoopScrollView", "NodePrefabList",
    "PageViewSimpleDelegate", "ResolutionAdapter", "ResolutionImageAdapter", "RotateFloatTween", "TextInputLimitChar",
    "TextSpacing", "HostUIText", "UIAttachName", "UIFollowDistance", "UIFollowTarget", "UIJoystick", "UIMouseClick",
    "UIPrefabPanel", "UITweener", "VirticalText", "ShrinkButton", "TerrainBillBObjSC", "TerrainPartSC",
    "TerrainPlantObjSC",
    // Namespaced.
    "EmojiTextSpace.EmojiText", "Vantrel.QualityControlActive", "Vantrel.LookTarget", "Game.AttachSkin",
    "Game.AttachSkinObject", "Game.GameObjectAttach"};

TEST_F(PassThrough, EveryComponentShellIsAKnownHostType) {
    ui.Boot();
    for (const std::string_view name : kShellNames) EXPECT_NE(HostComponents::Find(name), nullptr) << name;
}

TEST(CellNodeList, RunsItsActionsOnEnableAndDisableAndNothingWithoutThem) {
    test::StepFrames();
    host::GameObject* object = host::GameObject::Create("Cell");
    auto* list = object->AddComponent<BaseCellNodeList>();
    std::string calls;
    object->SetActive(false);
    object->SetActive(true);
    list->RegisterEnableCallback([&] { calls += "on "; }, [&] { calls += "off "; }, "key");
    object->SetActive(false);
    list->SetEnabled(true);
    object->SetActive(true);
    EXPECT_EQ(calls, "off on ");
    list->UnRegisterEnableCallback();
    list->SetEnabled(false);
    list->SetEnabled(true);
    EXPECT_EQ(calls, "off on ");
    object->Destroy();
}

}  // namespace
}  // namespace skiff::Vantrel
