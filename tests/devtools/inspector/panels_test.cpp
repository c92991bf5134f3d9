/*
 * Checks what the debug window's panels show for many component kinds, and part of what they write
 * back. Tables of expected rows are run over views whose nodes carry those kinds: the fixtures
 * load a view, open the window and select a node, and free functions read the labels, fields and
 * toggles that the last GUI pass recorded. A check therefore needs frames stepped between a change
 * and its reading. Foldout flags sit in the editor or in static members and outlast a selection,
 * so the tests close or reset them. One test goes without the window and compares the info structs
 * that components fill in.
 */
#include <gmock/gmock.h>

#include "devtools/inspector/debug_window.h"
#include "devtools/inspector/editor_gui_layout.h"
#include "devtools/inspector/entity_editor.h"
#include "devtools/inspector/object_inspector.h"
#include "devtools/inspector/particle_volume_panels.h"
#include "host/animation/animator.h"
#include "host/animation/avatar.h"
#include "host/base/format.h"
#include "host/gfx/image.h"
#include "host/gfx/material.h"
#include "host/gfx/shader.h"
#include "host/gfx/texture.h"
#include "host/particles/particle_system.h"
#include "host/render/skinned_mesh_renderer.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/com_core.h"
#include "object/com_kinds.h"
#include "object/entity.h"
#include "pack/package.h"
#include "render/components/camera.h"
#include "render/components/mesh_attach.h"
#include "render/components/mesh_renderer.h"
#include "support/game/ui.h"
#include "support/graphics.h"
#include "support/log_capture.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/mask.h"
#include "ui/canvas/property_id.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/fonts/font_attach.h"
#include "ui/text/fonts/font_names.h"
#include "ui/text/text_mesh.h"
#include "ui/widgets/controls/accordion.h"
#include "ui/widgets/controls/button.h"
#include "ui/widgets/controls/click_feedback.h"
#include "ui/widgets/controls/dropdown_ex.h"
#include "ui/widgets/effects/block_polygon.h"
#include "ui/widgets/effects/fps_sampler.h"
#include "ui/widgets/images/image_graphic.h"
#include "ui/widgets/images/raw_image.h"
#include "ui/widgets/input/input_field.h"
#include "ui/widgets/layout/layout_element.h"
#include "ui/widgets/scroll/cell_view.h"
#include "ui/widgets/scroll/list_simple_delegate.h"
#include "ui/widgets/scroll/recycling_scroller.h"
#include "ui/widgets/scroll/scroll_rect.h"
#include "ui/widgets/scroll/scrollbar.h"
#include "world/actors/actor_render.h"
#include "world/actors/attach/attach_object.h"
#include "world/actors/attach/game_object_attach.h"
#include "world/actors/attach/shape_mesh_attach.h"
#include "world/actors/cameras/tap_picking.h"
#include "world/actors/follow/look_at.h"
#include "world/actors/follow/ui_followers.h"
#include "world/animation/skeleton/skeleton_graphic.h"
#include "world/animation/timeline/cg_controller.h"
#include "world/effects/srp_effect.h"
#include "world/physics/colliders.h"

namespace skiff {
namespace {

using namespace test;
using host::GuiItemKind;

// Tall enough for an entity's rows and one open panel below them.
constexpr Vector2Int kScreen{1280, 3200};

/// A panel of one family: the node that carries its kind, its flag, its header and its rows in order.
struct PanelCase {
    // The path handed to Ui::Find. Cases may share a node: "Mask" serves the Transform, the
    // RectTransform and the Mask panel.
    std::string_view node;
    // The one flag that is opened for the case. Open closes the other flags of the enumeration
    // first, so the rows that are found come from this panel.
    RGUIEntityPanel panel;
    // Compared literally with the drawn text, and not always equal to the node's name: the node
    // "Canvas" has the header "RGUICanvas", and "UITextExpand" has "TextExpand".
    std::string_view header;
    // The first entry has to be the very first label under the header. Between the later ones
    // other labels, such as drawn values, may stand. An empty list checks the header alone.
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
    {"name": "AccordionElement", "AccordionElement": {"actives": ["/AccordionElement/A", "/AccordionElement/B",
        "/AccordionElement/C"], "deactives": ["/AccordionElement/D"]},
     "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D"}]}, {"name": "FlowLayoutGroup2", "FlowLayoutGroup2": {}},
    {"name": "DropDown", "DropDown": {"options": ["low", "high"], "value": 1}}, {"name": "DropDownEx", "DropDownEx": {}},
    {"name": "Scrollbar", "Scrollbar": {}}, {"name": "FPSSampler", "FPSSampler": {}},
    {"name": "ClickSound", "ClickSound": {}}, {"name": "AsyncCreatePolicy", "AsyncCreatePolicy": {}},
    {"name": "CircleLayoutGroup", "CircleLayoutGroup": {"radius": 9}},
    {"name": "UIBlockRPolygon", "UIBlockRPolygon": {"points": [[0, 0], [10, 0], [0, 10]]}},
    {"name": "EmojiText", "EmojiText": {"text": "a"}}, {"name": "TextMesh", "TextMesh": {"text": "a"}},
    {"name": "Shadow", "Image": {}, "Shadow": {}}, {"name": "Outline", "Image": {}, "Outline": {}},
    {"name": "RawImageAttach", "RawImageAttach": {}}, {"name": "UIGradient", "Image": {}, "UIGradient": {}},
    {"name": "SelfRotate", "SelfRotate": {}}, {"name": "UIFlippable", "Image": {}, "UIFlippable": {}},
    {"name": "UIJoystick", "UIJoystick": {}}, {"name": "RadialLayoutGroup", "RadialLayoutGroup": {}},
    {"name": "ResolutionAdapter", "ResolutionAdapter": {}},
    {"name": "ResolutionImageAdapter", "ResolutionImageAdapter": {}}, {"name": "Volume", "Volume": {}},
    {"name": "Canvas", "Canvas": {},
     "children": [{"name": "CanvasLabel", "Image": {}}, {"name": "CanvasPicture", "Image": {}}]},
    {"name": "CanvasScaler", "CanvasScaler": {}}, {"name": "UIOverrideOrder", "UIOverrideOrder": {"orderOffset": 3}},
    {"name": "UIGrey", "Image": {}, "UIGrey": {}},
    {"name": "NameTable", "NameTable": {"entries": {"scaler": "/CanvasScaler", "grey": "/UIGrey"}}},
    {"name": "TwoGraphics", "Image": {}, "UIBlockRPolygon": {"points": [[0, 0], [10, 0], [0, 10]]}},
    {"name": "Mask", "Image": {}, "Mask": {}}, {"name": "RectMask2D", "RectMask2D": {}},
    {"name": "CanvasGroup", "CanvasGroup": {"alpha": 0.5}}, {"name": "GraphicRaycaster", "GraphicRaycaster": {}},
    {"name": "EventTriggerListener", "EventTriggerListener": {}}, {"name": "NodePrefabList", "NodePrefabList": {}},
    {"name": "GridLayoutGroup", "GridLayoutGroup": {}}, {"name": "DirectionLayoutGroup", "DirectionLayoutGroup": {}},
    {"name": "TexturedRawImage", "RawImage": {"texture": "uis/red/red.png"}}]})";

using P = RGUIEntityPanel;

// Each entry is run by ExpectEachPanelsRows against a node of kView. The row texts are compared
// letter by letter, so spellings such as "veritical" or "limitCallSanpTime" have to match what the
// panels draw. Where a list row is followed by its nodes, the order also shows which list they
// belong to: for "AccordionElement", A, B and C come after "activeNodes" and D after
// "deactiveNodes".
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
      "activeNodes", "A", "B", "C", "deactiveNodes", "D"}},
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
    {"EmojiText",
     P::EmojiText,
     "EmojiText",
     {"enabled",
      "maskable",
      "maskStencilable",
      "raycastTarget",
      "bestFit",
      "Color",
      "Font",
      "FontSize",
      "canvasRendererAlpha",
      "useOverrideCanvas",
      "overrideCanvasOrder",
      "enableSdf",
      "useSdfText",
      "iconScale",
      "bigIconScale",
      "textOffset",
      "textOffsetLine",
      "emojiPaddingY",
      "Alignment",
      "workingRowWidth"}},
    {"TextMesh", P::TextMesh, "TextMesh", {"enabled", "text", "fontName"}},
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
    // The node tree's and the canvases' own.
    {"Canvas",
     P::Canvas,
     "RGUICanvas",
     {"enabled", "renderMode", "overrideSorting", "sortingOrder", "planeDistance", "rootCanvas", "isRootCanvas",
      "forceRenderOff", "scaleFactor", "useTextOrderOptimize"}},
    {"CanvasScaler", P::CanvasScaler, "CanvasScaler", {"enabled", "referenceResolution", "matchWidthOrHeight"}},
    {"UIOverrideOrder", P::OverrideOrder, "UIOverrideOrder", {"enabled", "incOrder", "orderOffset", "forceOrder"}},
    {"UIGrey", P::UIGrey, "UIGrey", {"enabled", "isGrey"}},
    {"NameTable", P::NameTable, "NameTable", {"enabled", "scaler", "grey"}},
    {"Mask", P::Transform, "RGUITransform", {"transform"}},
    {"Mask",
     P::RectTransform,
     "RGUIRectTransform",
     {"anchoredPosition", "sizeDelta", "anchorMin", "anchorMax", "pivot", "rect"}},
    {"Mask", P::Mask, "Mask", {"enabled", "showMaskGraphic"}},
    {"RectMask2D", P::RectMask2D, "RectMask2D", {"enabled"}},
    {"CanvasGroup",
     P::CanvasGroup,
     "CanvasGroup",
     {"enabled", "alpha", "interactable", "blocksRaycasts", "ignoreParentGroups"}},
    {"GraphicRaycaster", P::GraphicRaycaster, "GraphicRaycaster", {"enabled"}},
    {"EventTriggerListener", P::EventTriggerListener, "EventTriggerListener", {"enabled"}},
    {"NodePrefabList", P::NodePrefabList, "NodePrefabList", {"enabled"}},
    // Without mesh data, no vertex rows.
    {"TwoGraphics",
     P::CanvasRenderer,
     "CanvasRenderer",
     {"cull", "forcenRendereringOffType", "isUseClipRect", "clipRect", "color", "absoluteDepth"}},
};

