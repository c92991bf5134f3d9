/*
 * Keeps one pooled record for each registered actor render and steps the enabled ones round robin
 * to choose their mesh level. Enabling puts a record into a linked list; the update resumes at a
 * shared iterator, spends a cost budget and leaves the iterator for the next frame. Disabling or
 * destroying only marks the record, and the walk drops it from the list on reaching it. A render
 * must be added before enable, disable or level calls can change a record, and removal unlinks the
 * record before it goes back to the pool.
 */
#include "world/actors/actors.h"

#include <algorithm>
#include <cmath>

#include "devtools/profiling/profiles.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "render/batch/batch_core.h"
#include "render/components/mesh_attach.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/culling_utility.h"
#include "scene/scene_engine.h"
#include "world/actors/actor_render.h"

namespace skiff {

RGUIActors::State RGUIActors::state;

int ChooseActorLodLevel(float screenSize, int bias) {
    using Actor = RGUIActors::Actor;
    int level = 0;
    for (int i = 0; i < static_cast<int>(std::size(Actor::lodScreenSizes)); ++i) {
        if (Actor::lodScreenSizes[i] <= screenSize) {
            level = i;
            break;
        }
    }
    return std::clamp(level + bias, 0, Actor::kLastLevel);
}

void RGUIActors::Actor::Initialize(RGUIActorRender* render) {
    actorRender = render;
    render->GetAttach(meshAttach, materialAttach);
    boundExtents = render->GetBoundExtents();
    activeState = ActiveState::None;
    // This flag is only lowered here and comes back to true through Clear, so a reused record has
    // to be cleared before it is initialized.
    if (!meshAttach || !materialAttach || SqrMagnitude(boundExtents) <= 0) isVaildCulling = false;
}

void RGUIActors::Actor::Clear() {
    *this = {};
}

void RGUIActors::Actor::SetIsUseLODCulling(bool useCulling, int bias) {
    if (useCulling == isUseCulling && bias == lodLevelBias) return;
    isUseCulling = useCulling;
    lodLevelBias = bias;
    // An enabled actor changes at once. For any other state CalcCulling returns 0 and touches
    // nothing, yet the line below still applies the fixed level when culling goes off.
    CalcCulling();
    if (!useCulling) TryUseLodLevel(useMeshLevel);
}

void RGUIActors::Actor::SetUseMeshLodLevel(int level) {
    useMeshLevel = level;
    // While culling is on the level is only stored; it is used once culling goes off, or at the
    // next step when isVaildCulling is false.
    if (!isUseCulling) TryUseLodLevel(level);
}

int RGUIActors::Actor::CalcCulling() {
    constexpr int kPlainCost = 1;
    constexpr int kCullingCost = 2;
    if (activeState != ActiveState::Enable) return 0;
    ++walkSteps;
    if (!isUseCulling || !isVaildCulling) {
        TryUseLodLevel(useMeshLevel);
        TryCullToonEdge(false);
        return kPlainCost;
    }
    host::GameObject* object = actorRender->GetGameObject();
    if (!object) return kPlainCost;
    const host::Transform& transform = *object->GetTransform();
    const Vector3 scale = transform.GetLossyScale();
    // The extents are fetched again only when the scale has moved by about 1e-5 or more. oldWScale
    // starts at zero, so the first step with an ordinary scale fetches them too.
    if (SqrMagnitude(scale - oldWScale) >= 1e-10f) {
        oldWScale = scale;
        boundExtents = actorRender->GetBoundExtents();
    }
    const Vector3 position = transform.GetPosition();
    const float size = CPUCullingUtility::CalcEvaluteSize(Cameras::GetMainCameraPosition(), Cameras::GetMainCameraFOV(),
                                                          position, boundExtents);
    const host::Transform* focus = RSceneEngine::GetFocusTransform();
    // With no focus transform the outline is not culled by distance.
    TryCullToonEdge(focus && Distance(focus->GetPosition(), position) >= kToonEdgeCullDistance);
    TryUseLodLevel(ChooseActorLodLevel(size, lodLevelBias));
    return kCullingCost;
}

void RGUIActors::Actor::TryUseLodLevel(int level) {
    if (meshAttach && meshAttach->GetUseLodLevel() != level) meshAttach->TryDynamicEnable(level);
}

void RGUIActors::Actor::TryCullToonEdge(bool isCullToonEdge) {
    // The outline is dormant in this build: nothing turns the batch renderer's support on.
    if (!RBatchCore::isSupportToonEdge) return;
    const bool isHidden = isCullToonEdge || !actorRender->IsUseToonEdge();
    for (RGUIActorRender::RenderItem& item : actorRender->GetRenderList()) {
        RGUIRenderer* renderer = item.renderer.Get();
        if (!renderer) continue;
        const uint32_t mask = renderer->GetRenderingLayerMask();
        renderer->SetRenderingLayerMask(isHidden ? mask & ~RGUIActorRender::kToonEdgeBit
                                                 : mask | RGUIActorRender::kToonEdgeBit);
    }
}

void RGUIActors::Initialize() {
    state.isInitialized = true;
}

void RGUIActors::OnGameStop() {
    if (!state.isInitialized) return;
    state.isInitialized = false;
    // The records are dropped, not pooled: their renders are gone with the game.
    for (const auto& [render, actor] : state.actorDic) actor->cullingNode = nullptr;
    state.actorDic.clear();
    while (state.cullingActorList.Count() > 0) state.cullingActorList.RemoveFirst();
    // Its node has left the list, so a kept pointer would let the next walk start from a removed
    // entry.
    state.cullingActorIter = nullptr;
}

void RGUIActors::Update() {
    if (state.isInitialized) UpdateCulling();
}

void RGUIActors::UpdateCulling() {
    if (!state.cullingActorIter) state.cullingActorIter = state.cullingActorList.First();
    int spent = 0;
    // The budget is tested before each step, so a step that starts at 99 and costs 2 ends at 101.
    // With 120 enabled culling actors, two frames handle 50 each and the third the last 20; the
    // end of the list stops the frame, so no actor is stepped twice in one walk.
    while (spent < kCostBudget) {
        RLinkedListNode<Actor*>* node = state.cullingActorIter;
        if (!node) break;
        // Moved on before the step, because Unlink may take this node out of the list.
        state.cullingActorIter = node->Next;
        Actor& actor = *node->Value;
        if (actor.activeState == ActiveState::Enable) {
            spent += actor.CalcCulling();
        } else {
            Unlink(actor);
        }
    }
}

RGUIActors::Actor* RGUIActors::Get(const RGUIActorRender* actorRender) {
    const auto found = state.actorDic.find(actorRender);
    return found != state.actorDic.end() ? found->second : nullptr;
}

const RGUIActors::Actor* RGUIActors::Find(const RGUIActorRender* actorRender) {
    return Get(actorRender);
}

void RGUIActors::Unlink(Actor& actor) {
    if (!actor.cullingNode) return;
    // Matters when a removal comes between frames while the iterator rests on this node. Next has
    // to be read before Remove.
    if (state.cullingActorIter == actor.cullingNode) state.cullingActorIter = actor.cullingNode->Next;
    state.cullingActorList.Remove(actor.cullingNode);
    actor.cullingNode = nullptr;
    actor.isInCullingLinkList = false;
}

void RGUIActors::AddActor(RGUIActorRender* actorRender) {
    if (!actorRender || Get(actorRender)) return;
    Actor* actor = state.actorItemPool.Get();
    actor->Initialize(actorRender);
    state.actorDic.emplace(actorRender, actor);
}

void RGUIActors::RemoveActor(RGUIActorRender* actorRender) {
    const auto found = state.actorDic.find(actorRender);
    if (found == state.actorDic.end()) return;
    Actor* actor = found->second;
    state.actorDic.erase(found);
    // Out of the walk first, so that a record handed out again is never reached through a stale entry.
    Unlink(*actor);
    state.actorItemPool.Release(actor);
}

void RGUIActors::OnEnable(RGUIActorRender* actorRender) {
    WebGLProfiles::OnActorEnable(actorRender);
    Actor* actor = Get(actorRender);
    if (!actor) return;
    actor->activeState = ActiveState::Enable;
    // A record disabled and enabled again before the walk reached it still has its node, so it
    // keeps its place and is not added twice.
    if (!actor->isInCullingLinkList) {
        actor->isInCullingLinkList = true;
        actor->cullingNode = state.cullingActorList.AddLast(actor);
    }
}

void RGUIActors::OnDisable(RGUIActorRender* actorRender) {
    WebGLProfiles::OnActorDisable(actorRender);
    if (Actor* actor = Get(actorRender)) actor->activeState = ActiveState::Disable;
}

void RGUIActors::OnDestroy(RGUIActorRender* actorRender) {
    WebGLProfiles::OnActorDestroy(actorRender);
    // The record stays in actorDic until RemoveActor takes it out.
    if (Actor* actor = Get(actorRender)) actor->activeState = ActiveState::Destroy;
}

void RGUIActors::SetIsUseLODCulling(RGUIActorRender* actorRender, bool useCulling, int lodLevelBias) {
    if (Actor* actor = Get(actorRender)) actor->SetIsUseLODCulling(useCulling, lodLevelBias);
}

void RGUIActors::SetUseMeshLodLevel(RGUIActorRender* actorRender, int lodLevel) {
    if (Actor* actor = Get(actorRender)) actor->SetUseMeshLodLevel(lodLevel);
}

}  // namespace skiff
