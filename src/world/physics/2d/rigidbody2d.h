#pragma once

#include "host/math/quaternion.h"
#include "host/physics2d/world2d.h"
#include "object/data/data_pool.h"
#include "world/physics/2d/physics2d.h"

namespace skiff {

class RGUICanvas;
class RGUIRCollisionHooks;

struct RRigidbody2DItem {
    static constexpr std::string_view kPoolName = "RGUIRRigidbody2DComDataPool";
    static constexpr std::string_view kLogTag = "RGUIRigidbody2DComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float("density", density, 1);
        f.Float("linearDrag", linearDrag);
        f.Float("angularDrag", angularDrag, 0.05f);
        f.Float("gravityScale", gravityScale, 1);
        // The names of `RGUIRRigidbody2D::BodyType2D`, in the order of their values.
        f.Choice("bodyType", bodeType, {"Dynamic", "Kinematic", "Static"});
        f.Bool("simulated", simulated, true);
    }

    float density = 0.1f;
    float linearDrag = 0;
    float angularDrag = 0.05f;
    float gravityScale = 1;
    uint8_t bodeType = 0;
    bool simulated = true;
};
using RGUIRRigidbody2DComDataPool = ComDataPool<RRigidbody2DItem>;

/// Gives its node a body in the 2D world, and owns it: the body drives the node of a dynamic or kinematic body, the
/// node drives a static one. Positions are in the local space of the node's root canvas (world space outside every
/// canvas), in pixels. Its shapes come from the node's 2D colliders, which own the fixtures.
///
/// Settings made while there is no body are dropped. The force and mass calls need a body: `HasBody` tells the
/// bindings when they do not.
class RGUIRRigidbody2D final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::RRigidbody2D;

    SKIFF_MEMBER_ENUM(BodyType2D, uint8_t, Dynamic = 0, Kinematic, Static);

    void Release() override;
    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;

    /// Once; the settings go to the new body.
    void CreateBody();
    void CheckRootCanvas();
    /// Node to body.
    void SyncTransform();
    bool HasBody() const { return body; }
    host::physics2d::Body* GetBody() const { return body; }
    /// Changes with every body made, so that a collider can tell its fixtures died with an earlier one.
    uint32_t GetBodyGeneration() const { return bodyGeneration; }

    Vector3 WorldToPhysicsPos(Vector3 worldPos) const;
    Vector3 PhysicsToWorldPos(Vector3 physicsPos) const;
    Vector3 LocalToCanvasPos(Vector3 localPos) const;
    float GetRootCanvasScale() const;
    Vector3 GetRootCanvasPos() const;
    RGUICanvas* GetRootCanvas() const;

    // Not finite values are ignored.
    void AddForce(Vector2 force);
    void AddForceImpulse(Vector2 impulse);
    void AddTorque(float torque);
    void AddTorqueImpulse(float impulse);
    /// 0 without a body.
    float GetMass() const;
    /// Sets only `density`, from the shapes' total area: the fixtures keep their mass until they are built again.
    void SetMass(float mass);

    float GetFriction() const { return friction; }
    void SetFriction(float value);
    float GetBounciness() const { return bounciness; }
    void SetBounciness(float value);
    float GetLinearDrag() const { return linearDrag; }
    void SetLinearDrag(float value);
    float GetAngularDrag() const { return angularDrag; }
    void SetAngularDrag(float value);
    float GetGravityScale() const { return gravityScale; }
    void SetGravityScale(float value);
    bool GetFreezeRotationZ() const { return freezeRotationZ; }
    void SetFreezeRotationZ(bool value);
    bool GetSimulated() const { return simulated; }
    void SetSimulated(bool value);

    // From the contact dispatch, handed on to the node's hook component.
    void OnRCollisionEnter2D(const RGUIRCollision2D& collision);
    void OnRCollisionStay2D(const RGUIRCollision2D& collision);
    void OnRCollisionExit2D(const RGUIRCollision2D& collision);
    void OnRTriggerEnter2D(RGUIRCollider2D* collision);
    void OnRTriggerStay2D(RGUIRCollider2D* collision);
    void OnRTriggerExit2D(RGUIRCollider2D* collision);

    static host::physics2d::BodyType ConvertBodyType(BodyType2D type);

    BodyType2D bodyType = BodyType2D::Dynamic;
    float density = 0.1f;
    /// The collider that woke last, which gives the body its shapes.
    Handle<RGUIRCollider2D> rcollider;
    float positionZ = 0;

private:
    void RestoreDefaults();
    template <class T, class Apply>
    void Change(T& field, T value, Apply apply);
    RGUIRCollisionHooks* GetHooks() const;
    /// The inverse of the parent's world rotation, kept while the parent's world pose stays.
    const Quaternion& GetParentTurnBack(const host::Transform& parent);

    float friction = 0.4f;
    float bounciness = 0;
    bool simulated = true;
    float linearDrag = 0;
    float angularDrag = 0.05f;
    float gravityScale = 1;
    bool freezeRotationZ = false;
    host::physics2d::Body* body = nullptr;
    uint32_t bodyGeneration = 0;
    Handle<RGUICom> collisionHooks;
    Handle<RGUICom> rootCanvas;
    Vector3 lastLocalPosition;
    struct {
        const host::Transform* parent = nullptr;
        uint32_t worldVersion = 0;
        Quaternion back;
    } parentTurn;
};

}  // namespace skiff
