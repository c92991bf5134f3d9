/*
 * Drives buttons, press feedback, toggles and toggle groups with pointer input and script calls,
 * and checks what their listeners are told and in which order. Most listeners are script functions
 * that pass a word to `Hear`, which appends it to one global string; `Heard` reads that string and
 * empties it, so an expectation covers just what came after the one before. Sound files take
 * another way, through `WebGLBridge::PlayAudioClip`, which the sound tests replace with a function
 * that notes the path.
 */
#include <gmock/gmock.h>

#include "core/system_infos.h"
#include "host/scene/transform.h"
#include "platform/bridge.h"
#include "support/game/ui.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/controls/button.h"
#include "ui/widgets/controls/click_feedback.h"
#include "ui/widgets/controls/toggle.h"

namespace skiff::test {
namespace {

class Controls : public ::testing::Test {
protected:
    // `PlayAudio` is the script function that `ClickSound` ends up in, so bundle `audio` with
    // asset `tap` is heard as `audio/tap `. The space that `Hear` puts after each word is part of
    // the expected strings.
    Controls() {
        ui.Write(Game::kEntryScript,
                 "heard = ''; function Hear(what) heard = heard .. what .. ' ' end\n"
                 "function PlayAudio(bundle, name) Hear(bundle .. '/' .. name) end");
    }

    // A failed `ASSERT_EQ` leaves only this helper, so the test that called it still runs on.
    void Run(std::string_view code) { ASSERT_EQ(ui.Run(code), ""); }
    /// What the scripts gave to `Hear` since the last call.
    std::string Heard() {
        std::string heard = ui.Eval("heard");
        Run("heard = ''");
        return heard;
    }

    Ui ui;
};

TEST_F(Controls, AButtonTakesPrimaryClicksWhileInteractableAndSurvivesItsListeners) {
    const Handle<RGUINode> button = ui.Show(R"({"Image": {}, "Button": {}})");
    // The second `AddClickListener` takes the place of the first, so `replaced` is never heard.
    Run(R"(button = Find('', 'Button')
           button:AddClickListener(function() Hear('replaced') end)
           button:AddClickListener(function() Hear('click'); error('oops') end))");
    const Vector2 point = ui.PointOf("");
    Click(point);
    Click(point, host::PointerButton::Right);
    Run("button.interactable = false");
    Click(point);
    Run("button:SetInteractable(true)");
    Click(point);
    // Of the four clicks the right one and the one while not interactable do not count. The
    // listener fails in both of the others and is still called the second time, with each error
    // logged.
    EXPECT_EQ(Heard(), "click click ");
    EXPECT_EQ(ui.log.Count("oops"), 2);

    // The listener destroys its own node and still runs to its end, as `last` shows. The second
    // click finds nothing left to call.
    Run("button:SetClickListener(function() OrvelEngine.Object.Destroy(Find('')); Hear('last') end)");
    Click(point);
    Click(point);
    EXPECT_EQ(Heard(), "last ");
    // The handle turns empty when the node is really gone, which may take some frames after
    // `Destroy`.
    EXPECT_TRUE(StepUntil([&] { return !button; }));
}

TEST_F(Controls, FeedbackScalesWhilePressedAndPlaysBothSounds) {
    // The image does not take the pointer, yet the press has to reach the node.
    RGUINode* button = ui.Show(R"({"Image": {"raycastTarget": false}, "Button": {},
        "ButtonClickScale": {"clickDownScale": 0.5}, "ButtonClickSound": {"audioPath": "tap.mp3"},
        "ClickSound": {"abName": "audio", "assetName": "tap"}})");
    std::string played;
    // The generic parameters accept whatever else the bridge passes along, and the result is a
    // default one of the type it expects.
    WebGLBridge::PlayAudioClip = [&](auto path, auto...) {
        played = path;
        return decltype(WebGLBridge::PlayAudioClip)::result_type();
    };
    PressMouse(ui.PointOf(""));
    StepSeconds(0.1);
    EXPECT_EQ(button->transform->GetLocalScale().x, 0.5f);
    ReleaseMouse(ui.PointOf(""));
    StepSeconds(0.1);
    EXPECT_EQ(button->transform->GetLocalScale().x, 1);
    // The two sounds are recorded apart and joined here, so this shows that both played but not
    // which came first.
    EXPECT_EQ(Heard() + played, "audio/tap tap.mp3");

