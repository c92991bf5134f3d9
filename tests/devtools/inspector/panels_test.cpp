#include <gmock/gmock.h>

#include "devtools/inspector/debug_window.h"
#include "devtools/inspector/entity_editor.h"
#include "devtools/inspector/object_inspector.h"
#include "object/core.h"
#include "support/game/ui.h"

namespace skiff {
namespace {

using namespace test;
using host::GuiItemKind;

// Tall enough for an entity's rows and one open panel below them.
constexpr Vector2Int kScreen{1280, 3200};

/// A panel of one family: the node that carries its kind, its flag, its header and its rows in order.
struct PanelCase {
    std::string_view node;
    RGUIEntityPanel panel;
    std::string_view header;
    std::vector<std::string_view> rows;
};

/// Every node carries one kind with its defaults, unless it needs company.
constexpr std::string_view kView = R"({"RectTransform": {"stretch": true}, "children": [
    {"name": "CircleImage", "CircleImage": {}}, {"name": "RawImage", "RawImage": {}},
    {"name": "CircleRawImage", "CircleRawImage": {}}, {"name": "ScrollRect", "ScrollRect": {}},
    {"name": "ToggleGroup", "ToggleGroup": {}}, {"name": "Toggle", "Toggle": {}},
    {"name": "ImageAttach", "ImageAttach": {}}, {"name": "FontAttach", "FontAttach": {}},
    {"name": "RecyclingScroller", "RecyclingScroller": {}},
    {"name": "ListViewSimpleDelegate", "ListViewSimpleDelegate": {}}, {"name": "ListViewCell", "ListViewCell": {}},
    {"name": "ButtonClickScale", "ButtonClickScale": {}}, {"name": "UITextExpand", "UITextExpand": {}},
    {"name": "UITextSpacing", "UITextSpacing": {}}, {"name": "ButtonClickSound", "ButtonClickSound": {}},
    {"name": "ListViewPageScroll", "ListViewPageScroll": {}}, {"name": "PageView", "PageView": {}},
    {"name": "PageViewSimpleDelegate", "PageViewSimpleDelegate": {}}, {"name": "FloatTween", "FloatTween": {}},
    {"name": "DelaySetDisactive", "DelaySetDisactive": {"delayTime": 600}},
    {"name": "VerticalText", "VerticalText": {}}, {"name": "LoopScrollView", "LoopScrollView": {}},
    {"name": "LetterSpacing", "LetterSpacing": {}}, {"name": "TextInputLimitChar", "TextInputLimitChar": {}},
    {"name": "ContentSizeFitter", "ContentSizeFitter": {}}, {"name": "Accordion", "Accordion": {}},
    {"name": "AccordionElement", "AccordionElement": {}}, {"name": "FlowLayoutGroup2", "FlowLayoutGroup2": {}},
    {"name": "DropDown", "DropDown": {}}, {"name": "DropDownEx", "DropDownEx": {}},
    {"name": "Scrollbar", "Scrollbar": {}}, {"name": "FPSSampler", "FPSSampler": {}},
    {"name": "ClickSound", "ClickSound": {}}, {"name": "AsyncCreatePolicy", "AsyncCreatePolicy": {}},
    {"name": "CircleLayoutGroup", "CircleLayoutGroup": {"radius": 9}},
    {"name": "UIBlockRPolygon", "UIBlockRPolygon": {"points": [[0, 0], [10, 0], [0, 10]]}},
    {"name": "Shadow", "Image": {}, "Shadow": {}}, {"name": "Outline", "Image": {}, "Outline": {}},
    {"name": "RawImageAttach", "RawImageAttach": {}}, {"name": "UIGradient", "Image": {}, "UIGradient": {}},
    {"name": "SelfRotate", "SelfRotate": {}}, {"name": "UIFlippable", "Image": {}, "UIFlippable": {}},
    {"name": "UIJoystick", "UIJoystick": {}}, {"name": "RadialLayoutGroup", "RadialLayoutGroup": {}},
    {"name": "ResolutionAdapter", "ResolutionAdapter": {}},
    {"name": "ResolutionImageAdapter", "ResolutionImageAdapter": {}}]})";

