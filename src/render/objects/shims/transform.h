#pragma once

#include <string>
#include <string_view>

#include "host/scene/transform.h"

namespace skiff {

class RGameObject;
class RTransform;

/// The pose of a shim that has no host transform. World values are worked out when they are asked for.
class RTransformTRS {
public:
    explicit RTransformTRS(RTransform& transform) : transform(transform) {}

    // A value equal to the present one makes nothing stale.
    void SetLocalPosition(Vector3 value) { Store(localPosition, value); }
    void SetLocalRotation(Quaternion value) { Store(localRotation, value); }
    void SetLocalScale(Vector3 value) { Store(localScale, value); }
    void SetLocalPositionAndRotation(Vector3 newPosition, Quaternion newRotation);
    /// All three at once, which makes the world values stale once however many of them change. Inline, as a scene's
    /// nodes are placed by thousands.
    void SetLocalPose(Vector3 newPosition, Quaternion newRotation, Vector3 newScale) {
        if (localPosition.Equals(newPosition) && localRotation.Equals(newRotation) && localScale.Equals(newScale))
            return;
        localPosition = newPosition;
        localRotation = newRotation;
        localScale = newScale;
        MarkMatrixDirty();
    }
    void SetPosition(Vector3 value);
    /// About its own axes.
    void Rotate(Vector3 eulerAngles) { SetLocalRotation(localRotation * Quaternion::Euler(eulerAngles)); }
    /// Of the world pose, only the position can stay.
    void SetParent(RTransformTRS* newParent, bool worldPositionStays);

    Vector3 GetPosition() { return GetLocalToWorldMatrix().GetPosition(); }
    /// Worked out from the world matrix at each call, as the world-to-local matrix is: few callers ask.
    Quaternion GetRotation();
    Vector3 GetLossyScale();
    // Inline while they are fresh, as the passes over a scene's nodes ask for them again and again.
    const Matrix4x4& GetLocalToWorldMatrix() {
        if ((needCalcFlag & kLocalToWorld) != 0) UpdateLocalToWorldMatrix();
        return localToWorldMatrix;
    }
    /// Worked out at each call: few callers ask for it, and a matrix kept for them would make every shim, of which a
    /// scene has thousands, a cache line longer.
    Matrix4x4 GetWorldToLocalMatrix() { return GetLocalToWorldMatrix().InverseAffine(); }

    /// Makes the world values stale, with those of the shims below and the bounds of their renderers.
    void MarkMatrixDirty();

private:
    friend class RTransform;

    enum Stale { kLocalToWorld = 0x01, kWorldIdentity = 0x20, kAll = 0x21 };
    /// Kept in `needCalcFlag` beside the stale values, where it takes no room of its own: the world matrix is the
    /// identity. Good while `kWorldIdentity` is not stale.
    static constexpr int kIsWorldIdentity = 0x40;

    template <class V>
    void Store(V& field, V value) {
        if (field.Equals(value)) return;
        field = value;
        MarkMatrixDirty();
    }
    /// Gives whether a value was stale, and notes that it no longer is.
    bool Refresh(Stale value);
    void UpdateLocalToWorldMatrix();
    /// Its world matrix is the identity, as a scene's root at the origin has: the matrices of its children are then
    /// their local ones, and need no product. Inline while it is known, as every child asks as its matrix is made.
    bool IsWorldIdentity() {
        if ((needCalcFlag & kWorldIdentity) != 0) RefreshWorldIdentity();
        return (needCalcFlag & kIsWorldIdentity) != 0;
    }
    void RefreshWorldIdentity();

    RTransform& transform;
    RTransformTRS* parent = nullptr;
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale = Vector3::One();
    Matrix4x4 localToWorldMatrix;
    /// A new shim's matrix is the identity.
    int needCalcFlag = kIsWorldIdentity;
};

/// The transform of a scene-object shim: the host's if there is one, or else a record with a hierarchy of its own.
/// A shim without a host transform that hangs under one with sees the local pose that its parent had when it was made.
class RTransform {
public:
    explicit RTransform(RGameObject& gameObject);
    RTransform(const RTransform&) = delete;
    RTransform& operator=(const RTransform&) = delete;
    /// Its own children are left without a parent.
    ~RTransform();

    RGameObject& GetGameObject() const { return gameObject; }
    const std::string& GetName() const;
    void SetName(std::string_view value);
    host::Transform* GetHostTransform() const { return transform.Get(); }
    host::Transform* GetHostTransformParent() const { return transform ? transform->GetParent() : nullptr; }

    Vector3 GetPosition() { return transform ? transform->GetPosition() : transformTRS.GetPosition(); }
    Quaternion GetRotation() { return transform ? transform->GetRotation() : transformTRS.GetRotation(); }
    Vector3 GetLossyScale() { return transform ? transform->GetLossyScale() : transformTRS.GetLossyScale(); }
    const Matrix4x4& GetLocalToWorldMatrix() {
        return transform ? transform->GetLocalToWorldMatrix() : transformTRS.GetLocalToWorldMatrix();
    }
    Matrix4x4 GetWorldToLocalMatrix() {
        return transform ? transform->GetWorldToLocalMatrix() : transformTRS.GetWorldToLocalMatrix();
    }

    void SetPosition(Vector3 value) { transform ? transform->SetPosition(value) : transformTRS.SetPosition(value); }
    void SetLocalScale(Vector3 value) {
        transform ? transform->SetLocalScale(value) : transformTRS.SetLocalScale(value);
    }
    void SetLocalPositionAndRotation(Vector3 position, Quaternion rotation);
    void SetLocalPose(Vector3 position, Quaternion rotation, Vector3 scale) {
        if (transform) return transform->SetLocalPose(position, rotation, scale);
        transformTRS.SetLocalPose(position, rotation, scale);
    }
    void Rotate(Vector3 eulerAngles) { transform ? transform->Rotate(eulerAngles) : transformTRS.Rotate(eulerAngles); }

    // The hierarchy of shims without host transforms.
    RTransform* GetParent() const { return m_parent; }
    int GetChildCount() const { return m_childCount; }
    /// A parent that would make a cycle is refused.
    void SetParent(RTransform* parent, bool worldPositionStays);

private:
    friend class RTransformTRS;

    void Unlink();
    void LinkUnder(RTransform& parent);
    void SetParentPathDirtyRecursion();

    RGameObject& gameObject;
    Ref<host::Transform> transform;
    RTransform* m_parent = nullptr;
    RTransform* firstChild = nullptr;
    RTransform* lastChild = nullptr;
    RTransform* prevBrother = nullptr;
    RTransform* nextBrother = nullptr;
    int m_childCount = 0;
    RTransformTRS transformTRS{*this};
};

}  // namespace skiff
