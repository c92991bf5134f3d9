/*
 * Keeps a tree of nodes beside the host's transform hierarchy, with sibling chains of its own, and
 * searches it for nodes and components. `Attach` ties a node to a scene object and its entity, and
 * `Clear` empties it. Moves go through `Unlink` and `LinkBefore`; a new parent also hands down its
 * depth, canvas and logic root. Some searches climb or descend the node links, others walk the
 * host's objects and so also see those without a node. A node can leave its chain and keep
 * `parent`, so `isInChain` is what tells whether it is linked.
 */
#include "object/node.h"

#include <utility>

#include "host/animation/animation.h"
#include "host/animation/animator.h"
#include "host/base/log.h"
#include "host/particles/particle_system.h"
#include "object/batcher.h"
#include "object/com_block.h"
#include "object/com_core.h"
#include "object/com_kinds.h"
#include "object/entity.h"
#include "object/node_tree.h"
#include "platform/bridge.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/graphic.h"
#include "ui/canvas/rect_mask.h"

namespace skiff {
namespace {

/// Whether a walk upwards may stand on this node.
bool CanClimb(const RGUINode* node) {
    // The root node ends a climb too, so upward searches do not return what sits on it.
    return node && node != RGUINode::rootNode && !node->IsInValid();
}

/// The same area, with a width and height that are not negative.
Rect Upright(Rect rect) {
    // For example, x 10 with width -4 covers 6 to 10, and becomes x 6 with width 4.
    if (rect.width < 0) rect = {rect.x + rect.width, rect.y, -rect.width, rect.height};
    if (rect.height < 0) rect = {rect.x, rect.y + rect.height, rect.width, -rect.height};
    return rect;
}

template <class T>
std::vector<T*> FindInHostSubtree(const host::GameObject* object, bool includeInactive) {
    std::vector<T*> found;
    if (object) object->GetComponentsInChildren(found, includeInactive);
    return found;
}

}  // namespace

RGUINode::~RGUINode() {
    // Gives up the hold taken in `Attach`, unless `Clear` has done so already.
    if (entity) entity->RemoveHolder();
}

void RGUINode::Attach(host::GameObject& object, RGUIEntity& objectEntity) {
    heldObject = &object;
    // The new hold is taken before the old one is dropped, so attaching the same entity again does
    // not leave it without a holder in between.
    objectEntity.AddHolder();
    if (RGUIEntity* const previous = std::exchange(entity, &objectEntity)) previous->RemoveHolder();
    transform = object.GetTransform();
    ++linkChanges;
}

// Resets this node's own pointers and does not patch its parent, brothers or children, so it has
// to be out of its chain beforehand.
void RGUINode::Clear() {
    flag = RGUINodeFlag::None;
    SetActiveState(ActiveState::None);
    nodeId = depth = linkChildrenCount = destroyIndex = 0;
    parent = firstChild = lastChild = prevBrother = nextBrother = nullptr;
    canvasNode = logicRootNode = parkedUnder = nullptr;
    awakeBathcher = destoryBatcher = nullptr;
    transform = nullptr;
    rectTransform = nullptr;
    ++linkChanges;
    canvasRenderer = nullptr;
    comBlock = nullptr;
    nodeCanvas = nullptr;
    // Taken out of the field first, so that whatever the release below sets off finds `entity`
    // already null.
    RGUIEntity* const heldEntity = std::exchange(entity, nullptr);
    clipRect = kNoClipRect;
    heldObject = nullptr;
    if (heldEntity) heldEntity->RemoveHolder();
    isInChain = isDestroyDeferred = false;
}

bool RGUINode::IsOffUILogic() {
    // A set flag answers at once; while it is clear, the tree is asked on each call.
    return HasFlag(RGUINodeFlag::OffUILogic) || RGUINodeTree::TryOffUILogic(this);
}

host::GameObject* RGUINode::GetGameObject() const {
    return heldObject.Get();
}

std::string_view RGUINode::GetName() const {
    // The host's current name, which a rename changes. `FindChildNodeByName` compares the entity's
    // `goName` instead.
    return entity ? std::string_view(heldObject->GetName()) : "None";
}

std::string RGUINode::GetDebugName() const {
    if (!entity) return std::string(GetName());
    return Format("abName={0}, assetName={1}, goName={2}, goId={3}", entity->GetAbName(), entity->GetAssetName(),
                  GetName(), heldObject->GetInstanceId());
}

void RGUINode::MarkLogicRootTransform() {
    // Being its own logic root makes `UpdateNodeInParentPathChange` leave the root alone when the
    // node moves.
    logicRootNode = this;
    SetFlag(RGUINodeFlag::LogicRootTransfom);
}

void RGUINode::UnmarkLogicRootTransform() {
    // Stays null until `UpdateNodeInParentPathChange` takes over the parent's root.
    logicRootNode = nullptr;
    ClearFlag(RGUINodeFlag::LogicRootTransfom);
}

void RGUINode::SetGoActive(bool isActive) {
    // `ForceActiveOff` wins over the caller: asking for active on such a node switches the object
    // off.
    if (heldObject) heldObject->SetActive(isActive && !HasFlag(RGUINodeFlag::ForceActiveOff));
}

void RGUINode::OnRemoveLuaReference() {
    if (!WebGLBridge::RemoveLuaObject) return;
    // The pointer is passed even when the object is already destroyed, as the reference to it
    // still has to be removed.
    WebGLBridge::RemoveLuaObject(heldObject.GetEvenIfDestroyed());
    WebGLBridge::RemoveLuaObject(transform);
    comBlock->OnRemoveLuaReference();
}

// Links

void RGUINode::LinkBefore(RGUINode* next) {
    // Null `next` means the end of the chain. `parent` must be set and the node must be in no
    // chain. Putting X between A and B sets X's brothers, then A's next and B's previous; where a
    // neighbour is lacking, the parent's `firstChild` or `lastChild` is written instead.
    nextBrother = next;
    prevBrother = next ? next->prevBrother : parent->lastChild;
    (prevBrother ? prevBrother->nextBrother : parent->firstChild) = this;
    (next ? next->prevBrother : parent->lastChild) = this;
    isInChain = true;
}

void RGUINode::Unlink() {
    // A second call does nothing. `parent` and the brother pointers keep their old values, so they
    // mean nothing for the chain once `isInChain` is false.
    if (!std::exchange(isInChain, false)) return;
    (prevBrother ? prevBrother->nextBrother : parent->firstChild) = nextBrother;
    (nextBrother ? nextBrother->prevBrother : parent->lastChild) = prevBrother;
}

void RGUINode::MoveBefore(RGUINode* next) {
    // `SetNodeAsFirstSibling` passes the node itself when it is already first; going on would link
    // it before itself.
    if (!isInChain || next == this) return;
    Unlink();
    LinkBefore(next);
    RGUICanvasRenderer::OnTransformChildrenChanged(parent);
}

// A node that waits to be destroyed remembers the parent that it left, which may now be moving in below it.
void RGUINode::BreakCycleThrough(RGUINode* newParent) const {
    // Say B has left A's chain but still has `parent` A, and A now moves under B. The climb notes
    // B as unchained, then meets A, and points B at the root node. Otherwise A and B would be each
    // other's parent and a climb like this one would not end. With several unchained nodes on the
    // way, the one nearest to this node is cut loose.
    RGUINode* unchained = nullptr;
    for (RGUINode* above = newParent; above; above = above->parent) {
        if (above == this && unchained) {
            unchained->parent = rootNode;
            return;
        }
        if (!above->isInChain) unchained = above;
    }
}

// Links a node that has no parent yet, as the last child. Depth, canvas and logic root are not
// handed down here, as they are in `ChangeParentNode`.
void RGUINode::AddChildNode(RGUINode* node) {
    if (node->parent) return Log::Error("[RGUINode] AddChildNode失败: 请先从父节点中移除");
    if (HasFlag(RGUINodeFlag::WaitDestroyGo)) node->BreakCycleThrough(this);
    node->parent = this;
    node->LinkBefore(nullptr);
}

void RGUINode::RemoveChildNodeInDestroy(RGUINode* node) {
    if (node->parent != this) return Log::Error("[RGUINode] RemoveChildNode失败: 未在对应父节点下");
    // Only the chain is left. `parent` stays set, which is the case that `BreakCycleThrough` deals
    // with.
    node->Unlink();
}

void RGUINode::ChangeParentNode(RGUINode* newParent) {
    // A node that is out of its chain goes on even when the parent is the same, so that it gets
    // linked again.
    if (HasFlag(RGUINodeFlag::WaitDestroyGoRoot) || (newParent == parent && isInChain)) return;
    // Must run while `parent` is still the old one, whose `firstChild` or `lastChild` it may have
    // to rewrite.
    Unlink();
    BreakCycleThrough(newParent);
    parent = newParent;
    LinkBefore(nullptr);
    UpdateNodeInParentPathChange();
}

void RGUINode::UpdateNodeInParentPathChange() {
    // Reads the parent's values, so those must be up to date first. Children are not visited here.
    depth = parent->depth + 1;
    // A node that is its own canvas node keeps that role wherever it moves.
    if (canvasNode != this && canvasNode != parent->canvasNode) {
        nodeCanvas = parent->GetCanvas();
        canvasNode = parent->canvasNode;
        SetFlag(RGUINodeFlag::CanvasNodeChange);
    }

    // Depth and canvas are settled by now; the rest matters only when the logic root really
    // changes.
    if (logicRootNode == this || logicRootNode == parent->logicRootNode) return;
    logicRootNode = parent->logicRootNode;
    parkedUnder = nullptr;
    if (RGUINodeTree::TryOffUILogic(this)) return;
    // Flags from under the former logic root are dropped before the node is marked under the new
    // one.
    ClearFlag(RGUINodeFlag::OffUILogic | RGUINodeFlag::Dirty);
    RGUINodeTree::SetDirty(this);
}

void RGUINode::SetNodeSiblingIndex(int index) {
    if (index == 0) return SetNodeAsFirstSibling();
    // Counted among the other siblings, so that a node that is in its place already stays and marks nothing.
    RGUINode* next = index < 0 || !isInChain ? nullptr : parent->firstChild;
    // In the chain A B C, moving A to index 1 skips A itself, counts B, and stops at C, giving B A
    // C. A negative index, or one past the end, leaves `next` null, which means last.
    for (; next; next = next->nextBrother) {
        if (next != this && index-- == 0) break;
    }
    // Out of the chain `nextBrother` may be out of date, but `MoveBefore` then does nothing.
    if (next != nextBrother) MoveBefore(next);
}

void RGUINode::SetNodeAsFirstSibling() {
    if (isInChain) MoveBefore(parent->firstChild);
}

void RGUINode::SetNodeAsLastSibling() {
    if (nextBrother) MoveBefore(nullptr);
}

// The host's index also counts siblings that have no node or wait to be pooled, so the place is found by neighbour.
void RGUINode::FollowHostOrder() {
    // Looks only at what follows in the host, so the host's order has to be changed before this is
    // called. The first following sibling chained under the same parent becomes the next brother.
    for (host::Transform* sibling = transform->GetNextSibling(); sibling; sibling = sibling->GetNextSibling()) {
        RGUINode* next = RGUINodeTree::GetNodeInGo(sibling->GetGameObject());
        if (next && next->isInChain && next->parent == parent) return MoveBefore(next);
    }
    // Nothing chained follows in the host, so the node goes last.
    MoveBefore(nullptr);
}

void RGUINode::SetTransformParent(host::Transform* parentTransform, bool worldPositionStays) {
    // Changes the host's hierarchy alone. The host's notification of a new parent reaches
    // `RGUINodeTree` through the entity.
    transform->SetParent(parentTransform, worldPositionStays);
}

void RGUINode::SetTransformParent(RGUINode* parentNode, bool worldPositionStays) {
    transform->SetParent(parentNode ? parentNode->transform : nullptr, worldPositionStays);
}

int RGUINode::GetTransformChildCount() const {
    return transform->GetChildCount();
}

void RGUINode::SetTransformSiblingIndex(int index) {
    if (transform->GetSiblingIndex() == index) return;
    transform->SetSiblingIndex(index);
    // The canvas that draws the node, which for a nested canvas is its own, sorts again; the move marks the one that
    // draws its siblings.
    if (RGUICanvas* canvas = GetCanvas()) canvas->SetOrderDirty();
    // Which may be an override canvas.
    if (canvasRenderer) canvasRenderer->UpdateSiblingHierarchy();
    // Reads the order that `SetSiblingIndex` has just made, so it cannot come earlier.
    FollowHostOrder();
    RGUINodeTree::OnLayoutChange(this);
}

void RGUINode::SetTransformAsFirstSibling() {
    transform->SetAsFirstSibling();
    SetNodeAsFirstSibling();
}

void RGUINode::SetTransformAsLastSibling() {
    transform->SetAsLastSibling();
    SetNodeAsLastSibling();
}

// Canvas and clipping

RGUICanvas* RGUINode::GetCanvas() {
    // Looked up on first use and then kept. A null result is not remembered, so the next call
    // tries again.
    if (!nodeCanvas && canvasNode) nodeCanvas = canvasNode == this ? GetCom<RGUICanvas>() : canvasNode->GetCanvas();
    return nodeCanvas;
}

RGUICanvas* RGUINode::GetSelfCanvas() const {
    // Reads the kept pointer without looking it up, so a node with its own canvas gets null until
    // `nodeCanvas` has been filled.
    return nodeCanvas && nodeCanvas->node == this ? nodeCanvas : nullptr;
}

bool RGUINode::IsClippable() const {
    const RGUIGraphic* graphic = RGUIGraphic::Of(this);
    // Only an enabled graphic with `maskable` off refuses clipping; a node without a graphic
    // accepts it.
    return !graphic || !graphic->isEnabled || graphic->maskable;
}

// The lightest of three: this one records the clip, `ApplyClipRect` also passes it to the
// renderer, and `SetClipRect` marks the node dirty as well.
void RGUINode::KeepClipRect(bool useClipRect, bool validRect, const Rect& rect) {
    if (!IsClippable()) return;
    clipRect = rect;
    SetFlag(RGUINodeFlag::UseRectMas2DClipRect, useClipRect);
    SetFlag(RGUINodeFlag::RectMas2DVaildRect, validRect);
}

void RGUINode::SetClipRect(bool useClipRect, bool validRect, const Rect& rect) {
    if (!IsClippable()) return;
    ApplyClipRect(useClipRect, validRect, rect);
    RGUINodeTree::SetDirty(this);
}

void RGUINode::ApplyClipRect(bool useClipRect, bool validRect, const Rect& rect) {
    if (!IsClippable()) return;
    KeepClipRect(useClipRect, validRect, rect);
    // A clip in use without a valid rectangle leaves nothing to show, so below the renderer's
    // clipping is switched off and it is culled instead.
    SetFlag(RGUINodeFlag::RectMask2DCull, useClipRect && !validRect);
    if (canvasRenderer && validRect) {
        ClearFlag(RGUINodeFlag::IgnoreDirty);
        canvasRenderer->EnableRectClipping(rect);
    } else if (canvasRenderer) {
        canvasRenderer->DisableRectClipping();
        if (useClipRect) canvasRenderer->SetCull(true);
    }
}

bool RGUINode::IsOutOfRectClip() {
    return HasFlag(RGUINodeFlag::UseRectMas2DClipRect) &&
           // A mask turned over by a negative scale leaves a rectangle that is turned over too.
           !Upright(clipRect).Overlaps(Upright(RGUIRectMask2D::GeNodetRootCanvasRect(this)));
}

bool RGUINode::RaycastInParentMask(Vector2 uiPoint, host::Camera*) const {
    // With no clip in use, any point passes. `uiPoint` has to be in the same space as `clipRect`.
    return !HasFlag(RGUINodeFlag::UseRectMas2DClipRect) || clipRect.Contains(uiPoint);
}

int RGUINode::GetStencilDepth() const {
    // Counts active masks strictly above the node, stopping before its canvas node. With masks on
    // the parent, the grandparent and the canvas node above them, the result is 2.
    int masks = 0;
    for (const RGUINode* above = parent; CanClimb(above); above = above->parent) {
        if (canvasNode && above->rectTransform == canvasNode->rectTransform) break;
        const RGUICom* mask = above->GetCom(ComType::Mask);
        if (mask && mask->IsActiveAndEnabled()) ++masks;
    }
    return masks;
}

// Queries

RGUICom* RGUINode::GetCom(ComType kind) const {
    return comBlock ? comBlock->GetCom(kind) : nullptr;
}

RGUICom* RGUINode::GetOrAddCom(ComType kind) const {
    return comBlock ? comBlock->GetOrAddCom(kind) : nullptr;
}

RGUICom* RGUINode::GetComInParentNodes(ComType kind, bool includeSelf, bool includeInactive) const {
    for (const RGUINode* above = includeSelf ? this : parent; CanClimb(above); above = above->parent) {
        RGUICom* com = above->GetCom(kind);
        // An inactive node is passed over, but the climb goes on above it.
        if (com && (includeInactive || above->IsActive())) return com;
    }
    return nullptr;
}

void RGUINode::GetComsInParentNodes(ComType kind, ComList coms, bool includeSelf, bool includeInactive) const {
    // Each search starts above the node of the last hit, so the list runs from nearest to farthest
    // with one entry per node.
    for (RGUICom* com = GetComInParentNodes(kind, includeSelf, includeInactive); com;
         com = com->node->GetComInParentNodes(kind, false, includeInactive)) {
        coms.Add(com);
    }
}

RGUICom* RGUINode::GetComInChildrenNodes(ComType kind, bool includeSelf, bool includeInactive, bool isRecursion) const {
    RGUICom* own = includeSelf && (includeInactive || IsActive()) ? GetCom(kind) : nullptr;
    return own ? own : InnerGetComInChildren(kind, includeInactive, isRecursion);
}

RGUICom* RGUINode::InnerGetComInChildren(ComType kind, bool includeInactive, bool isRecursion) const {
    for (const RGUINode* child = firstChild; child; child = child->nextBrother) {
        // An inactive child is skipped with its whole subtree, unlike in `InnerGetComsInChildren`.
        if (child->IsInValid() || !(includeInactive || child->IsActive())) continue;
        RGUICom* com = child->GetCom(kind);
        // Depth first: a match deep under one child comes before a match on the next child.
        if (!com && isRecursion) com = child->InnerGetComInChildren(kind, includeInactive, true);
        if (com) return com;
    }
    return nullptr;
}

void RGUINode::GetComsInChildrenNodes(ComType kind, ComList coms, bool includeSelf, bool isRecursion,
                                      bool includeInactive) const {
    // The node's own component is added even when the node is inactive, whatever `includeInactive`
    // says.
    if (RGUICom* own = includeSelf ? GetCom(kind) : nullptr) coms.Add(own);
    InnerGetComsInChildren(kind, coms, isRecursion, includeInactive);
}

void RGUINode::InnerGetComsInChildren(ComType kind, ComList coms, bool isRecursion, bool includeInactive) const {
    for (const RGUINode* child = firstChild; child; child = child->nextBrother) {
        if (child->IsInValid()) continue;
        RGUICom* com = child->GetCom(kind);
        // Inactivity bars only this child's component; its subtree is still searched below.
        if (com && (includeInactive || child->IsActive())) coms.Add(com);
        if (isRecursion) child->InnerGetComsInChildren(kind, coms, true, includeInactive);
    }
}

void RGUINode::GetRenderersInChildrenNodes(ComList coms, bool includeSelf, bool includeInactive) const {
    if (includeSelf && comBlock) comBlock->TryGetRendererComs(coms, true);
    InnerGetRendererComsInChildren(coms, includeInactive);
}

void RGUINode::InnerGetRendererComsInChildren(ComList coms, bool includeInactive) const {
    for (const RGUINode* child = firstChild; child; child = child->nextBrother) {
        if (child->IsInValid()) continue;
        // Relies on each valid child having a component block, whereas the caller checks for its
        // own.
        child->comBlock->TryGetRendererComs(coms, includeInactive);
        child->InnerGetRendererComsInChildren(coms, includeInactive);
    }
}

void RGUINode::GetMeshRendererInChildrenNodes(ComList coms, bool includeSelf, bool includeInactive) const {
    GetComsInChildrenNodes(ComType::MeshRenderer, coms, includeSelf, true, includeInactive);
}

void RGUINode::GetMeshFilterInChildrenNodes(ComList coms, bool includeSelf, bool includeInactive) const {
    GetComsInChildrenNodes(ComType::MeshFilter, coms, includeSelf, true, includeInactive);
}

void RGUINode::GetSkinnedMeshRendererInChildrenNodes(ComList coms, bool includeSelf, bool includeInactive) const {
    GetComsInChildrenNodes(ComType::SkinnedMeshRenderer, coms, includeSelf, true, includeInactive);
}

host::Component* RGUINode::GetComponentInParent(ComType kind, bool includeInactive) const {
    const HostComponentType* type = RGUICore::GetOrvelComponentType(kind);
    if (!type || !heldObject) return nullptr;
    // Climbs host transforms, beginning with the node's own, so objects without a node are
    // searched too.
    for (const host::Transform* above = transform; above; above = above->GetParent()) {
        const host::GameObject& object = *above->GetGameObject();
        if (!includeInactive && !object.GetActiveInHierarchy()) continue;
        if (host::Component* found = type->Find(object)) return found;
    }
    return nullptr;
}

host::Component* RGUINode::GetComponentInChildren(ComType kind, bool includeInactive) const {
    const HostComponentType* type = RGUICore::GetOrvelComponentType(kind);
    if (!type) return nullptr;
    // Begins with the node's own object, which is tested even if inactive; `includeInactive`
    // governs only the step to the next one.
    for (const host::GameObject* below = GetGameObject(); below;
         below = below->GetNextInSubtree(*heldObject, includeInactive)) {
        if (host::Component* found = type->Find(*below)) return found;
    }
    return nullptr;
}

std::vector<host::Component*> RGUINode::GetComponentsInChildren(ComType kind, bool includeInactive) const {
    std::vector<host::Component*> components;
    const HostComponentType* type = RGUICore::GetOrvelComponentType(kind);
    if (!type) return components;
    for (const host::GameObject* below = GetGameObject(); below;
         below = below->GetNextInSubtree(*heldObject, includeInactive)) {
        if (host::Component* found = type->Find(*below)) components.push_back(found);
    }
    return components;
}

std::vector<host::ParticleSystem*> RGUINode::GetParticleSystemsInChildren(bool includeInactive) const {
    return FindInHostSubtree<host::ParticleSystem>(GetGameObject(), includeInactive);
}

std::vector<host::Animator*> RGUINode::GetAnimatorsInChildren(bool includeInactive) const {
    return FindInHostSubtree<host::Animator>(GetGameObject(), includeInactive);
}

std::vector<host::Animation*> RGUINode::GetAnimationsInChildren(bool includeInactive) const {
    return FindInHostSubtree<host::Animation>(GetGameObject(), includeInactive);
}

void RGUINode::GetOrderlyNodeList(std::vector<RGUINode*>& nodeList) const {
    nodeList.clear();
    // Goes by the host's child order instead of the node chain, and lists direct children only.
    for (host::Transform* child = transform->GetFirstChild(); child; child = child->GetNextSibling()) {
        RGUINode* node = RGUINodeTree::GetNodeInGo(child->GetGameObject());
        if (node && !node->IsInValid()) nodeList.push_back(node);
    }
}

RGUINode* RGUINode::FindChildNodeByPath(std::string_view path) {
    if (path.empty()) return this;
    for (RGUINode* current = this;;) {
        // For "a/b" the first round finds child "a" and cuts the path to "b", and the second finds
        // "b" and returns it. Each step takes the first child of that name and does not come back
        // to try another.
        const std::size_t slash = path.find('/');
        current = current->FindChildNodeByName(path.substr(0, slash), false);
        if (!current || slash == std::string_view::npos) return current;
        path.remove_prefix(slash + 1);
    }
}

RGUINode* RGUINode::FindChildNodeByName(std::string_view name, bool isRecursion) const {
    for (RGUINode* child = firstChild; child; child = child->nextBrother) {
        if (child->IsInValid()) continue;
        if (child->entity->goName == name) return child;
        // With recursion, a match under an earlier child wins over a direct child further along.
        if (RGUINode* found = isRecursion ? child->FindChildNodeByName(name, true) : nullptr) return found;
    }
    return nullptr;
}

RGUINode* RGUINode::GetLinkEntityNode(int linkId) const {
    if (!awakeBathcher) return nullptr;
    // A clone of this subtree will not hold such a node, and has to find it in the cache.
    const bool isOutsideSubtree = linkId < entity->linkId || linkId > entity->linkId + linkChildrenCount;
    // With `linkId` 10 and `linkChildrenCount` 3, ids 10 to 13 count as this subtree, while 9 and
    // 14 are outside. This relies on a subtree's ids being consecutive.
    return awakeBathcher->GetLinkEntityNode(linkId, isOutsideSubtree);
}

std::vector<RGUINode*> RGUINode::GetLinkEntityNodes(std::span<const int16_t> linkIds) const {
    std::vector<RGUINode*> nodes;
    nodes.reserve(linkIds.size());
    // A link without a node adds a null, so results stay at the positions of their ids.
    for (const int linkId : linkIds) nodes.push_back(GetLinkEntityNode(linkId));
    return nodes;
}

}  // namespace skiff