/// Actors, cameras, animation, effects and physics on nodes of their own, with the company that some need.
constexpr std::string_view kSceneView = R"({"RectTransform": {"stretch": true}, "children": [
    {"name": "CamA", "Camera": {}, "active": false}, {"name": "CamB", "Camera": {}, "active": false},
    {"name": "Light", "Light": {}},
    {"name": "UIFollowDistance", "UIFollowDistance": {}}, {"name": "UIFollowTarget", "UIFollowTarget": {"canvas": "/"}},
    {"name": "UIAttachName", "UIAttachName": {"target": "/Light", "parent": "/"}, "Text": {"text": "名"}},
    {"name": "AttachTransform", "AttachTransform": {"target": "/Light", "offset": [0, 1, 0, 0]}},
    {"name": "CameraShake", "CameraShake": {"cameras": ["/CamA", "/CamB"], "numberOfShakes": 3}},
    {"name": "UICameraSnapshotK7", "UICameraSnapshotK7": {}},
    {"name": "ReflectionProbeAttach", "ReflectionProbeAttach": {}}, {"name": "CameraFollow", "CameraFollow": {}},
    {"name": "GameObjectAttach", "GameObjectAttach": {}}, {"name": "AttachObject", "AttachObject": {}},
    {"name": "ActorAttachment", "ActorAttachment": {}}, {"name": "ShapeMeshAttach", "ShapeMeshAttach": {}},
    {"name": "LookAtConstraint", "LookAtConstraint": {"target": "/Light"}},
    {"name": "UIFightSceneFollow", "UIFightSceneFollow": {"target": "/Light", "gameCamera": "/CamA", "canvas": "/"}},
    {"name": "UISceneCameraFollow", "UISceneCameraFollow": {}}, {"name": "ClickableObject", "ClickableObject": {}},
    {"name": "Clickable", "Clickable": {"owner": "/ClickableObject"}},
    {"name": "EffectControl", "EffectControl": {"looping": true, "delay": 0.5, "duration": 2}},
    {"name": "MeshParticleRenderer", "MeshParticleRenderer": {"main": {"duration": 2, "isLoop": true},
        "move": {"type": "Curve", "curveX": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}},
        "uvAnimation": {"tiles": [2, 2], "count": 4}}, "MeshFilter": {}, "MeshRenderer": {}},
    {"name": "TimelineAssetAttach", "TimelineAssetAttach": {}}, {"name": "CGController", "CGController": {}},
    {"name": "MulMeshRendererCPU", "MulMeshRendererCPU": {"main": {"rateOverTime": 20}}, "MeshFilter": {},
        "MeshRenderer": {}},
    {"name": "RMeshCollider", "RMeshCollider": {}}, {"name": "Projector", "Projector": {"orthographic": true}},
    {"name": "Mesh", "MeshFilter": {}, "MeshRenderer": {}}, {"name": "MeshAttach", "MeshAttach": {"meshes": [{"mesh": "meshes/ball.obj"}]},
        "MeshFilter": {}, "MeshRenderer": {}},
    {"name": "MaterialAttach", "MaterialAttach": {}}, {"name": "SpriteAttach", "SpriteAttach": {}},
    {"name": "ResourceAssetAttach", "ResourceAssetAttach": {}},
    {"name": "LineRenderer", "LineRenderer": {"positions": [[0, 0, 0], [9, 9, 0], [0, 9, 0]]}, "MeshFilter": {},
        "MeshRenderer": {}},
    {"name": "SkeletonGhostRenderer", "SkeletonGhostRenderer": {"fadeSpeed": 4}},
    {"name": "ShadowProjector", "ShadowProjector": {}},
    {"name": "CGAnimationPlayer", "CGAnimationPlayer": {}},
    {"name": "PreserveAnimatorOnDisable", "PreserveAnimatorOnDisable": {}, "Animator": {}},
    {"name": "ActorAnimController", "ActorAnimController": {"animator": "."}, "Animator": {"isUIAnimator": false}},
    {"name": "SRPEffect", "SRPEffect": {"renderers": [{"renderer": "."}]}, "MeshFilter": {}, "MeshRenderer": {}},
    {"name": "AvatarAttach", "AvatarAttach": {"avatars": [{"animator": "Body", "avatar": "avatars/deck/rig.avatar"}]},
        "children": [{"name": "Body", "Animator": {"isUIAnimator": false}}]},
    {"name": "ChangeSkin", "ChangeSkin": {"exposedTransformStrIds": [3], "bones": [".", "/Light"]}},
    {"name": "UI3DModel", "UI3DModel": {}}, {"name": "UIEffect", "UIEffect": {"orderOffset": 2}},
    {"name": "AvatarOffset", "AvatarOffset": {"position": [0, 1, 0], "rotation": [0, -90, 0], "scale": [1, 2, 1]}}]})";

// Run like kCases, but against kSceneView, so an entry needs a node of that view. "Mesh" serves
// three panels and "PreserveAnimatorOnDisable" two, its own and the Animator's. Rows that depend
// on data which the view does not supply, such as the probes of a ReflectionProbeAttach, are left
// out.
const PanelCase kSceneCases[] = {
    // Actors and cameras.
    {"UIFollowDistance",
     P::UIFollowDistance,
     "UIFollowDistance",
     {"enabled", "minDistance", "maxDistance", "fadeTime"}},
    {"UIFollowTarget", P::UIFollowTarget, "UIFollowTarget", {"enabled", "target", "Camera", "parent"}},
    {"UIAttachName", P::UIAttachName, "UIAttachName", {"enabled", "target", "parent"}},
    {"AttachTransform", P::UIAttachTransform, "UIAttachTransform", {"enabled", "target", "offset", "rotation"}},
    {"CameraShake",
     P::CameraShake,
     "CameraShake",
     {"enabled", "Camera0", "Camera1", "numberOfShakes", "shakeAmount", "rotationAmount", "distance", "speed", "decay",
      "guiShakeModifier", "multiplyByTimeScale"}},
    {"UICameraSnapshotK7",
     P::UICameraSnapshotK7,
     "UICameraSnapshotK7",
     {"enabled", "gaussianMaxRadius", "iteration", "rtSise"}},
    // Without probes, only its switch; the indent comes back for the rows after it.
    {"ReflectionProbeAttach", P::ReflectionProbeAttach, "ReflectionProbeAttach", {"enabled"}},
    {"CameraFollow",
     P::CameraFollow,
     "CameraFollow",
     {"enabled",       "isAllowRotation",   "isAllowXRotation",    "isAllowYRotation",   "isAutoSmoothing",
      "isAllowZoom",   "fieldOfView",       "smoothOffsetSpeed",   "minPitchAngle",      "maxPitchAngle",
      "minYawAngle",   "maxYawAngle",       "rotationSmoothing",   "minDistance",        "maxDistance",
      "zoomSmoothing", "autoRotationAngle", "autoRotationCD",      "autoRotationSpeedX", "autoRotationSpeedY",
      "bestRotationX", "originAngle",       "rotationSensitivity", "targetOffset",       "focal_point"}},
    {"GameObjectAttach",
     P::GameObjectAttach,
     "GameObjectAttach",
     {"enabled", "abName", "assetName", "delay", "isDisableEffect", "isForceRendereringOff"}},
    {"AttachObject", P::AttachObject, "AttachObject", {"enabled", "attached"}},
    {"ActorAttachment", P::ActorAttachment, "ActorAttachment", {"enabled", "prof", "attachPoints:"}},
    {"LookAtConstraint", P::LookAtConstraint, "LookAtConstraint", {"enabled", "target"}},
    {"UIFightSceneFollow", P::UIFightSceneFollow, "UIFightSceneFollow", {"enabled", "Target", "Camera", "Canvas"}},
    {"UISceneCameraFollow",
     P::UISceneCameraFollow,
     "UISceneCameraFollow",
     {"enabled", "OriginAngle", "RotationSensitivity", "MaxDistance", "MinDistance", "MinPitchAngle", "MaxPitchAngle",
      "MinYawAngle", "MaxYawAngle", "RotationSmoothing"}},
    {"Clickable", P::Clickable, "Clickable", {"enabled", "Owner"}},
    {"PreserveAnimatorOnDisable", P::PreserveAnimatorOnDisable, "PreserveAnimatorOnDisable", {"enabled", "Animator"}},
    // Without a setting (no bundles here), no setting rows.
    {"ActorAnimController", P::ActorAnimController, "ActorAnimController", {"enabled", "Animator"}},
    {"AvatarAttach",
     P::AvatarAttach,
     "AvatarAttach",
     {"enabled", "Animator", "animatorLinkID", "avatarBundle", "avatarAsset", "Avatar"}},
    {"ChangeSkin", P::ChangeSkin, "ChangeSkin", {"enabled", "exposedTransformStrIds:", "allBones:", "0", "1"}},
    {"UI3DModel",
     P::UI3DModel,
     "UI3DModel",
     {"enabled", "overrideSortingOrder", "isSupportClip", "logicSortingOrder", "lastInOrderOffset", "lastDeltaOrder",
      "renderIndex"}},
    {"AvatarOffset", P::AvatarOffset, "AvatarOffset", {"enabled", "Position:", "Rotation:", "Scale:"}},
    // Animation, effects and physics.
    {"SkeletonGhostRenderer", P::SkeletonGhostRenderer, "SkeletonGhostRenderer", {"enabled", "fadeSpeed"}},
    {"ShadowProjector", P::ShadowProjector, "ShadowProjector", {"enabled", "offSet", "rtDimensionSize", "isUIProj"}},
    {"CGAnimationPlayer", P::CGAnimationPlayer, "CGAnimationPlayer", {"enabled"}},
    {"PreserveAnimatorOnDisable",
     P::Animator,
     "Animator",
     {"enabled", "AnimatorName", "currState", "wight", "RunStatus", "cullingMode"}},
    {"SRPEffect",
     P::SRPEffect,
     "SRPEffect",
     {"enabled", "AssetMaskFlag", "CullingFlag", "cullingNear", "screenSizeCulling", "Renderer Size",
      "MaterialActiveState"}},
    {"UIEffect",
     P::UIEffect,
     "UIEffect",
     {"enabled", "color", "raycastTarget", "maskable", "maskStencilable", "isIgnoreTimeScale", "needOffZTest",
      "orderOffset", "overrideSortingOrder"}},
    {"EffectControl",
     P::EffectControl,
     "EffectControl",
     {"enabled", "looping", "noScalable", "delay", "duration", "fadeout"}},
    {"TimelineAssetAttach",
     P::TimelineAssetAttach,
     "TimelineAssetAttach",
     {"enabled", "playableAssetGuidStrId", "tracks", "bingdingObjects"}},
    {"CGController", P::CGController, "CGController", {"enabled", "skinBtn", "operaBtns", "roleEffcts"}},
    {"MulMeshRendererCPU",
     P::MulMeshRendererCPU,
     "MulMeshRendererCPU",
     {"enabled",
      "playState : ", "isInitData : ", "isMeshLoad : ", "runTimeBound : ", "rateOverTime : ", "playParticleCount : "}},
    // Render objects and assets.
    {"Mesh", P::MeshFilter, "MeshFilter", {}},
    {"Mesh",
     P::Renderer,
     "Renderer",
     {"forceRenderingOff", "sortingLayerName", "sortingOrder", "renderingLayerMask", "reason", "isVisible"}},
    {"Mesh",
     P::RBatchDraw,
     "RBatchDraw",
     {"cullingSlotIndex", "sortingOrder1", "sortingOrder2", "sortingOrder3", "isVisibleInMonitor"}},
    {"MeshAttach", P::MeshAttach, "MeshAttach", {"enabled", "LodEnableMethod", "MeshItems"}},
    {"MaterialAttach", P::MaterialAttach, "MaterialAttach", {"enabled"}},
    // Without a sprite, an object row without object.
    {"SpriteAttach", P::SpriteAttach, "SpriteAttach", {"enabled", "bundleName", "assetName", "sprite"}},
    {"ResourceAssetAttach", P::ResourceAssetAttach, "ResourceAssetAttach", {"enabled", "assetName", "assetType"}},
    {"LineRenderer", P::LineRenderer, "LineRenderer", {"enabled", "positionCount", "0", "1", "2"}},
    {"Projector",
     P::Projector,
     "Projector",
     {"enabled", "orthographic", "orthographicSize", "nearClipPlane", "farClipPlane", "fieldOfView", "aspectRatio",
      "ignoreLayers"}},
};

