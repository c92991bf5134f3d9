/*
 * Keeps the poses and hierarchy of shims without a host transform, and passes calls on to the host
 * where there is one. A change of pose or parent travels down the child links and only marks world
 * values stale. A later read climbs the `parent` pointers and recalculates what it needs. The
 * links in `RTransform` and the `parent` in `RTransformTRS` describe the same tree, so they must
 * change together.
 */
#include "render/objects/shims/transform.h"

#include "render/objects/shims/game_object.h"

namespace skiff {

void RTransformTRS::MarkMatrixDirty() {
    transform.SetParentPathDirtyRecursion();
}

bool RTransformTRS::Refresh(Stale value) {
    // With 0x21 stored, refreshing 0x01 leaves 0x20 and gives true.
    return std::exchange(needCalcFlag, needCalcFlag & ~value) & value;
}

void RTransformTRS::SetLocalPositionAndRotation(Vector3 newPosition, Quaternion newRotation) {
    SetLocalPosition(newPosition);
    SetLocalRotation(newRotation);
}

void RTransformTRS::SetPosition(Vector3 value) {
    // Under an unrotated, unscaled parent at x = 2, a world x of 5 is stored as a local 3.
    SetLocalPosition(parent ? parent->GetWorldToLocalMatrix().MultiplyPoint3x4(value) : value);
}

void RTransformTRS::SetParent(RTransformTRS* newParent, bool worldPositionStays) {
    // Read before `parent` changes, while the matrix still follows the old one.
    const Vector3 position = GetPosition();
    parent = newParent;
    // Needed even if the local position stays the same, since `Store` then marks nothing.
    MarkMatrixDirty();
    if (worldPositionStays) SetPosition(position);
}

void RTransformTRS::UpdateLocalToWorldMatrix() {
    Refresh(kLocalToWorld);
    // Under no parent, or one that does not move it, the matrix is made where it is kept.
    if (!parent || parent->IsWorldIdentity()) {
        return Matrix4x4::StoreTRS(localPosition, localRotation, localScale, localToWorldMatrix);
    }
    const Matrix4x4 local = Matrix4x4::TRS(localPosition, localRotation, localScale);
    // The parent's matrix goes on the left: with a parent at x = 2 and scale 2, a local x of 1
    // lands at 4.
    localToWorldMatrix = parent->GetLocalToWorldMatrix() * local;
}

void RTransformTRS::RefreshWorldIdentity() {
    Refresh(kWorldIdentity);
    const bool isIdentity = GetLocalToWorldMatrix().Equals(Matrix4x4::Identity());
    // The flags are read again here because fetching the matrix may have cleared `kLocalToWorld`:
    // 0x21 goes to 0x01, then 0, and ends as 0x40 for an identity.
    needCalcFlag = isIdentity ? needCalcFlag | kIsWorldIdentity : needCalcFlag & ~kIsWorldIdentity;
}

Quaternion RTransformTRS::GetRotation() {
    return GetLocalToWorldMatrix().GetRotation();
}

Vector3 RTransformTRS::GetLossyScale() {
    return GetLocalToWorldMatrix().GetLossyScale();
}

RTransform::RTransform(RGameObject& gameObject) : gameObject(gameObject) {
    if (!gameObject.GetHostGameObject()) return;
    transform = gameObject.GetHostGameObject()->GetTransform();
    transformTRS.SetLocalPositionAndRotation(transform->GetLocalPosition(), transform->GetLocalRotation());
    transformTRS.SetLocalScale(transform->GetLocalScale());
}

// Each child unlinks itself, which moves `firstChild` on until the list is empty. Children keep
// their local poses, so their world poses may change.
RTransform::~RTransform() {
    while (firstChild) firstChild->SetParent(nullptr, false);
    Unlink();
}

const std::string& RTransform::GetName() const {
    return gameObject.GetName();
}

void RTransform::SetName(std::string_view value) {
    gameObject.SetName(value);
}

void RTransform::SetLocalPositionAndRotation(Vector3 position, Quaternion rotation) {
    if (transform) return transform->SetLocalPositionAndRotation(position, rotation);
    transformTRS.SetLocalPositionAndRotation(position, rotation);
}

void RTransform::SetParent(RTransform* parent, bool worldPositionStays) {
    if (transform) return transform->SetParent(parent ? parent->GetHostTransform() : nullptr, worldPositionStays);
    if (parent == m_parent) return;
    // The walk starts at the new parent itself, so a shim cannot become its own parent either.
    for (const RTransform* above = parent; above; above = above->m_parent) {
        if (above == this) return;
    }
    Unlink();
    if (parent) LinkUnder(*parent);
    transformTRS.SetParent(parent ? &parent->transformTRS : nullptr, worldPositionStays);
}

void RTransform::Unlink() {
    if (!m_parent) return;
    (prevBrother ? prevBrother->nextBrother : m_parent->firstChild) = nextBrother;
    (nextBrother ? nextBrother->prevBrother : m_parent->lastChild) = prevBrother;
    --m_parent->m_childCount;
    m_parent = prevBrother = nextBrother = nullptr;
}

// Expects an unlinked shim, whose `nextBrother` is null, and adds it as the last child.
void RTransform::LinkUnder(RTransform& parent) {
    m_parent = &parent;
    prevBrother = std::exchange(parent.lastChild, this);
    (prevBrother ? prevBrother->nextBrother : parent.firstChild) = this;
    ++parent.m_childCount;
}

void RTransform::SetParentPathDirtyRecursion() {
    // Also drops `kIsWorldIdentity`, which is tested again on demand.
    transformTRS.needCalcFlag = RTransformTRS::kAll;
    if (RMeshRenderer* renderer = gameObject.GetMeshRenderer()) renderer->MarkBoundsDirty();
    for (RTransform* child = firstChild; child; child = child->nextBrother) child->SetParentPathDirtyRecursion();
}

}  // namespace skiff
