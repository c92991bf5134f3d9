#pragma once

#include <cstdint>
#include <string_view>

#include "host/base/enum_names.h"
#include "host/base/prefetch.h"
#include "host/math/matrix.h"
#include "host/scene/component.h"
#include "host/scene/scene.h"

namespace skiff::host {

SKIFF_ENUM(Space, uint8_t, World, Self);

/// The children of one transform, or the roots of a scene. Linked, so that leaving a pool of 40,000 costs nothing.
struct SiblingList {
    Transform* first = nullptr;
    Transform* last = nullptr;
    int count = 0;
    /// Whether every member's cached index is right.
    bool isNumbered = true;
    /// The member last found by index, which makes a walk by index linear.
    Transform* cursor = nullptr;
};

/// A scene object's pose and its place in the hierarchy: world = parent × T × R × S, computed when asked for.
/// Every scene object has exactly one, and destroying either destroys both. Values that are not finite are ignored.
class Transform final : public Component {
public:
    const Vector3& GetLocalPosition() const { return localPosition; }
    const Quaternion& GetLocalRotation() const { return localRotation; }
    const Vector3& GetLocalScale() const { return localScale; }
    Vector3 GetLocalEulerAngles() const { return localRotation.GetEulerAngles(); }
    void SetLocalPosition(Vector3 value);
    void SetLocalRotation(Quaternion value);
    void SetLocalScale(Vector3 value);
    void SetLocalEulerAngles(Vector3 value) { SetLocalRotation(Quaternion::Euler(value)); }
    void SetLocalPositionAndRotation(Vector3 position, Quaternion rotation) {
        SetLocalPose(position, rotation, localScale);
    }
    /// All three at once, which moves the transform once: its subtree is walked once, however many of them changed.
    /// Each value is taken or ignored as its own setter would.
    void SetLocalPose(Vector3 position, Quaternion rotation, Vector3 scale);

    Vector3 GetPosition() const { return GetLocalToWorldMatrix().GetPosition(); }
    Quaternion GetRotation() const;
    Vector3 GetEulerAngles() const { return GetRotation().GetEulerAngles(); }
    /// The world scale, as far as one can be given: skew is dropped.
    Vector3 GetLossyScale() const;
    void SetPosition(Vector3 value);
    void SetRotation(Quaternion value);
    void SetEulerAngles(Vector3 value) { SetRotation(Quaternion::Euler(value)); }
    void SetPositionAndRotation(Vector3 position, Quaternion rotation);

    Vector3 GetRight() const { return GetRotation() * Vector3::Right(); }
    Vector3 GetUp() const { return GetRotation() * Vector3::Up(); }
    Vector3 GetForward() const { return GetRotation() * Vector3::Forward(); }
    void SetRight(Vector3 value) { SetRotation(Quaternion::FromToRotation(Vector3::Right(), value)); }
    void SetUp(Vector3 value) { SetRotation(Quaternion::FromToRotation(Vector3::Up(), value)); }
    void SetForward(Vector3 value) { SetRotation(Quaternion::LookRotation(value)); }