using P = RGUIEntityPanel;

const PanelCase kCases[] = {
    // Texts, images, layouts and lists.
    {"CircleImage",
     P::CircleImage,
     "CircleImage",
     {"enabled", "maskable", "maskStencilable", "raycastTarget", "Color", "sprite", "type", "segmentCount",
      "fillPercent"}},
    {"RawImage",
     P::RawImage,
     "RawImage",
     {"enabled", "Color", "useOverrideCanvas", "overrideCanvasOrder", "raycastTarget"}},
    {"CircleRawImage", P::CircleRawImage, "CircleRawImage", {"enabled", "Color", "segmentCount", "fillPercent"}},
    {"ScrollRect",
     P::ScrollRect,
     "ScrollRect",
     {"enabled", "content", "horizontal", "vertical", "movementType", "elasticity", "inertia", "decelerationRate",
      "scrollSensitivity"}},
    {"ToggleGroup", P::ToggleGroup, "ToggleGroup", {"enabled", "needDefaultSelectNotify", "allowSwitchOff"}},
    {"Toggle",
     P::Toggle,
     "Toggle",
     {"enabled", "interactable", "isOn", "graphicNode", "groupNode", "animator", "stateName", "activeNodes",
      "deactiveNodes"}},
    {"ImageAttach", P::ImageAttach, "ImageAttach", {"enabled", "bundleName", "assetName"}},
    {"FontAttach", P::FontAttach, "FontAttach", {"enabled", "type"}},
    {"RecyclingScroller",
     P::RecyclingScroller,
     "RecyclingScroller",
     {"enabled",
      "scrollDirection",
      "spacing",
      "padding",
      "loop",
      "scrollbarVisibility",
      "snapping",
      "snapVelocityThreshold",
      "snapWatchOffset",
      "snapJumpToOffset",
      "snapCellCenterOffset",
      "snapUseCellSpacing",
      "snapTweenType",
      "snapTweenTime",
      "pivot",
      "textAnchor",
      "snapJumpToCenter",
      "isNeedCallSnap",
      "isValueChanging",
      "calcSnapTime",
      "limitCallSanpTime"}},
    {"ListViewSimpleDelegate",
     P::ListViewSimpleDelegate,
     "ListViewSimpleDelegate",
     {"enabled", "cellAbName", "cellAssetName", "cellPrefab"}},
    {"ListViewCell",
     P::ListViewCell,
     "ListViewCell",
     {"enabled", "cellIdentifier", "cellIndex", "dataIndex", "active"}},
    {"ButtonClickScale", P::ButtonClickScale, "ButtonClickScale", {"enabled", "clickUpScale", "clickDownScale"}},
    {"UITextExpand", P::TextExpand, "TextExpand", {"fitWidth"}},
    {"UITextSpacing", P::TextSpacing, "TextSpacing", {"spacing", "alignMode"}},
    {"ButtonClickSound", P::ButtonClickSound, "ButtonClickSound", {"enabled", "audioPath"}},
    {"ListViewPageScroll", P::ListViewPageScroll, "ListViewPageScroll", {"enabled", "PageCellNumber"}},
    {"FloatTween", P::FloatTween, "FloatTween", {"enabled", "distance", "isHor", "originalPos"}},
    {"DelaySetDisactive", P::DelaySetDisactive, "DelaySetDisactive", {"enabled", "delayTime"}},
    {"VerticalText", P::VerticalText, "VerticalText", {"enabled", "spacing", "orientation"}},
    {"LoopScrollView",
     P::LoopScrollView,
     "LoopScrollView",
     {"enabled", "isVertical", "isPage", "snapTweenTime", "startSnapSpeed", "cellAbName", "cellAssetName",
      "cellPrefab"}},
    {"LetterSpacing", P::LetterSpacing, "LetterSpacing", {"enabled", "spacing"}},
    {"TextInputLimitChar", P::TextInputLimitChar, "TextInputLimitChar", {"enabled", "maxCharacters"}},
    {"ContentSizeFitter", P::ContentSizeFitter, "ContentSizeFitter", {"enabled", "horizontalFit", "verticalFit"}},
    {"Accordion", P::Accordion, "Accordion", {"enabled", "transitionDuration", "transitionType"}},
    {"AccordionElement",
     P::AccordionElement,
     "AccordionElement",
     {"enabled", "interactable", "isOn", "graphicNode", "groupNode", "contentNode", "animator", "stateName",
      "activeNodes", "deactiveNodes"}},
    {"FlowLayoutGroup2",
     P::FlowLayoutGroup2,
     "FlowLayoutGroup2",
     {"enabled", "spacing", "rowAlignment", "childAlignment", "workingRowWidth", "minRowWidth"}},
    {"DropDown", P::DropDown, "DropDown", {"enabled", "selected"}},
    {"DropDownEx", P::DropDownEx, "DropDownEx", {"enabled", "selected", "activeGameObjects", "inactiveGameObjects"}},
    {"Scrollbar",
     P::Scrollbar,
     "Scrollbar",
     {"enabled", "interactable", "Direction", "handleRect", "value", "size", "numOfSteps"}},
    {"FPSSampler", P::FPSSampler, "FPSSampler", {"enabled", "samplePeriod", "thresholdDeltaTime"}},
    {"ClickSound", P::ClickSound, "ClickSound", {"enabled", "abName", "assetName"}},
    {"AsyncCreatePolicy",
     P::AsyncCreatePolicy,
     "AsyncCreatePolicy",
     {"enabled", "createSpeedType", "apperType", "fadeInTime"}},
    {"CircleLayoutGroup",
     P::CircleLayoutGroup,
     "CircleLayoutGroup",
     {"enabled", "mode", "radius", "initAngle", "keepRadLen", "keepRadLenVal", "sectorAngle", "sectorAlignCenter",
      "sectorClockwise"}},
    {"UIBlockRPolygon", P::BlockPolygon, "UIBlockRPolygon", {"enabled", "raycastTarget"}},
    // Controls, input and mesh effects.
    {"Shadow", P::Shadow, "Shadow", {"enabled", "effectColor", "effectDistance"}},
    {"Outline", P::Outline, "Outline", {"enabled", "effectColor", "effectDistance"}},
    {"RawImageAttach", P::RawImageAttach, "RawImageAttach", {"enabled", "bundleName", "assetName"}},
    {"UIGradient",
     P::UIGradient,
     "UIGradient",
     {"enabled", "gradientMode", "gradientDirection", "colorMode", "vertex1", "vertex2"}},
    {"PageView", P::PageView, "PageView", {"enabled", "PageDirection"}},
    {"PageViewSimpleDelegate",
     P::PageViewSimpleDelegate,
     "PageViewSimpleDelegate",
     {"enabled", "bundleName", "assetName", "cellPrefab"}},
    {"SelfRotate", P::SelfRotate, "SelfRotate", {"enabled", "x", "y", "z"}},
    {"UIFlippable", P::UIFlippable, "UIFlippable", {"enabled", "horizontal", "veritical"}},
    {"UIJoystick",
     P::UIJoystick,
     "UIJoystick",
     {"enabled", "radius", "mode", "eventInterval", "rotateBg", "isAutoFade", "dynamicRange", "dynamicRangeY",
      "leftBorder", "downBorder"}},
    {"RadialLayoutGroup",
     P::RadialLayoutGroup,
     "RadialLayoutGroup",
     {"enabled", "distance", "minAngle", "maxAngle", "startAngle"}},
    {"ResolutionImageAdapter", P::ResolutionImageAdapter, "ResolutionImageAdapter", {"enabled", "limit_scale"}},
};

