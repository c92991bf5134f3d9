/*
 * Keeps each transform's local pose and its place in the hierarchy, and works out world matrices
 * only when they are read. A changed pose ends in MarkMoved, which flags the subtree as stale; the
 * next read of a matrix reaches UpdateWorld, which refreshes the ancestors first and clears the
 * marks, so that a later move walks the subtree again. Siblings form linked lists, which Link and
 * Unlink splice and Reattach calls in the order they need. SetParent adds the checks, the kept
 * world pose and the notifications.
 */
#include "host/scene/transform.h"

#include "host/base/log.h"
#include "host/base/ref_blocks.h"
#include "host/scene/game_object.h"
#include "host/scene/scene.h"

namespace skiff::host {
namespace {

template <FloatVector V>
bool IsFinite(V v) {
    // NaN and infinity carry through the sum, and opposite infinities add up to NaN, so one test
    // covers all parts. A sum that overflows is refused too.
    return std::isfinite(Dot(v, V::One()));
}

float DivideOrZero(float value, float scale) {
    constexpr float kLeastScale = 1e-9f;
    // A value of 4 gives 2 for a scale of 2, and 0 for a scale of 0, where a division would give
    // infinity.
    return std::abs(scale) > kLeastScale ? value / scale : 0;
}

bool HasNegative(Vector3 scale) {
    return scale.x < 0 || scale.y < 0 || scale.z < 0;
}

Vector3 Unscale(Vector3 v, Vector3 scale) {
    return {DivideOrZero(v.x, scale.x), DivideOrZero(v.y, scale.y), DivideOrZero(v.z, scale.z)};
}

/// The squares of a length whose square root rounds to exactly 1: 1 itself, and the next float above it.
constexpr float kUnitSquares[] = {1.0f, 1.0f + 0x1p-23f};

/// `Quaternion::Normalized`, to the bit, but from the value as it was passed: the member reads the rotation back whole
/// from memory that the call has just written in halves, and that load waits until the writes are done. Most rotations
/// come already normalised, and for two thirds of those the length is 1 to the bit: dividing by it would change
/// nothing, so they skip the square root and the division, which the setter otherwise waits on.
Quaternion NormalizedRotation(Quaternion rotation) {
    const Vector4 v = rotation.ToVector4();
    const float square = Dot(v, v);
    if (square == kUnitSquares[0] || square == kUnitSquares[1]) return rotation;
    const float length = std::sqrt(square);
    // A quaternion too short to have a direction becomes the identity. (0, 0, 0, 2) has length 2
    // and becomes (0, 0, 0, 1).
    return length > kLeastDirectionLength ? Quaternion(v / length) : Quaternion::Identity();
}

/// The lists of children lie side by side in the order of their making, which is the order in which a move of a large
/// interface reaches them.
RefBlocks& ChildLists() {
    // Never deleted, so a transform destroyed while the program exits can still hand its list
    // back.
    static auto& blocks = *new RefBlocks();
    return blocks;
}

}  // namespace

// The bases and the first links must leave the flags the start of the second line (see the members).
static_assert(sizeof(Transform) == 3 * kCacheLineSize && alignof(Transform) == kCacheLineSize);

void Transform::SetLocalPosition(Vector3 value) {
    if (localPosition.Equals(value) || !IsFinite(value)) return;
    localPosition = value;
    MarkMoved();
}

void Transform::SetLocalRotation(Quaternion value) {
    if (localRotation.Equals(value) || !IsFinite(value.ToVector4())) return;
    localRotation = NormalizedRotation(value);
    MarkMoved();
}

Transform::~Transform() {
    if (HasNegative(localScale)) --negativeScaleCount;
    if (children) ChildLists().Delete(children, sizeof(SiblingList));
}

void Transform::AssignLocalScale(Vector3 value) {
    // Must come before the old scale is overwritten. From (1, 1, 1) to (-1, 1, 1) adds 1, on to
    // (-2, 1, 1) adds 0, and back to (1, 1, 1) takes 1 off.
    negativeScaleCount += static_cast<int>(HasNegative(value)) - static_cast<int>(HasNegative(localScale));
    localScale = value;
}

void Transform::SetLocalScale(Vector3 value) {
    if (localScale.Equals(value) || !IsFinite(value)) return;
    AssignLocalScale(value);
    MarkMoved();
}

void Transform::SetLocalPose(Vector3 position, Quaternion rotation, Vector3 scale) {
    bool isMoved = false;
    if (!localPosition.Equals(position) && IsFinite(position)) {
        localPosition = position;
        isMoved = true;
    }
    if (!localRotation.Equals(rotation) && IsFinite(rotation.ToVector4())) {
        localRotation = NormalizedRotation(rotation);
        isMoved = true;
    }
    if (!localScale.Equals(scale) && IsFinite(scale)) {
        AssignLocalScale(scale);
        isMoved = true;
    }
    if (isMoved) MarkMoved();
}

Quaternion Transform::GetRotation() const {
    Quaternion rotation = localRotation;
    // Each ancestor goes on the left, since its rotation applies after those below it: 90 degrees
    // about Y above 30 about Y gives 120.
    for (const Transform* above = parent; above; above = above->parent) rotation = above->localRotation * rotation;
    return rotation;
}

Vector3 Transform::GetLossyScale() const {
    // Undoing the rotation leaves the scale on the diagonal. Under an unrotated root scaled (2, 1,
    // 1), a child of scale 1 turned 90 degrees about Z gives (1, 2, 1), as its Y axis lies along
    // the root's X.
    const Matrix4x4 unrotated = Matrix4x4::Rotate(GetRotation().Inverse()) * GetLocalToWorldMatrix();
    return {unrotated(0, 0), unrotated(1, 1), unrotated(2, 2)};
}

void Transform::SetPosition(Vector3 value) {
    // Under an unrotated root at x = 10 with scale 2, world x = 14 becomes (14 - 10) / 2 = 2.
    SetLocalPosition(parent ? parent->InverseTransformPoint(value) : value);
}

void Transform::SetRotation(Quaternion value) {
    SetLocalRotation(parent ? parent->GetRotation().Inverse() * value : value);
}

void Transform::SetPositionAndRotation(Vector3 position, Quaternion rotation) {
    // If both values change, the second walk stops at this transform, because the first has
    // already marked the subtree.
    SetPosition(position);
    SetRotation(rotation);
}

void Transform::Translate(Vector3 offset, Space space) {
    // An offset in the transform's own space is turned but not scaled: with scale 2, (1, 0, 0)
    // still moves it by 1.
    SetPosition(GetPosition() + (space == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::Rotate(Vector3 eulerAngles, Space space) {
    const Quaternion turn = Quaternion::Euler(eulerAngles);
    // A turn on the right is about the transform's own axes; on the left of the world rotation it
    // is about the world's.
    space == Space::Self ? SetLocalRotation(localRotation * turn) : SetRotation(turn * GetRotation());
}

void Transform::Rotate(Vector3 axis, float angle, Space space) {
    const Quaternion turn = Quaternion::AngleAxis(angle, axis);
    space == Space::Self ? SetLocalRotation(localRotation * turn) : SetRotation(turn * GetRotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle) {
    SetPosition(point + Quaternion::AngleAxis(angle, axis) * (GetPosition() - point));
    Rotate(axis, angle, Space::World);
}

void Transform::LookAt(Vector3 point, Vector3 up) {
    if (point != GetPosition()) SetRotation(Quaternion::LookRotation(point - GetPosition(), up));
}

Vector3 Transform::InverseTransformPoint(Vector3 point) const {
    // The outermost ancestor is undone first, then each level takes off position, rotation and
    // scale in turn. Only local values are read, so no stale matrix has to be worked out.
    if (parent) point = parent->InverseTransformPoint(point);
    return Unscale(localRotation.Inverse() * (point - localPosition), localScale);
}

Vector3 Transform::InverseTransformVector(Vector3 vector) const {
    if (parent) vector = parent->InverseTransformVector(vector);
    return Unscale(localRotation.Inverse() * vector, localScale);
}

void Transform::MarkMoved() {
    ++moveCount;
    for (Transform* below = this; below;) {
        // A mark from before means that everything below is already stale and flagged, so the walk
        // skips those children and goes on with the siblings.
        const bool wasMarked = std::exchange(below->isSubtreeMarked, true);
        below->hasChanged = true;
        below->isWorldStale = true;
        below = below->GetNextInSubtree(this, wasMarked);
    }
}

void Transform::Unmark() const {
    // A mark speaks for the whole subtree, so once one member is fresh or has its flag cleared,
    // the ancestors must lose theirs as well.
    for (const Transform* above = this; above && above->isSubtreeMarked; above = above->parent) {
        above->isSubtreeMarked = false;
    }
}

void Transform::UpdateWorld() const {
    if (!parent) {
        localToWorld = Matrix4x4::TRS(localPosition, localRotation, localScale);
    } else if (localRotation.Equals({})) {
        // Without a rotation, which is most of a user interface, the product only scales and shifts the parent's axes.
        const Matrix4x4& above = parent->GetLocalToWorldMatrix();
        localToWorld = {above.columns[0] * localScale.x, above.columns[1] * localScale.y,
                        above.columns[2] * localScale.z, above * Vector4(localPosition, 1)};
    } else {
        localToWorld = parent->GetLocalToWorldMatrix() * Matrix4x4::TRS(localPosition, localRotation, localScale);
    }
    isWorldStale = false;
    ++worldVersion;
    // Without this, the next move of a parent would find itself still marked, skip its children
    // and leave their matrices old.
    Unmark();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent || !isLinked || GetGameObject()->IsBeingDestroyed()) return;
    if (newParent && (!newParent->isLinked || newParent->GetGameObject()->IsBeingDestroyed())) {
        Log::Error("[Transform] '{0}' cannot become the child of a destroyed object", GetName());
        return;
    }
    // IsChildOf counts the transform itself, so this also keeps it from becoming its own parent.
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("[Transform] '{0}' cannot become the child of '{1}', which is below it", GetName(),
                   newParent->GetName());
        return;
    }

    // Taken before Reattach changes the parent, and held because the handlers called below may
    // destroy these objects.
    const Ref<GameObject> object = GetGameObject();
    const Ref<GameObject> from = parent ? parent->GetGameObject() : nullptr;
    const Ref<GameObject> to = newParent ? newParent->GetGameObject() : nullptr;
    if (worldPositionStays) {
        // A copy, since the getter returns a reference to this transform's own cache. Both values
        // depend on the old ancestors, so they are read before Reattach.
        const Matrix4x4 world = GetLocalToWorldMatrix();
        const Quaternion rotation = GetRotation();
        Reattach(newParent);
        SetWorldPose(world, rotation);
    } else {
        Reattach(newParent);
    }

    // Handlers of the parent change already see the new activity, and are told of it afterwards.
    const GameObject::Audience activityChanged = object->RefreshActivity();
    object->NotifySubtree(&Behaviour::OnTransformParentChanged);
    if (from) from->Notify(&Behaviour::OnTransformChildrenChanged);
    if (to) to->Notify(&Behaviour::OnTransformChildrenChanged);
    activityChanged.Tell(&Behaviour::SyncActivity);
}

void Transform::Reattach(Transform* newParent) {
    // An object that becomes a root stays in the scene that it was in.
    SiblingList& list = newParent ? newParent->GetOrMakeChildren() : *GetRoot()->GetSiblings();
    // The list is picked before this call, as GetSiblings is null afterwards. `parent` changes
    // between the two calls because Unlink updates the old parent and Link the new one.
    Unlink();
    parent = newParent;
    Link(list);
    MarkMoved();
}

void Transform::SetWorldPose(const Matrix4x4& world, Quaternion rotation) {
    SetPositionAndRotation(world.GetPosition(), rotation);
    Vector3 scale;
    for (int axis = 0; axis < 3; ++axis) {
        const Vector3 direction = world.columns[axis].XYZ();
        // Uses the local rotation that was just set, so the scale comes last. Each world axis is
        // taken into the parent's space and measured along the matching local axis: a length of 4
        // under a parent scaled 2 gives 2.
        scale[axis] =
            (localRotation.Inverse() * (parent ? parent->InverseTransformVector(direction) : direction))[axis];
    }
    SetLocalScale(scale);
}

Transform* Transform::GetRoot() {
    Transform* root = this;
    while (root->parent) root = root->parent;
    return root;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    const Transform* above = this;
    while (above && above != ancestor) above = above->parent;
    return above != nullptr;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    if (index == 0) return children->first;
    if (index == children->count - 1) return children->last;

    // Starts at the child last found by a walk and goes either way, so asking for 6 after 5 takes
    // one step.
    Transform* child = children->cursor ? children->cursor : children->first;
    int at = child->GetSiblingIndex();
    for (; at < index; ++at) child = child->next;
    for (; at > index; --at) child = child->previous;
    return children->cursor = child;
}

Transform* Transform::GetNextInSubtree(const Transform* root, bool skipChildren) const {
    if (hasChildren && !skipChildren) return children->first;
    // A `root` that is not null must be this transform or one above it. With children a and b, and
    // c below a, the order is root, a, c, b.
    for (const Transform* above = this; above != root; above = above->parent) {
        if (above->next) return above->next;
    }
    return nullptr;
}

Transform* Transform::Find(std::string_view path) {
    if (path.empty()) return this;
    const std::size_t slash = path.find('/');
    const std::string_view rest = slash == path.npos ? std::string_view() : path.substr(slash + 1);
    for (Transform* child = GetFirstChild(); child; child = child->next) {
        if (child->GetName() != path.substr(0, slash)) continue;
        // If the rest of the path fails here, the next child of the same name is tried, so the
        // first "a" need not be the one that holds "b".
        if (Transform* found = child->Find(rest)) return found;
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    SiblingList* const siblings = GetSiblings();
    if (!siblings || !previous) return 0;
    if (!next) return siblings->count - 1;
    // The two ends need no numbering. For a place between them the whole list is numbered once,
    // and later calls just read until the order changes.
    if (!std::exchange(siblings->isNumbered, true)) {
        int index = 0;
        for (Transform* sibling = siblings->first; sibling; sibling = sibling->next) sibling->siblingIndex = index++;
    }
    return siblingIndex;
}

void Transform::SetSiblingIndex(int index) {
    if (!isLinked) return;
    SiblingList& list = *GetSiblings();
    const bool isLast = index < 0 || index >= list.count - 1;
    if (isLast ? !next : index == 0 ? !previous : index == GetSiblingIndex()) return;

    Unlink();
    // Counts the members without this one: in a, b, c, d, moving a to 2 steps past b and c and
    // gives b, c, a, d.
    Transform* before = isLast ? nullptr : list.first;
    for (; before && index > 0; --index) before = before->next;
    Link(list, before);
    if (parent) parent->GetGameObject()->Notify(&Behaviour::OnTransformChildrenChanged);
}

SiblingList* Transform::GetSiblings() const {
    if (!isLinked) return nullptr;
    return parent ? parent->children : &Scene::GetRootList(rootScene);
}

SiblingList& Transform::GetOrMakeChildren() {
    if (!children) children = ::new (ChildLists().New(sizeof(SiblingList))) SiblingList();
    return *children;
}

void Transform::Link(SiblingList& list, Transform* before) {
    isLinked = true;
    if (!parent)
        rootScene = &list == &Scene::GetRootList(SceneKind::Persistent) ? SceneKind::Persistent : SceneKind::Loaded;
    next = before;
    previous = before ? before->previous : list.last;
    (previous ? previous->next : list.first) = this;
    (next ? next->previous : list.last) = this;
    // The old count is the right index for the last place. An insertion further forward shifts the
    // members after it, so the numbering no longer holds.
    siblingIndex = list.count++;
    if (next) list.isNumbered = false;
    if (parent) parent->hasChildren = true;
}

void Transform::Unlink() {
    SiblingList& list = *GetSiblings();
    isLinked = false;
    (previous ? previous->next : list.first) = next;
    (next ? next->previous : list.last) = previous;
    --list.count;
    if (parent) parent->hasChildren = list.first != nullptr;
    // The cursor may be this transform, which the list must not point to once it has left.
    list.cursor = nullptr;
    if (next) list.isNumbered = false;
    previous = next = nullptr;
}

void Transform::FreeResources() {
    if (GameObject* object = GetGameObject()) object->Destroy();
}

}  // namespace skiff::host