/// A header is the foldout's icon, as large as its picture (toggle rows are wider), then its text.
bool IsHeaderAt(std::span<const host::GuiItem> record, std::size_t i) {
    // The test for i > 0 has to come first, because the two tests after it look at the item
    // before. A toggle row such as "enabled" also draws a toggle and then a label, so the width is
    // what tells it from a header.
    return i > 0 && record[i].kind == GuiItemKind::Label && record[i - 1].kind == GuiItemKind::Toggle &&
           record[i - 1].rect.width <= 30;
}

/// The texts of the labels that the last pass drew after the header's, up to the next panel's header.
std::vector<std::string> LabelsUnder(std::string_view header) {
    // The record is a view of the last pass, which is why the labels are copied out as strings.
    const std::span<const host::GuiItem> record = host::Gui::GetRecord();
    std::vector<std::string> labels;
    bool isUnder = false;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const host::GuiItem& item = record[i];
        // Fields and toggles are skipped, so a value that is drawn in a text field does not appear
        // in the result; TextAfter reads those.
        if (item.kind != GuiItemKind::Label) continue;
        const bool isHeader = IsHeaderAt(record, i);
        // Nested sections have headers of their own and end the list too: the rows of "MoveMoudle"
        // do not count as rows of "MeshParticleRenderer".
        if (isHeader && isUnder) break;
        if (isUnder) labels.push_back(item.label);
        // Set after the push above, so the header's own text stays out of the list. With no such
        // header the result is empty, just as for a closed panel with nothing behind it; HasHeader
        // tells the two apart.
        if (isHeader && item.label == header) isUnder = true;
    }
    return labels;
}

bool HasHeader(std::string_view header) {
    const std::span<const host::GuiItem> record = host::Gui::GetRecord();
    // Starts at 1, because a header needs its foldout icon before it.
    for (std::size_t i = 1; i < record.size(); ++i) {
        if (record[i].label == header && IsHeaderAt(record, i)) return true;
    }
    return false;
}

/// The value that a row shows after its label, drawn as a label or a field.
std::string TextAfter(std::string_view rowLabel) {
    bool isAfter = false;
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        // Takes the very next item, whatever its kind. A text field carries its value in `text`,
        // other items in `label`.
        if (isAfter) return item.kind == GuiItemKind::TextField ? item.text : item.label;
        // Assigned anew for each item, so that just the direct neighbour of the label counts. When
        // several rows share a label, the first one is reported; a missing row gives an empty
        // string.
        isAfter = item.kind == GuiItemKind::Label && item.label == rowLabel;
    }
    return {};
}

/// The texts that every row of a label shows after it, in drawing order.
std::vector<std::string> TextsAfterEach(std::string_view rowLabel) {
    std::vector<std::string> texts;
    bool isAfter = false;
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        // Read before the flag is updated, so an item can be the value of one row and the label
        // that starts the next. This finds the repeated "renderingFlag" rows, one text for each.
        if (isAfter) texts.push_back(item.kind == GuiItemKind::TextField ? item.text : item.label);
        isAfter = item.kind == GuiItemKind::Label && item.label == rowLabel;
    }
    return texts;
}

/// The `count` labels that a row of several parts draws after its label.
std::vector<std::string> PartsAfter(std::string_view rowLabel, std::size_t count) {
    std::vector<std::string> parts;
    bool isAfter = false;
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        // Kinds are not checked here: each item adds its `label`, until `count` of them are
        // gathered. Fewer come back when the record ends first, which an exact matcher then
        // reports.
        if (isAfter && parts.size() < count) parts.push_back(item.label);
        if (item.kind == GuiItemKind::Label && item.label == rowLabel) isAfter = true;
    }
    return parts;
}

/// The first text field after the label of a row.
const host::GuiItem* FieldAfter(std::string_view rowLabel) {
    bool isAfter = false;
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        // Once the label was met, the flag stays set, so the field need not be the direct
        // neighbour. A row without a field would yield the field of a later row. The pointer
        // refers into the record and should be used before the next frames.
        if (isAfter && item.kind == GuiItemKind::TextField) return &item;
        isAfter = isAfter || (item.kind == GuiItemKind::Label && item.label == rowLabel);
    }
    return nullptr;
}

/// Replaces what a field holds by typing, as a player would.
void Retype(const host::GuiItem& field, std::string_view text) {
    // The pointer's y counts up from the bottom while the GUI's counts down from the top. On this
    // screen of height 3200, a field at y 500 with height 20 is clicked at 3200 - 510 = 2690.
    const Vector2 point{field.rect.x + field.rect.width / 2,
                        static_cast<float>(kScreen.y) - (field.rect.y + field.rect.height / 2)};
    // Read before the click: `field` may point into the record, which the following frames draw
    // anew.
    const std::size_t length = field.text.size();
    Click(point);
    StepFrames();
    // The caret goes to the end, so that as many Backspaces as the field has bytes empty it. For
    // text with multi-byte characters that is more presses than needed.
    PressKey(host::KeyCode::End);
    for (std::size_t i = 0; i < length; ++i) PressKey(host::KeyCode::Backspace);
    Type(text);
    StepFrames(2);
}

/// Taps the toggle that a row draws before its label.
void ClickToggleOf(std::string_view rowLabel) {
    const std::span<const host::GuiItem> record = host::Gui::GetRecord();
    // Finds the first label with this text in the whole record. A common one such as "enabled" is
    // therefore clear only while a single panel with that row is open.
    const auto row = std::ranges::find_if(
        record, [&](const host::GuiItem& item) { return item.kind == GuiItemKind::Label && item.label == rowLabel; });
    // The end and the beginning are ruled out before std::prev is taken. A fatal assertion leaves
    // just this helper, so the calling test goes on and fails at its next expectation.
    ASSERT_TRUE(row != record.end() && row != record.begin() && std::prev(row)->kind == GuiItemKind::Toggle);
    // Copied by value, since the click and the frames after it may replace the record. The same
    // lookup works for a header, whose foldout icon is also a toggle before a label.
    const Rect toggle = std::prev(row)->rect;
    Click({toggle.x + toggle.width / 2, static_cast<float>(kScreen.y) - (toggle.y + toggle.height / 2)});
    StepFrames(2);
}

/// Whether `rows` appear among `labels` in their order, the first of them first.
bool ShowsInOrder(const std::vector<std::string>& labels, std::span<const std::string_view> rows) {
    if (rows.empty()) return true;
    // The strict first match catches a panel that draws something above its switch, which the
    // looser search below would let pass.
    if (labels.empty() || labels.front() != rows.front()) return false;
    std::size_t next = 0;
    for (const std::string& label : labels) {
        // Walks the labels once and moves on at each match. With the labels enabled, Color, 1,
        // sprite and the rows enabled, sprite, `next` goes from 0 to 1 at the first label and to 2
        // at the fourth, and the result is true. With the rows swapped, the first match already
        // fails.
        if (next < rows.size() && label == rows[next]) ++next;
    }
    return next == rows.size();
}

// Runs a game with a view and the debug window open. Derived fixtures replace SetUp to load
// another view and call Start themselves; the files that a view names have to be written before
// that call.
class EntityPanels : public testing::Test {
protected:
    void SetUp() override {
        host::Image picture(8, 8);
        // Fills all 64 pixels by rows: i = 10 is x 2, y 1.
        for (int i = 0; i < 64; ++i) picture.SetPixel(i % 8, i / 8, kRed);
        // The node "TexturedRawImage" names this picture, so it has to exist before the view is
        // shown.
        ui.Write("assets/uis/red/red.png", AsText(host::EncodePng(picture)));
        Start(kView);
    }

    void Start(std::string_view view) {
        ui.Show(view);
        // An empty result means that the script ran without an error. A fatal failure here happens
        // within SetUp, after which GoogleTest skips the test body, so no test works with a null
        // `window`.
        ASSERT_EQ(ui.Run("LuaCall.SetIsOpenDebug(true)"), "");
        StepFrames();
        // Fetched after the script call and a frame, because the window need not exist earlier.
        window = RGUIRuntimeDebugWindow::GetInstance();
        window->ShowWindow();
    }

    /// Shows a node with one panel open, and every other one closed.
    void Open(std::string_view node, std::initializer_list<RGUIEntityPanel> panels) {
        // The node has to exist in the view: its pointer is used without a check, so a misspelled
        // name in a table ends the run instead of failing one case.
        window->ShowInspector(ui.Find(node)->GetGameObject());
        RGUIRuntimeEntityEdtior& editor = *window->runtimeInspector->entityEditor;
        // Flags stay as they are when another node is selected, so panels opened by an earlier
        // case are closed here. The loop covers the flags of the enumeration; the ones that
        // KindFlag returns are separate and keep their state.
        for (int flag = 0; flag < kRGUIEntityPanelCount; ++flag)
            editor.Flag(static_cast<RGUIEntityPanel>(flag)).value = false;
        for (const RGUIEntityPanel panel : panels) editor.Flag(panel).value = true;
        // The record still shows the former selection until frames have drawn the new one.
        StepFrames(2);
    }

    /// Each panel open shows its rows in order under its header; closed, only the header.
    void ExpectEachPanelsRows(std::span<const PanelCase> cases) {
        for (const PanelCase& panel : cases) {
            SCOPED_TRACE(panel.node);
            Open(panel.node, {panel.panel});
            // Copied once, so that the failure message prints the same labels that were compared.
            const std::vector<std::string> labels = LabelsUnder(panel.header);
            EXPECT_TRUE(ShowsInOrder(labels, panel.rows)) << testing::PrintToString(labels);
            EXPECT_TRUE(HasHeader(panel.header));
            // The same node again with no panel open, which proves that the rows above hung on the
            // flag.
            Open(panel.node, {});
            if (!panel.rows.empty()) {
                // Looks for the last expected row instead of demanding an empty list, because rows
                // of the window itself can follow the last header and would be listed under it.
                // Cases without rows have nothing to look for.
                EXPECT_THAT(LabelsUnder(panel.header), testing::Not(testing::Contains(panel.rows.back())));
            }
        }
    }

    // Declared before `window`, which is a plain pointer to an object that the fixture does not
    // own.
    Ui ui{kScreen};
    RGUIRuntimeDebugWindow* window = nullptr;
};

