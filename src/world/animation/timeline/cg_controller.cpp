/*
 * Puts live actors into a host timeline and restores them when the play ends. Link ids are read
 * from the record first and resolved to the director, buttons and effects at linking; AddActor
 * then binds an actor in place of a placeholder and remembers it in newActorList. The update
 * watches the director for the change from playing to not playing, which leads, as Skip does, to
 * OnPlayEnd: actors are restored by Clear, then the end callback runs. Stop restores them too but
 * drops the callback.
 */
#include "world/animation/timeline/cg_controller.h"

#include "host/scene/scene_lua.h"
#include "host/scene/transform.h"
#include "host/timeline/director.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "render/batch/batch_engine.h"
#include "ui/widgets/controls/button.h"
#include "world/actors/follow/ui_followers.h"
#include "world/animation/timeline/timeline_asset_attach.h"
#include "world/animation/timeline/timeline_tracks.h"

namespace skiff {
namespace {

/// While the batch renderer draws, an actor fills one animation track and one GPU-skin replace track.
constexpr int kMostBatchTracks = 2;

// The kind is tested first because the type name tells custom tracks apart from one another.
bool IsReplaceTrack(const host::TrackAsset& track) {
    return track.GetKind() == host::TrackKind::Custom && track.GetTypeName() == kGPUSkinReplaceAnimTrack;
}

// Walks depth first and goes on below a track that matched, so a nested track of the same name is
// changed too. A child with another name keeps its own mute flag.
void MuteByName(std::span<host::TrackAsset* const> tracks, std::string_view name, bool isMute) {
    for (host::TrackAsset* track : tracks) {
        if (track->GetName() == name) track->SetMuted(isMute);
        MuteByName(track->GetChildTracks(), name, isMute);
    }
}

}  // namespace

// Copies link ids only; they become components in OnLinkInNodeTree, which must therefore run after
// this.
void RGUICGController::ReadInPool(int index) {
    const Item& item = RGUICGControllerComDataPool::GetItem(*this, index);
    skinBtnLinkId = item.skinBtnLinkId;
    operaBtnLinkIds = item.operaBtnLinkIds;
    roleEffctIds = item.roleEffctIds;
}

void RGUICGController::OnLinkInNodeTree() {
    director = dynamic_cast<host::PlayableDirector*>(node->GetComponentInChildren(ComType::PlayableDirector, false));
    skipBtn = node->GetLinkCom<RGUIButton>(skinBtnLinkId);
    if (skipBtn) {
        // The listener holds a handle and not a bare pointer, so a click that comes after this
        // component is gone does nothing.
        const Handle<RGUICGController> self(this);
        skipBtn->SetClickListener([self] {
            if (self) self->Skip();
        });
    }
    // A link without a node is left out, which moves the later buttons down: of links 5, 9 and 12
    // with no node for 9, the button of 12 gets index 1. A node without a button still takes its
    // place, as an empty handle, which the methods that take an index refuse.
    operaBtns.clear();
    for (const int16_t linkId : operaBtnLinkIds) {
        if (const RGUINode* linked = node->GetLinkEntityNode(linkId))
            operaBtns.emplace_back(linked->GetCom<RGUIButton>());
    }
    roleEffcts.clear();
    // An effect that is not found keeps an empty handle here; RetargetRoleEffects passes over it.
    for (const int16_t linkId : roleEffctIds) roleEffcts.emplace_back(node->GetLinkCom<RGUIAttachTransform>(linkId));
}

void RGUICGController::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
}

void RGUICGController::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

// Finds the end by comparing the director's state with the one remembered in lasIsPlaying, so a
// play that starts and stops between two updates is not noticed here.
void RGUICGController::OnUpdate() {
    if (!director) return;
    const bool isPlaying = director->GetState() == host::PlayState::Playing;
    if (lasIsPlaying && !isPlaying) {
        // Without this reset a director that stays stopped would be reported as ended at each
        // later update.
        lasIsPlaying = false;
        OnPlayEnd();
    }
    // A director that the end callback played again is watched from now on.
    if (!lasIsPlaying && director && director->GetState() == host::PlayState::Playing) lasIsPlaying = true;
}