    // Hidden in the middle of shrinking.
    PressMouse(ui.PointOf(""));
    button->SetGoActive(false);
    StepSeconds(0.1);
    // No release has come yet: hiding the node is enough to bring it back to full size.
    EXPECT_EQ(button->transform->GetLocalScale().x, 1);
    // The mouse is let go, or the next test in the process would start with it held.
    ReleaseMouse(ui.PointOf(""));
}

TEST_F(Controls, OnlyShrinkingAsksTheWidgetAndOnlyTheSoundFileNeedsBundles) {
    RGUINode* button = ui.Show(R"({"Image": {}, "Button": {}, "ButtonClickScale": {"clickDownScale": 0.5},
        "ButtonClickSound": {"audioPath": "tap.mp3"}, "ClickSound": {"abName": "audio", "assetName": "tap"}})");
    std::string played;
    WebGLBridge::PlayAudioClip = [&](auto path, auto...) {
        // Appended, not assigned, so a sound that played twice would show.
        played += path;
        return decltype(WebGLBridge::PlayAudioClip)::result_type();
    };
    Run("Find('', 'Button'):AddClickListener(function() Hear('click') end)");
    const Vector2 point = ui.PointOf("");

    button->GetCom<RGUIButton>()->SetInteractable(false);
    PressMouse(point);
    StepSeconds(0.1);
    EXPECT_EQ(button->transform->GetLocalScale().x, 1);
    ReleaseMouse(point);
    StepSeconds(0.1);
    EXPECT_EQ(button->transform->GetLocalScale().x, 1);
    EXPECT_EQ(Heard() + played, "audio/tap tap.mp3") << "a widget that is off still clicks its sounds";

    button->GetCom<RGUIButton>()->SetInteractable(true);
    played.clear();
    Click(point, host::PointerButton::Right);
    EXPECT_EQ(Heard() + played, "audio/tap tap.mp3") << "the button ignores the right button, the sounds do not";

    // The flag is static and outlives the fixture, so it is switched off for this one click and
    // put back before anything is checked.
    const bool wasAssetBundle = std::exchange(SystemInfos::s_isAssetBundle, false);
    played.clear();
    Click(point);
    SystemInfos::s_isAssetBundle = wasAssetBundle;
    EXPECT_EQ(Heard() + played, "click audio/tap ") << "loose files have no sound file to play";
}

// Without a graphic the feedback blocks the pointer itself, so the release still reaches it; with no widget it never
// shrinks.
TEST_F(Controls, FeedbackOnABareNodeCatchesThePointerButOnlyGrowsBack) {
    RGUINode* node = ui.Show(
        R"({"RectTransform": {"sizeDelta": [100, 100]}, "ButtonClickScale": {"clickUpScale": 2, "clickDownScale": 0.5}})");
    // The record does not list this component; the feedback brought it along.
    ASSERT_NE(node->GetCom(ComType::UIBlock), nullptr);
    PressMouse(ui.PointOf(""));
    StepSeconds(0.1);
    EXPECT_EQ(node->transform->GetLocalScale().x, 1);
    ReleaseMouse(ui.PointOf(""));
    StepSeconds(0.1);
    // Growing to `clickUpScale` also proves that the release arrived.
    EXPECT_EQ(node->transform->GetLocalScale(), Vector3::One() * 2);
}

