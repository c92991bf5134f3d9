#pragma once

#include <string_view>

namespace skiff::Vantrel {

/// The framework's component types that stand only as names and have no kind of the engine's: a host template may
/// carry them, and they add nothing to its objects. A shell whose work a kind's component does is named on that kind's
/// row (`ComKind::Shell`); the few shells with stored fields are types of their own (`stored_shells.h`).
inline constexpr std::string_view kComponentShells[] = {
    // Event binding and name tables.
    "UIEventBind", "UIEventBindClick", "UIEventBindDropdown", "UIEventBindInputField", "UIEventBindInputFieldKey",
    "UIEventBindPressDown", "UIEventBindPressUp", "UIEventBindSlider", "UIEventBindToggle", "UIEventBindTouch",
    "UIEventTable", "UIVariableBind", "UIVariableTable",
    // Mesh and material effects.
    "UICurvedText", "UICylinderText", "UIDepthEffect", "UIImageMirror", "UIInnerBevel", "UIOuterBevel",
    "UIOverlayTexture", "UISkew", "UIBlur", "UIGrayscale", "UIMaterialEffect",
    // Buttons, toggles, images and lists.
    "ButtonEx", "ButtonActivator", "ButtonTransition", "ToggleActivator", "ToggleAnimator", "ToggleColor",
    "ToggleInteractable", "ToggleSprite", "UIToggleSprite", "LoadRawImageURL", "ListView", "GridView", "LinearView",
    // Pass-through events.
    "PassEvent", "PassPointerDownEvent", "PassPointerUpEvent",
    // Actors, cameras and the app's own.
    "ActorQingGong", "CharacterGhost", "CameraFadeInAndOut", "OverrideOrderGroupMgr", "ProjectileMulitiply",
    "UI3DShadow", "UIReAdjustLocalPosToInt", "ImageFont", "HostUIText", "ShrinkButton", "TerrainPartSC",
    "TerrainPlantObjSC", "Game.AttachSkin", "Game.AttachSkinObject"};

/// A name of the list or of a kind's row.
bool IsComponentShell(std::string_view name);
/// Makes every shell's name known to host templates: as a type that adds nothing, or, for a shell with empty event
/// handlers, as one that takes those events (`event_shells.h`).
void RegisterComponentShells();

}  // namespace skiff::Vantrel
