/*
 * Checks which UI node a click, drag or scroll reaches and which listeners hear it. Two
 * overlapping graphics carry listeners whose Lua callbacks append words to the global table
 * `heard`; the tests send input at screen points and compare the words in order. `TakeHeard`
 * empties the table, so each comparison covers only what came since the one before.
 */
#include "quads.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/event_trigger.h"

namespace skiff::test {
namespace {

class Pointers : public PipelineTest {
protected:
    void SetUp() override {
        // Neither node is given a place or size, so they overlap in the middle, and "Above",
        // coming later in the tree, is in front.
        ui.Show(R"({"RectTransform": {}, "children": [{"name": "Below", "EventTriggerListener": {}},
            {"name": "Group", "CanvasGroup": {}, "children": [{"name": "Above", "EventTriggerListener": {}}]}]})");
        Paint("Below", kRed);
        Paint("Group/Above", kGreen);
        // `Hear`'s callbacks look up the global `heard` as an event comes, so they still work
        // after `TakeHeard` has put a new table there.
        ASSERT_EQ(ui.Run(R"(
            heard = {}
            function Hear(text) return function(event) heard[#heard + 1] = text end end
            below, above = Find("Below", "EventTriggerListener"), Find("Group/Above", "EventTriggerListener")
            below:AddPointerClickListener(Hear("below"))
            above:AddPointerClickListener(Hear("first"))
            above:AddPointerClickListener(function(event) heard[#heard + 1] = event.position.x end))"),
                  "");
        StepFrames();
    }

    std::string TakeHeard() {
        const std::string heard = ui.Eval("table.concat(heard, ' ')");
        EXPECT_EQ(ui.Run("heard = {}"), "");
        return heard;
    }
};

TEST_P(Pointers, AClickReachesTheTopmostGraphicThatTakesIt) {
    ASSERT_EQ(ui.Run("above:AddPointerDownListener(Hear('down')); above:AddPointerUpListener(Hear('up'))"), "");
    ui.Screenshot(PictureName("canvas_clicks"));
    EXPECT_THAT(ui.ColorAt({150, 120}), IsColor(kGreen));
    Click({150, 120});
    EXPECT_EQ(TakeHeard(), "down up first 150");

    Quads& above = *ui.Get<Quads>("Group/Above");
    // Each way is opened and then closed again, so that the next starts from a graphic that takes
    // clicks.
    const std::function<void(bool)> waysThrough[] = {
        [&](bool isOpen) { ui.Get<RGUICanvasGroup>("Group")->blocksRaycasts = !isOpen; },
        [&](bool isOpen) { above.SetRaycastTarget(!isOpen); },
        [&](bool isOpen) { above.SetIsEnabled(!isOpen); },
        [&](bool isOpen) { above.node->SetGoActive(!isOpen); },
        [&](bool isOpen) {
            above.GetTransform()->SetLocalEulerAngles({0, isOpen ? 180.0f : 0, 0});
        },
        [&](bool isOpen) {
            above.GetTransform()->SetLocalEulerAngles({0, 0, isOpen ? 45.0f : 0});
        }};
    for (const auto& setOpen : waysThrough) {
        for (const bool isOpen : {true, false}) {
            setOpen(isOpen);
            StepFrames();
            // 45 pixels off the screen's middle on both axes, so about 64 along the diagonal: a
            // square with half a side of 50 covers it upright, but not turned by 45 degrees.
            Click({205, 165});
            EXPECT_EQ(TakeHeard(), isOpen ? "below" : "down up first 205") << &setOpen - waysThrough;
        }
    }

    // A listener that is switched off still lets its graphic take the click, and hears nothing of it.
    RGUIEventTriggerListener& listener = *ui.Get<RGUIEventTriggerListener>("Group/Above");
    listener.SetIsEnabled(false);
    StepFrames();
    Click({205, 165});
    EXPECT_EQ(TakeHeard(), "");
    listener.SetIsEnabled(true);

    ui.Get<RGUICanvasGroup>("Group")->blocksRaycasts = false;
    // Its own group cuts the graphic off from "Group", which would otherwise let the hit through
    // to "Below".
    above.GetOrAddCom<RGUICanvasGroup>()->ignoreParentGroups = true;
    EXPECT_EQ(HitAt({}), "Above");
}

TEST_P(Pointers, DragsAndScrollsReachHandlersAndEntriesUntilTheListenerIsReleased) {
    ASSERT_EQ(ui.Run(R"(
        above:AddBeginDragListener(Hear("begin"))
        above:AddDragListener(function(event) lastDrag = event; heard[#heard + 1] = "drag" end)
        above:AddEndDragListener(Hear("end"))
        local entries = {}
        for i, kind in ipairs({"Scroll", "Drag"}) do
            entries[i] = DizEredor.WebGL.RGUIEventTrigger.Entry.New()
            entries[i].eventID = OrvelEngine.EventSystems.UiEventKind[kind]
            entries[i].callback:AddListener(Hear(kind))
        end
        above.triggers = entries)"),
              "");
    Drag({160, 120}, {260, 120}, 2);
    Scroll({160, 120}, {0, 1});
    ASSERT_EQ(ui.Run("above:OnDrag(lastDrag)"), "");
    // Case tells the sources apart: "drag" is the added listener, "Drag" the entry, which stays
    // silent for both drag steps and the direct call.
    EXPECT_EQ(TakeHeard(), "begin drag drag end Scroll drag");

    RGUIEventTriggerListener* listener = ui.Get<RGUIEventTriggerListener>("Group/Above");
    listener->PointerClickEvent.Add(
        [listener](host::PointerEvent&) { RGUIGameObjects::Destroy(listener->GetGameObject()); });
    Click({160, 120});
    // The pointer is read after the destruction, which relies on the pool keeping a released
    // component's memory.
    ASSERT_TRUE(StepUntil([&] { return !listener->IsInUse(); }));
    EXPECT_TRUE(listener->PointerClickEvent.IsEmpty());
    EXPECT_EQ(HitAt({}), "Below");
}

SKIFF_IN_BOTH_PIPELINES(Pointers);

}  // namespace
}  // namespace skiff::test