// Added by code, it has no record: both scales are 0, so a release shrinks the node to nothing.
TEST_F(Controls, FeedbackAddedWithoutARecordShrinksItsNodeToNothingOnRelease) {
    RGUINode* button = ui.Show(R"({"Image": {}, "Button": {}})");
    button->GetOrAddCom<RGUIButtonClickScale>();
    // A widget that is off keeps the node as it is while pressed, so only the release moves it.
    button->GetCom<RGUIButton>()->SetInteractable(false);
    PressMouse(ui.PointOf(""));
    StepSeconds(0.1);
    EXPECT_EQ(button->transform->GetLocalScale(), Vector3::One());
    ReleaseMouse(ui.PointOf(""));
    StepSeconds(0.1);
    EXPECT_EQ(button->transform->GetLocalScale(), Vector3::Zero());
}

TEST_F(Controls, InAGroupTheOldToggleHearsFalseBeforeTheNewOneHearsTrue) {
    ui.Show(R"({"RectTransform": {"sizeDelta": [300, 100]}, "ToggleGroup": {}, "GridLayoutGroup": {}, "children": [
        {"name": "A", "Image": {"color": "#0000ff"}, "Toggle": {"group": "..", "graphic": "Mark"},
         "children": [{"name": "Mark", "Image": {"color": "#00ff00"}}]},
        {"name": "B", "Image": {}, "Toggle": {"group": "..", "actives": ["On"], "deactives": ["Off"]},
         "children": [{"name": "On"}, {"name": "Off"}]}]})");
    Run(R"(for _, name in ipairs{'A', 'B'} do
               Find(name, 'Toggle'):AddValueChangedListener(function(isOn) Hear(name .. '=' .. tostring(isOn)) end)
           end)");
    // Neither record sets `isOn`. The group has switched `A` on by itself, so its green mark
    // covers the blue image.
    EXPECT_THAT(ui.ColorAt("A"), IsColor(kGreen));
    EXPECT_FALSE(ui.Find("B/On")->IsActive());

    Click(ui.PointOf("B"));
    EXPECT_EQ(Heard(), "A=false B=true ");
    EXPECT_THAT(ui.ColorAt("A"), IsColor(kBlue));
    EXPECT_TRUE(ui.Find("B/On")->IsActive() && !ui.Find("B/Off")->IsActive());
    Click(ui.PointOf("B"));
    // The group does not let its last toggle go off, so `B` stays on, and its listener is told
    // `true` once more.
    EXPECT_EQ(Heard(), "B=true ");

    // Off and on again from inside, which must not come back to it.
    Run(R"(a = Find('A', 'Toggle')
           a:AddClickListener(function() Hear('A'); Find('B', 'Toggle').isOn = true; a.isOn = true end))");
    Click(ui.PointOf("A"));
    // `A` going on first switches `B` off, then runs the click listener. That one switches `B` on
    // and then `A` back on, which switches `B` off again. `A` appears once, so the inner change
    // did not call the listener a second time. No `A=true` or `A=false` appears either, as
    // `AddClickListener` took the place of the listener for value changes.
    EXPECT_EQ(Heard(), "B=false A B=true B=false ");
    // A click listener hears only of the toggle going on.
    Click(ui.PointOf("B"));
    EXPECT_EQ(Heard(), "B=true ");
}

// Switching one on walks every other member in order, so one that a listener switched on during the walk goes off
// again when its turn comes, and is the last one on, which the group does not let go.
TEST_F(Controls, AToggleThatAListenerSwitchesOnWhileTheGroupSwitchesOthersOffTakesItsTurn) {
    ui.Show(R"({"ToggleGroup": {}, "children": [{"name": "A", "Toggle": {"group": "..", "isOn": true}},
        {"name": "B", "Toggle": {"group": ".."}}, {"name": "C", "Toggle": {"group": ".."}}]})");
    StepFrames();
    Run(R"(for _, name in ipairs{'A', 'B', 'C'} do
               Find(name, 'Toggle'):AddValueChangedListener(function(isOn) Hear(name .. '=' .. tostring(isOn)) end)
           end
           Find('A', 'Toggle'):AddValueChangedListener(function(isOn)
               if not isOn then Find('B', 'Toggle').isOn = true end
           end)
           Find('C', 'Toggle').isOn = true)");
    // `C` goes on and the walk starts with `A`, whose listener switches `B` on. That starts a walk
    // of its own, which switches `C` off, and `B` hears `true`. Back in the first walk it is the
    // turn of `B`, now the last one on: it stays on and hears `true` again. `C` is told last, and
    // hears the state it has by then, `false`.
    EXPECT_EQ(Heard(), "A=false C=false B=true B=true C=false ");
    EXPECT_TRUE(ui.Get<RGUIToggle>("B")->GetIsOn());
}