// The same steps over kSceneView. Its SetUp replaces the one of the base, so the red picture is
// not written here and kView is not loaded.
class ScenePanels : public EntityPanels {
protected:
    void SetUp() override {
        // A single triangle. The "MeshAttach" node names this file, and its last path part is the
        // text expected in the "Asset:" row.
        ui.Write("assets/meshes/ball.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nf 1 2 3");
        ui.Generate([](pack::Package& package) {
            package.AddHostAsset("avatars/deck", "rig.avatar", host::Avatar::kAssetType.name,
                                 host::Avatar("rig", {{"Arm", "Body/Arm"}}).Serialize());
        });
        // Comes last, because the view's nodes refer to the mesh and to the avatar above.
        Start(kSceneView);
    }
};

TEST_F(ScenePanels, AMeshAttachShowsTheGuidOfEachMeshWithItsAssetName) {
    Open("MeshAttach", {P::MeshAttach});
    const host::GuiItem* guid = FieldAfter("guidStrId");
    ASSERT_NE(guid, nullptr);
    // The number itself is not fixed by the test; it is enough that the field holds a positive
    // one.
    EXPECT_GT(RGUIRuntimeDebugWindow::EditorGUILayout::ParseInteger(guid->text, 0, INT32_MAX), 0);
    const host::GuiItem* asset = FieldAfter("Asset:");
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->text, "ball.obj");
    // The levels below the first have no guid, and so no row.
    EXPECT_EQ(FieldAfter("guidStrIdLod1"), nullptr);
}

TEST_F(EntityPanels, EachPanelShowsItsRowsInOrderUnderItsHeader) {
    // All cases share one game and one window, so each selection also runs with whatever the cases
    // before it left behind. The trace inside the loop names the node of a failing case.
    ExpectEachPanelsRows(kCases);
}

TEST_F(ScenePanels, EachPanelShowsItsRowsInOrderUnderItsHeader) {
    ExpectEachPanelsRows(kSceneCases);
}

// Goes from the closed panel to the open one, then into one module section. The sections have
// headers of their own, so the rows of the main part and those of a module are looked up under
// different headers.
TEST_F(ScenePanels, AMeshParticlePanelShowsTheSectionsOfItsModulesOnlyWhileItIsOpen) {
    Open("MeshParticleRenderer", {});
    EXPECT_THAT(LabelsUnder("MeshParticleRenderer"), testing::Not(testing::Contains("color")));
    // With the panel closed even the headers of its sections are missing, not just their rows.
    EXPECT_FALSE(HasHeader("MoveMoudle"));
    Open("MeshParticleRenderer", {P::MeshParticleRenderer});
    const std::vector<std::string_view> rows = {"color",
                                                "startLocalPos",
                                                "startLocalEuler",
                                                "startLocalScale",
                                                "isLocal",
                                                "isLoop",
                                                "enableFollowScale",
                                                "duration",
                                                "startTime",
                                                "startDelay",
                                                "enableBillBoard",
                                                "simulationSpeed",
                                                "forceInvisiblesUpdate"};
    EXPECT_TRUE(ShowsInOrder(LabelsUnder("MeshParticleRenderer"), rows));
    // Only the modules that it has get a section; their open states are shared by every renderer.
    std::vector<std::string> headers;
    for (const std::string_view header : {"vertColorModule", "MoveMoudle", "RotationModule", "ScaleModule",
                                          "UVAnimtionModule", "UV0ZWAnimtionModule"}) {
        // Collects the headers that are drawn, so that a failure lists them. The view gives the
        // node a "move" and a "uvAnimation" record and none for scaling, which is what the two
        // matchers below expect.
        if (HasHeader(header)) headers.emplace_back(header);
    }
    EXPECT_THAT(headers, testing::IsSupersetOf({"MoveMoudle", "UVAnimtionModule"}));
    EXPECT_THAT(headers, testing::Not(testing::Contains("ScaleModule")));
    // A static flag, so it would stay open for later tests; it is set back at the end. The
    // expectations in between are non-fatal, and a failing one still reaches that line.
    RGUIRuntimeMeshParticleRendererGUI::moveModuleIsFoldout.value = true;
    StepFrames(2);
    EXPECT_TRUE(ShowsInOrder(
        LabelsUnder("MoveMoudle"),
        std::vector<std::string_view>{"enable", "type", "moveDistance", "moveAxesPow", "moveSquareDistance",
                                      "squareMoveDir", "curveX", "curveY", "curveZ", "curveDisScale"}));
    // The curve has the keys (0, 0) and (1, 1). Its row joins three numbers with underscores, and
    // the one in the middle, 0.5, is held by no key, so the text shows more than the key list.
    EXPECT_EQ(TextAfter("curveX"), "0_0.5_1");
    RGUIRuntimeMeshParticleRendererGUI::moveModuleIsFoldout.value = false;
}

TEST_F(ScenePanels, TheEffectAndMeshParticlePanelsShowTheRecordsValues) {
    Open("EffectControl", {P::EffectControl});
    // Unwritten, the fade-out keeps its default of one second.
    for (const auto& [row, text] : {std::pair("delay", "0.5"), {"duration", "2"}, {"fadeout", "1"}})
        EXPECT_EQ(TextAfter(row), text) << row;
    // Set before Open, whose frames draw the section.
    RGUIRuntimeMeshParticleRendererGUI::uvAnimtionModuleIsFoldout.value = true;
    Open("MeshParticleRenderer", {P::MeshParticleRenderer});
    // Set back at once, before the expectations. No frame follows, so the record still holds the
    // open section and "count" can be read from it.
    RGUIRuntimeMeshParticleRendererGUI::uvAnimtionModuleIsFoldout.value = false;
    // The first row labelled "duration" is the renderer's own, from "main" in the view; "count"
    // comes from the UV module's section below it.
    EXPECT_EQ(TextAfter("duration"), "2");
    EXPECT_EQ(TextAfter("count"), "4");
}

/// A box collider whose row asks for a panel made from its fields, which no drawn panel of the table shows.
class PanelledBox final : public RGUICom {
public:
    // Uses the type of the real box collider, so that a replaced row for this kind stands in for
    // it in the view.
    static constexpr ComType kComType = ComType::RBoxCollider;
    // Keeps the pool's record in `item`, the member from which the kind's row makes its panel.
    void ReadInPool(int index) override { item = RGUIRBoxColliderComDataPool::GetItem(*this, index); }
    RBoxColliderItem item;
};

/// The names of a list's fields, in order.
class FieldNames final : public FieldShower {
public:
    // The five overrides take the name and ignore the value: what is compared is which rows exist
    // and in what order, not what they show.
    void Bool(std::string_view name, bool) override { names.emplace_back(name); }
    void Number(std::string_view name, int64_t) override { names.emplace_back(name); }
    void Float(std::string_view name, float) override { names.emplace_back(name); }
    // One name for the whole group, although the panel draws a label for each number. ShowsInOrder
    // steps over those extra labels, as with "center", 1, 2, 3.
    void Floats(std::string_view name, std::span<const float>) override { names.emplace_back(name); }
    void Text(std::string_view name, std::string_view) override { names.emplace_back(name); }
    // Begins with the switch, which the panel draws above the fields and which showFields does not
    // report.
    std::vector<std::string_view> names = {"enabled"};
};

// Builds its view from the table of kinds: a node for each kind whose row can show its fields. A
// kind that gains such a row is tested without a change here, provided that it loads from an empty
// record.
class FieldPanels : public EntityPanels {
protected:
    void SetUp() override {
        std::string children;
        for (int value = 0; value < kComTypeCount; ++value) {
            const ComKind* row = ComKinds::Find(static_cast<ComType>(value));
            // Values without a row in the table give null, and kinds without this function have a
            // panel of another sort or none.
            if (!row || !row->showFields) continue;
            kinds.push_back(row->kind);
            // Doubled braces stand for single ones, so a kind called X gives {"name": "X", "X":
            // {}} and a comma. The comma is always followed by the "Box" node below, which keeps
            // the list valid.
            children += Format(R"({{"name": "{0}", "{0}": {{}}}}, )", row->kind);
        }
        // Carries a second component with a panel of the table, so that the order of the two sorts
        // of panel can be compared on one node.
        children += R"({"name": "Box", "RBoxCollider": {"center": [1, 2, 3], "isTrigger": true}, "UIGrey": {}})";
        Start(Format(R"({{"RectTransform": {{"stretch": true}}, "children": [{0}]}})", children));
    }

    /// Shows a node with the panel of its kind's fields open or closed, and every panel of the table closed.
    void ShowFields(std::string_view node, ComType kind, bool isOpen = true) {
        // Closes the panels of the enumeration first. The flag of the kind is separate from those,
        // so it is set afterwards and needs frames of its own.
        Open(node, {});
        window->runtimeInspector->entityEditor->KindFlag(*ComKinds::Find(kind)).value = isOpen;
        StepFrames(2);
    }

    /// The labels under a panel that the window's own rows follow.
    static std::vector<std::string> FirstLabelsUnder(std::string_view header, std::size_t count) {
        std::vector<std::string> labels = LabelsUnder(header);
        // Never grows the list: with fewer labels than `count`, resizing up would add empty
        // strings and blur the failure message.
        labels.resize(std::min(labels.size(), count));
        return labels;
    }

    // A member rather than a local of a test, so the replacement is in force before SetUp walks
    // the table and loads the view. Being declared in the derived class, it is destroyed before
    // the game in `ui`.
    const ComKinds::Replacement boxKind =
        ComKinds::Replace(Kind<PanelledBox, RGUIRBoxColliderComDataPool>().Panel<&PanelledBox::item>());
    // The kinds that SetUp found, in the order of their values. Each one is also the name of its
    // node.
    std::vector<ComType> kinds;
};

TEST_F(FieldPanels, AKindsRowMakesAPanelOfItsSwitchAndAFieldARowAfterTheTablesPanels) {
    // Without this check, an empty or shortened table would let the loop at the end pass without
    // testing anything.
    ASSERT_THAT(kinds, testing::Contains(ComType::RBoxCollider));
    ShowFields("Box", ComType::RBoxCollider);
    // Ten labels: the switch, "center" with its three numbers from the view, "size" with three
    // ones that the view leaves at their default, and "isTrigger", whose value is a toggle and so
    // adds no label.
    EXPECT_THAT(FirstLabelsUnder("RBoxCollider", 10),
                testing::ElementsAre("enabled", "center", "1", "2", "3", "size", "1", "1", "1", "isTrigger"));
    // After the table's panels.
    const std::span<const host::GuiItem> record = host::Gui::GetRecord();
    const auto header = [&](std::string_view text) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (record[i].label == text && IsHeaderAt(record, i)) return i;
        }
        // A missing header counts as lying behind everything. If "UIGrey" were missing, the
        // comparison below would fail; that "RBoxCollider" is there was shown by the labels above.
        return record.size();
    };
    // Read before the next ShowFields, which draws a new record. Both headers are found although
    // the UIGrey panel is closed.
    EXPECT_LT(header("UIGrey"), header("RBoxCollider"));
    ShowFields("Box", ComType::RBoxCollider, false);
    EXPECT_TRUE(HasHeader("RBoxCollider"));
    EXPECT_THAT(LabelsUnder("RBoxCollider"), testing::Not(testing::Contains("center")));
    // Every kind whose row asks for such a panel shows its switch and its fields under its name.
    for (const ComType kind : kinds) {
        const std::string name = EnumName(kind);
        SCOPED_TRACE(name);
        const ComKind& row = *ComKinds::Find(kind);
        ShowFields(name, kind);
        FieldNames fields;
        // The expected names come from the live component through the same function that the panel
        // is built from. The test thus checks the drawing, the switch on top and the order, and
        // needs no list of fields of its own.
        row.showFields(*ui.Find(name)->GetCom(kind), fields);
        EXPECT_TRUE(ShowsInOrder(LabelsUnder(row.Name()), fields.names))
            << testing::PrintToString(LabelsUnder(row.Name()));
    }
}