/// The texts of the labels that the last pass drew after the header's, up to the next panel's header.
std::vector<std::string> LabelsUnder(std::string_view header) {
    const std::span<const host::GuiItem> record = host::Gui::GetRecord();
    std::vector<std::string> labels;
    bool isUnder = false;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const host::GuiItem& item = record[i];
        if (item.kind != GuiItemKind::Label) continue;
        // A header is the foldout's icon, as large as its picture (toggle rows are wider), then its text.
        const bool isHeader = i > 0 && record[i - 1].kind == GuiItemKind::Toggle && record[i - 1].rect.width <= 30;
        if (isHeader && isUnder) break;
        if (isUnder) labels.push_back(item.label);
        if (isHeader && item.label == header) isUnder = true;
    }
    return labels;
}

/// Whether `rows` appear among `labels` in their order, the first of them first.
bool ShowsInOrder(const std::vector<std::string>& labels, std::span<const std::string_view> rows) {
    if (rows.empty() || labels.empty() || labels.front() != rows.front()) return false;
    std::size_t next = 0;
    for (const std::string& label : labels) {
        if (next < rows.size() && label == rows[next]) ++next;
    }
    return next == rows.size();
}

class EntityPanels : public testing::Test {
protected:
    void SetUp() override {
        ui.Show(kView);
        ASSERT_EQ(ui.Run("LuaCall.SetIsOpenDebug(true)"), "");
        StepFrames();
        window = RGUIRuntimeDebugWindow::GetInstance();
        window->ShowWindow();
    }

