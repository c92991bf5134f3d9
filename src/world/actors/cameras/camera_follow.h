#pragma once

#include <functional>

#include "host/math/quaternion.h"
#include "object/data/data_pool.h"
#include "world/actors/cameras/held.h"

namespace skiff {

namespace host {
class Camera;
class GameObject;
class Transform;
class Tweener;
}  // namespace host

struct CameraFollowItem {
    static constexpr std::string_view kPoolName = "RGUICameraFollowComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Bool("isAllowRotation", isAllowRotation, true);
        f.Bool("isAllowXRotation", isAllowXRotation, true);
        f.Bool("isAllowYRotation", isAllowYRotation, true);
        f.Bool("isAutoSmoothing", isAutoSmoothing, true);
        f.Bool("isAllowZoom", isAllowZoom, true);
        f.Float("fieldOfView", fieldOfView, 60);
        f.Float("smoothOffsetSpeed", smoothOffsetSpeed, 5);
        f.Float("minPitchAngle", minPitchAngle, 10);
        f.Float("maxPitchAngle", maxPitchAngle, 80);
        f.Float("minYawAngle", minYawAngle, -180);
        f.Float("maxYawAngle", maxYawAngle, 180);
        f.Float("rotationSmoothing", rotationSmoothing, 10);
        f.Float("minDistance", minDistance, 3);
        f.Float("maxDistance", maxDistance, 20);
        f.Float("zoomSmoothing", zoomSmoothing, 10);
        f.Float("autoRotationAngle", autoRotationAngle);
        f.Float("autoRotationCD", autoRotationCD);
        f.Float("autoRotationSpeedX", autoRotationSpeedX, 10);
        f.Float("autoRotationSpeedY", autoRotationSpeedY);
        f.Float("bestRotationX", bestRotationX);
        f.Float2Id("originAngle", originAngle, {30, 0});
        f.Float2Id("rotationSensitivity", rotationSensitivity, {1, 1});
        f.Float3Id("targetOffset", targetOffset);
    }

    bool isAllowRotation = false;
    bool isAllowXRotation = false;
    bool isAllowYRotation = false;
    /// This and the other fields marked so are shown to the inspector and drive nothing.
    bool isAutoSmoothing = false;
    bool isAllowZoom = false;
    float fieldOfView = 0;
    float smoothOffsetSpeed = 0;
    float minPitchAngle = 0;
    float maxPitchAngle = 0;
    float minYawAngle = 0;
    float maxYawAngle = 0;
    float rotationSmoothing = 0;
    float minDistance = 0;
    float maxDistance = 0;
    float zoomSmoothing = 0;
    float autoRotationAngle = 0;
    float autoRotationCD = 0;
    float autoRotationSpeedX = 0;
    float autoRotationSpeedY = 0;
    float bestRotationX = 0;
    /// Pitch and yaw, in degrees.
    Vector2 originAngle;
    Vector2 rotationSensitivity;
    Vector3 targetOffset;
};
using RGUICameraFollowComDataPool = ComDataPool<CameraFollowItem>;