// What each component hands the inspector is its record's values as they stand, with the nodes and names it resolved.
TEST(InspectorInfo, EachComponentHandsOverItsRecordsValues) {
    Ui ui{kScreen};
    ui.Write("assets/meshes/card.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nf 1 2 3");
    ui.Show(R"({"RectTransform": {"stretch": true}, "children": [
        {"name": "Element", "LayoutElement": {"ignoreLayout": true, "minWidth": 12, "flexibleHeight": 3}},
        {"name": "Button", "Image": {}, "Button": {}}, {"name": "Bar", "Scrollbar": {"handle": "Handle"}, "children": [{"name": "Handle"}]},
        {"name": "Sound", "ButtonClickSound": {"audioPath": "ui/click"}},
        {"name": "Accordion", "Accordion": {"transition": "Tween", "duration": -1}},
        {"name": "Sampler", "FPSSampler": {"samplePeriod": 2, "thresholdDeltaTime": 0.5}},
        {"name": "DropDownEx", "DropDownEx": {"options": ["low", "high"], "value": 1, "activeWhileOpen": ["Open"]},
         "children": [{"name": "Open"}]},
        {"name": "Scroll", "ScrollRect": {"content": "Content", "horizontal": false}, "children": [{"name": "Content"}]},
        {"name": "List", "RecyclingScroller": {"spacing": 7, "padding": [1, 2, 3, 4]},
         "ListViewSimpleDelegate": {"cellAsset": "ui/cells/row.prefab"}},
        {"name": "FontAttach", "FontAttach": {"fontType": "ArtFont"}}, {"name": "Label", "TextMesh": {"text": "a"}},
        {"name": "Cell", "ListViewCell": {}}, {"name": "Light", "Light": {}}, {"name": "Cam", "Camera": {}, "active": false},
        {"name": "Follow", "UIFollowTarget": {"canvas": "/"}},
        {"name": "Name", "UIAttachName": {"target": "/Light", "parent": "/Cam"}, "Text": {}},
        {"name": "Glue", "AttachTransform": {"target": "/Light", "offset": [0, 1, 2, 0], "rotation": [0, 90, 0, 0]}},
        {"name": "Fight", "UIFightSceneFollow": {"target": "/Light", "gameCamera": "/Cam", "canvas": "/"}},
        {"name": "Effect", "GameObjectAttach": {"bundleName": "fx/hit", "assetName": "spark.prefab", "delayTime": 0.25}},
        {"name": "Hang", "AttachObject": {"presets": [{"prof": 3, "position": [1, 2, 3]}]}},
        {"name": "Owner", "ClickableObject": {}}, {"name": "Part", "Clickable": {"owner": "/Owner"}},
        {"name": "Model", "MeshAttach": {"lodEnableMethod": "DynamicEnable", "meshes": [{"mesh": "meshes/card.obj"}]},
         "MeshFilter": {}, "MeshRenderer": {}},
        {"name": "Spray", "ShapeMeshAttach": {"meshes": [{"mesh": "meshes/card.obj", "particleSystem": "Emitter"}]},
         "children": [{"name": "Emitter", "ParticleSystem": {"renderer": {}}}]},
        {"name": "Actor", "ActorRender": {"renderers": [{"renderer": "Body"}], "nodes": ["Saddle"]},
         "children": [{"name": "Body", "MeshFilter": {}, "MeshRenderer": {}}, {"name": "Saddle"}]},
        {"name": "Input", "Image": {}, "InputField": {"text": "Text", "value": "ab", "characterLimit": 4},
         "children": [{"name": "Text", "Text": {}}]},
        {"name": "Aim", "LookAtConstraint": {"target": "/Light"}}, {"name": "Loose", "LookAtConstraint": {}},
        {"name": "CG", "CGController": {"skipButton": "Skip", "operaButtons": ["Choice"], "roleEffects": ["Effect"]},
         "children": [{"name": "Skip", "Image": {}, "Button": {}}, {"name": "Choice", "Image": {}, "Button": {}},
                      {"name": "Effect", "AttachTransform": {}}]}]})");
    StepFrames();

    RGUILayoutElement::InspectorInfo element;
    // A size that the record leaves out reads as -1 on its axis: just the minimal width and the
    // flexible height are given.
    ui.Find("Element")->GetCom<RGUILayoutElement>()->GetInspectorInfo(element);
    EXPECT_TRUE(element.ignoreLayout);
    EXPECT_EQ(element.minSize, Vector2(12, -1));
    EXPECT_EQ(element.flexibleSize, Vector2(-1, 3));

    auto* button = ui.Find("Button")->GetCom<RGUIButton>();
    // Changed after loading, here and for the scrollbar, so the info has to come from the
    // component's present state and not from the record.
    button->SetInteractable(false);
    RGUIButton::InspectorInfo buttonInfo;
    button->GetInspectorInfo(buttonInfo);
    EXPECT_FALSE(buttonInfo.interactable);
    auto* bar = ui.Find("Bar")->GetCom<RGUIScrollbar>();
    bar->SetInteractable(false);
    RGUIScrollbar::InspectorInfo barInfo;
    bar->GetInspectorInfo(barInfo);
    EXPECT_FALSE(barInfo.interactable);
    EXPECT_EQ(barInfo.handleRect, ui.Find("Bar/Handle")->GetGameObject());

    RGUIButtonClickSound::InspectorInfo sound;
    ui.Find("Sound")->GetCom<RGUIButtonClickSound>()->GetInspectorInfo(sound);
    EXPECT_EQ(sound.audioPath, "ui/click");

    // The stored duration, which the transition itself takes as 0.
    RGUIAccordion::InspectorInfo accordion;
    ui.Find("Accordion")->GetCom<RGUIAccordion>()->GetInspectorInfo(accordion);
    EXPECT_EQ(accordion.transitionType, RGUIAccordion::Transition::Tween);
    EXPECT_EQ(accordion.transitionDuration, -1);

    RGUIFPSSampler::InspectorInfo sampler;
    ui.Find("Sampler")->GetCom<RGUIFPSSampler>()->GetInspectorInfo(sampler);
    EXPECT_EQ(sampler.samplePeriod, 2);
    EXPECT_EQ(sampler.thresholdDeltaTime, 0.5f);

    RGUIDropdownEx::InspectorInfo dropdown;
    ui.Find("DropDownEx")->GetCom<RGUIDropdownEx>()->GetInspectorInfo(dropdown);
    EXPECT_THAT(dropdown.optionTexts, testing::ElementsAre("low", "high"));
    EXPECT_EQ(dropdown.selected, 1);
    // The view lists "Open" under "activeWhileOpen" alone, so the other list has to stay empty.
    EXPECT_THAT(dropdown.activeGameObjects, testing::ElementsAre(ui.Find("DropDownEx/Open")->GetGameObject()));
    EXPECT_THAT(dropdown.inactiveGameObjects, testing::IsEmpty());

    RGUIScrollRect::InspectorInfo scroll;
    ui.Find("Scroll")->GetCom<RGUIScrollRect>()->GetInspectorInfo(scroll);
    ASSERT_NE(scroll.contentNode, nullptr);
    EXPECT_EQ(scroll.contentNode->node, ui.Find("Scroll/Content"));
    EXPECT_FALSE(scroll.horizontal);
    RGUINode* list = ui.Find("List");
    RGUIRecyclingScroller::InspectorInfo scroller;
    list->GetCom<RGUIRecyclingScroller>()->GetInspectorInfo(scroller);
    EXPECT_EQ(scroller.spacing, 7);
    // The four numbers of the record are, in this order, left, right, top and bottom. Four
    // different values reveal any two that are swapped.
    EXPECT_EQ(std::tuple(scroller.padding.left, scroller.padding.right, scroller.padding.top, scroller.padding.bottom),
              std::tuple(1, 2, 3, 4));
    RGUIListViewSimpleDelegate::InspectorInfo cells;
    list->GetCom<RGUIListViewSimpleDelegate>()->GetInspectorInfo(cells);
    // The path "ui/cells/row.prefab" is split at its last slash into the bundle and the asset
    // name.
    EXPECT_EQ(cells.cellAbName, "ui/cells");
    EXPECT_EQ(cells.cellAssetName, "row.prefab");

    RGUIFontAttach::InspectorInfo fontAttach;
    ui.Find("FontAttach")->GetCom<RGUIFontAttach>()->GetInspectorInfo(fontAttach);
    EXPECT_EQ(fontAttach.fontType, RGUIFontType::ArtFont);
    auto* label = ui.Find("Label")->GetCom<RGUITextMesh>();
    // The record says "a"; the text set later is the one that has to be handed over. The font name
    // was not given, so the default one is expected.
    label->SetText("b");
    RGUITextMesh::InspectorInfo labelInfo;
    label->GetInspectorInfo(labelInfo);
    EXPECT_EQ(labelInfo.text, "b");
    EXPECT_EQ(labelInfo.fontName, FontNames::kDefaultFont);

    auto* cell = ui.Find("Cell")->GetCom<RGUIListViewCell>();
    cell->cellIdentifier = "row";
    cell->cellIndex = 7;
    cell->dataIndex = 2;
    cell->active = true;
    RGUIListViewCell::InspectorInfo cellInfo;
    cell->GetInspectorInfo(cellInfo);
    EXPECT_EQ(std::tuple(cellInfo.cellIdentifier, cellInfo.cellIndex, cellInfo.dataIndex, cellInfo.active),
              std::tuple("row", 7, 2, true));

    const auto transformOf = [&](std::string_view name) { return ui.Find(name)->GetGameObject()->GetTransform(); };
    host::Transform* light = transformOf("Light");
    host::Camera* camera = ui.Find("Cam")->GetCom<RGUICamera>()->GetCamera();
    // The node's own canvas is compared with the one that "canvas": "/" resolved to in the records
    // of "Follow" and "Fight".
    RGUICanvas* canvas = ui.Find("Follow")->GetCanvas();
    auto* follow = ui.Find("Follow")->GetCom<RGUIUIFollowTarget>();
    // The view names neither a target nor a camera for this node, so both are set by hand; the
    // canvas comes from the record.
    follow->SetTarget(light);
    follow->SetCamera(camera);
    RGUIUIFollowTarget::InspectorInfo followInfo;
    follow->GetInspectorInfo(followInfo);
    EXPECT_EQ(std::tuple(followInfo.target, followInfo.gameCamera, followInfo.canvas),
              std::tuple(light, camera, canvas));
    RGUIUIAttachName::InspectorInfo name;
    ui.Find("Name")->GetCom<RGUIUIAttachName>()->GetInspectorInfo(name);
    EXPECT_EQ(std::tuple(name.target, name.parent), std::tuple(light, transformOf("Cam")));
    RGUIAttachTransform::InspectorInfo glue;
    ui.Find("Glue")->GetCom<RGUIAttachTransform>()->GetInspectorInfo(glue);
    // The record holds four numbers for the offset and for the rotation; the info keeps the first
    // three of each.
    EXPECT_EQ(std::tuple(glue.target, glue.offset, glue.rotation),
              std::tuple(light, Vector3(0, 1, 2), Vector3(0, 90, 0)));
    RGUIUIFightSceneFollow::InspectorInfo fight;
    ui.Find("Fight")->GetCom<RGUIUIFightSceneFollow>()->GetInspectorInfo(fight);
    EXPECT_EQ(std::tuple(fight.target, fight.camera, fight.canvas), std::tuple(light, camera, canvas));

    auto* effect = ui.Find("Effect")->GetCom<RGUIGameObjecAttach>();
    // Set by hand to tell the two switches apart: one has to read true while "isDisableEffect",
    // which nothing sets, stays false.
    effect->SetIsForceRenderingOff(true);
    RGUIGameObjecAttach::InspectorInfo effectInfo;
    effect->GetInspectorInfo(effectInfo);
    EXPECT_EQ(std::tuple(effectInfo.abNameStr, effectInfo.assetNameStr, effectInfo.delay, effectInfo.isDisableEffect,
                         effectInfo.isForceRendereringOff),
              std::tuple("fx/hit", "spark.prefab", 0.25f, false, true));
    auto* hang = ui.Find("Hang")->GetCom<RGUIAttachObject>();
    hang->SetAttached(light);
    RGUIAttachObject::InspectorInfo hangInfo;
    hang->GetInspectorInfo(hangInfo);
    EXPECT_EQ(hangInfo.attached, light);
    ASSERT_EQ(hangInfo.physiqueConfigs.size(), 1u);
    EXPECT_EQ(std::tuple(hangInfo.physiqueConfigs[0].Prof, hangInfo.physiqueConfigs[0].Position),
              std::tuple(3, Vector3(1, 2, 3)));
    // A clickable part shows the transform of its owner's node.
    RGUIClickable::InspectorInfo part;
    ui.Find("Part")->GetCom<RGUIClickable>()->GetInspectorInfo(part);
    // The record names the node "/Owner", and what comes back is neither that node nor its
    // component but its transform.
    EXPECT_EQ(part.ownerTrans, transformOf("Owner"));

    // Both mesh attachments hand over their own items, with the guid that the record named.
    const auto* model = ui.Find("Model")->GetCom<RGUIMeshAttach>();
    RGUIMeshAttach::InspectorInfo modelInfo;
    model->GetInspectorInfo(modelInfo);
    EXPECT_EQ(modelInfo.lodEnableMethod, RGUILodEnableMethod::DynamicEnable);
    ASSERT_EQ(modelInfo.meshs.size(), 1u);
    EXPECT_GT(modelInfo.meshs[0].guidStrId, 0);
    EXPECT_EQ(modelInfo.meshs[0].renderer.Get(), ui.Find("Model")->GetCom<RGUIMeshRenderer>());
    RGUIShapeMeshAttach::InspectorInfo spray;
    ui.Find("Spray")->GetCom<RGUIShapeMeshAttach>()->GetInspectorInfo(spray);
    ASSERT_EQ(spray.meshs.size(), 1u);
    // Both records name "meshes/card.obj", so the two kinds of component must come to the same
    // guid, whatever its number is.
    EXPECT_EQ(spray.meshs[0].guidStrId, modelInfo.meshs[0].guidStrId);
    EXPECT_EQ(spray.meshs[0].particleSystem.Get(),
              ui.Find("Spray/Emitter")->GetGameObject()->GetComponent<host::ParticleSystem>());
    // Two spans instead of a struct. They are views, so the component has to live while they are
    // read.
    std::span<const RGUIActorRender::RenderItem> renderList;
    std::span<const Ref<host::GameObject>> nodeArray;
    ui.Find("Actor")->GetCom<RGUIActorRender>()->GetInspectorInfo(renderList, nodeArray);
    ASSERT_EQ(renderList.size(), 1u);
    EXPECT_EQ(renderList[0].renderer.Get(), ui.Find("Actor/Body")->GetCom<RGUIMeshRenderer>());
    ASSERT_EQ(nodeArray.size(), 1u);
    EXPECT_EQ(nodeArray[0].Get(), ui.Find("Actor/Saddle")->GetGameObject());

    // A look-at constraint shows its target's scene object, and none without a target.
    RGUILookAtConstraint::InspectorInfo aim;
    ui.Find("Aim")->GetCom<RGUILookAtConstraint>()->GetInspectorInfo(aim);
    EXPECT_EQ(aim.target, ui.Find("Light")->GetGameObject());
    // Fills the same struct again, which still holds the light from the call before. A component
    // without a target therefore has to write null and may not leave the member alone.
    ui.Find("Loose")->GetCom<RGUILookAtConstraint>()->GetInspectorInfo(aim);
    EXPECT_EQ(aim.target, nullptr);
    // A cut-scene controller shows its skip button as a scene object, and its buttons and effects themselves.
    RGUICGController::InspectorInfo cg;
    ui.Find("CG")->GetCom<RGUICGController>()->GetInspectorInfo(cg);
    EXPECT_EQ(cg.skinBtn, ui.Find("CG/Skip")->GetGameObject());
    // The buttons and effects come back as components, in contrast to the skip button just above,
    // which is a scene object.
    EXPECT_THAT(cg.operaBtns, testing::ElementsAre(ui.Find("CG/Choice")->GetCom<RGUIButton>()));
    EXPECT_THAT(cg.roleEffcts, testing::ElementsAre(ui.Find("CG/Effect")->GetCom<RGUIAttachTransform>()));
    // An input field without a placeholder hands over none for it.
    RGUIInputField::InspectorInfo input;
    ui.Find("Input")->GetCom<RGUIInputField>()->GetInspectorInfo(input);
    EXPECT_EQ(std::tuple(input.textNode, input.placeholderNode, input.text, input.characterLimit),
              std::tuple(ui.Find("Input/Text"), nullptr, "ab", 4));
}