// Hands the placeholder's attachment to the new actor. An actor that already has an attach
// transform just gets it enabled again and keeps its own target, offset and rotation; otherwise a
// new one takes the three values from the placeholder.
void RGUICGController::MoveAttachTransform(const RGUINode& from, const RGUINode& to) {
    const RGUIAttachTransform* old = from.GetCom<RGUIAttachTransform>();
    if (!old) return;
    if (auto* existing = to.GetCom<RGUIAttachTransform>()) {
        existing->SetIsEnabled(true);
        return;
    }
    if (auto* added = to.GetOrAddCom<RGUIAttachTransform>()) {
        added->SetTarget(old->GetTarget());
        added->SetOffset(old->GetOffset());
        added->SetRotation(old->GetRotation());
    }
}

// Moves each effect from the placeholder's bone to the bone of the same name under the actor. If
// the actor has no transform of that name, the effect stays on its old target.
void RGUICGController::RetargetRoleEffects(host::GameObject& actor) {
    for (const Handle<RGUIAttachTransform>& effect : roleEffcts) {
        const host::Transform* target = effect ? effect->GetTarget() : nullptr;
        if (!target) continue;
        const std::string_view names[] = {target->GetName()};
        if (host::Transform* found = host::FindByName(*actor.GetTransform(), names)) effect->SetTarget(found);
    }
}

bool RGUICGController::AddActor(host::GameObject* actor, std::string_view trackName) {
    // What has loaded is applied first, so that the tracks below are the loaded timeline's.
    if (auto* attach = node->GetCom<RGUITimelineAssetAttach>()) attach->OnUpdate();
    RGUINode* actorNode = actor ? RGUINodeTree::GetNodeInGo(actor) : nullptr;
    host::TimelineAsset* timeline = director ? director->GetPlayableAsset() : nullptr;
    if (!actorNode || !timeline) return false;
    // The actor's entity gets an animator, if it has none, before an animation track is bound to
    // it.
    actorNode->GetEntity()->GetOrAddComonentAndCom(ComType::Animator);

    int bound = 0;
    for (const host::PlayableBinding& output : timeline->GetOutputs()) {
        if (output.streamName != trackName) continue;
        const host::TrackAsset* track = output.sourceObject;
        if (track->GetKind() == host::TrackKind::Animation) {
            auto* old = dynamic_cast<host::GameObject*>(director->GetGenericBinding(track));
            // The placeholder is hidden before the actor is shown. The order matters when the
            // actor is already the bound object, since both calls then reach the same one.
            if (const RGUINode* oldNode = old ? RGUINodeTree::GetNodeInGo(old) : nullptr) {
                MoveAttachTransform(*oldNode, *actorNode);
                oldNode->GetGameObject()->SetActive(false);
                actorNode->SetGoActive(true);
            }
            director->SetGenericBinding(track, actor);
            ++bound;
            RetargetRoleEffects(*actor);
            // Without the batch renderer the first matching animation track ends the search. With
            // it, the search goes on for the replace track: an animation and a replace output,
            // both named Hero, give a bound count of 2, and the loop stops there.
            if (!RBatchEngine::isUseRBatchDraw) break;
        } else if (RBatchEngine::isUseRBatchDraw && IsReplaceTrack(*track)) {
            director->SetGenericBinding(track, actor);
            ++bound;
        }
        if (bound == kMostBatchTracks) break;
    }
    if (bound == 0) return false;
    // Detail levels are switched off for the play, and the actor is listed so that Clear can undo
    // this.
    SetLODGroupEnabeld(*actor, false);
    newActorList.emplace_back(actor);
    return true;
}

// Switches the LOD group and, with it, the skinned renderers whose object name contains LOD in
// capitals: Body_LOD1 follows the flag, Body is left alone. An object without a LOD group is not
// touched at all, so its renderers keep their state.
void RGUICGController::SetLODGroupEnabeld(host::GameObject& object, bool isEnabled) {
    auto* group = object.GetComponent<host::LODGroup>();
    if (!group) return;
    group->SetEnabled(isEnabled);
    const RGUINode* actorNode = RGUINodeTree::GetNodeInGo(&object);
    if (!actorNode) return;
    std::vector<RGUICom*> renderers;
    actorNode->GetSkinnedMeshRendererInChildrenNodes(renderers, true, true);
    for (RGUICom* renderer : renderers) {
        if (renderer->GetGameObject()->GetName().find("LOD") != std::string::npos) renderer->SetIsEnabled(isEnabled);
    }
}