/// The third-person orbit camera of the game scenes, on a rig above the camera. Each frame it keeps a focal point on
/// the target, turns the rig about it by a smoothed pitch and yaw at a smoothed distance, lifts it 1.5 above the ground
/// that a ray finds under it, and points it at the focal point. Lua sets the target, swipes, zooms and swings it, and
/// may switch on an automatic turn that brings the camera behind a target that turns away.
///
/// Target, camera and focal point are held by `Ref`: a destroyed one counts as missing. The focal point is its own
/// node ("CamerafocalPoint"), which the rig destroys with itself, also when Lua gave it.
class RGUICameraFollow final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::CameraFollow;
    static constexpr float kInitialDistance = 12;
    static constexpr float kLiftAboveGround = 1.5f;

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

    host::Transform* GetTarget() const;
    void SetTarget(host::Transform* value);
    Vector3 GetTargetOffset() const { return item.targetOffset; }
    void SetTargetOffset(Vector3 value) { item.targetOffset = value; }
    Vector2 GetOriginAngle() const { return item.originAngle; }
    void SetMaxDistance(float value) { item.maxDistance = value; }
    void SetAllowRotation(bool value) { item.isAllowRotation = value; }
    void SetAllowXRotation(bool value) { item.isAllowXRotation = value; }
    void SetAllowYRotation(bool value) { item.isAllowYRotation = value; }
    float GetDistance() const { return distance; }
    void SetDistance(float value);
    float GetFieldOfView() const { return item.fieldOfView; }
    void SetFieldOfView(float value);
    void SyncFieldOfView();
    /// From the present field of view; each step applies it to the camera.
    host::Tweener* DOFieldOfView(float endValue, float duration);
    void SetDistanceChangeCallback(std::function<void()> callback) { onDistanceChangeHandle = std::move(callback); }
    void SetAutoRotationAngle(float value) { item.autoRotationAngle = value; }
    void SetAutoRotationSpeedX(float value) { item.autoRotationSpeedX = value; }
    void SetChangeSpeedRotation(int begin, int end, float speed1, float speed2);
    void Swipe(float x, float y);
    void SyncImmediate();
    void SyncRotation();
    /// Without an object, makes a focal point if there is none.
    void CreateFocalPoint(host::GameObject* object);
    void ClearFocalPoint();
    void ChangeAngle(float x, float y);
    void MoveToTarget();
    void Pinch(float delta);
    void SwipeDis(float value);

    host::Transform* GetFocalPoint() const;
    Vector2 GetAngle() const { return angle; }
    const CameraFollowItem& GetItem() const { return item; }

    struct InspectorInfo : CameraFollowItem {
        host::Transform* focalPoint = nullptr;
    };
    /// A copy of the record's values as they stand, and the focal point.
    void GetInspectorInfo(InspectorInfo& info) const {
        static_cast<CameraFollowItem&>(info) = item;
        info.focalPoint = GetFocalPoint();
    }
    /// How many ground rays it has cast.
    int GetGroundTestCount() const { return groundTests; }

    float lateCorrectTime = 1.5f;
    bool autoRotation = false;
    bool isLimitAutoRotation = false;
    bool autoSpeedRotation = false;
    bool isNeedAwlays = false;
    // The timed swings. They keep their values into the next pooled life.
    bool NeedSwipeX = false;
    float NeedSwipeRotX = 0;
    float SwipeSpeedX = 10;
    bool NeedSwipeY = false;
    float NeedSwipeRotY = 0;
    float SwipeSpeedY = 10;
    bool NeedSwipeDis = false;
    float NeedSwipeDisValue = 0;
    float SwipeSpeedDis = 10;

private:
    bool IsFollowing() const;
    void AutoTurn(float deltaTime);
    void SwingPitch(float deltaTime);
    void SwingYaw(float deltaTime);
    void SwingDistance(float deltaTime);
    void LateFollow();
    /// Whether ground lies under the rig's candidate position, asked again only once the position moved.
    void TestGround(Vector3 position);
    void DestroyFocalPoint();

    CameraFollowItem item;
    int changeSpeedRoBegin = 0;
    int changeSpeedRoEnd = 0;
    float changeSpeedRoStep = 0;
    float changeSpeedRoNormal = 0;
    Held<host::Transform> cameraTransform;
    float oldDistance = 0;
    Quaternion oldRotation;
    Vector2 angle;
    Held<host::Transform> focalPoint;
    Vector3 cameraLocalPosition;
    Vector3 freeCameraLocalPosition{0, 0, -3};
    float lastNor = 0;
    float lastAngle = 0;
    float lateCorrect = 0;
    std::function<void()> onDistanceChangeHandle;
    Vector3 hitPoint;
    Vector3 lastNewCameraPos{-99999, -99999, -99999};
    bool isHit = false;
    float distance = kInitialDistance;
    Held<host::Camera> camera;
    Held<host::Transform> target;
    int groundTests = 0;
};

}  // namespace skiff