    void Translate(Vector3 offset, Space space = Space::Self);
    void Rotate(Vector3 eulerAngles, Space space = Space::Self);
    void Rotate(Vector3 axis, float angle, Space space = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    void LookAt(Vector3 point, Vector3 up = Vector3::Up());

    const Matrix4x4& GetLocalToWorldMatrix() const {
        if (isWorldStale) UpdateWorld();
        return localToWorld;
    }
    Matrix4x4 GetWorldToLocalMatrix() const { return GetLocalToWorldMatrix().InverseAffine(); }
    Vector3 TransformPoint(Vector3 point) const { return GetLocalToWorldMatrix().MultiplyPoint3x4(point); }
    Vector3 TransformVector(Vector3 vector) const { return GetLocalToWorldMatrix().MultiplyVector(vector); }
    Vector3 TransformDirection(Vector3 direction) const { return GetRotation() * direction; }
    /// An axis with a scale of zero gives zero.
    Vector3 InverseTransformPoint(Vector3 point) const;
    Vector3 InverseTransformVector(Vector3 vector) const;
    Vector3 InverseTransformDirection(Vector3 direction) const { return GetRotation().Inverse() * direction; }

    /// Set when this transform or one above it moves or is re-parented. Only callers clear it.
    bool GetHasChanged() const { return hasChanged; }
    void SetHasChanged(bool value) {
        hasChanged = value;
        if (!value && isSubtreeMarked) Unmark();
    }
    /// Differs from its last value whenever the world pose may have changed: for caches, which must not clear the flag.
    uint32_t GetWorldVersion() const {
        if (isWorldStale) UpdateWorld();
        return worldVersion;
    }

    /// Differs from its last value whenever any transform at all has moved, so that a still frame can skip its checks.
    static uint32_t GetMoveCount() { return moveCount; }
    /// How many transforms have a local scale below 0 on some axis. While there are none nothing is mirrored, which a
    /// walk over many renderers may then know without reading any of their transforms' parents.
    static int GetNegativeScaleCount() { return negativeScaleCount; }
    /// What a move of this transform reads of it: its flags, its pose and its matrix. Its children's list lies apart.
    PrefetchRange GetPoseBytes() const { return Span(&hasChanged, &localToWorld + 1); }
    /// What a move of its parent reads and writes of it: its flags, its links and its pose, all on one line. A
    /// transform with children of its own has the walk read their list too, which lies apart.
    PrefetchRange GetMarkBytes() const { return Span(&hasChanged, &localRotation + 1); }

    /// Starts bringing in what a frame reads of a transform: its flags, its pose and its parent, which a stale matrix
    /// and the world scale are worked out from, and the matrix. For a loop over many transforms that will reach them a
    /// few turns later; the pointer is not followed, so it may be stale. Always inlined: a call that only prefetches
    /// looks free of effects to the compiler, which would drop it.
    [[gnu::always_inline]] static void PrefetchPose(const Transform* transform) {
        if (!transform) return;
        __builtin_prefetch(&transform->hasChanged);
        __builtin_prefetch(&transform->localToWorld);
    }

    /// Starts bringing in what reading the world matrix takes of a transform that has not moved since its matrix was
    /// last read: its flags and the matrix, not the local pose between them. For a loop that knows that no transform
    /// has moved since it last went over them; the pointer is not followed.
    [[gnu::always_inline]] static void PrefetchStillMatrix(const Transform* transform) {
        if (!transform) return;
        __builtin_prefetch(&transform->hasChanged);
        __builtin_prefetch(&transform->localToWorld);
    }

    /// Starts bringing in, for a caller that is about to move this transform, what the move walks besides its pose:
    /// the line of flags, links and pose of its first and last children, which are all of them in most interfaces. It
    /// reads this transform's links, so it waits for them if they are not in the cache.
    [[gnu::always_inline]] void PrefetchMoveWalk() const {
        PrefetchPose(this);
        if (!hasChildren) return;
        for (const Transform* child : {children->first, children->last}) __builtin_prefetch(&child->hasChanged);
    }

    Transform* GetParent() const { return parent; }
    /// Becomes the last child; null makes it a root. Refused, with a log line, if it would make a cycle or the new
    /// parent is being destroyed. The same parent again does nothing.
    /// The order is: parent change to the subtree, child change to the old parent and the new, then enable or disable.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* GetRoot();
    /// True for the transform itself too.
    bool IsChildOf(const Transform* ancestor) const;

    int GetChildCount() const { return hasChildren ? children->count : 0; }
    /// Null when out of range.
    Transform* GetChild(int index) const;
    Transform* GetFirstChild() const { return hasChildren ? children->first : nullptr; }
    Transform* GetLastChild() const { return hasChildren ? children->last : nullptr; }
    Transform* GetNextSibling() const { return next; }
    Transform* GetPreviousSibling() const { return previous; }
    /// The one after this in a walk of `root`'s subtree that has parents first; null at its end.
    Transform* GetNextInSubtree(const Transform* root, bool skipChildren = false) const;
    /// A descendant by its names, "a/b" or "a/b/", active or not. The empty path is this transform.
    Transform* Find(std::string_view path);

    int GetSiblingIndex() const;
    /// An index out of range means last.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(-1); }

private:
    friend class GameObject;
    friend class Scene;

    Transform() = default;
    ~Transform() override;
    void FreeResources() override;

    void MarkMoved();
    void Unmark() const;
    void UpdateWorld() const;
    void Link(SiblingList& list, Transform* before = nullptr);
    /// The list that this transform is in: its parent's children or the roots of its scene. Null while it is in none.
    SiblingList* GetSiblings() const;
    /// Made when the first child comes, and kept.
    SiblingList& GetOrMakeChildren();
    static PrefetchRange Span(const void* first, const void* end) {
        return {first, static_cast<std::size_t>(static_cast<const char*>(end) - static_cast<const char*>(first))};
    }
    void Unlink();
    void Reattach(Transform* newParent);
    void SetWorldPose(const Matrix4x4& world, Quaternion rotation);
    /// Every write of the local scale goes through here, which keeps `negativeScaleCount`.
    void AssignLocalScale(Vector3 value);

    static inline uint32_t moveCount = 0;
    static inline int negativeScaleCount = 0;

    // A transform is three cache lines, and starts on one. The bases fill most of the first, which the rest of this
    // line takes for what only a change of the hierarchy reads, and for the list of children: few transforms have
    // any, so it lies apart, made when the first child comes. The second holds what a move reads and writes of each
    // transform below it, and what working out its matrix again reads: the flags, the links that the move's walk
    // follows, and the pose. The world matrix comes last: a frame that moves a transform without children, or reads
    // the matrix of a still one, reads two lines of it.
    /// Whether it is in a list of siblings, which its parent's list or else `rootScene` tells.
    bool isLinked = false;
    SceneKind rootScene = SceneKind::Loaded;
    int siblingIndex = 0;
    Transform* previous = nullptr;
    /// Made with the first child, and kept.
    mutable SiblingList* children = nullptr;

    alignas(kCacheLineSize) bool hasChanged = true;
    mutable bool isWorldStale = true;
    /// This transform and all below it are stale and flagged as changed, so a further move need not visit them.
    mutable bool isSubtreeMarked = false;
    /// Whether `children` has any, kept by `Link` and `Unlink`, so that a move's walk need not read the list of each
    /// transform that it passes.
    bool hasChildren = false;
    mutable uint32_t worldVersion = 0;
    Transform* next = nullptr;
    Transform* parent = nullptr;
    Vector3 localPosition;
    Vector3 localScale = Vector3::One();
    Quaternion localRotation;

    alignas(kCacheLineSize) mutable Matrix4x4 localToWorld;
};

}  // namespace skiff::host