TEST_F(EntityPanels, ADropdownShowsItsSelectedOption) {
    Open("DropDown", {P::DropDown});
    // Options count from 0, so value 1 of "low", "high" is the second. The panel shows the number
    // and the option's text, and not the rest of the list.
    EXPECT_EQ(TextAfter("selected"), "1");
    EXPECT_THAT(LabelsUnder("DropDown"), testing::Contains("high"));
    EXPECT_THAT(LabelsUnder("DropDown"), testing::Not(testing::Contains("low")));
}

TEST_F(EntityPanels, ACanvasShowsThePlaneDistanceOfItsCamera) {
    Open("Canvas", {P::Canvas});
    // The view gives the canvas no distance, so 100 is the value that it has without one.
    EXPECT_EQ(TextAfter("planeDistance"), "100");
}

TEST_F(EntityPanels, SwitchingTheCanvasesTextOrderOptimizeReordersItsRenderersAtOnce) {
    RGUICanvasRenderer& label = *ui.Find("Canvas/CanvasLabel")->canvasRenderer;
    const RGUICanvasRenderer& picture = *ui.Find("Canvas/CanvasPicture")->canvasRenderer;
    // The node carries an Image, but its renderer is marked as text by hand, which is all that the
    // sorting needs. It stands before the picture in the view, so it starts with the lower depth.
    label.SetIsText(true);
    Open("Canvas", {P::Canvas});
    ASSERT_LT(label.GetAbsoluteDepth(), picture.GetAbsoluteDepth());
    // One click and the frames within the helper are all that happens: nothing else marks the
    // canvas as changed, so the switch itself has to cause the new order.
    ClickToggleOf("useTextOrderOptimize");
    EXPECT_GT(label.GetAbsoluteDepth(), picture.GetAbsoluteDepth()) << "the text goes last without another change";
}

TEST_F(EntityPanels, AWrittenBackEnabledRowSwitchesItsComponentOffAndOnAgain) {
    // Two kinds from different groups of panels, each on a node that carries it beside an Image.
    const std::tuple<std::string_view, RGUIEntityPanel, ComType> cases[] = {
        {"Mask", P::Mask, ComType::Mask}, {"UIGradient", P::UIGradient, ComType::UIGradient}};
    for (const auto& [node, panel, kind] : cases) {
        SCOPED_TRACE(node);
        // The reference is held over both clicks, so it is the same component that goes off and
        // comes on again.
        const RGUICom& com = *ui.Find(node)->GetCom(kind);
        Open(node, {panel});
        ASSERT_TRUE(com.IsEnabled());
        ClickToggleOf("enabled");
        EXPECT_FALSE(com.IsEnabled());
        // The helper looks the toggle up again in the new record. The row must therefore still be
        // drawn for a component that is switched off.
        ClickToggleOf("enabled");
        EXPECT_TRUE(com.IsEnabled());
    }
}

// The two layout panels open on one flag, which stays as it is when another entity is shown.
TEST_F(EntityPanels, OpeningTheGridLayoutPanelOpensTheDirectionLayoutPanelOfTheNextEntity) {
    Open("GridLayoutGroup", {});
    ASSERT_TRUE(HasHeader("GridLayoutGroup"));
    // Here the label is the header itself, so the click lands on its foldout icon and opens the
    // panel as a user would.
    ClickToggleOf("GridLayoutGroup");
    EXPECT_THAT(LabelsUnder("GridLayoutGroup"), testing::Contains("cellSize"));
    // ShowInspector is called directly, because Open would close the flags, and the shared flag is
    // just what is tested. It is opened on the grid, seen open on the direction layout, closed
    // there, and seen closed on the grid.
    window->ShowInspector(ui.Find("DirectionLayoutGroup")->GetGameObject());
    StepFrames(2);
    EXPECT_THAT(LabelsUnder("DirectionLayoutGroup"), testing::Contains("childForceExpandHeight"));
    ClickToggleOf("DirectionLayoutGroup");
    EXPECT_THAT(LabelsUnder("DirectionLayoutGroup"), testing::Not(testing::Contains("vertical")));
    window->ShowInspector(ui.Find("GridLayoutGroup")->GetGameObject());
    StepFrames(2);
    EXPECT_THAT(LabelsUnder("GridLayoutGroup"), testing::Not(testing::Contains("cellSize")));
}

