#include "devtools/inspector/entity_editor.h"
#include "devtools/inspector/panels/panel_rows.h"
#include "devtools/inspector/particle_volume_panels.h"
#include "host/animation/animator.h"
#include "world/animation/animator/animator.h"
#include "world/animation/gpuskin/player.h"
#include "world/animation/gpuskin/skin_renderers.h"
#include "world/animation/legacy/animation.h"
#include "world/animation/legacy/animation_attach.h"
#include "world/animation/timeline/cg_controller.h"
#include "world/animation/timeline/timeline_asset_attach.h"
#include "world/effects/effect_control.h"
#include "world/effects/mesh_particle_renderer.h"
#include "world/effects/mul_mesh_renderer.h"
#include "world/effects/mul_particle_renderer.h"
#include "world/effects/projector.h"
#include "world/effects/shadow_projector.h"
#include "world/physics/colliders.h"

// The panels of animation and skinning, particles and effects, and physics. None writes back.

namespace skiff {
namespace {

using namespace inspector_rows;
using EditorGUI = RGUIRuntimeDebugWindow::EditorGUI;

/// Raises the indent level for the rows drawn in its life.
class Indented {
public:
    Indented() { ++EditorGUI::indentLevel; }
    ~Indented() { --EditorGUI::indentLevel; }
    Indented(const Indented&) = delete;
    Indented& operator=(const Indented&) = delete;
};

/// A count as decimal text under its label, then one object row per node, one level in.
void NodeCountRows(std::string_view label, std::span<RGUINode* const> nodes) {
    EditorGUILayout::TextField(label, std::to_string(nodes.size()));
    const Indented in;
    for (const RGUINode* node : nodes) EditorGUILayout::ObjectField(ObjectOf(node));
}

/// A particle renderer's own rows inside the panel's group, which they end; then its module sections follow as
/// sections of their own, only while the panel is open.
template <class Gui, class Renderer>
void ParticleRendererRows(Renderer& renderer) {
    Gui::OnGUI(renderer);
    Gui::ModuleGUI(renderer);
}

}  // namespace

void RGUIRuntimeEntityEdtior::EffectControlGUI() {
    Panel<RGUIEffectControl>(RGUIEntityPanel::EffectControl, ComType::EffectControl, "EffectControl",
                             [](RGUIEffectControl& effect) {
                                 EnabledRow(effect);
                                 const EffectControlItem& s = effect.GetInspectorInfo();
                                 EditorGUILayout::ToggleLeft("looping", s.looping);
                                 EditorGUILayout::ToggleLeft("noScalable", s.noScalable);
                                 EditorGUILayout::FloatField("delay", s.delay);
                                 EditorGUILayout::FloatField("duration", s.duration);
                                 EditorGUILayout::FloatField("fadeout", s.fadeout);
                             });
}

void RGUIRuntimeEntityEdtior::MeshParticleRendererGUI() {
    Panel<RGUIMeshParticleRenderer>(RGUIEntityPanel::MeshParticleRenderer, ComType::MeshParticleRenderer,
                                    "MeshParticleRenderer",
                                    ParticleRendererRows<RGUIRuntimeMeshParticleRendererGUI, RGUIMeshParticleRenderer>);
}

void RGUIRuntimeEntityEdtior::ShadowProjectorGUI() {
    Panel<RGUIShadowProjector>(RGUIEntityPanel::ShadowProjector, ComType::ShadowProjector, "ShadowProjector",
                               [](RGUIShadowProjector& projector) {
                                   EnabledRow(projector);
                                   const ShadowProjectorItem& s = projector.GetInspectorInfo();
                                   EditorGUILayout::FloatField("offSet", s.offset);
                                   EditorGUILayout::EnumPopup("rtDimensionSize", s.rtDimensionSize);
                                   EditorGUILayout::ToggleLeft("isUIProj", s.isUIProjector);
                               });
}

void RGUIRuntimeEntityEdtior::AniamtionAttachGUI() {
    Panel<RGUIAnimationAttach>(RGUIEntityPanel::AnimationAttach, ComType::AnimationAttach, "AnimationAttach",
                               [](RGUIAnimationAttach& attach) {
                                   EnabledRow(attach);
                                   RGUIAnimationAttach::InspectorInfo info;
                                   attach.GetInspectorInfo(info);
                                   const Indented list;
                                   for (const RGUIAnimationAttach::InspectorInfo::Animation& item : info.animations) {
                                       EditorGUILayout::ObjectField("animation", ObjectOf(item.animation));
                                       EditorGUILayout::TextField("defaultName", item.defaultName);
                                       const Indented clips;
                                       for (const RGUIAnimationAttach::AnimationClipItem& clip : item.clips) {
                                           EditorGUILayout::IntField("guidStrId", clip.guidStrId);
                                           EditorGUILayout::IntField("nameStrId", clip.nameStrId);
                                       }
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
            EditorGUILayout::IntField("tracks", static_cast<int>(info.tracks.size()));
            {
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
            for (const host::GameObject* object : info.bindingObjects) EditorGUILayout::ObjectField(object);
        });
}

void RGUIRuntimeEntityEdtior::CGControllerGUI() {
    Panel<RGUICGController>(RGUIEntityPanel::CGController, ComType::CGController, "CGController",
                            [](RGUICGController& controller) {
                                EnabledRow(controller);
                                RGUICGController::InspectorInfo info;
                                controller.GetInspectorInfo(info);
                                EditorGUILayout::ObjectField("skinBtn", ObjectOf(info.skinBtn));
                                NodeCountRows("operaBtns", info.operaBtns);
                                NodeCountRows("roleEffcts", info.roleEffcts);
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
                                    const std::array<Vector4, 4>& skinInfo = renderers.GetSkinInfo();
                                    EditorGUILayout::Vector4Field("skinInfo1", skinInfo[0]);
                                    EditorGUILayout::Vector4Field("skinInfo2", skinInfo[1]);
                                    EditorGUILayout::Vector4Field("skinInfo3", skinInfo[2]);
                                    // The mesh renderers are render objects, whose fields draw nothing.
                                    EditorGUILayout::LabelField("RenderList");
                                    const Indented in;
                                    EditorGUILayout::EnumPopup("AnimMode", renderers.AnimMode());
                                });
}

void RGUIRuntimeEntityEdtior::GPUSkinPlayerGUI() {
    Panel<RGUIGPUSkinPlayer>(RGUIEntityPanel::GPUSkinPlayer, ComType::GPUSkinPlayer, "GPUSkinPlayer",
                             [](RGUIGPUSkinPlayer& player) {
                                 const Indented in;
                                 EnabledRow(player);
                                 EditorGUILayout::EnumPopup("AnimMode", player.GetAnimMode());
                                 EditorGUILayout::Toggle("isInit : ", player.IsInit());
                                 EditorGUILayout::ObjectField("Animator : ", ObjectOf(player.GetAnimator()));
                                 EditorGUILayout::Toggle("animController is null", !player.GetController());
                             });
}

void RGUIRuntimeEntityEdtior::MulMeshRendererCPUGUI() {
    Panel<RGUIMulMeshRendererCPU>(
        RGUIEntityPanel::MulMeshRendererCPU, ComType::MulMeshRendererCPU, "MulMeshRendererCPU",
        [](RGUIMulMeshRendererCPU& renderer) {
            EnabledRow(renderer);
            const Indented in;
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
    // The mesh is a render object, whose field draws nothing.
    Panel<RGUIRMeshCollider>(RGUIEntityPanel::RMeshCollider, ComType::RMeshCollider, "RMeshCollider",
                             [](RGUIRMeshCollider&) {});
}

void RGUIRuntimeEntityEdtior::AnimatorGUI() {
    Panel<RGUIAnimator>(RGUIEntityPanel::Animator, ComType::Animator, "Animator", [](RGUIAnimator& animator) {
        EnabledRow(animator);
        EditorGUILayout::LabelField("AnimatorName", animator.GetAssetName());
        EditorGUILayout::LabelField("currState", animator.GetCurrStateName(0));
        EditorGUILayout::FloatField("wight", animator.GetLayerWeight(0));
        EditorGUILayout::EnumPopup("RunStatus", animator.GetLayerStatus(0));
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
    });
}

}  // namespace skiff