// Once after it is enabled, before the next pass, a group switches its first toggle on when none is, or keeps only its
// first one on of those that were switched on while it was off.
TEST_F(Controls, AGroupPutsItsTogglesRightOnceAfterItIsEnabled) {
    // `group` is the record of the toggle group, `before` the toggles switched on while it is
    // inactive, `after` those on once it has run, and `heard` what the listeners got. With `BC`
    // before, `B` is the first one on and stays, and `C` goes off and hears `false`. A toggle
    // chosen by default hears of it only with `needDefaultSelectNotify`.
    const struct {
        const char* group;
        const char* before;
        const char* after;
        const char* heard;
    } cases[] = {
        {"{}", "", "A", ""},
        {R"({"needDefaultSelectNotify": true})", "", "A", "A=true "},
        {R"({"allowSwitchOff": true})", "", "", ""},
        {"{}", "BC", "B", "C=false "},
        {R"({"allowSwitchOff": true})", "ABC", "A", "B=false C=false "},
        // Told by a script not to choose.
        {"{}", "", "", ""},
    };
    std::string groups;
    for (int index = 0; const auto& [group, before, after, heard] : cases) {
        // Each case is a node named by its index, with its group inactive, so that several toggles
        // can be on at once.
        groups += Format(R"({0}{{"name": "{1}", "children": [{{"name": "Group", "active": false, "ToggleGroup": {2}}},
            {{"name": "A", "Toggle": {{"group": "../Group"}}}}, {{"name": "B", "Toggle": {{"group": "../Group"}}}},
            {{"name": "C", "Toggle": {{"group": "../Group"}}}}]}})",
                         index ? "," : "", index, group);
        ++index;
    }
    ui.Show(Format(R"({{"children": [{0}]}})", groups));
    std::string script = "heardIn = {}\n";
    for (int index = 0; const auto& [group, before, after, heard] : cases) {
        // All the groups run in the same frame, so each case collects its words in its own entry,
        // where `Hear` would mix them.
        script += Format("heardIn[{0}] = ''\n", index);
        for (const char* name = before; *name; ++name)
            script += Format("Find('{0}/{1}', 'Toggle').isOn = true\n", index, *name);
        // Added after the toggles were switched on, so the listeners hear only what the group
        // does.
        for (const char name : {'A', 'B', 'C'}) {
            script += Format(
                "Find('{0}/{1}', 'Toggle'):AddValueChangedListener(function(isOn) "
                "heardIn[{0}] = heardIn[{0}] .. '{1}=' .. tostring(isOn) .. ' ' end)\n",
                index, name);
        }
        ++index;
    }
    // Only the last case is told not to choose. Its record equals that of the first, so this call
    // alone accounts for the different result. It has to come before the group is enabled, since
    // the choice is made once.
    Run(script + Format("Find('{0}/Group', 'ToggleGroup'):SetIsAutoSelect(false)", std::size(cases) - 1));
    for (int index = 0; index < std::ssize(cases); ++index) ui.Find(Format("{0}/Group", index))->SetGoActive(true);
    StepFrames();

    for (int index = 0; const auto& [group, before, after, heard] : cases) {
        std::string on;
        // Walked in the order of the children, so the letters can be compared with `after` as they
        // are.
        for (const char* name : {"A", "B", "C"}) {
            if (ui.Get<RGUIToggle>(Format("{0}/{1}", index, name))->GetIsOn()) on += name;
        }
        EXPECT_EQ(on, after) << index;
        EXPECT_EQ(ui.Eval(Format("heardIn[{0}]", index)), heard) << index;
        ++index;
    }
}

