/*
 * Turns the state of an entity's components into labelled rows, with one method per component
 * type. Nearly all methods hand Panel an id, a component type, a title and a lambda; the lambda
 * has the component fill a local InspectorInfo and draws a row for each value. Nothing is kept
 * between calls, so the rows show the values of the current draw. ActorRenderGUI receives two
 * spans in place of the struct, and VolumeGUI opens and closes its group by hand. The methods
 * share the static indentLevel, so a lambda that raises it lowers it again before it ends.
 */
#include "devtools/inspector/entity_editor.h"
#include "devtools/inspector/panels/panel_rows.h"
#include "devtools/inspector/particle_volume_panels.h"
#include "host/animation/animator.h"
#include "host/animation/avatar.h"
#include "host/animation/controller.h"
#include "host/render/camera.h"
#include "render/components/camera_snapshot.h"
#include "render/components/reflection_probe_attach.h"
#include "render/components/renderer.h"
#include "render/components/volume.h"
#include "render/objects/material_object.h"
#include "ui/canvas/canvas.h"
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
#include "world/actors/follow/preserve_animator.h"
#include "world/actors/follow/ui_followers.h"
#include "world/actors/ui3d_model.h"
#include "world/animation/animator/animator.h"

// The panels of actors and cameras: follow and attach components, camera follow and shake, actor rendering, avatars
// and skins, UI 3D models, click targets and volumes. None writes back.

