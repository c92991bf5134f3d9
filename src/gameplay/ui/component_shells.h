#pragma once

#include <string_view>

namespace skiff::Vantrel {

/// The framework's component types that stand only as names: their work is done by the engine's own components,
/// which Lua reaches by the same names. A host template may carry them; they add nothing to its objects. The few
/// shells with stored fields are types of their own (`stored_shells.h`).
inline constexpr std::string_view kComponentShells[] = {
    // Event binding and name tables.
    "UIEventBind", "UIEventBindClick", "UIEventBindDropdown", "UIEventBindInputField", "UIEventBindInputFieldKey",
    "UIEventBindPressDown", "UIEventBindPressUp", "UIEventBindSlider", "UIEventBindToggle", "UIEventBindTouch",
    "UIEventTable", "UIVariableBind", "UIVariableTable", "UINameTable",
    // Mesh and material effects.
    "UICurvedText", "UICylinderText", "UIDepthEffect", "UIFlippable", "UIGradient", "UIImageMirror", "UIInnerBevel",
    "UILetterSpacing", "UIOuterBevel", "UIOverlayTexture", "UISkew", "UITextExpand", "UIBlur", "UIGrayscale",
    "UIMaterialEffect",
    // Buttons, toggles, layouts, images and lists.
    "ButtonEx", "ButtonActivator", "ButtonTransition", "ClickSound", "ToggleActivator", "ToggleAnimator", "ToggleColor",
    "ToggleInteractable", "ToggleSprite", "UIToggleSprite", "RadialLayoutGroup", "Accordion", "AccordionElement",
    "CircleImage", "CircleRawImage", "LoadRawImageURL", "ListView", "GridView", "LinearView", "PageView",
    // Pass-through, blockers and triggers.
    "PassEvent", "PassPointerClickEvent", "PassPointerDownEvent", "PassPointerUpEvent", "UIBlock", "UIBlockPolygon",
    "EventTriggerListener",
    // Actors, cameras and the app's own.
    "ActorAnimController", "ActorAttachment", "ActorQingGong", "ActorRender", "AttachObject", "ChangeSkin",
    "CharacterGhost", "MoveableObject", "CameraFadeInAndOut", "CameraFollow", "CameraShake", "Clickable",
    "ClickableObject", "ClickManager", "UICameraSnapshotK7", "UISceneCameraFollow", "AttachTransform", "CGController",
    "Fazhen", "OverrideOrderGroupMgr", "Projectile", "ProjectileMulitiply", "ProjectileSingle", "SafeAreaAdpater",
    "UI3DModel", "UI3DShadow", "UIEffect", "UIGrey", "UIOverrideOrder", "UIReAdjustLocalPosToInt", "ButtonClickScale",
    "ButtonClickSound", "CircleLayoutGroup", "DropdownEx", "FloatTween", "ImageFont", "ListViewCell",
    "ListViewPageScroll", "ListViewSimpleDelegate", "LoopScrollView", "NodePrefabList", "PageViewSimpleDelegate",
    "ResolutionAdapter", "ResolutionImageAdapter", "RotateFloatTween", "TextInputLimitChar", "TextSpacing",
    "HostUIText", "UIAttachName", "UIFollowDistance", "UIFollowTarget", "UIJoystick", "UIMouseClick", "UITweener",
    "VirticalText", "ShrinkButton", "TerrainPartSC", "TerrainPlantObjSC", "EmojiTextSpace.EmojiText",
    "Vantrel.LookTarget", "Game.AttachSkin", "Game.AttachSkinObject", "Game.GameObjectAttach"};

bool IsComponentShell(std::string_view name);
/// Makes every shell's name known to host templates, as a type that adds nothing.
void RegisterComponentShells();

}  // namespace skiff::Vantrel
