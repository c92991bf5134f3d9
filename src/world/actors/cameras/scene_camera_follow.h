#pragma once

#include <functional>

#include "host/math/quaternion.h"
#include "world/actors/cameras/tap_picking.h"

namespace skiff {

struct UISceneCameraFollowItem {
    static constexpr std::string_view kPoolName = "RGUIUISceneCameraFollowComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float2Id("originAngle", OriginAngle, {45, 10});
        f.Float2Id("rotationSensitivity", RotationSensitivity, {5, 5});
        f.Float("maxDistance", MaxDistance, 13);
        f.Float("minDistance", MinDistance, 1);
        f.Float("minPitchAngle", MinPitchAngle, 15);
        f.Float("maxPitchAngle", MaxPitchAngle, 55);
        f.Float("minYawAngle", MinYawAngle, -10);
        f.Float("maxYawAngle", MaxYawAngle, 10);
        f.Float("rotationSmoothing", RotationSmoothing, 20);
    }

    Vector2 OriginAngle{45, 10};
    /// This and the pitch, yaw and smoothing fields are shown to the inspector and drive nothing.
    Vector2 RotationSensitivity{5, 5};
    float MaxDistance = 13;
    float MinDistance = 1;
    float MinPitchAngle = 15;
    float MaxPitchAngle = 55;
    float MinYawAngle = -10;
    float MaxYawAngle = 10;
    float RotationSmoothing = 20;
};
using RGUIUISceneCameraFollowComDataPool = ComDataPool<UISceneCameraFollowItem>;

/// Moves the camera rig of a scene shown inside the UI: inside a box, by drags and pinches, smoothly or over a given
/// time, and turns it to given angles; Lua hears when a move arrives (1, or 2 for a timed move started as a click).
/// It picks what is tapped in that scene as the click manager does, from its awake to its destroy, disabled or not.
class RGUIUISceneCameraFollow final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::UISceneCameraFollow;
    using MoveCallback = std::function<void(int)>;

    void Release() override;
    void NoneReadInPool() override { item = {}; }
    void ReadInPool(int index) override { item = RGUIUISceneCameraFollowComDataPool::GetItem(*this, index); }
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;

    Vector2 GetOriginAngle() const { return item.OriginAngle; }
    void SetOriginAngle(Vector2 value) { item.OriginAngle = value; }
    float GetMaxDistance() const { return item.MaxDistance; }
    void SetMaxDistance(float value) { item.MaxDistance = value; }
    float GetDistance() const { return distance; }
    void SetDistance(float value) { distance = value; }
    void SetMoveCallBack(MoveCallback callback) { moveCallback = std::move(callback); }
    void SetLimitRect(Vector3 startPos, Vector3 endPos);
    void SetCameraLimitAnage(float startX, float startY, float endX, float endY);
    void SetCameraStartPoint(Vector3 point);
    void SetCameraRotation(float x, float y);
    void SetPinchDir(Vector3 startDir, Vector3 endDir);
    void SetSwipeRatio(float value) { swipeRatio = value; }
    Vector3 CheckRect(Vector3 position) const;
    void Swipe(float x, float y);
    void FingerPinch(float pinch);
    void Pinch(float delta);
    void DoTimeSwipePos(Vector3 position, float time, bool isClick);
    void StopSwipe();
    void ChangeAngle(float x, float y);
    void DoCameraTimeRotate(float x, float y, float time, bool isClick);
    void StopCameraRotate() { isRotate = false; }
    void ResetToInitial(float time);

    void HandleOnTap(int fingerIndex, Vector2 position);

    bool IsSwiping() const { return isSwipe; }
    bool IsRotating() const { return isRotate; }
    /// The turn that the angle limits span and the height of the box, kept for tuning pinches.
    float GetPinchYRotate() const { return pinchYRotate; }
    float GetPinchYTotalLen() const { return pinchYTotalLen; }

    ClickGroundEvent clickGroundEvent;

    using InspectorInfo = UISceneCameraFollowItem;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = item; }

private:
    void ResetTimedMove();
    void ResetTimedTurn();
    void EndMove();
    void EndTurn(Quaternion rotation);
    void StepMove();
    void StepTurn();

    UISceneCameraFollowItem item;
    Vector3 rectStartPoint, rectEndPoint;
    Vector2 startPointAngle, endPointAngle;
    Vector3 cameraStartPoint;
    float swipeRatio = 1;
    Vector3 swipePos;
    bool isSwipe = false;
    bool isSwipeLimitTime = false;
    float curSwipeTime = 0;
    float allSwipeTime = 0;
    Vector3 swipeTimeStartPos;
    bool isSwipeClick = false;
    MoveCallback moveCallback;
    /// Nothing sets it.
    MoveCallback rotateCallback;
    bool isRotate = false;
    bool isRotateLimitTime = false;
    Quaternion oldRotation;
    Vector2 angle;
    float curRotateTime = 0;
    float allrotateTime = 0;
    Vector2 rotateTimeStartAngle;
    bool isRotateClick = false;
    float pinchRatioSmoothing = 0.5f;
    Vector3 pinchStartDir, pinchEndDir;
    float pinchRatio = 1;
    float pinchYRotate = 0;
    float pinchYTotalLen = 0;
    Held<host::Camera> lookCamera;
    /// Kept for Lua across pooled lives.
    float distance = 12;
};

}  // namespace skiff
