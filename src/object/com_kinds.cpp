/*
 * Keeps the one table that ties a component kind to its class, data pool, host component, script
 * names and shell, and answers lookups over it. The rows of kKinds stand in reading order; the
 * first call that reaches GetTable copies them into an array indexed by the kind's value, and
 * lookups read that array. Find, All and LuaClassOf look at the slots afresh on each call, while
 * MeshTakers, EffectKinds and ShellNames scan them once and keep the result for the rest of the
 * process. After the build a slot changes only through Replace, whose Replacement puts the
 * previous row back when it is destroyed.
 */
#include "object/com_kinds.h"

#include <cassert>

#include "assets/sprites/resource_asset_attach.h"
#include "assets/sprites/sprite_attach.h"
#include "assets/sprites/sprite_renderer.h"
#include "host/animation/animation.h"
#include "host/animation/animator.h"
#include "host/render/camera.h"
#include "object/name_table.h"
#include "object/node_prefab_list.h"
#include "platform/audio/audio_source_com.h"
#include "render/components/camera.h"
#include "render/components/camera_snapshot.h"
#include "render/components/light.h"
#include "render/components/line_renderer.h"
#include "render/components/material_attach.h"
#include "render/components/mesh_attach.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/components/reflection_probe.h"
#include "render/components/reflection_probe_attach.h"
#include "render/components/skinned_mesh_renderer.h"
#include "render/components/volume.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/canvas_scaler.h"
#include "ui/canvas/event_trigger.h"
#include "ui/canvas/grey.h"
#include "ui/canvas/mask.h"
#include "ui/canvas/node_transform.h"
#include "ui/canvas/override_order.h"
#include "ui/canvas/raycaster.h"
#include "ui/canvas/rect_mask.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/emoji/emoji_text.h"
#include "ui/text/fonts/font_attach.h"
#include "ui/text/text_mesh.h"
#include "ui/text/text_modifiers.h"
#include "ui/widgets/controls/accordion.h"
#include "ui/widgets/controls/accordion_element.h"
#include "ui/widgets/controls/button.h"
#include "ui/widgets/controls/click_feedback.h"
#include "ui/widgets/controls/dropdown_ex.h"
#include "ui/widgets/controls/slider.h"
#include "ui/widgets/controls/toggle.h"
#include "ui/widgets/effects/async_create_policy.h"
#include "ui/widgets/effects/block_polygon.h"
#include "ui/widgets/effects/delay_set_disactive.h"
#include "ui/widgets/effects/float_tween.h"
#include "ui/widgets/effects/fps_sampler.h"
#include "ui/widgets/effects/rotators.h"
#include "ui/widgets/effects/shadow.h"
#include "ui/widgets/effects/tweener.h"
#include "ui/widgets/effects/ui_block.h"
#include "ui/widgets/effects/ui_gradient.h"
#include "ui/widgets/images/circle_image.h"
#include "ui/widgets/images/image_attach.h"
#include "ui/widgets/images/raw_image_attach.h"
#include "ui/widgets/input/click_effect.h"
#include "ui/widgets/input/input_field.h"
#include "ui/widgets/input/joystick.h"
#include "ui/widgets/input/limit_char.h"
#include "ui/widgets/input/pass_click.h"
#include "ui/widgets/input/web_input.h"
#include "ui/widgets/layout/circle_layout_group.h"
#include "ui/widgets/layout/content_size_fitter.h"
#include "ui/widgets/layout/direction_layout_group.h"
#include "ui/widgets/layout/flow_layout_group.h"
#include "ui/widgets/layout/grid_layout_group.h"
#include "ui/widgets/layout/layout_element.h"
#include "ui/widgets/layout/radial_layout_group.h"
#include "ui/widgets/screen/adapters.h"
#include "ui/widgets/scroll/cell_view.h"
#include "ui/widgets/scroll/list_page_scroll.h"
#include "ui/widgets/scroll/list_simple_delegate.h"
#include "ui/widgets/scroll/loop_scroll_view.h"
#include "ui/widgets/scroll/page_view.h"
#include "ui/widgets/scroll/recycling_scroller.h"
#include "ui/widgets/scroll/scroll_rect.h"
#include "ui/widgets/scroll/scrollbar.h"
#include "world/actors/actor_anim_controller.h"
#include "world/actors/actor_attachment.h"
#include "world/actors/actor_render.h"
#include "world/actors/attach/attach_object.h"
#include "world/actors/attach/avatars.h"
#include "world/actors/attach/game_object_attach.h"
#include "world/actors/attach/shape_mesh_attach.h"
#include "world/actors/cameras/camera_follow.h"
#include "world/actors/cameras/camera_shake.h"
#include "world/actors/cameras/scene_camera_follow.h"
#include "world/actors/cameras/tap_picking.h"
#include "world/actors/change_skin.h"
#include "world/actors/follow/look_at.h"
#include "world/actors/follow/movers.h"
#include "world/actors/follow/preserve_animator.h"
#include "world/actors/follow/ui_followers.h"
#include "world/actors/ui3d_model.h"
#include "world/animation/animator/animator.h"
#include "world/animation/animator/event_dispatcher.h"
#include "world/animation/gpuskin/player.h"
#include "world/animation/gpuskin/skin_renderers.h"
#include "world/animation/gpuskin/ui_player.h"
#include "world/animation/legacy/animation.h"
#include "world/animation/legacy/animation_attach.h"
#include "world/animation/legacy/cg_animation_player.h"
#include "world/animation/skeleton/skeleton_graphic.h"
#include "world/animation/timeline/cg_controller.h"
#include "world/animation/timeline/playable_director.h"
#include "world/animation/timeline/timeline_asset_attach.h"
#include "world/effects/effect_control.h"
#include "world/effects/host_particle_system.h"
#include "world/effects/host_trail_renderer.h"
#include "world/effects/mesh_particle_renderer.h"
#include "world/effects/mul_mesh_renderer.h"
#include "world/effects/mul_particle_renderer.h"
#include "world/effects/projectile.h"
#include "world/effects/projector.h"
#include "world/effects/shadow_projector.h"
#include "world/effects/srp_effect.h"
#include "world/effects/srp_trail_renderer.h"
#include "world/effects/ui_effect.h"
#include "world/physics/2d/colliders2d.h"
#include "world/physics/2d/collision_hooks.h"
#include "world/physics/2d/rigidbody2d.h"
#include "world/physics/colliders.h"