// Its own texture, when it has one, and then the main texture of its graphic, which is the white one without.
TEST_F(EntityPanels, ARawImageWithATextureShowsItAndThenTheMainTexture) {
    const auto* textured = ui.Get<RGUIRawImage>("TexturedRawImage");
    // Loading takes frames of its own; before it is done, the panel would show one texture row and
    // the count of two would fail.
    ASSERT_TRUE(ui.Await([&] { return textured->GetTexture() != nullptr; }));
    Open("TexturedRawImage", {P::RawImage});
    std::vector<std::string> labels = LabelsUnder("RawImage");
    // Both rows have the same label, so the count comes first, and the order around "Color" then
    // tells the component's own texture from the one of its graphic.
    EXPECT_EQ(std::ranges::count(labels, "MainTexture"), 2);
    EXPECT_TRUE(ShowsInOrder(labels, std::vector<std::string_view>{"enabled", "MainTexture", "Color", "MainTexture"}));
    Open("RawImage", {P::RawImage});
    labels = LabelsUnder("RawImage");
    EXPECT_EQ(std::ranges::count(labels, "MainTexture"), 1);
    // Without a texture of its own, the row above "Color" is missing and the one at the end
    // remains.
    EXPECT_EQ(labels.back(), "MainTexture");
}

TEST_F(EntityPanels, AResolutionAdapterWithoutAScalerShowsOnlyItsSwitch) {
    Open("ResolutionAdapter", {P::ResolutionAdapter});
    const std::vector<std::string> labels = LabelsUnder("ResolutionAdapter");
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "enabled");
    // "referenceResolution" is a row of the scaler's panel, and the node has no CanvasScaler to
    // take it from.
    EXPECT_THAT(labels, testing::Not(testing::Contains("referenceResolution")));
}

TEST_F(EntityPanels, TheComponentGroupShowsTheNamesOfItsKinds) {
    Open("Shadow", {});
    bool isAfter = false;
    std::string shown;
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        // Takes the first text field after the label, as FieldAfter does, and copies the text out
        // before the loop ends.
        if (isAfter && item.kind == GuiItemKind::TextField) {
            shown = item.text;
            break;
        }
        if (item.kind == GuiItemKind::Label && item.label == "componentGroupId") isAfter = true;
    }
    EXPECT_EQ(shown, "Transform, RectTransform, CanvasRenderer");
    // 0x205 has the bits 0, 2 and 9 set. The names are joined in the order of their bits, and the
    // bits between them add nothing.
    EXPECT_EQ(GetEnumInfo<RGUICore::ComponentTypeMask>().ToText(0x205), "Transform, CanvasRenderer, Camera");
}

TEST_F(EntityPanels, AVolumeWithoutSettingsShowsItsPanelAndNoBloom) {
    Open("Volume", {P::Volume});
    // Opened on purpose: if the section were drawn at all, both its header and its rows would now
    // be in the record. The flag is static and is set back below.
    RGUIRuntimeVolumeGUI::bloomIsFoldout.value = true;
    StepFrames(2);
    EXPECT_TRUE(HasHeader("Volume"));
    EXPECT_TRUE(ShowsInOrder(LabelsUnder("Volume"), std::vector<std::string_view>{"enabled"}));
    EXPECT_FALSE(HasHeader("Bloom"));
    RGUIRuntimeVolumeGUI::bloomIsFoldout.value = false;
}

TEST(VolumeBloom, AnOpenSectionShowsTheBloomSettingsButNotTheIntensity) {
    Ui ui{kScreen};
    ui.Boot();
    // An intensity of 9 equals none of the other numbers, so its absence from the labels shows
    // that this very setting is not drawn.
    const RBatchVolumeSettings::BloomSetting bloom{
        .isEnabled = true, .threshold = 0.5f, .intensity = 9, .scatter = 0.25f, .clamp = 2, .tint = Color(1, 0, 0, 1)};
    // Takes away whatever else draws on a pass, so that the bloom section is alone in the record
    // and nothing follows it.
    host::Gui::OnPass().Clear();
    // The callback captures `bloom` by reference, so the list of callbacks has to be cleared
    // before this test returns.
    host::Gui::OnPass().Add([&] {
        host::GuiLayout::BeginArea({0, 0, 1280, 720});
        RGUIRuntimeVolumeGUI::BloomGUI(bloom);
        host::GuiLayout::EndArea();
    });
    RGUIRuntimeVolumeGUI::bloomIsFoldout.value = true;
    StepFrames(2);
    const std::vector<std::string> labels = LabelsUnder("Bloom");
    EXPECT_TRUE(ShowsInOrder(labels, std::vector<std::string_view>{"enable", "threshold", "scatter", "clamp", "tint"}))
        << testing::PrintToString(labels);
    EXPECT_EQ(TextAfter("threshold"), "0.5");
    EXPECT_EQ(TextAfter("clamp"), "2");
    EXPECT_THAT(labels, testing::Not(testing::Contains("9")));
    RGUIRuntimeVolumeGUI::bloomIsFoldout.value = false;
    StepFrames(2);
    EXPECT_TRUE(HasHeader("Bloom"));
    // The list can be demanded empty here, unlike for the panels in the window, because no other
    // rows are drawn behind the closed header.
    EXPECT_TRUE(LabelsUnder("Bloom").empty());
    host::Gui::OnPass().Clear();
}

TEST_F(ScenePanels, ARenderersReasonIsItsLowestForceOffBit) {
    auto* renderer = ui.Get<RGUIMeshRenderer>("Mesh");
    // Pairs of flag and expected name. With the bits 3 and 5 set, the lower one decides and gives
    // "Material". Bit 12 is set but has no name, so it reads like no bit at all.
    for (const auto& [flag, reason] : {std::pair{0, "None"},
                                       {(1 << 3) | (1 << 5), "Material"},
                                       {1 << 9, "SyncSceneRendererNode"},
                                       {1 << 12, "None"}}) {
        SCOPED_TRACE(flag);
        renderer->SetForceRenderingOffFlag(flag);
        Open("Mesh", {P::Renderer});
        EXPECT_EQ(TextAfter("reason"), reason);
    }
    // Lets the renderer draw again, as before the loop.
    renderer->SetForceRenderingOffFlag(0);
}

TEST_F(EntityPanels, TheLastGraphicForcedOffNamesTheCanvasRenderersType) {
    auto* image = ui.Get<RGUIImage>("TwoGraphics");
    auto* polygon = ui.Get<RGUIBlockRPolygon>("TwoGraphics");
    // Both graphics share the canvas renderer of their node, so there is one row for the two of
    // them.
    Open("TwoGraphics", {P::CanvasRenderer});
    EXPECT_EQ(TextAfter("forcenRendereringOffType"), "None");
    // The image is forced off first and the polygon second, with different types, so the name that
    // is shown tells which of the two counts.
    image->SetIsForceRenderingOff(true, ForceRenderingOffType::Toggle);
    polygon->SetIsForceRenderingOff(true, ForceRenderingOffType::UIBlock);
    StepFrames(2);
    EXPECT_EQ(TextAfter("forcenRendereringOffType"), "UIBlock");
    // Each graphic is released with the type that it was forced off with.
    image->SetIsForceRenderingOff(false, ForceRenderingOffType::Toggle);
    polygon->SetIsForceRenderingOff(false, ForceRenderingOffType::UIBlock);
}

// Mesh data that holds no vertex has no first vertex to show: its rows show a zero vertex, read from nowhere.
TEST_F(EntityPanels, ACanvasRendererWhoseMeshHoldsNoVertexShowsAZeroFirstVertex) {
    Open("Canvas/CanvasLabel", {P::CanvasRenderer});
    RGUIGraphicMesh* mesh = ui.Find("Canvas/CanvasLabel")->canvasRenderer->GetMesh();
    ASSERT_NE(mesh, nullptr);
    // The mesh has to hold vertices at the start, or the zero below would prove nothing.
    EXPECT_NE(TextAfter("VertexCount"), "0");
    // Only the counter is changed; the vertex arrays keep their content. A panel that read the
    // first vertex in spite of the count would show the old position instead of 0. The former
    // count is kept for the last line.
    const int count = std::exchange(mesh->vertexCount, 0);
    StepFrames(2);
    EXPECT_EQ(TextAfter("VertexCount"), "0");
    EXPECT_THAT(TextsAfterEach("VertexPosition"), testing::Contains("0"));
    EXPECT_TRUE(ShowsInOrder(LabelsUnder("CanvasRenderer"),
                             std::vector<std::string_view>{"VertexCount", "VertexPosition", "VertexColor", "VertexUV",
                                                           "cull", "absoluteDepth"}));
    // Put back while the mesh is still in use by its renderer. No fatal assertion stands between
    // the change and this line.
    mesh->vertexCount = count;
}

TEST_F(EntityPanels, TheObjectInspectorShowsSkinnedRenderersParticleSystemsAndASnapshotOfTheMaterialThatOutlastsIt) {
    // Three properties of different types, a colour, a float and a vector, so that the material's
    // section has a row of each sort.
    const Ref<host::Shader> shader = host::Shader::FromText(
        "@shader Test/Inspected\n@property _Tint color 1 0.5 0 1\n@property _Glow float 0.25\n"
        "@property _Offset vector 1 2 3 4\n@pass Only\n@vertex\nvoid main() { gl_Position = vec4(aPosition.xyz, "
        "1.0); }\n@fragment\nuniform vec4 _Tint; uniform float _Glow; uniform vec4 _Offset;\n"
        "void main() { fragColor = _Tint * _Glow + _Offset; }\n");
    ASSERT_TRUE(shader);
    const auto material = MakeRef<host::Material>(shader.Get());
    // Made outside the view and without a node, since the object inspector also has to show plain
    // scene objects.
    host::GameObject* rig = host::GameObject::Create("Rig");
    auto* skinned = rig->AddComponent<host::SkinnedMeshRenderer>();
    skinned->SetRootBone(rig->GetTransform());
    skinned->SetSharedMaterial(material.Get());
    host::PropertyBlock block;
    // One texture and one vector, which give the two rows "MainTexture" and "UIClipRect" of the
    // block's section.
    block.SetTexture(RGUIPropertyID::UIMainTex, host::Texture2D::GetWhite());
    block.SetVector(RGUIPropertyID::UIClipRect, {1, 2, 3, 4});
    skinned->SetPropertyBlock(&block);
    auto* system = rig->AddComponent<host::ParticleSystem>();
    // An entity that has no node, as a pooled one, gets no panel.
    rig->AddComponent<RGUIEntity>();

    // Comes after the components, the material and the property block are complete, because the
    // snapshot holds what is there at this moment.
    window->ShowInspector(rig);
    // The snapshot is taken at selection: a later change does not show.
    material->SetFloat(host::PropertyToId("_Glow"), 0.75f);
    RGUIRuntimeInspector& inspector = *window->runtimeInspector;
    // The sections of the object inspector open by instance id. The block has none, and its
    // section is the one under -1.
    for (const int key : {skinned->GetInstanceId(), system->GetInstanceId(), material->GetInstanceId(), -1})
        inspector.inspectorFoldoutDict[key] = true;
    StepFrames(2);
    EXPECT_TRUE(
        ShowsInOrder(LabelsUnder("SkinnedMeshRenderer"),
                     std::vector<std::string_view>{"rootBone", "sharedMaterial", "forceRenderingOff", "isVisible",
                                                   "Bound.Center", "Bound.Size", "renderingLayerMask"}));
    EXPECT_EQ(TextAfter("rootBone"), "Rig");
    EXPECT_TRUE(ShowsInOrder(LabelsUnder("ParticleSystem"), std::vector<std::string_view>{"emission", "renderer"}));
    EXPECT_TRUE(ShowsInOrder(LabelsUnder("Material"),
                             std::vector<std::string_view>{"name", "shader", "_Tint", "_Glow", "_Offset"}));
    // 0.25 is the default in the shader's text, which the material had at selection; 0.75 was set
    // afterwards.
    EXPECT_EQ(TextAfter("_Glow"), "0.25");
    EXPECT_TRUE(
        ShowsInOrder(LabelsUnder("MaterialPropertyBlock"), std::vector<std::string_view>{"MainTexture", "UIClipRect"}));
    EXPECT_FALSE(HasHeader("RGUIEntity"));

    // The material and the block were taken at selection, so they outlast the object and its components.
    rig->Destroy();
    StepFrames(2);
    // The renderer's section reads the live component and goes away with it, while the material
    // and the block are drawn from what the window holds.
    EXPECT_FALSE(HasHeader("SkinnedMeshRenderer"));
    EXPECT_TRUE(ShowsInOrder(LabelsUnder("Material"), std::vector<std::string_view>{"name", "shader", "_Tint"}));
    EXPECT_TRUE(HasHeader("MaterialPropertyBlock"));
}