    /// Shows a node with one panel open, and every other one closed.
    void Open(std::string_view node, std::initializer_list<RGUIEntityPanel> panels) {
        window->ShowInspector(ui.Find(node)->GetGameObject());
        RGUIRuntimeEntityEdtior& editor = *window->runtimeInspector->entityEditor;
        for (int flag = 0; flag < kRGUIEntityPanelCount; ++flag)
            editor.Flag(static_cast<RGUIEntityPanel>(flag)).value = false;
        for (const RGUIEntityPanel panel : panels) editor.Flag(panel).value = true;
        StepFrames(2);
    }

    Ui ui{kScreen};
    RGUIRuntimeDebugWindow* window = nullptr;
};

TEST_F(EntityPanels, EachPanelShowsItsRowsInOrderUnderItsHeader) {
    for (const PanelCase& panel : kCases) {
        SCOPED_TRACE(panel.node);
        Open(panel.node, {panel.panel});
        const std::vector<std::string> labels = LabelsUnder(panel.header);
        EXPECT_TRUE(ShowsInOrder(labels, panel.rows)) << testing::PrintToString(labels);
        // Closed, the header stays and the rows go.
        Open(panel.node, {});
        EXPECT_THAT(LabelsUnder(panel.header), testing::Not(testing::Contains(panel.rows.back())));
    }
}

TEST_F(EntityPanels, AResolutionAdapterWithoutAScalerShowsOnlyItsSwitch) {
    Open("ResolutionAdapter", {P::ResolutionAdapter});
    const std::vector<std::string> labels = LabelsUnder("ResolutionAdapter");
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "enabled");
    EXPECT_THAT(labels, testing::Not(testing::Contains("referenceResolution")));
}

TEST_F(EntityPanels, TheComponentGroupShowsTheNamesOfItsKinds) {
    Open("Shadow", {});
    bool isAfter = false;
    std::string shown;
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        if (isAfter && item.kind == GuiItemKind::TextField) {
            shown = item.text;
            break;
        }
        if (item.kind == GuiItemKind::Label && item.label == "componentGroupId") isAfter = true;
    }
    EXPECT_EQ(shown, "Transform, RectTransform, CanvasRenderer");
    EXPECT_EQ(GetEnumInfo<RGUICore::ComponentTypeMask>().ToText(0x205), "Transform, CanvasRenderer, Camera");
}

}  // namespace
}  // namespace skiff