namespace skiff {
namespace {

// One row for each kind, in any order: its class and data pool, the host component it wraps, and the names by which
// scripts know it (its own class, the host's or framework's classes that find it). The Lua register and the script
// lookups are built from these rows.
// clang-format off
constexpr ComKind kKinds[] = {
    // The tree itself
    Kind<RGUITransform, RGUITransformDataPool>().Wrapping<host::Transform>(),
    Kind<RGUIRectTransform, RGUIRectTransformDataPool>().Lua("DizEredor.WebGL.RGUIRectTransform")
        .Finds("OrvelEngine.RectTransform"),
    Kind<RGUINameTable, RGUINameTableComDataPool>().Lua("RGUINameTable").Finds("UINameTable").Shell("UINameTable"),
    Kind<RGUINodePrefabList>().Lua("RGUINodePrefabList").Namesake().Shell(),

    // Meshes, materials, lights and cameras
    Kind<RGUIMeshFilter, RGUIMeshFilterComDataPool>().Wrapping<host::MeshFilter>(),
    Kind<RGUIMeshRenderer, RGUIMeshRendererComDataPool>().Wrapping<host::MeshRenderer>(),
    Kind<RGUISkinnedMeshRenderer, RGUISkinnedMeshRendererComDataPool>().Wrapping<host::SkinnedMeshRenderer>(),
    Kind<RGUICamera, RGUICameraComDataPool>().Wrapping<host::Camera>(),
    Kind<RGUILight, RGUILightComDataPool>().Wrapping<host::Light>(),
    Kind<RGUILineRenderer, RGUILineRendererComDataPool>().Lua("RGUILineRenderer").Finds("OrvelEngine.LineRenderer"),
    Kind<RGUIMeshAttach, RGUIMeshAttachComDataPool>(),
    Kind<RGUIMaterialAttach, RGUIMaterialAttachComDataPool>(),
    Kind<RGUIVolume, RGUIVolumeComDataPool>().Wrapping<host::Volume>(),
    Kind<RGUIReflectionProbe, RGUIReflectionProbeComDataPool>().Wrapping<host::ReflectionProbe>().Lua("DizEredor.WebGL.RGUIReflectionProbe")
        .AlsoFinds("OrvelEngine.ReflectionProbe", ScriptWhen::BatchDrawing),
    Kind<RGUIReflectionProbeAttach, RGUIReflectionProbeAttachComDataPool>(),

    // Effects
    Kind<RGUISRPTrailRenderer, RGUISRPTrailRendererComDataPool>(),
    // A host particle system draws the mesh once a particle; its node's filter is left alone.
    Kind<RGUIParticleSystem, RGUIParticleSystemComDataPool>()
        .Wrapping<host::ParticleSystem>()
        .TakesMesh<&RGUIParticleSystem::SetParticleRendererMesh>(MeshUse::Instead),
    // A particle system of the node makes what the renderer draws from the mesh, so the filter gets none.
    Kind<RGUIMulParticleRendererCPU, RGUIMulParticleRendererCPUComDataPool>()
        .TakesMesh<&RGUIMulParticleRendererCPU::OnMeshLoad>(MeshUse::Instead)
        .Effect(),
    Kind<RGUIMulMeshRendererCPU, RGUIMulMeshRendererCPUComDataPool>()
        .TakesMesh<&RGUIMulMeshRendererCPU::OnMeshLoad>(MeshUse::Instead)
        .Effect(),
    // The batch renderer also combines the mesh; the filter still gets it, which both kinds of frame draw.
    Kind<RGUIMeshParticleRenderer, RGUIMeshParticleRendererComDataPool>()
        .TakesMesh<&RGUIMeshParticleRenderer::OnMeshLoad>(MeshUse::Also)
        .Effect(),
    Kind<RGUITrailRenderer, RGUITrailRendererComDataPool>().Wrapping<host::TrailRenderer>(),
    Kind<RGUIProjector, RGUIProjectorComDataPool>().Wrapping<host::Projector>(),
    Kind<RGUIEffect, RGUIEffectComDataPool>().Namesake().Shell(),
    Kind<RGUIUICameraSnapshotK7, RGUIUICameraSnapshotK7ComDataPool>().Lua("RGUIUICameraSnapshotK7").Namesake().Shell(),

    // Sprites and assets
    Kind<RGUISpriteRenderer, RGUISpriteRendererComDataPool>().Lua("RGUISpriteRenderer").Finds("OrvelEngine.SpriteRenderer"),
    Kind<RGUISpriteAttach, RGUISpriteAttachComDataPool>(),
    Kind<RGUIResourceAssetAttach, RGUIResourceAssetAttachComDataPool>(),

    // Canvases, masks and events
    Kind<RGUICanvasRenderer>(),
    Kind<RGUICanvas, RGUICanvasComDataPool>().Lua("DizEredor.WebGL.RGUICanvas").Finds("OrvelEngine.Canvas"),
    Kind<RGUICanvasGroup, RGUICanvasGroupComDataPool>().Lua("DizEredor.WebGL.RGUICanvasGroup").Finds("OrvelEngine.CanvasGroup"),
    Kind<RGUICanvasScaler, RGUICanvasScalerComDataPool>().Finds("OrvelEngine.UI.CanvasScaler"),
    Kind<RGUIRectMask2D, RGUIRectMask2DComDataPool>().Finds("OrvelEngine.UI.RectMask2D"),
    Kind<RGUIMask, RGUIMaskComDataPool>().Finds("OrvelEngine.UI.Mask"),
    Kind<RGUIOverrideOrder, RGUIOverrideOrderComDataPool>().Lua("RGUIOverrideOrder").Namesake().Shell(),
    Kind<RGUIGraphicRaycaster>().Finds("OrvelEngine.UI.GraphicRaycaster"),
    Kind<RGUIGrey>().Lua("RGUIGrey").Namesake().Shell(),
    Kind<RGUIEventTriggerListener>().Lua("RGUIEventTriggerListener").Namesake().Shell(),
    Kind<RGUIPassPointerClickEvent>().Shell(),
    Kind<RGUIUIMouseClick>().Shell(),

    // Dropdowns and accordions
    Kind<RGUIDropdown, RGUIDropDownComDataPool>().Lua("RGUIDropdown").Finds("OrvelEngine.UI.Dropdown"),
    Kind<RGUIDropdownEx, RGUIDropDownExComDataPool>().Lua("RGUIDropdownEx").Finds("DropdownEx").AlsoFinds("OrvelEngine.UI.Dropdown").Shell("DropdownEx"),
    Kind<RGUIDropdownItem>(),
    Kind<RGUIAccordion, RGUIAccordionComDataPool>().Shell(),
    Kind<RGUIAccordionElement, RGUIAccordionElementComDataPool>().Lua("RGUIAccordionElement").Namesake().AlsoFinds("OrvelEngine.UI.Toggle").Shell(),

    // Small behaviours
    Kind<RGUIDelaySetDisactive, RGUIDelaySetDisactiveComDataPool>(),
    Kind<RGUIAsyncCreatePolicy, RGUIAsyncCreatePolicyDataPool>(),
    Kind<RGUIFPSSampler, RGUIFPSSamplerComDataPool>().Lua("RGUIFPSSampler").Namesake(),
    Kind<RGUIFloatTween, RGUIFloatTweenComDataPool>().Lua("RGUIFloatTween").Namesake().Shell(),

    // Mesh effects, entrances and blockers
    Kind<RGUIShadow, RGUIShadowComDataPool>().Lua("RGUIShadow").Finds("OrvelEngine.UI.Shadow"),
    Kind<RGUIOutline, RGUIOutlineComDataPool>().Lua("RGUIOutline").Finds("OrvelEngine.UI.Outline"),
    Kind<RGUIUIGradient, RGUIUIGradientComDataPool>().Lua("RGUIUIGradient").Namesake().Shell(),
    Kind<RGUIUIFlippable, RGUIUIFlippableComDataPool>().Shell(),
    Kind<RGUITweener, RGUITweenerComDataPool>().Shell(),
    Kind<RGUIRotateThis, RGUIRotateThisComDataPool>(),
    Kind<RGUISelfRotate, RGUISelfRotateComDataPool>(),
    Kind<RGUIRotateFloatTween>().Lua("RGUIRotateFloatTween").Namesake().Shell(),
    Kind<RGUIUIBlock, RGUIUIBlockComDataPool>().Shell(),

    // Texts
    Kind<RGUIText, RGUITextComDataPool>().Lua("RGUIText").Finds("OrvelEngine.UI.Text"),
    Kind<RGUIEmojiText, RGUIEmojiTextComDataPool>().Lua("RGUIEmojiText").Finds("EmojiTextSpace.EmojiText").AlsoFinds("OrvelEngine.UI.Text").Shell("EmojiTextSpace.EmojiText"),
    Kind<RGUITextMesh, RGUITextMeshComDataPool>().Lua("RGUITextMesh").Finds("OrvelEngine.TextMesh"),
    Kind<RGUIFontAttach, RGUIFontAttachComDataPool>(),
    Kind<RGUITextExpand, RGUITextExpandComDataPool>().Shell(),
    Kind<RGUITextSpacing, RGUITextSpacingComDataPool>().Shell("TextSpacing"),
    Kind<RGUILetterSpacing, RGUILetterSpacingComDataPool>().Shell("UILetterSpacing"),
    Kind<RGUIVerticalText, RGUIVerticalTextComDataPool>().Shell("VirticalText"),

    // Images, layouts and base controls
    Kind<RGUIImage, RGUIImageComDataPool>().Lua("RGUIImage").Finds("OrvelEngine.UI.Image"),
    Kind<RGUIRawImage, RGUIRawImageComDataPool>().Lua("RGUIRawImage").Finds("OrvelEngine.UI.RawImage"),
    Kind<RGUICircleImage, RGUICircleImageComDataPool>().Finds("Vantrel.CircleImage").AlsoFinds("OrvelEngine.UI.Image").Shell(),
    Kind<RGUICircleRawImage, RGUICircleRawImageComDataPool>().AlsoFinds("OrvelEngine.UI.RawImage").Shell(),
    Kind<RGUIImageAttach, RGUIImageAttachComDataPool>().Lua("RGUIImageAttach").Namesake(),
    Kind<RGUIRawImageAttach, RGUIRawImageAttachComDataPool>().Lua("RGUIRawImageAttach").Namesake(),
    Kind<RGUILayoutElement, RGUILayoutElementComDataPool>().Lua("RGUILayoutElement").Finds("OrvelEngine.UI.LayoutElement"),
    Kind<RGUIDirectionLayoutGroup, RGUIDirectionLayoutGroupComDataPool>().Lua("RGUIDirectionLayoutGroup")
        .Finds("OrvelEngine.UI.VerticalLayoutGroup").Finds("OrvelEngine.UI.HorizontalLayoutGroup"),
    Kind<RGUIGridLayoutGroup, RGUIGridLayoutGroupComDataPool>().Lua("RGUIGridLayoutGroup").Finds("OrvelEngine.UI.GridLayoutGroup"),
    Kind<RGUIFlowLayoutGroup2, RGUIFlowLayoutGroup2ComDataPool>(),
    Kind<RGUICircleLayoutGroup, RGUICircleLayoutGroupComDataPool>().Shell(),
    Kind<RGUIRadialLayoutGroup, RGUIRadialLayoutGroupComDataPool>().Shell(),
    Kind<RGUIContentSizeFitter, RGUIContentSizeFitterComDataPool>(),
    Kind<RGUIButton, RGUIButtonComDataPool>().Lua("RGUIButton").Finds("OrvelEngine.UI.Button"),
    Kind<RGUIToggle, RGUIToggleComDataPool>().Lua("RGUIToggle").Finds("OrvelEngine.UI.Toggle"),
    Kind<RGUIToggleGroup, RGUIToggleGroupComDataPool>().Lua("RGUIToggleGroup").Finds("OrvelEngine.UI.ToggleGroup"),
    Kind<RGUIButtonClickScale, RGUIButtonClickScaleComDataPool>().Shell(),
    Kind<RGUIButtonClickSound, RGUIButtonClickSoundComDataPool>().Shell(),
    Kind<RGUIClickSound, RGUIClickSoundComDataPool>().Shell(),

    // Lists and scrollers
    Kind<RGUIScrollRect, RGUIScrollRectComDataPool>().Lua("RGUIScrollRect").Finds("OrvelEngine.UI.ScrollRect"),
    Kind<RGUIScrollbar, RGUIScrollbarComDataPool>(),
    Kind<RGUIRecyclingScroller, RGUIRecyclingScrollerComDataPool>().Lua("RGUIRecyclingScroller").Finds("Scrolling.Recycling.Scroller"),
    Kind<RGUIListViewSimpleDelegate, RGUIListViewSimpleDelegateComDataPool>().Lua("RGUIListViewSimpleDelegate").Namesake().Shell(),
    Kind<RGUIListViewCell>().Lua("DizEredor.WebGL.RGUIListViewCell").Shell(),
    Kind<RGUIPageView, RGUIPageViewComDataPool>().Lua("RGUIPageView").Namesake().Shell(),
    Kind<RGUIPageViewSimpleDelegate, RGUIPageViewSimpleDelegateComDataPool>().Lua("RGUIPageViewSimpleDelegate").Namesake().Shell(),
    Kind<RGUIListViewPageScroll, RGUIListViewPageScrollComDataPool>().Lua("RGUIListViewPageScroll").Namesake().Shell(),
    Kind<RGUILoopScrollView, RGUILoopScrollViewComDataPool>().Lua("RGUILoopScrollView").Namesake().Shell(),

    // Controls, tweens and mesh effects
    Kind<RGUISafeAreaAdpater>().Lua("RGUISafeAreaAdpater").Namesake().Shell(),
    Kind<RGUIResolutionAdapter, RGUIResolutionAdapterComDataPool>().Shell(),
    Kind<RGUIResolutionImageAdapter, RGUIResolutionImageAdapterComDataPool>().Shell(),
    Kind<RGUISlider, RGUISliderComDataPool>().Lua("RGUISlider").Finds("OrvelEngine.UI.Slider"),
    Kind<RGUIInputField, RGUIInputFieldComDataPool>().Lua("RGUIInputField").Finds("OrvelEngine.UI.InputField"),
    Kind<RGUITextInputLimitChar, RGUITextInputLimitCharComDataPool>().Shell(),
    Kind<RGUIWXInputField>(),
    Kind<RGUIWebGLInput>(),
    Kind<RGUIWebGLInputMobile>(),
    Kind<RGUIUIJoystick, RGUIUIJoystickComDataPool>().Lua("RGUIUIJoystick").Namesake().Shell(),

    // GPU skinning
    Kind<RGUIGPUSkinRenderers, RGUIGPUSkinRenderersComDataPool>(),
    Kind<RGUIGPUSkinPlayer, RGUIGPUSkinPlayerComDataPool>(),
    Kind<RGUIGPUSkinAnimationPlayer, RGUIGPUSkinAnimationPlayerComDataPool>(),

    // Kinds that scripts already name, whose classes come with animation, actors, effects and cutscenes
    Kind<RGUIGameObjecAttach, RGUIGameObjectAttachComDataPool>().Lua("RGUIGameObjecAttach")
        .Finds("Game.GameObjectAttach").Shell("Game.GameObjectAttach"),
    Kind<RGUIActorAnimController, RGUIActorAnimControllerComDataPool>().Lua("RGUIActorAnimController").Namesake().Shell(),
    Kind<RGUIActorRender, RGUIActorRenderComDataPool>().Lua("RGUIActorRender").Namesake().Shell(),
    Kind<RGUISRPEffect, RGUISRPEffectComDataPool>().Lua("RGUISRPEffect").Namesake(),
    Kind<RGUIAttachObject, RGUIAttachObjectComDataPool>().Lua("RGUIAttachObject").Namesake().Shell(),
    Kind<RGUIAvatarAttach, RGUIAvatarAttachComDataPool>(),
    Kind<RGUIAvatarOffset, RGUIAvatarOffsetDataPool>(),
    Kind<RGUIShapeMeshAttach, RGUIShapeMeshAttachComDataPool>(),
    Kind<RGUIEffectControl, RGUIEffectControlComDataPool>().Lua("RGUIEffectControl").Namesake(),
    Kind<RGUIChangeSkin, RGUIChangeSkinComDataPool>().Lua("RGUIChangeSkin").Namesake().Shell(),
    Kind<RGUIActorAttachment, RGUIActorAttachmentComDataPool>().Lua("RGUIActorAttachment").Namesake().Shell(),
    Kind<RGUIProjectileUnread>().Lua("RGUIProjectile").Namesake().Shell(),
    Kind<RGUIProjectileSingle, RGUIProjectileSingleComDataPool>().Lua("RGUIProjectileSingle").Namesake().Shell(),
    Kind<RGUIUI3DModel>().Lua("RGUIUI3DModel").Namesake().Shell(),
    Kind<RGUIShadowProjector, RGUIShadowProjectorComDataPool>().Lua("RGUIShadowProjector").Namesake(),

    // Cameras, followers and movers
    Kind<RGUICameraFollow, RGUICameraFollowComDataPool>().Lua("RGUICameraFollow").Namesake().Shell(),
    Kind<RGUICameraShake, RGUICameraShakeComDataPool>().Lua("RGUICameraShake").Namesake().Shell(),
    Kind<RGUIUISceneCameraFollow, RGUIUISceneCameraFollowComDataPool>().Lua("RGUIUISceneCameraFollow").Namesake().Shell(),
    Kind<RGUIClickManager>().Lua("RGUIClickManager").Namesake().Shell(),
    Kind<RGUIClickableObject>().Lua("RGUIClickableObject").Namesake().Shell(),
    Kind<RGUIClickable, RGUIClickableComDataPool>().Shell(),
    Kind<RGUIUIFollowTarget, RGUIUIFollowTargetComDataPool>().Lua("RGUIUIFollowTarget").Namesake().Shell(),
    Kind<RGUIUIFollowDistance, RGUIUIFollowDistanceComDataPool>().Lua("RGUIUIFollowDistance").Namesake().Shell(),
    Kind<RGUIUIAttachName, RGUIUIAttachNameComDataPool>().Lua("RGUIUIAttachName").Namesake().Shell(),
    Kind<RGUIAttachTransform, RGUIAttachTransformComDataPool>().Lua("RGUIAttachTransform").Namesake().Shell(),
    Kind<RGUIUIFightSceneFollow, RGUIUIFightSceneFollowComDataPool>(),
    Kind<RGUIMoveableObject>().Lua("RGUIMoveableObject").Namesake().Shell(),
    Kind<RGUIFightSceneObj>().Lua("RGUIFightSceneObj"),
    Kind<RGUILookAtConstraint, RGUILookAtConstraintComDataPool>(),
    Kind<RGUILookTarget, RGUILookTargetComDataPool>().Shell("Vantrel.LookTarget"),
    Kind<RGUIBillboard, RGUIBillboardComDataPool>(),
    Kind<RGUIFazhen, RGUIFazhenComDataPool>().Lua("RGUIFazhen").Namesake().Shell(),
    Kind<RGUIPreserveAnimatorOnDisable>(),

    // Animation
    Kind<RGUIAnimator, RGUIAnimatorComDataPool>().Wrapping<host::Animator>().Lua("RGUIAnimator")
        .Finds("OrvelEngine.Animator", ScriptWhen::EngineAnimator),
    Kind<RGUIAnimatorEventDispatcher>(),
    Kind<RGUIAnimation, RGUIAnimationComDataPool>().Wrapping<host::Animation>().Lua("RGUIAnimation")
        .Finds("OrvelEngine.Animation", ScriptWhen::EngineAnimator),
    Kind<RGUICGAnimationPlayer, RGUICGAnimationPlayerComDataPool>(),
    Kind<RGUIAnimationAttach, RGUIAnimationAttachComDataPool>().Namesake(),
    Kind<RGUIPlayableDirector, RGUIPlayableDirectorComDataPool>().Wrapping<host::PlayableDirector>(),
    Kind<RGUITimelineAssetAttach, RGUITimelineAssetAttachComDataPool>(),
    Kind<RGUICGController, RGUICGControllerComDataPool>().Lua("RGUICGController").Namesake().Shell(),
    Kind<RGUISkeletonGraphic, RGUISkeletonGraphicComDataPool>().Lua("RGUISkeletonGraphic")
        .Finds("Skeletal.UI.SkeletonGraphic"),
    Kind<RGUISkeletonGhostRenderer, RGUISkeletonGhostRendererComDataPool>(),

    // Physics
    Kind<RGUIRRigidbody, RGUIRRigidbodyComDataPool>(),
    Kind<RGUIRBoxCollider, RGUIRBoxColliderComDataPool>(),
    Kind<RGUIRMeshCollider>().TakesMesh<&RGUIRMeshCollider::SetSharedMesh>(MeshUse::AfterFilter),
    Kind<RGUIRCapsuleCollider, RGUIRCapsuleColliderComDataPool>(),
    Kind<RGUIRRigidbody2D, RGUIRRigidbody2DComDataPool>().Lua("RGUIRRigidbody2D").Namesake(),
    Kind<RGUIRPolygonCollider2D, RGUIRPolygonCollider2DComDataPool>().Lua("RGUIRPolygonCollider2D").Namesake(),
    Kind<RGUIRBoxCollider2D, RGUIRBoxCollider2DComDataPool>().Lua("RGUIRBoxCollider2D").Namesake(),
    Kind<RGUIRCapsuleCollider2D, RGUIRCapsuleCollider2DComDataPool>().Lua("RGUIRCapsuleCollider2D").Namesake(),
    Kind<RGUIRCircleCollider2D, RGUIRCircleCollider2DComDataPool>().Lua("RGUIRCircleCollider2D").Namesake(),
    Kind<RGUIRCollisionHooks>(),
    Kind<RGUIBlockRPolygon, RGUIBlockRPolygonComDataPool>().Shell("UIBlockPolygon"),

    // Sound
    Kind<RGUIWebGLWXAudioSource, RGUIWebGLWXAudioSourceComDataPool>(),
};
// clang-format on

using KindTable = std::array<ComKind, kComTypeCount + 1>;

// The array has one slot more than kComTypeCount so that ComType::Max is an index too: Find and
// LuaClassOf send values beyond the range there, and it reads as an empty row as long as no row is
// given that kind. The reference is mutable for Replace and the destructor of Replacement; the
// other callers only read through it.
KindTable& GetTable() {
    // A local static is built on the first call and once only, even if several threads arrive
    // together, so an initialiser of another static object can already look up a kind. The slots
    // never move afterwards, which lets Find, All and MeshTakers hand out plain pointers into the
    // array.
    static KindTable table = [] {
        // Every slot starts from the member defaults of ComKind, with kind at Max and construct
        // null. That pair is the mark of an empty slot: the assert below, All and Replace test the
        // first, Find tests the second.
        KindTable byKind;
        for (const ComKind& row : kKinds) {
            // Kind takes its default argument from Com::kComType, so a class that derives from
            // another component and declares no kComType of its own yields its base's kind and
            // aims at the base's slot. The slot is then no longer at Max and the assert stops the
            // run. With asserts compiled out, the row further down kKinds would overwrite the
            // earlier one.
            assert(byKind[ToUnderlying(row.kind)].kind == ComType::Max &&
                   "two rows of one kind: is a kComType inherited?");
            // The slot's place comes from the enum value and not from the row's position in
            // kKinds, so rows may be moved about there freely. It also means that every walk over
            // the table goes in the order of ComType.
            byKind[ToUnderlying(row.kind)] = row;
        }
        return byKind;
    }();
    return table;
}

}  // namespace

// The result is an owned string because the fallback is made by EnumName. RGUICanvas gives
// "DizEredor.WebGL.RGUICanvas", the path on its row, while RGUIMeshAttach has no Lua call and
// gives the name of its enum value. A kind's name in logs therefore changes when its row gains or
// loses a Lua path.
std::string ComKind::Name() const {
    return luaClass.empty() ? EnumName(kind) : std::string(luaClass);
}

// RGUITextSpacing is declared with Shell("TextSpacing") and gives that text; RGUIAccordion is
// declared with a bare Shell() and gives the enum's own name for its kind. ShellNames keeps these
// views for the whole process, so whatever is returned here has to point at text that lives as
// long, such as a literal, and not at a temporary string.
std::string_view ComKind::ShellName() const {
    // An empty shellName has two meanings, no shell at all or a shell under the kind's own name,
    // and only hasShell tells them apart. Without this test a kind that has no shell would report
    // its enum name as one.
    if (!hasShell) return {};
    return shellName.empty() ? GetEnumInfo<ComType>().FindName(ToUnderlying(kind)) : shellName;
}

// The pointer leads into the live table and not to a copy. It stays valid for the whole process,
// but what it shows changes while a Replacement for that kind is alive, so a caller that stores it
// sees the replaced class and later the restored one.
const ComKind* ComKinds::Find(ComType kind) {
    // Clamping turns a value above Max into the empty last slot, so that an unknown kind ends in
    // null below and not in a read past the array.
    const ComKind& row = GetTable()[ToUnderlying(std::min(kind, ComType::Max))];
    // The test is on construct and not on kind, because a row made by Later has a kind but nothing
    // to build. Such a row is treated here just like an empty slot.
    return row.construct ? &row : nullptr;
}

// Builds a new list on each call, so it reflects the replacements alive at that moment. It may
// hold rows that Find refuses: a caller that means to create components from these rows has to
// check construct first.
std::vector<const ComKind*> ComKinds::All() {
    std::vector<const ComKind*> rows;
    for (const ComKind& row : GetTable()) {
        // Skips enum values that no row claims, as well as the extra slot at Max. Rows without a
        // class pass, since their kind is set.
        if (row.kind != ComType::Max) rows.push_back(&row);
    }
    return rows;
}

// With the rows above, the list begins with RGUIParticleSystem, RGUIMulParticleRendererCPU and
// RGUIMulMeshRendererCPU in the order of their kinds, goes on with RGUIMeshParticleRenderer, and
// ends with RGUIRMeshCollider. A caller can walk it from the front and meet the kinds that keep
// the mesh from the filter before those that share it.
std::span<const ComKind* const> ComKinds::MeshTakers() {
    // Membership and order are settled at the first call. The entries point at table slots, so a
    // later Replace shows through them with its new takeMesh, but whether a kind belongs in the
    // list is not asked again.
    static const std::vector<const ComKind*> takers = [] {
        std::vector<const ComKind*> rows;
        // One pass over the table for each use gives the grouping without a sort, and the order
        // within a group stays that of the kinds. MeshUse::None is left out because it is the
        // default of rows that take no mesh; a value added to MeshUse has to be added here as
        // well, or its kinds never appear.
        for (const MeshUse use : {MeshUse::Instead, MeshUse::Also, MeshUse::AfterFilter}) {
            for (const ComKind& row : GetTable()) {
                // TakesMesh sets both columns together, so a row built through it passes with
                // whichever use it was given. The test of takeMesh means that a caller may call
                // the pointer of any row listed here without a null check at the time the list is
                // made.
                if (row.takeMesh && row.meshUse == use) rows.push_back(&row);
            }
        }
        return rows;
    }();
    return takers;
}

// Only rows that call Effect() count, whatever their class is called: RGUIMulParticleRendererCPU,
// RGUIMulMeshRendererCPU and RGUIMeshParticleRenderer are in, while RGUIEffect and
// RGUIParticleSystem are not. The list holds kinds by value, so it does not depend on the slots
// once it is made.
std::span<const ComType> ComKinds::EffectKinds() {
    static const std::vector<ComType> kinds = [] {
        std::vector<ComType> found;
        for (const ComKind& row : GetTable()) {
            if (row.isEffect) found.push_back(row.kind);
        }
        return found;
    }();
    return kinds;
}

// The list is made once, yet it stays right under Replace for a kind that already has a row, since
// Replace carries the shell columns over from that row. Kinds without a shell are skipped, so an
// index into this list is not a ComType value.
std::span<const std::string_view> ComKinds::ShellNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> found;
        for (const ComKind& row : GetTable()) {
            // Going through ShellName and not reading shellName directly matters for rows with a
            // bare Shell(), whose column is empty; they would otherwise enter the list as empty
            // names.
            if (row.hasShell) found.push_back(row.ShellName());
        }
        return found;
    }();
    return names;
}

