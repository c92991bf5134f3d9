/*
 * Draws the inspector rows for one component type per panel method. Each method hands Panel a
 * panel id, a component type, a title and a callback; the callback gets the component by
 * reference, reads its state through getters or an InspectorInfo snapshot, and turns that state
 * into labelled rows. Field calls return nothing that is kept, except for one text row whose
 * result is compared with the snapshot. The two particle renderer panels share a template callback
 * that closes the panel itself, between two groups of rows. Nesting is carried by the static
 * EditorGUI::indentLevel, which the callbacks change through scoped guards, so the order and scope
 * of those guards decide how rows line up.
 */
#include "devtools/inspector/entity_editor.h"
#include "devtools/inspector/panels/panel_rows.h"
#include "devtools/inspector/particle_volume_panels.h"
#include "host/animation/animator.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/material_object.h"
#include "ui/widgets/controls/button.h"
#include "world/actors/follow/ui_followers.h"
#include "world/animation/animator/animator.h"
#include "world/animation/gpuskin/player.h"
#include "world/animation/gpuskin/skin_renderers.h"
#include "world/animation/legacy/animation.h"
#include "world/animation/legacy/animation_attach.h"
#include "world/animation/skeleton/skeleton_graphic.h"
#include "world/animation/timeline/cg_controller.h"
#include "world/animation/timeline/timeline_asset_attach.h"
#include "world/effects/effect_control.h"
#include "world/effects/mesh_particle_renderer.h"
#include "world/effects/mul_mesh_renderer.h"
#include "world/effects/mul_particle_renderer.h"
#include "world/effects/projector.h"
#include "world/effects/shadow_projector.h"
#include "world/effects/srp_effect.h"
#include "world/effects/ui_effect.h"
#include "world/physics/colliders.h"

// The panels of animation and skinning, particles and effects, and physics. Only the skeleton graphic's writes back.