TEST_F(Controls, AToggleWhoseNodesDoNotFollowItsStateStillShowsThemToTheInspector) {
    RGUINode* node = ui.Show(R"({"Toggle": {"isOn": true, "isToggleActiveEnabled": false,
                                             "actives": ["On"], "deactives": ["Off"]},
        "children": [{"name": "On", "active": false}, {"name": "Off"}]})");
    auto& toggle = *node->GetCom<RGUIToggle>();
    toggle.SetIsOn(false, true);
    EXPECT_TRUE(!ui.Find("On")->IsActive() && ui.Find("Off")->IsActive()) << "the lists do not follow the state";

    RGUIToggle::InspectorInfo info;
    toggle.GetInspectorInfo(info);
    // The record holds names, while the inspector gets the nodes they lead to, even with
    // `isToggleActiveEnabled` off.
    EXPECT_THAT(info.actives, testing::ElementsAre(ui.Find("On")));
    EXPECT_THAT(info.deactives, testing::ElementsAre(ui.Find("Off")));
}

TEST_F(Controls, AButtonsCaptionIsItsFirstActiveTextAndAnInactiveOneKeepsItsOwn) {
    RGUINode* button = ui.Show(R"({"Image": {}, "Button": {}, "children": [
        {"name": "Hidden", "active": false, "Text": {"text": "hidden"}},
        {"name": "Shown", "children": [{"name": "Caption", "Text": {"text": "old"}}]}]})");
    const auto textOf = [&](std::string_view path) { return ui.Find(path)->GetCom<RGUIText>()->GetText(); };
    // `Hidden` comes first but is inactive, so the search passes it over and goes down through
    // `Shown`, which has no text of its own.
    button->GetCom<RGUIButton>()->SetButtonText("new");
    EXPECT_EQ(textOf("Hidden"), "hidden");
    EXPECT_EQ(textOf("Shown/Caption"), "new");

    // A button hidden for now, as on a closed panel, still gets its caption.
    button->SetGoActive(false);
    // Nothing below a hidden button is on screen, so the search cannot go by that. It still tells
    // `Hidden`, switched off itself, from `Caption`, which is off only through its parent.
    button->GetCom<RGUIButton>()->SetButtonText("later");
    EXPECT_EQ(textOf("Shown/Caption"), "later");
    EXPECT_EQ(textOf("Hidden"), "hidden");
}

TEST_F(Controls, AddListenerJoinsTheListenersAndAButtonBackInItsPoolKeepsNoneAndTakesInputAgain) {
    const Handle<RGUINode> node = ui.Show(R"({"Image": {}, "Button": {}})");
    RGUIButton* button = node->GetCom<RGUIButton>();
    std::string heard;
    button->AddClickListener([&] { heard += 'a'; });
    button->AddListener([&] { heard += 'b'; });
    const Vector2 point = ui.PointOf("");
    Click(point);
    // Replaces both listeners: the first click adds `ab`, the second only `c`. Had the earlier
    // ones stayed, the result would be `ababc`.
    button->AddClickListener([&] { heard += 'c'; });
    Click(point);
    EXPECT_EQ(heard, "abc");

    // The button is destroyed switched off and with a listener, so that both would show if they
    // were left over.
    button->SetInteractable(false);
    Run("OrvelEngine.Object.Destroy(Find(''))");
    ASSERT_TRUE(StepUntil([&] { return !node; }));
    // The plain pointer is read after its node is gone, which works because the component goes
    // back to its pool and is not freed.
    EXPECT_TRUE(button->onClickEvent.IsEmpty());
    EXPECT_TRUE(button->IsInteractable());
}

}  // namespace
}  // namespace skiff::test