void RGUICGController::SetTrackMute(std::string_view trackName, bool isMute) {
    if (host::TimelineAsset* timeline = director ? director->GetPlayableAsset() : nullptr)
        MuteByName(timeline->GetRootTracks(), trackName, isMute);
}

void RGUICGController::Play() {
    if (!director) return;
    // Rebuilding first lets the graph pick up bindings and mutes changed since it was last built.
    director->RebuildGraph();
    director->Play();
}

void RGUICGController::Stop() {
    if (!director) return;
    director->Stop();
    Clear();
    endCallback = nullptr;
}

// Acts on a playing director only, so a second click on the skip button after the end does
// nothing.
void RGUICGController::Skip() {
    if (!director || director->GetState() != host::PlayState::Playing) return;
    director->Stop();
    // Cleared before OnPlayEnd, or the next update would take the stopped director for a natural
    // end and report it again.
    lasIsPlaying = false;
    OnPlayEnd();
}

void RGUICGController::OnPlayEnd() {
    // Actors are restored before the callback runs, so the callback sees them in their normal
    // state, and an actor it adds for a next play is not swept away by this call.
    Clear();
    // Taken out before the call, which may release this component; one stored from inside the call goes with it.
    const std::function<void()> callback = std::exchange(endCallback, {});
    if (!callback) return;
    // The handle tells after the call whether this component still exists; the member is touched
    // only if it does.
    const Handle<RGUICGController> self(this);
    callback();
    if (self) endCallback = nullptr;
}

// Gives the added actors their normal state back. The list is emptied at the end, so a second call
// has no actor to restore.
void RGUICGController::Clear() {
    for (const Ref<host::GameObject>& actor : newActorList) {
        RGUINode* actorNode = actor ? RGUINodeTree::GetNodeInGo(actor.Get()) : nullptr;
        if (!actorNode) continue;
        actorNode->SetGoActive(true);
        if (auto* attach = actorNode->GetCom<RGUIAttachTransform>()) attach->SetIsEnabled(false);
        SetLODGroupEnabeld(*actor, true);
        operaBtns.clear();
        operaBtnCallbackList.clear();
    }
    newActorList.clear();
    addClickBtnList.clear();
}

// The listener passes the button's zero-based place in operaBtns to the callback. An index out of
// range or a button that is gone is ignored.
void RGUICGController::SetOperaBtnCallback(int index, std::function<void(int)> callback) {
    if (index < 0 || index >= std::ssize(operaBtns) || !operaBtns[index]) return;
    operaBtns[index]->SetClickListener([callback = std::move(callback), index] {
        if (callback) callback(index);
    });
}

void RGUICGController::SetOperaBtnActive(int index, bool isActive) {
    if (index < 0 || index >= std::ssize(operaBtns) || !operaBtns[index]) return;
    operaBtns[index]->GetNode()->SetGoActive(isActive);
}

host::PlayableDirector* RGUICGController::GetPlayableDirector() const {
    return director.Get();
}

// The end callback is dropped without a call, so a release does not count as the end of a play.
void RGUICGController::Release() {
    RGUIRunners::RemoveUpdate(this);
    director = nullptr;
    endCallback = nullptr;
    skipBtn = nullptr;
    frameOperaAction = nullptr;
    roleEffcts.clear();
    operaBtnLinkIds.clear();
    roleEffctIds.clear();
    lasIsPlaying = false;
    skinBtnLinkId = 0;
    newActorList.clear();
    operaBtns.clear();
    operaBtnCallbackList.clear();
    addClickBtnList.clear();
}

void RGUICGController::GetInspectorInfo(InspectorInfo& info) const {
    const RGUIButton* skip = skipBtn.Get();
    // Assigning the whole struct empties both lists first, so a caller may pass the same info
    // again without entries piling up.
    info = {skip && skip->node ? skip->node->GetGameObject() : nullptr, {}, {}};
    for (const Handle<RGUIButton>& button : operaBtns) info.operaBtns.push_back(button.Get());
    for (const Handle<RGUIAttachTransform>& effect : roleEffcts) info.roleEffcts.push_back(effect.Get());
}

}  // namespace skiff
