#pragma once

#include <functional>

#include "object/data/data_pool.h"
#include "world/actors/cameras/held.h"

namespace skiff {

namespace host {
class Animator;
class Camera;
class GameObject;
}  // namespace host

struct LookAtConstraintItem {
    static constexpr std::string_view kPoolName = "RGUILookAtConstraintComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Link("target", targetID);
    }

    int16_t targetID = 0;
};
using RGUILookAtConstraintComDataPool = ComDataPool<LookAtConstraintItem>;

struct LookTargetItem : LookAtConstraintItem {
    static constexpr std::string_view kPoolName = "RGUILookTargetComDataPool";
};
using RGUILookTargetComDataPool = ComDataPool<LookTargetItem>;

/// Turns its node to face another node of its template every late update, keeping world up upward.
class RGUILookAt : public RGUICom {
public:
    void Release() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnLateUpdate() override { Face(); }

protected:
    void Link();
    void Face();

    int targetID = 0;
    Handle<RGUINode> target;
};

/// Faces its target already when it links.
class RGUILookAtConstraint final : public RGUILookAt {
public:
    static constexpr ComType kComType = ComType::LookAtConstraint;

    void ReadInPool(int index) override { targetID = RGUILookAtConstraintComDataPool::GetItem(*this, index).targetID; }
    void OnLinkInNodeTree() override;

    struct InspectorInfo {
        host::GameObject* target = nullptr;
    };
    /// What the inspector shows: the host scene object of the target, none without one.
    void GetInspectorInfo(InspectorInfo& info) const;
};

/// Faces its target from its first late update.
class RGUILookTarget final : public RGUILookAt {
public:
    static constexpr ComType kComType = ComType::LookTarget;

    void ReadInPool(int index) override { targetID = RGUILookTargetComDataPool::GetItem(*this, index).targetID; }
    void OnLinkInNodeTree() override { Link(); }
};

/// Turns its node to face the host's main camera, fully or only about the vertical.
class RGUIBillboard final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::Billboard;
    SKIFF_MEMBER_ENUM(Axis, uint8_t, up, billboard);

    struct BillboardItem {
        static constexpr std::string_view kPoolName = "RGUIBillboardComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Enum("axis", axis, Axis::up);
        }

        Axis axis = Axis::up;
    };

    /// The forward that faces back towards the camera; (1, 1, 1) without one.
    static Vector3 GetAxis(Axis refAxis, const host::Camera* camera);

    void Release() override { axis = Axis::up; }
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;

private:
    Axis axis = Axis::up;
};
using RGUIBillboardComDataPool = ComDataPool<RGUIBillboard::BillboardItem>;

struct FazhenItem {
    static constexpr std::string_view kPoolName = "RGUIFazhenComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float2Id("originalSize", originalSize, {1, 1});
        f.Link("animator", animatorID);
    }

    Vector2 originalSize;
    int16_t animatorID = 0;
};
using RGUIFazhenComDataPool = ComDataPool<FazhenItem>;

/// A ground marker under a skill's area: Lua sizes it, turns it about the vertical and plays its animation fitted to a
/// total time, through the host animator that its record links, or else the legacy animations below it.
class RGUIFazhen final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::Fazhen;

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;

    void SetSize(float x, float y);
    void SetRotateY(float angle);
    void Play(float elapseTime, float totalTime);

    Vector2 GetOriginalSize() const { return originalSize; }
    host::Animator* GetAnimator();

private:
    void PlayLegacy(float totalTime);

    Vector2 originalSize;
    int animatorID = 0;
    /// The node that the record links; its host animator is looked for at link, and again while it has none.
    Handle<RGUINode> animatorNode;
    Held<host::Animator> animator;
    /// Of the animator's state on layer 0 at awake.
    float originalSpeed = 1;
    float originalTime = 0;
    /// The first legacy clip's speed, taken once for the pooled life.
    float initSpeed = -1;
};

}  // namespace skiff