// What the new row brings is the class and all that hangs on it: size, constructor, data pool,
// host component, mesh use, effect flag, panel and layout steps. The names by which scripts and
// host templates know the kind stay those of the row it displaces. The kind has to be a real one,
// below Max: the index is not clamped here, and a Replacement whose kind is Max restores nothing.
ComKinds::Replacement ComKinds::Replace(const ComKind& row) {
    ComKind& old = GetTable()[ToUnderlying(row.kind)];
    // The copy of the previous row has to be taken before the slot is written. Since old is a
    // reference to the slot, a Replacement made after the assignment below would save the new row
    // and later restore that.
    Replacement replacement(row.kind, old);
    ComKind replaced = row;
    // A test class usually comes as a plain Kind row without names, and scripts would lose the
    // kind if those blanks were kept. If the slot was empty there is nothing to inherit, so the
    // new row goes in with whatever names it has.
    if (old.kind != ComType::Max) {
        replaced.luaClass = old.luaClass;
        replaced.scriptNames = old.scriptNames;
        // The count travels with the array, as ScriptNames exposes just that many entries. Two
        // names with a count of 0 would be invisible, and a count of 2 over a blank array would
        // show two entries with empty paths, which read as the kind's own name.
        replaced.scriptNameCount = old.scriptNameCount;
        replaced.hasShell = old.hasShell;
        replaced.shellName = old.shellName;
    }
    old = replaced;
    // Returning a named local may move it, and the move leaves the source with its kind at Max.
    // The source's destructor then does nothing, so the replacement is not undone on the way out.
    return replacement;
}