namespace skiff {
namespace {

using namespace inspector_rows;
using EditorGUI = RGUIRuntimeDebugWindow::EditorGUI;

/// Raises the indent level for the rows drawn in its life.
class Indented {
public:
    // The level is shared static state, so raise and drop have to pair up. Tying the drop to the
    // destructor keeps them paired on an early return and at the end of each loop pass. Two live
    // guards add up: from level 0 the rows sit at 2, then at 1 once the inner guard's scope ends,
    // then at 0.
    Indented() { ++EditorGUI::indentLevel; }
    ~Indented() { --EditorGUI::indentLevel; }
    // A copied guard would lower the level on destruction without ever having raised it, and all
    // later rows would shift one level out.
    Indented(const Indented&) = delete;
    Indented& operator=(const Indented&) = delete;
};

/// A count as decimal text under its label, then one row per component with the scene object of its node, one level
/// in.
template <class Com>
void CountedObjectRows(std::string_view label, std::span<Com* const> coms) {
    // The count is drawn before the guard exists, so it stays at the caller's level. Three
    // components give a row reading "3" and three rows one level deeper; an empty span gives "0"
    // and nothing below it.
    EditorGUILayout::TextField(label, std::to_string(coms.size()));
    const Indented in;
    for (const Com* com : coms) EditorGUILayout::ObjectField(ObjectOf(com));
}

/// A particle renderer's own rows inside the panel's group, which then ends; its module sections follow as sections
/// of their own, only while the panel is open.
template <class Gui, class Renderer>
void ParticleRendererRows(Renderer& renderer) {
    // Gui appears only in the body and so can't be deduced from the argument. Callers therefore
    // name both template arguments and pass the instantiation straight to Panel in place of a
    // lambda. Gui must offer static OnGUI and ModuleGUI taking the renderer; calling ModuleGUI
    // before EndPanel would put the module sections inside the panel's own group.
    Gui::OnGUI(renderer);
    RGUIRuntimeEntityEdtior::EndPanel();
    Gui::ModuleGUI(renderer);
}

/// The criteria of a rendering flag, in the order the panel names them.
constexpr std::pair<RGUISRPEffect::CalcRenderingFlag, std::string_view> kRenderingFlagNames[] = {
    {RGUISRPEffect::CalcRenderingFlag::Quality, "Quality"},
    {RGUISRPEffect::CalcRenderingFlag::ScreenSize, "ScreenSize"},
    {RGUISRPEffect::CalcRenderingFlag::QualityLod, "QualityLod"},
    {RGUISRPEffect::CalcRenderingFlag::ForceRenderingOff, "ForceRenderingOff"},
    {RGUISRPEffect::CalcRenderingFlag::ParticleSize, "ParticleSize"},
};

/// One culling item: its size, its material's state and its rendering flag with the criteria set in it; "null" where
/// the effect's lists are shorter than its culling list.
void CullingItemRows(const RGUISRPEffect::InspectorInfo& info, std::size_t i) {
    // Requires i to be below the size of cullingRendererList, which the calling loop guarantees by
    // running over that list. The other two lists are indexed by the same i but may be shorter, so
    // each is checked before it is read.
    REngineEditorGUILayout::RGUIRendererField("Renderer", info.cullingRendererList[i].renderer.Get(),
                                              ComType::MeshRenderer);
    EditorGUILayout::FloatField("Renderer Size", info.cullingRendererList[i].size);
    EditorGUILayout::LabelField("MaterialActiveState", i < info.materialActiveStates.size()
                                                           ? EnumName(info.materialActiveStates[i])
                                                           : std::string("null"));
    // Leaves early because both the number and the criteria below need a flag value. With three
    // renderers and two flags, the item at i = 2 still shows its renderer, size and material
    // state, then "null", and ends there.
    if (i >= info.renderingFlags.size()) {
        EditorGUILayout::LabelField("renderingFlags", "null");
        return;
    }
    const int flag = info.renderingFlags[i];
    // The raw number comes first, so a bit that the name table doesn't list can still be seen
    // here.
    EditorGUILayout::IntField("renderingFlag", flag);
    // Tests each criterion on its own, so one flag can yield several rows. A value with the
    // Quality and ScreenSize bits set gives two rows, in table order rather than in the order the
    // bits were set; a value of 0 gives none.
    for (const auto& [bit, name] : kRenderingFlagNames) {
        if (flag & ToUnderlying(bit)) EditorGUILayout::LabelField("renderingFlag", name);
    }
}

}  // namespace

void RGUIRuntimeEntityEdtior::SkeletonGraphicGUI() {
    Panel<RGUISkeletonGraphic>(RGUIEntityPanel::SkeletonGraphic, ComType::SkeletonGraphic, "SkeletonGraphic",
                               [](RGUISkeletonGraphic& graphic) {
                                   EnabledRow(graphic);
                                   // A fresh snapshot is filled on every draw. It supplies the
                                   // text of the rows and is also the baseline that the animation
                                   // name is compared with at the end.
                                   RGUISkeletonGraphic::InspectorInfo info;
                                   graphic.GetInspectorInfo(info);
                                   EditorGUILayout::TextField("bundleName", info.bundleName);
                                   EditorGUILayout::TextField("assetName", info.assetName);
                                   EditorGUILayout::TextField("atlasBundleName", info.atlasBundleName);
                                   EditorGUILayout::TextField("atlasAssetName", info.atlasAssetName);
                                   EditorGUILayout::ToggleLeft("isSync", info.isSync);
                                   EditorGUILayout::TextField("startingAnimation", info.startingAnimation);
                                   // An untouched row never restarts the animation.
                                   const std::string name =
                                       EditorGUILayout::TextField("animationName", info.animationName);
                                   // The comparison is with the name read at the start of this
                                   // same draw. If the snapshot says "idle" and the row returns
                                   // "run", SetAnimation receives "run"; clearing the row also
                                   // counts as a change and passes an empty name on.
                                   if (name != info.animationName) graphic.SetAnimation(name, false);
                               });
}

void RGUIRuntimeEntityEdtior::SkeletonGhostRendererGUI() {
    Panel<RGUISkeletonGhostRenderer>(RGUIEntityPanel::SkeletonGhostRenderer, ComType::SkeletonGhostRenderer,
                                     "SkeletonGhostRenderer", [](RGUISkeletonGhostRenderer& ghost) {
                                         EnabledRow(ghost);
                                         // GetInspectorInfo yields the one displayed value
                                         // directly here, so there is no info struct to fill as in
                                         // the neighbouring panels.
                                         EditorGUILayout::FloatField("fadeSpeed", ghost.GetInspectorInfo());
                                     });
}

void RGUIRuntimeEntityEdtior::SrpEffectGUI() {
    Panel<RGUISRPEffect>(RGUIEntityPanel::SRPEffect, ComType::SRPEffect, "SRPEffect", [](RGUISRPEffect& effect) {
        EnabledRow(effect);
        // Held as a local copy for the whole callback, so the culling, material state and flag
        // lists that CullingItemRows matches by index all come from the same call.
        const RGUISRPEffect::InspectorInfo info = effect.GetInspectorInfo();
        EditorGUILayout::EnumFlagsField("AssetMaskFlag", info.assetMask);
        EditorGUILayout::EnumFlagsField("CullingFlag", info.cullingFlag);
        EditorGUILayout::FloatField("cullingNear", info.cullingNear);
        EditorGUILayout::FloatField("screenSizeCulling", info.screenSizeCulling);
        // The culling list alone sets how many items are drawn. Extra entries in the material
        // state or flag lists are not shown, and an empty culling list leaves just the rows above.
        for (std::size_t i = 0; i < info.cullingRendererList.size(); ++i) CullingItemRows(info, i);
    });
}

void RGUIRuntimeEntityEdtior::UIEffectGUI() {
    Panel<RGUIEffect>(RGUIEntityPanel::UIEffect, ComType::UIEffect, "UIEffect", [](RGUIEffect& effect) {
        EnabledRow(effect);
        const RGUIEffect::InspectorInfo info = effect.GetInspectorInfo();
        REngineEditorGUILayout::ObjectField("material", info.mat, RObjectType::Material);
        EditorGUILayout::ColorField("color", info.color);
        EditorGUILayout::ToggleLeft("raycastTarget", info.raycastTarget);
        EditorGUILayout::ToggleLeft("maskable", info.maskable);
        EditorGUILayout::ToggleLeft("maskStencilable", info.maskStencilable);
        EditorGUILayout::ToggleLeft("isIgnoreTimeScale", info.isIgnoreTimeScale);
        EditorGUILayout::ToggleLeft("needOffZTest", info.needOffZTest);
        EditorGUILayout::IntField("orderOffset", info.orderOffset);
        EditorGUILayout::IntField("overrideSortingOrder", info.overrideSortingOrder);
    });
}

void RGUIRuntimeEntityEdtior::EffectControlGUI() {
    Panel<RGUIEffectControl>(RGUIEntityPanel::EffectControl, ComType::EffectControl, "EffectControl",
                             [](RGUIEffectControl& effect) {
                                 EnabledRow(effect);
                                 // Bound by reference and read only inside this callback, so
                                 // nothing keeps hold of the settings after the rows are drawn.
                                 const EffectControlItem& s = effect.GetInspectorInfo();
                                 EditorGUILayout::ToggleLeft("looping", s.looping);
                                 EditorGUILayout::ToggleLeft("noScalable", s.noScalable);
                                 EditorGUILayout::FloatField("delay", s.delay);
                                 EditorGUILayout::FloatField("duration", s.duration);
                                 EditorGUILayout::FloatField("fadeout", s.fadeout);
                             });
}

void RGUIRuntimeEntityEdtior::MeshParticleRendererGUI() {
    // The shared template is the callback, so the panel is ended inside it and the module sections
    // are drawn afterwards.
    Panel<RGUIMeshParticleRenderer>(RGUIEntityPanel::MeshParticleRenderer, ComType::MeshParticleRenderer,
                                    "MeshParticleRenderer",
                                    ParticleRendererRows<RGUIRuntimeMeshParticleRendererGUI, RGUIMeshParticleRenderer>);
}

void RGUIRuntimeEntityEdtior::ShadowProjectorGUI() {
    Panel<RGUIShadowProjector>(
        RGUIEntityPanel::ShadowProjector, ComType::ShadowProjector, "ShadowProjector",
        [](RGUIShadowProjector& projector) {
            EnabledRow(projector);
            const RGUIShadowProjector::InspectorInfo info = projector.GetInspectorInfo();
            EditorGUILayout::FloatField("offSet", info.offSet);
            EditorGUILayout::EnumPopup("rtDimensionSize", info.rtDimensionSize);
            EditorGUILayout::ToggleLeft("isUIProj", info.isUIProj);
            REngineEditorGUILayout::ObjectField("shadowCaster", info.shadowCaster, RObjectType::Material);
            REngineEditorGUILayout::ObjectField("shadowReceive", info.shadowReceive, RObjectType::Material);
        });
}

void RGUIRuntimeEntityEdtior::AniamtionAttachGUI() {
    Panel<RGUIAnimationAttach>(
        RGUIEntityPanel::AnimationAttach, ComType::AnimationAttach, "AnimationAttach", [](RGUIAnimationAttach& attach) {
            EnabledRow(attach);
            RGUIAnimationAttach::InspectorInfo info;
            attach.GetInspectorInfo(info);
            // Covers the rows of all items. The second guard, created anew in each pass, lasts
            // until that pass ends, so renderer rows share the deeper level with clip rows. An
            // item with two clips and one renderer draws two rows at the first level (animation,
            // defaultName) and five at the second: two per clip and one for the renderer.
            const Indented list;
            for (const RGUIAnimationAttach::InspectorInfo::Animation& item : info.animations) {
                EditorGUILayout::ObjectField("animation", ObjectOf(item.animation));
                EditorGUILayout::TextField("defaultName", item.defaultName);
                const Indented clips;
                for (const RGUIAnimationAttach::AnimationClipItem& clip : item.clips) {
                    EditorGUILayout::IntField("guidStrId", clip.guidStrId);
                    EditorGUILayout::IntField("nameStrId", clip.nameStrId);
                }
                for (const RGUIRenderer* renderer : item.renderers)
                    REngineEditorGUILayout::RGUIRendererField("renderer", renderer, ComType::MeshRenderer);
            }
        });
}

void RGUIRuntimeEntityEdtior::TimelineAssetAttachGUI() {
    Panel<RGUITimelineAssetAttach>(
        RGUIEntityPanel::TimelineAssetAttach, ComType::TimelineAssetAttach, "TimelineAssetAttach",
        [](RGUITimelineAssetAttach& attach) {
            EnabledRow(attach);
            RGUITimelineAssetAttach::InspectorInfo info;
            attach.GetInspectorInfo(info);
            EditorGUILayout::IntField("playableAssetGuidStrId", info.playableAssetGuidStrId);
            // The list size is converted because IntField shows an int, while size() returns an
            // unsigned type.
            EditorGUILayout::IntField("tracks", static_cast<int>(info.tracks.size()));
            {
                // The enclosing braces end this guard before the binding count is drawn; without
                // them that count would sit under the tracks. Starting from level 0, "tracks" is
                // at 0, each trackType at 1, its dataType and guidStrId rows at 2,
                // "bingdingObjects" back at 0 and the bound objects at 1.
                const Indented tracks;
                for (const RGUITimelineAssetAttach::TrackItem& track : info.tracks) {
                    EditorGUILayout::EnumPopup("trackType", track.trackType);
                    const Indented datas;
                    for (const RGUITimelineAssetAttach::TrackItemData& data : track.trackItemDatas) {
                        EditorGUILayout::EnumPopup("dataType", data.dataType);
                        EditorGUILayout::IntField("guidStrId", data.assetGuidStrId);
                    }
                }
            }
            EditorGUILayout::IntField("bingdingObjects", static_cast<int>(info.bindingObjects.size()));
            const Indented objects;
            // The entries are game objects already, so they go to the row directly, without the
            // ObjectOf step that components need.
            for (const host::GameObject* object : info.bindingObjects) EditorGUILayout::ObjectField(object);
        });
}

void RGUIRuntimeEntityEdtior::CGControllerGUI() {
    Panel<RGUICGController>(RGUIEntityPanel::CGController, ComType::CGController, "CGController",
                            [](RGUICGController& controller) {
                                EnabledRow(controller);
                                RGUICGController::InspectorInfo info;
                                controller.GetInspectorInfo(info);
                                EditorGUILayout::ObjectField("skinBtn", info.skinBtn);
                                // Com is named explicitly so that the list can convert to the span
                                // parameter; template deduction does not consider such
                                // conversions.
                                CountedObjectRows<RGUIButton>("operaBtns", info.operaBtns);
                                CountedObjectRows<RGUIAttachTransform>("roleEffcts", info.roleEffcts);
                            });
}

void RGUIRuntimeEntityEdtior::MulParticleRendererGUI() {
    Panel<RGUIMulParticleRendererCPU>(
        RGUIEntityPanel::MulParticleRendererCPU, ComType::MulParticleRendererCPU, "MulParticleRendererCPU",
        ParticleRendererRows<RGUIRuntimeMulParticleRendererGUI, RGUIMulParticleRendererCPU>);
}

void RGUIRuntimeEntityEdtior::GPUSkinRendererGUI() {
    Panel<RGUIGPUSkinRenderers>(RGUIEntityPanel::GPUSkinRenderers, ComType::GPUSkinRenderers, "GPUSkinRenderers",
                                [](RGUIGPUSkinRenderers& renderers) {
                                    EnabledRow(renderers);
                                    RGUIGPUSkinRenderers::InspectorInfo info;
                                    renderers.GetInspectorInfo(info);
                                    EditorGUILayout::Vector4Field("skinInfo1", info.skinInfo1);
                                    EditorGUILayout::Vector4Field("skinInfo2", info.skinInfo2);
                                    EditorGUILayout::Vector4Field("skinInfo3", info.skinInfo3);
                                    EditorGUILayout::LabelField("RenderList");
                                    // Lives to the end of the callback, so the AnimMode row after
                                    // the loop is drawn at the renderers' level too.
                                    const Indented in;
                                    for (const Handle<RGUIMeshRenderer>& renderer : info.meshRenderers)
                                        REngineEditorGUILayout::RGUIRendererField("Renderer", renderer.Get(),
                                                                                  ComType::MeshRenderer);
                                    // Read from the component itself at draw time, unlike the rows
                                    // above, which come from the snapshot.
                                    EditorGUILayout::EnumPopup("AnimMode", renderers.AnimMode());
                                });
}

void RGUIRuntimeEntityEdtior::GPUSkinPlayerGUI() {
    Panel<RGUIGPUSkinPlayer>(RGUIEntityPanel::GPUSkinPlayer, ComType::GPUSkinPlayer, "GPUSkinPlayer",
                             [](RGUIGPUSkinPlayer& player) {
                                 // Created before the first row, so the whole panel body is one
                                 // level in, including what EnabledRow draws.
                                 const Indented in;
                                 EnabledRow(player);
                                 EditorGUILayout::EnumPopup("AnimMode", player.GetAnimMode());
                                 EditorGUILayout::Toggle("isInit : ", player.IsInit());
                                 EditorGUILayout::ObjectField("Animator : ", ObjectOf(player.GetAnimator()));
                                 // The test is inverted to match the label: the toggle is on when
                                 // the player has no controller and off once it has one.
                                 EditorGUILayout::Toggle("animController is null", !player.GetController());
                             });
}

void RGUIRuntimeEntityEdtior::MulMeshRendererCPUGUI() {
    Panel<RGUIMulMeshRendererCPU>(
        RGUIEntityPanel::MulMeshRendererCPU, ComType::MulMeshRendererCPU, "MulMeshRendererCPU",
        [](RGUIMulMeshRendererCPU& renderer) {
            EnabledRow(renderer);
            // Created after EnabledRow, which therefore stays at the panel's own level while the
            // state rows below move in by one.
            const Indented in;
            // The state is turned into text through the enum's info table, looked up by underlying
            // value, and shown as a plain label.
            EditorGUILayout::LabelField("playState : ",
                                        GetEnumInfo<ParticlePlayState>().ToText(ToUnderlying(renderer.GetPlayState())));
            EditorGUILayout::Toggle("isInitData : ", renderer.GetIsInitData());
            EditorGUILayout::Toggle("isMeshLoad : ", renderer.GetIsMeshLoad());
            EditorGUILayout::BoundsField("runTimeBound : ", renderer.GetRunTimeBound());
            EditorGUILayout::FloatField("rateOverTime : ", renderer.GetRateOverTime());
            EditorGUILayout::IntField("playParticleCount : ", renderer.GetPlayParticleCount());
        });
}

void RGUIRuntimeEntityEdtior::RMeshColliderGUI() {
    Panel<RGUIRMeshCollider>(
        RGUIEntityPanel::RMeshCollider, ComType::RMeshCollider, "RMeshCollider", [](RGUIRMeshCollider& collider) {
            // This panel draws no enabled row; the shared mesh is its entire content.
            REngineEditorGUILayout::ObjectField("mesh", collider.GetSharedMesh(), RObjectType::Mesh);
        });
}

void RGUIRuntimeEntityEdtior::AnimatorGUI() {
    Panel<RGUIAnimator>(RGUIEntityPanel::Animator, ComType::Animator, "Animator", [](RGUIAnimator& animator) {
        EnabledRow(animator);
        // GetInspectorInfo fills this string through its parameter, so it has to be called before
        // the name row is drawn.
        std::string assetName;
        animator.GetInspectorInfo(assetName);
        EditorGUILayout::LabelField("AnimatorName", assetName);
        // This row and the next two query layer index 0 only, so an animator with more layers
        // shows the state, weight and status of its first.
        EditorGUILayout::LabelField("currState", animator.GetCurrStateName(0));
        EditorGUILayout::FloatField("wight", animator.GetLayerWeight(0));
        EditorGUILayout::EnumPopup("RunStatus", animator.GetLayerStatus(0));
        // The cast gives EnumPopup the host's enum type, from which the row can take its choices.
        EditorGUILayout::EnumPopup("cullingMode", static_cast<host::AnimatorCullingMode>(animator.GetCullingMode()));
    });
}

void RGUIRuntimeEntityEdtior::ProjectorGUI() {
    Panel<RGUIProjector>(RGUIEntityPanel::Projector, ComType::Projector, "Projector", [](RGUIProjector& projector) {
        EnabledRow(projector);
        const ProjectorItem& s = projector.GetSettings();
        EditorGUILayout::ToggleLeft("orthographic", s.orthographic);
        EditorGUILayout::FloatField("orthographicSize", s.orthographicSize);
        EditorGUILayout::FloatField("nearClipPlane", s.nearClipPlane);
        EditorGUILayout::FloatField("farClipPlane", s.farClipPlane);
        EditorGUILayout::FloatField("fieldOfView", s.fieldOfView);
        EditorGUILayout::FloatField("aspectRatio", s.aspectRatio);
        EditorGUILayout::FloatField("ignoreLayers", static_cast<float>(s.ignoreLayers));
        // The material comes from its own getter rather than from the settings item that feeds the
        // rows above.
        REngineEditorGUILayout::ObjectField("material", projector.GetMaterial(), RObjectType::Material);
    });
}

}  // namespace skiff