/// Where the row of a label under a header begins.
float XOfRowUnder(std::string_view header, std::string_view rowLabel) {
    bool isUnder = false;
    const std::span<const host::GuiItem> record = host::Gui::GetRecord();
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (record[i].kind != GuiItemKind::Label) continue;
        // Each header sets the flag anew, so rows of other panels with the same label, such as
        // "enabled", are passed over. The search runs on to the end instead of stopping at the
        // next header.
        if (IsHeaderAt(record, i)) isUnder = record[i].label == header;
        if (isUnder && record[i].label == rowLabel) return record[i].rect.x;
    }
    // Not fatal: the function has to return a number, and the test is marked as failed whatever is
    // then compared with this 0.
    ADD_FAILURE() << "no row " << rowLabel << " under " << header;
    return 0;
}

/// A GPU-skin player, which exists only while batch drawing, beside a panel of the common depth.
class GpuSkinPanel : public EntityPanels {
protected:
    void SetUp() override {
        // Both switches have to be set before the view is shown, because the player is created
        // with the view.
        ui.Set("isUseRBatch", "true").Set("isUseRBatchDraw", "true");
        Start(R"({"RectTransform": {"stretch": true}, "children": [
            {"name": "Player", "GPUSkinPlayer": {}, "EffectControl": {}}]})");
    }
};

TEST_F(GpuSkinPanel, ItsRowsAreDrawnOneLevelDeeperThanThoseOfTheOtherPanels) {
    Open("Player", {P::GPUSkinPlayer, P::EffectControl});
    // The row of an ordinary panel gives the depth to compare with, so the test needs no fixed
    // indent in pixels.
    const float effect = XOfRowUnder("EffectControl", "enabled");
    EXPECT_GT(XOfRowUnder("GPUSkinPlayer", "enabled"), effect);
    // The view gives the player no data, so it has no controller and the panel says so in a row,
    // which is indented like its switch.
    EXPECT_GT(XOfRowUnder("GPUSkinPlayer", "animController is null"), effect);
    // Two rows of the same panel at the same x: the deeper indent of the player's panel does not
    // leak into this one.
    EXPECT_EQ(XOfRowUnder("EffectControl", "looping"), effect);
}

TEST_F(ScenePanels, AnAvatarOffsetShowsItsRotationInDegreesFrom0To360) {
    Open("AvatarOffset", {P::AvatarOffset});
    EXPECT_THAT(PartsAfter("Position:", 3), testing::ElementsAre("0", "1", "0"));
    // The record says -90 degrees about y, which is shown as -90 + 360 = 270.
    EXPECT_THAT(PartsAfter("Rotation:", 3), testing::ElementsAre("0", "270", "0"));
    EXPECT_THAT(PartsAfter("Scale:", 3), testing::ElementsAre("1", "2", "1"));
}

// The attach keeps no avatar of its own: the row shows the one its animator has, which is the loaded one once it came.
TEST_F(ScenePanels, AnAvatarAttachShowsTheAvatarThatItsAnimatorHas) {
    host::Animator* body = ui.Find("AvatarAttach/Body")->GetGameObject()->GetComponent<host::Animator>();
    // The avatar is loaded while frames go by, so the animator starts without one.
    ASSERT_TRUE(ui.Await([&] { return body->GetAvatar() != nullptr; }));
    Open("AvatarAttach", {P::AvatarAttach});
    EXPECT_EQ(TextAfter("Avatar"), "rig");
    body->SetAvatar(nullptr);
    // Selected again without a new load. The row turns to "null" because it follows the animator,
    // although the attach still names its asset.
    Open("AvatarAttach", {P::AvatarAttach});
    EXPECT_EQ(TextAfter("Avatar"), "null");
}

TEST_F(ScenePanels, AnSRPEffectsCullingItemNamesTheCriteriaSetInItsRenderingFlag) {
    auto* effect = ui.Get<RGUISRPEffect>("SRPEffect");
    Open("SRPEffect", {P::SRPEffect});
    // Whether there are such flags depends on the running setup, so the "null" row is checked only
    // if the list is empty.
    if (effect->GetInspectorInfo().renderingFlags.empty()) {
        EXPECT_THAT(TextsAfterEach("renderingFlags"), testing::ElementsAre("null"));
    }
    // Every criterion passes until one is judged.
    effect->SetOverrideCalcRenderingFlag(0);
    StepFrames(2);
    // The first text is the number in its field, the others are the names, each in a row with the
    // same label. -1 has every bit set, so all five criteria are named.
    EXPECT_THAT(TextsAfterEach("renderingFlag"),
                testing::ElementsAre("-1", "Quality", "ScreenSize", "QualityLod", "ForceRenderingOff", "ParticleSize"));
    // A renderer kept for the higher levels fails the quality at the lowest one.
    ui.Get<RGUIMeshRenderer>("SRPEffect")->SetRenderingLayerMask(0x80);
    effect->SetOverrideQualityLevel(ToUnderlying(SRPQualityLevel::Low));
    StepFrames(2);
    // -2 has every bit set but the lowest. "Quality", the one name now missing, is thus the
    // criterion of bit 0.
    EXPECT_THAT(TextsAfterEach("renderingFlag"),
                testing::ElementsAre("-2", "ScreenSize", "QualityLod", "ForceRenderingOff", "ParticleSize"));
    const auto states = effect->GetInspectorInfo().materialActiveStates;
    // What is expected is read from the component, because the list of states may be empty here;
    // the row then says "null".
    EXPECT_EQ(TextAfter("MaterialActiveState"), states.empty() ? "null" : EnumName(states[0]));
    // The flag is only shown: what is typed over it names nothing.
    const host::GuiItem* field = FieldAfter("renderingFlag");
    ASSERT_NE(field, nullptr);
    Retype(*field, "1");
    // The field keeps the typed 1, but the names stay those of -2. Had the 1 been taken over as
    // the flag, "Quality" would be listed and the other four would be gone.
    EXPECT_THAT(TextsAfterEach("renderingFlag"),
                testing::ElementsAre("1", "ScreenSize", "QualityLod", "ForceRenderingOff", "ParticleSize"));
}

/// A skeleton of one body quad whose root moves in its two animations of one second.
constexpr std::string_view kSkeleton = R"({"defaultMix": 0,
    "atlases": [{"material": "gull_page.mat", "texture": "uis/skeleton_pages/gull.png", "atlas": "gull.atlas"}],
    "bones": [{"name": "root"}],
    "slots": [{"name": "body", "bone": "root", "attachment": "body"}],
    "skins": [{"name": "default", "attachments": [{"slot": "body", "name": "body", "width": 40, "height": 20}]}],
    "animations": [
        {"name": "right", "timelines": [{"type": "Translate", "bone": "root",
            "frames": [{"time": 0, "x": 0}, {"time": 1, "x": 100}]}]},
        {"name": "up", "timelines": [{"type": "Translate", "bone": "root",
            "frames": [{"time": 0, "y": 0}, {"time": 1, "y": 100}]}]}]})";

class SkeletonPanel : public EntityPanels {
protected:
    void SetUp() override {
        // 64 by 16, the size that the atlas text below states for its page.
        host::Image page(64, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) page.SetPixel(x, y, kRed);
        ui.Write("assets/uis/skeleton_pages/gull.png", AsText(host::EncodePng(page)));
        ui.Write("builtin/materials/gull_page.mat.json", R"({"shader": "ZQ/RGUIDefault"})");
        // The region "body" takes the left half of the page. The attachment of that name in the
        // skeleton is 40 by 20, so it is drawn larger than its region.
        ui.Write("assets/uis/skeletons/gull.atlas", "gull.png\nsize: 64, 16\nbody\n  xy: 0, 0\n  size: 32, 16\n");
        ui.Write("assets/uis/skeletons/gull.skeleton.json", kSkeleton);
        // Starts with "right" and loops it, so that a different animation which does not loop can
        // only come from the panel. The files above have to be written before this call.
        Start(R"({"RectTransform": {"stretch": true}, "children": [{"name": "Gull",
            "SkeletonGraphic": {"skeleton": "uis/skeletons/gull.skeleton", "startingAnimation": "right",
            "startingLoop": true}}]})");
    }
};

TEST_F(SkeletonPanel, ANameTypedIntoAnimationNamePlaysItOnceWithoutLooping) {
    auto* graphic = ui.Get<RGUISkeletonGraphic>("Gull");
    // The skeleton and its texture are loaded over several frames, and the panel's rows need both.
    ASSERT_TRUE(StepUntil([&] { return graphic->IsValid() && graphic->IsTextureLoaded(); }));
    Open("Gull", {P::SkeletonGraphic});
    EXPECT_TRUE(
        ShowsInOrder(LabelsUnder("SkeletonGraphic"),
                     std::vector<std::string_view>{"enabled", "bundleName", "assetName", "atlasBundleName",
                                                   "atlasAssetName", "isSync", "startingAnimation", "animationName"}));
    // The entry on track 0 is the animation that plays now. Its address serves as its identity in
    // the comparison below.
    const host::skeletal::TrackEntry* entry = graphic->GetAnimationState()->Get().GetCurrent(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetAnimationName(), "right");
    // An untouched row restarts nothing.
    StepFrames(3);
    // The row is drawn with the present name in each frame. If the panel wrote that name back
    // without a change, a new entry would have started the animation over.
    EXPECT_EQ(graphic->GetAnimationState()->Get().GetCurrent(0), entry);

    const host::GuiItem* field = FieldAfter("animationName");
    ASSERT_NE(field, nullptr);
    Retype(*field, "up");
    // Fetched again, since typing replaced the entry. Its `loop` is false although the graphic was
    // started with looping.
    entry = graphic->GetAnimationState()->Get().GetCurrent(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetAnimationName(), "up");
    EXPECT_FALSE(entry->loop);
}

}  // namespace
}  // namespace skiff