// Replacements of the same kind have to end in the reverse of the order in which they were made,
// since each one remembers only the row it found. If A replaces the table's row and B then
// replaces A's, ending A first restores the table's row, and ending B afterwards puts A's row back
// for good.
ComKinds::Replacement::~Replacement() {
    // Max marks an object that has been moved from and owns no restoration any more. Otherwise the
    // whole saved row is copied back, names included, and if the slot had been empty it becomes
    // empty again.
    if (kind != ComType::Max) GetTable()[ToUnderlying(kind)] = old;
}

// Reads the row itself and does not go through Find, so it answers for a row that has a path but
// no class too. Unlike Name it does not fall back on the enum's name, because a class registered
// under a guessed path could differ from the one that scripts use.
std::string_view ComKinds::LuaClassOf(ComType kind) {
    // This copies the view and not the text. For rows of kKinds the text is a string literal, so
    // the result outlasts any later change to the slot.
    const std::string_view path = GetTable()[ToUnderlying(std::min(kind, ComType::Max))].luaClass;
    // Trips for a kind whose row has no Lua call, such as RGUIMeshAttach, and for the empty slot
    // that out-of-range values are sent to. Whoever binds a new class to scripts therefore has to
    // add Lua to its row first.
    assert(!path.empty() && "a bound kind names its class on its row");
    return path;
}

}  // namespace skiff