namespace skiff {
namespace {

using namespace inspector_rows;
using EditorGUI = RGUIRuntimeDebugWindow::EditorGUI;

/// An object row per entry, labelled with a prefix and the entry's index.
template <class Object>
void IndexedObjectRows(std::string_view prefix, std::span<Object* const> objects) {
    // Two entries under the prefix Camera give the rows Camera0 and Camera1, and an empty span
    // gives none. Callers name Object outright, which lets a container convert to the span;
    // template deduction alone would not try that conversion.
    for (std::size_t i = 0; i < objects.size(); ++i)
        EditorGUILayout::ObjectField(std::string(prefix) + std::to_string(i), objects[i]);
}

}  // namespace

// Shows the two distances and the fade time. Its lambda has the shape that most panels here
// follow: EnabledRow first, then a fresh InspectorInfo for the component to fill, then the rows. A
// new field needs both a place in the struct and a row here.
void RGUIRuntimeEntityEdtior::UIFollowDistanceGUI() {
    Panel<RGUIUIFollowDistance>(RGUIEntityPanel::UIFollowDistance, ComType::UIFollowDistance, "UIFollowDistance",
                                [](RGUIUIFollowDistance& follow) {
                                    EnabledRow(follow);
                                    RGUIUIFollowDistance::InspectorInfo info;
                                    follow.GetInspectorInfo(info);
                                    EditorGUILayout::FloatField("minDistance", info.minDistance);
                                    EditorGUILayout::FloatField("maxDistance", info.maxDistance);
                                    EditorGUILayout::FloatField("fadeTime", info.fadeTime);
                                });
}

// Labels and fields differ here: Camera shows gameCamera, and parent shows the transform of the
// canvas, found through TransformOf because the struct carries the canvas itself.
void RGUIRuntimeEntityEdtior::UIFollowTargetGUI() {
    Panel<RGUIUIFollowTarget>(RGUIEntityPanel::UIFollowTarget, ComType::UIFollowTarget, "UIFollowTarget",
                              [](RGUIUIFollowTarget& follow) {
                                  EnabledRow(follow);
                                  RGUIUIFollowTarget::InspectorInfo info;
                                  follow.GetInspectorInfo(info);
                                  EditorGUILayout::ObjectField("target", info.target);
                                  EditorGUILayout::ObjectField("Camera", info.gameCamera);
                                  EditorGUILayout::ObjectField("parent", TransformOf(info.canvas));
                              });
}

// Both rows take their objects straight from the struct. The parent is a field that the component
// reports, unlike the parent row of UIFollowTargetGUI, which is worked out from a canvas.
void RGUIRuntimeEntityEdtior::UIAttachNameGUI() {
    Panel<RGUIUIAttachName>(RGUIEntityPanel::UIAttachName, ComType::UIAttachName, "UIAttachName",
                            [](RGUIUIAttachName& attach) {
                                EnabledRow(attach);
                                RGUIUIAttachName::InspectorInfo info;
                                attach.GetInspectorInfo(info);
                                EditorGUILayout::ObjectField("target", info.target);
                                EditorGUILayout::ObjectField("parent", info.parent);
                            });
}

// The panel id and the title say UIAttachTransform, while the component type is
// ComType::AttachTransform. The id and the type are separate enums, so a change to one has to be
// checked against the other and against the class in the template argument.
void RGUIRuntimeEntityEdtior::UIAttachTransformGUI() {
    Panel<RGUIAttachTransform>(RGUIEntityPanel::UIAttachTransform, ComType::AttachTransform, "UIAttachTransform",
                               [](RGUIAttachTransform& attach) {
                                   EnabledRow(attach);
                                   RGUIAttachTransform::InspectorInfo info;
                                   attach.GetInspectorInfo(info);
                                   EditorGUILayout::ObjectField("target", info.target);
                                   EditorGUILayout::Vector3Field("offset", info.offset);
                                   // Drawn as the three numbers reported, with no conversion here,
                                   // unlike AvatarOffsetGUI, which turns its rotation into Euler
                                   // angles first.
                                   EditorGUILayout::Vector3Field("rotation", info.rotation);
                               });
}

// Draws the panel of the camera shake component: the cameras it reports, then its settings.
void RGUIRuntimeEntityEdtior::CameraShaderGUI() {
    Panel<RGUICameraShake>(RGUIEntityPanel::CameraShake, ComType::CameraShake, "CameraShake",
                           [](RGUICameraShake& shake) {
                               EnabledRow(shake);
                               RGUICameraShake::InspectorInfo info;
                               shake.GetInspectorInfo(info);
                               // A shake with no cameras goes straight on to the settings rows,
                               // since an empty list draws nothing, not even a heading.
                               IndexedObjectRows<host::Camera>("Camera", info.cameras);
                               // This refers into info and is no copy, so it must not outlive the
                               // struct; both end with the lambda.
                               const RGUICameraShake::Settings& s = info.settings;
                               EditorGUILayout::IntField("numberOfShakes", s.numberOfShakes);
                               EditorGUILayout::Vector3Field("shakeAmount", s.shakeAmount);
                               EditorGUILayout::Vector3Field("rotationAmount", s.rotationAmount);
                               EditorGUILayout::FloatField("distance", s.distance);
                               EditorGUILayout::FloatField("speed", s.speed);
                               EditorGUILayout::FloatField("decay", s.decay);
                               EditorGUILayout::FloatField("guiShakeModifier", s.guiShakeModifier);
                               EditorGUILayout::ToggleLeft("multiplyByTimeScale", s.multiplyByTimeScale);
                           });
}

void RGUIRuntimeEntityEdtior::UICameraSnapshotK7GUI() {
    Panel<RGUIUICameraSnapshotK7>(RGUIEntityPanel::UICameraSnapshotK7, ComType::UICameraSnapshotK7,
                                  "UICameraSnapshotK7", [](RGUIUICameraSnapshotK7& snapshot) {
                                      EnabledRow(snapshot);
                                      RGUIUICameraSnapshotK7::InspectorInfo info;
                                      snapshot.GetInspectorInfo(info);
                                      EditorGUILayout::FloatField("gaussianMaxRadius", info.gaussianMaxRadius);
                                      EditorGUILayout::IntField("iteration", info.iteration);
                                      // An enum value, so it goes to EnumPopup and not to a number
                                      // row. The label repeats the field's spelling, so a search
                                      // for the text on screen finds the field.
                                      EditorGUILayout::EnumPopup("rtSise", info.rtSise);
                                  });
}

// Lists the probes one level in and their fields one level deeper. With an indent of 1 on entry
// and two probes, the headings Probe0 and Probe1 stand at 2, their fields at 3, and the indent is
// back at 1 on leaving.
void RGUIRuntimeEntityEdtior::ReflectionProbeAttachGUI() {
    Panel<RGUIReflectionProbeAttach>(
        RGUIEntityPanel::ReflectionProbeAttach, ComType::ReflectionProbeAttach, "ReflectionProbeAttach",
        [](RGUIReflectionProbeAttach& attach) {
            EnabledRow(attach);
            RGUIReflectionProbeAttach::InspectorInfo info;
            attach.GetInspectorInfo(info);
            ++EditorGUI::indentLevel;
            for (std::size_t i = 0; i < info.probeList.size(); ++i) {
                const RGUIReflectionProbeAttach::InspectorInfo::Probe& probe = info.probeList[i];
                EditorGUILayout::LabelField("Probe" + std::to_string(i));
                // Raised and lowered within one pass of the loop. A continue or return added
                // between the two would leave the later probes, and the panels after them, shifted
                // to the right.
                ++EditorGUI::indentLevel;
                EditorGUILayout::TextField("abName", probe.abName);
                EditorGUILayout::TextField("assetName", probe.assetName);
                EditorGUILayout::ObjectField("reflectionProbe", probe.reflectionProbe);
                EditorGUILayout::EnumPopup("loadState", probe.loadState);
                // The texture goes through REngineEditorGUILayout, which is told the object type
                // outright, while the probe above goes through the plain object field.
                REngineEditorGUILayout::ObjectField("texture", probe.texture, RObjectType::Texture);
                --EditorGUI::indentLevel;
            }
            --EditorGUI::indentLevel;
        });
}

void RGUIRuntimeEntityEdtior::CameraFollowGUI() {
    Panel<RGUICameraFollow>(RGUIEntityPanel::CameraFollow, ComType::CameraFollow, "CameraFollow",
                            [](RGUICameraFollow& follow) {
                                EnabledRow(follow);
                                RGUICameraFollow::InspectorInfo s;
                                follow.GetInspectorInfo(s);
                                // The first entry is written as std::pair, and the braced ones
                                // after it take its type, a text and a flag. The toggles and the
                                // floats need separate loops for this reason, and a value of
                                // another type needs a call of its own, like the vectors further
                                // down.
                                for (const auto& [label, value] : {std::pair{"isAllowRotation", s.isAllowRotation},
                                                                   {"isAllowXRotation", s.isAllowXRotation},
                                                                   {"isAllowYRotation", s.isAllowYRotation},
                                                                   {"isAutoSmoothing", s.isAutoSmoothing},
                                                                   {"isAllowZoom", s.isAllowZoom}})
                                    EditorGUILayout::ToggleLeft(label, value);
                                // The rows follow the order of this list, so moving an entry moves
                                // its row. The label and the value stand side by side and nothing
                                // ties them together, so a new entry has to name the same field
                                // twice.
                                for (const auto& [label, value] : {std::pair{"fieldOfView", s.fieldOfView},
                                                                   {"smoothOffsetSpeed", s.smoothOffsetSpeed},
                                                                   {"minPitchAngle", s.minPitchAngle},
                                                                   {"maxPitchAngle", s.maxPitchAngle},
                                                                   {"minYawAngle", s.minYawAngle},
                                                                   {"maxYawAngle", s.maxYawAngle},
                                                                   {"rotationSmoothing", s.rotationSmoothing},
                                                                   {"minDistance", s.minDistance},
                                                                   {"maxDistance", s.maxDistance},
                                                                   {"zoomSmoothing", s.zoomSmoothing},
                                                                   {"autoRotationAngle", s.autoRotationAngle},
                                                                   {"autoRotationCD", s.autoRotationCD},
                                                                   {"autoRotationSpeedX", s.autoRotationSpeedX},
                                                                   {"autoRotationSpeedY", s.autoRotationSpeedY},
                                                                   {"bestRotationX", s.bestRotationX}})
                                    EditorGUILayout::FloatField(label, value);
                                EditorGUILayout::Vector2Field("originAngle", s.originAngle);
                                EditorGUILayout::Vector2Field("rotationSensitivity", s.rotationSensitivity);
                                EditorGUILayout::Vector3Field("targetOffset", s.targetOffset);
                                // The label is spelled focal_point while the field is focalPoint;
                                // the other rows of this panel carry their field's name unchanged.
                                EditorGUILayout::ObjectField("focal_point", s.focalPoint);
                            });
}

// The abName and assetName rows read abNameStr and assetNameStr, the text fields of the struct. No
// field is tested before it is drawn, so an attach with empty names still gets all its rows.
void RGUIRuntimeEntityEdtior::GameObjectAttachGUI() {
    Panel<RGUIGameObjecAttach>(RGUIEntityPanel::GameObjectAttach, ComType::GameObjectAttach, "GameObjectAttach",
                               [](RGUIGameObjecAttach& attach) {
                                   EnabledRow(attach);
                                   RGUIGameObjecAttach::InspectorInfo info;
                                   attach.GetInspectorInfo(info);
                                   EditorGUILayout::TextField("abName", info.abNameStr);
                                   EditorGUILayout::TextField("assetName", info.assetNameStr);
                                   EditorGUILayout::FloatField("delay", info.delay);
                                   EditorGUILayout::ToggleLeft("isDisableEffect", info.isDisableEffect);
                                   EditorGUILayout::ToggleLeft("isForceRendereringOff", info.isForceRendereringOff);
                               });
}

void RGUIRuntimeEntityEdtior::AttachObjectGUI() {
    Panel<RGUIAttachObject>(RGUIEntityPanel::AttachObject, ComType::AttachObject, "AttachObject",
                            [](RGUIAttachObject& attach) {
                                EnabledRow(attach);
                                RGUIAttachObject::InspectorInfo info;
                                attach.GetInspectorInfo(info);
                                EditorGUILayout::ObjectField("attached", info.attached);
                                // Four rows per config, under the same labels each time, so Prof
                                // marks where a config starts. Two configs give the attached row
                                // and then eight more, the second config beginning at the fifth of
                                // those. An empty list leaves the attached row by itself.
                                for (const RGUIAttachObject::PhysiqueConfig& config : info.physiqueConfigs) {
                                    EditorGUILayout::IntField("Prof", config.Prof);
                                    EditorGUILayout::Vector3Field("Position", config.Position);
                                    EditorGUILayout::Vector3Field("Rotation", config.Rotation);
                                    EditorGUILayout::Vector3Field("Scale", config.Scale);
                                }
                            });
}

// The spans own nothing: they look at lists held elsewhere, so the rows are drawn at once, within
// the lambda. A span kept until later could point at freed memory after one of those lists had
// grown.
void RGUIRuntimeEntityEdtior::ActorRenderGUI() {
    Panel<RGUIActorRender>(
        RGUIEntityPanel::ActorRender, ComType::ActorRender, "ActorRender", [](RGUIActorRender& actor) {
            EnabledRow(actor);
            std::span<const RGUIActorRender::RenderItem> renderList;
            std::span<const Ref<host::GameObject>> nodeArray;
            actor.GetInspectorInfo(renderList, nodeArray);
            EditorGUILayout::LabelField("RenderList");
            // Five rows per item: the renderer, then the two materials, each followed by its id.
            // The ids are drawn without a test on the materials, so an item whose material handle
            // gives null still shows its id.
            for (const RGUIActorRender::RenderItem& item : renderList) {
                // The component type is fixed here as MeshRenderer and not read from the renderer,
                // so it is the same for all items.
                REngineEditorGUILayout::RGUIRendererField("Renderer", item.renderer.Get(), ComType::MeshRenderer);
                REngineEditorGUILayout::ObjectField("pbrMaterial", item.pbrMaterial.Get(), RObjectType::Material);
                EditorGUILayout::IntField("pbrMaterialID", item.pbrMaterialId);
                REngineEditorGUILayout::ObjectField("uiMaterial", item.uiMaterial.Get(), RObjectType::Material);
                EditorGUILayout::IntField("uiMaterialId", item.uiMaterialId);
            }
            // The heading is drawn for an empty array too. The rows below share one label without
            // an index, so their order is what ties them to nodeArray.
            EditorGUILayout::LabelField("NodeArray");
            for (const Ref<host::GameObject>& object : nodeArray)
                EditorGUILayout::ObjectField("GameObject", object.Get());
        });
}

// The heading sets the points apart from prof and is drawn even when there are none. Three attach
// points give point0, point1 and point2, where the number is the index in attachPoints.
void RGUIRuntimeEntityEdtior::ActorAttachmentGUI() {
    Panel<RGUIActorAttachment>(RGUIEntityPanel::ActorAttachment, ComType::ActorAttachment, "ActorAttachment",
                               [](RGUIActorAttachment& attachment) {
                                   EnabledRow(attachment);
                                   RGUIActorAttachment::InspectorInfo info;
                                   attachment.GetInspectorInfo(info);
                                   EditorGUILayout::IntField("prof", info.prof);
                                   EditorGUILayout::LabelField("attachPoints:");
                                   IndexedObjectRows<host::Transform>("point", info.attachPoints);
                               });
}

// Two rows per mesh item. Get turns the item's handle into the pointer that the object row takes,
// and guidStrId is shown as the bare number, with no lookup of a string here.
void RGUIRuntimeEntityEdtior::ShapeMeshAttachGUI() {
    Panel<RGUIShapeMeshAttach>(RGUIEntityPanel::ShapeMeshAttach, ComType::ShapeMeshAttach, "ShapeMeshAttach",
                               [](RGUIShapeMeshAttach& attach) {
                                   EnabledRow(attach);
                                   RGUIShapeMeshAttach::InspectorInfo info;
                                   attach.GetInspectorInfo(info);
                                   for (const RGUIShapeMeshAttach::ShapeMeshItem& item : info.meshs) {
                                       EditorGUILayout::ObjectField("particleSystem", item.particleSystem.Get());
                                       EditorGUILayout::IntField("guidStrId", item.guidStrId);
                                   }
                               });
}

// The target is passed on as reported, without a null test, so the call for its row is made
// whether or not the constraint has one.
void RGUIRuntimeEntityEdtior::LookAtConstraintGUI() {
    Panel<RGUILookAtConstraint>(RGUIEntityPanel::LookAtConstraint, ComType::LookAtConstraint, "LookAtConstraint",
                                [](RGUILookAtConstraint& constraint) {
                                    EnabledRow(constraint);
                                    RGUILookAtConstraint::InspectorInfo info;
                                    constraint.GetInspectorInfo(info);
                                    EditorGUILayout::ObjectField("target", info.target);
                                });
}

// Shows a target, a camera and a canvas as UIFollowTargetGUI does, but the canvas's transform is
// labelled Canvas here and parent there. The two components have separate InspectorInfo types, so
// a field added to one has to be added to the other by hand if both panels should show it.
void RGUIRuntimeEntityEdtior::UIFightSceneFollowGUI() {
    Panel<RGUIUIFightSceneFollow>(RGUIEntityPanel::UIFightSceneFollow, ComType::UIFightSceneFollow,
                                  "UIFightSceneFollow", [](RGUIUIFightSceneFollow& follow) {
                                      EnabledRow(follow);
                                      RGUIUIFightSceneFollow::InspectorInfo info;
                                      follow.GetInspectorInfo(info);
                                      EditorGUILayout::ObjectField("Target", info.target);
                                      EditorGUILayout::ObjectField("Camera", info.camera);
                                      EditorGUILayout::ObjectField("Canvas", TransformOf(info.canvas));
                                  });
}

// Works like CameraFollowGUI for a separate component with fewer settings: two vectors and seven
// floats, with no toggles. This struct capitalises its field names, and the labels follow it.
void RGUIRuntimeEntityEdtior::UISceneCameraFollowGUI() {
    Panel<RGUIUISceneCameraFollow>(RGUIEntityPanel::UISceneCameraFollow, ComType::UISceneCameraFollow,
                                   "UISceneCameraFollow", [](RGUIUISceneCameraFollow& follow) {
                                       EnabledRow(follow);
                                       RGUIUISceneCameraFollow::InspectorInfo s;
                                       follow.GetInspectorInfo(s);
                                       EditorGUILayout::Vector2Field("OriginAngle", s.OriginAngle);
                                       EditorGUILayout::Vector2Field("RotationSensitivity", s.RotationSensitivity);
                                       // The first entry sets the pair type for the other six. The
                                       // maximum distance comes ahead of the minimum, while the
                                       // angles go minimum first, so the rows should be read by
                                       // label and not by position.
                                       for (const auto& [label, value] : {std::pair{"MaxDistance", s.MaxDistance},
                                                                          {"MinDistance", s.MinDistance},
                                                                          {"MinPitchAngle", s.MinPitchAngle},
                                                                          {"MaxPitchAngle", s.MaxPitchAngle},
                                                                          {"MinYawAngle", s.MinYawAngle},
                                                                          {"MaxYawAngle", s.MaxYawAngle},
                                                                          {"RotationSmoothing", s.RotationSmoothing}})
                                           EditorGUILayout::FloatField(label, value);
                                   });
}

// The Owner row shows ownerTrans. It is passed on directly, without the TransformOf step that the
// canvas rows of the follow panels need.
void RGUIRuntimeEntityEdtior::ClickableGUI() {
    Panel<RGUIClickable>(RGUIEntityPanel::Clickable, ComType::Clickable, "Clickable", [](RGUIClickable& clickable) {
        EnabledRow(clickable);
        RGUIClickable::InspectorInfo info;
        clickable.GetInspectorInfo(info);
        EditorGUILayout::ObjectField("Owner", info.ownerTrans);
    });
}

// Finds the component and opens the group itself instead of going through Panel, because part of
// the drawing has to come after EndPanel. Without a volume it returns ahead of BeginPanel, so no
// header appears and no group is left open.
void RGUIRuntimeEntityEdtior::VolumeGUI() {
    auto* volume = FindCom<RGUIVolume>(ComType::Volume);
    if (!volume) return;
    // Kept in a variable because it is needed on both sides of EndPanel: for the enabled row
    // inside the group and for the settings after it. EndPanel runs for a closed panel as well, to
    // match BeginPanel.
    const bool isOpen = BeginPanel(RGUIEntityPanel::Volume, "Volume");
    if (isOpen) EnabledRow(*volume);
    EndPanel();
    // The settings come in sections of their own, after the group.
    if (isOpen) RGUIRuntimeVolumeGUI::OnGUI(*volume);
}

void RGUIRuntimeEntityEdtior::PreserveAnimatorOnDisableGUI() {
    Panel<RGUIPreserveAnimatorOnDisable>(RGUIEntityPanel::PreserveAnimatorOnDisable, ComType::PreserveAnimatorOnDisable,
                                         "PreserveAnimatorOnDisable", [](RGUIPreserveAnimatorOnDisable& preserve) {
                                             EnabledRow(preserve);
                                             RGUIPreserveAnimatorOnDisable::InspectorInfo info;
                                             preserve.GetInspectorInfo(info);
                                             // ObjectOf turns the reported animator into what the
                                             // object row takes. ActorAnimControllerGUI passes its
                                             // animator in directly, so the two lines are not
                                             // interchangeable without a look at the structs.
                                             EditorGUILayout::ObjectField("Animator", ObjectOf(info.animator));
                                         });
}

void RGUIRuntimeEntityEdtior::ActorAnimControllerGUI() {
    Panel<RGUIActorAnimController>(
        RGUIEntityPanel::ActorAnimController, ComType::ActorAnimController, "ActorAnimController",
        [](RGUIActorAnimController& controller) {
            EnabledRow(controller);
            RGUIActorAnimController::InspectorInfo info;
            controller.GetInspectorInfo(info);
            EditorGUILayout::ObjectField("Animator", info.animator);
            // This leaves the lambda and not the method, so whatever Panel does after the body
            // still happens. A controller without a setting shows the animator row and none of the
            // override rows, and the calls below can use the setting without another test.
            if (!info.setting) return;
            EditorGUILayout::LabelField("AnimControllerSetting");
            // The value comes from GetSourceController on the setting, not from the animator shown
            // above, although the label says OverrideController.
            EditorGUILayout::ObjectField("OverrideController", info.setting->GetSourceController());
            // Four rows per override, in the setting's order. The two names and the length are
            // stored in the item, so they show even when its clip handle gives null.
            for (const RGUIActorAnimControllerSetting::OverrideClipItem& item : info.setting->GetOverrideClipItems()) {
                EditorGUILayout::ObjectField("clip", item.clip.Get());
                EditorGUILayout::LabelField("overrideBundleName", item.overrideBundleName);
                EditorGUILayout::LabelField("overrideAssetName", item.overrideAssetName);
                EditorGUILayout::FloatField("length", item.length);
            }
        });
}

void RGUIRuntimeEntityEdtior::AvatarAttachGUI() {
    Panel<RGUIAvatarAttach>(RGUIEntityPanel::AvatarAttach, ComType::AvatarAttach, "AvatarAttach",
                            [](RGUIAvatarAttach& attach) {
                                EnabledRow(attach);
                                RGUIAvatarAttach::InspectorInfo info;
                                attach.GetInspectorInfo(info);
                                for (const RGUIAvatarAttach::AvatarItem& item : info.avatars) {
                                    // Read once because two rows use it. When the handle gives
                                    // null, the Avatar row gets null as well, since GetAvatar
                                    // cannot be called; the link id and the two names are stored
                                    // in the item and still show.
                                    host::Animator* animator = item.animator.Get();
                                    EditorGUILayout::ObjectField("Animator", animator);
                                    EditorGUILayout::IntField("animatorLinkID", item.animatorLinkID);
                                    EditorGUILayout::LabelField("avatarBundle", item.avatarBundle);
                                    EditorGUILayout::LabelField("avatarAsset", item.avatarAsset);
                                    EditorGUILayout::ObjectField("Avatar", animator ? animator->GetAvatar() : nullptr);
                                }
                            });
}

void RGUIRuntimeEntityEdtior::ChangeSkinGUI() {
    Panel<RGUIChangeSkin>(RGUIEntityPanel::ChangeSkin, ComType::ChangeSkin, "ChangeSkin", [](RGUIChangeSkin& skin) {
        EnabledRow(skin);
        RGUIChangeSkin::InspectorInfo info;
        skin.GetInspectorInfo(info);
        EditorGUILayout::LabelField("exposedTransformStrIds:");
        // Uses the overload without a label, so the ids stand as bare numbers under their heading,
        // at the panel's own indent.
        for (const int32_t id : info.exposedTransformStrIds) EditorGUILayout::IntField(id);
        // Raised ahead of the heading, so allBones: and its rows both stand one level deeper than
        // the ids above. The bones are labelled by index alone, 0, 1 and 2 for three of them. A
        // bone whose handle gives null is not skipped, so the numbers stay equal to the indices in
        // allBones.
        ++EditorGUI::indentLevel;
        EditorGUILayout::LabelField("allBones:");
        for (std::size_t i = 0; i < info.allBones.size(); ++i)
            EditorGUILayout::ObjectField(std::to_string(i), info.allBones[i].Get());
        --EditorGUI::indentLevel;
    });
}

// The model's own values come first, then three rows per renderer. The label logicSortingOrder
// appears at both levels: the first is the model's, and one under a Renderer row belongs to that
// renderer.
void RGUIRuntimeEntityEdtior::UI3DModelGUI() {
    Panel<RGUIUI3DModel>(RGUIEntityPanel::UI3DModel, ComType::UI3DModel, "UI3DModel", [](RGUIUI3DModel& model) {
        EnabledRow(model);
        RGUIUI3DModel::InspectorInfo info;
        model.GetInspectorInfo(info);
        EditorGUILayout::IntField("overrideSortingOrder", info.overrideSortingOrder);
        EditorGUILayout::ToggleLeft("isSupportClip", info.isSupportClip);
        EditorGUILayout::IntField("logicSortingOrder", info.logicSortingOrder);
        EditorGUILayout::IntField("lastInOrderOffset", info.lastInOrderOffset);
        EditorGUILayout::IntField("lastDeltaOrder", info.lastDeltaOrder);
        EditorGUILayout::IntField("renderIndex", info.renderIndex);
        for (const RGUIUI3DModel::RendererItem& item : info.renderOrignalOrderDic) {
            const host::Transform* transform = TransformOf(item.renderer.Get());
            // The block is headed by the name of the renderer's transform, so an item without one
            // is skipped whole, its numbers included. Of three items where the second has no
            // transform, two blocks of three rows are drawn. Without the test, GetName would be
            // called on null.
            if (!transform) continue;
            EditorGUILayout::LabelField("Renderer", transform->GetName());
            EditorGUILayout::IntField("logicSortingOrder", item.logicSortingOrder);
            EditorGUILayout::IntField("order", item.order);
        }
    });
}

void RGUIRuntimeEntityEdtior::AvatarOffsetGUI() {
    Panel<RGUIAvatarOffset>(RGUIEntityPanel::AvatarOffset, ComType::AvatarOffset, "AvatarOffset",
                            [](RGUIAvatarOffset& offset) {
                                EnabledRow(offset);
                                RGUIAvatarOffset::InspectorInfo info;
                                offset.GetInspectorInfo(info);
                                EditorGUILayout::Vector3Field("Position:", info.localPosition);
                                // Converted to Euler angles to fit a row of three numbers; the
                                // position and scale need no conversion. Different sets of angles
                                // can describe one rotation, so the numbers may differ from those
                                // that were entered for the offset.
                                EditorGUILayout::Vector3Field("Rotation:", info.localRotation.GetEulerAngles());
                                EditorGUILayout::Vector3Field("Scale:", info.localScale);
                            });
}

}  // namespace skiff
