/*
 * Drives a camera rig by two independent motions, a move towards swipePos and a turn towards
 * angle. Calls set a goal and raise isSwipe or isRotate; OnUpdate then steps whichever is raised,
 * and arrival lowers the flag before the callback runs. Either motion is eased, or timed from a
 * stored start. Goals are clamped to the box, which is a single point at the origin after Release,
 * so SetLimitRect has to come before any move.
 */
#include "world/actors/cameras/scene_camera_follow.h"

#include <algorithm>
#include <cmath>

#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/loop/time.h"
#include "host/scene/transform.h"
#include "object/engine_layers.h"
#include "object/node.h"
#include "object/runners.h"
#include "platform/bridge.h"
#include "render/components/camera.h"
#include "world/actors/cameras/nearest_hit.h"

namespace skiff {
namespace {

/// A smooth move ends this close to its goal, squared.
constexpr float kArrivedSquare = 0.1f;
// Distance per unit of pinch: a delta of 100 takes a distance of 12 down to 9.
constexpr float kPinchDistance = 0.03f;
// TurnAngle gives 0 below about 0.16 degrees, so a turn in effect ends there, earlier than this
// figure suggests.
constexpr float kTurnDoneDegrees = 0.01f;
constexpr float kRadToDeg = 57.29578f;

/// The angle between two rotations, in degrees, with the host's tolerance for equal ones.
float TurnAngle(Quaternion a, Quaternion b) {
    // A quaternion and its negation are the same rotation, hence the absolute value. The cap at 1
    // keeps a rounding error from making acos return NaN.
    const float dot = std::min(std::abs(Dot(a.ToVector4(), b.ToVector4())), 1.0f);
    return dot > 0.999999f ? 0 : 2 * std::acos(dot) * kRadToDeg;
}

enum Arrival : int { Arrived = 1, ArrivedAsClick = 2 };

}  // namespace

// Clears the state of one pooled life before the next. Tap handlers are removed here as well as on
// destroy, so none can outlive the use that added it.
void RGUIUISceneCameraFollow::Release() {
    item = {};
    rectStartPoint = rectEndPoint = cameraStartPoint = swipePos = swipeTimeStartPos = {};
    startPointAngle = endPointAngle = angle = rotateTimeStartAngle = {};
    pinchStartDir = pinchEndDir = {};
    swipeRatio = 1;
    isSwipe = isRotate = false;
    ResetTimedMove();
    ResetTimedTurn();
    oldRotation = Quaternion::Identity();
    pinchRatioSmoothing = 0.5f;
    pinchRatio = 1;
    pinchYRotate = pinchYTotalLen = 0;
    moveCallback = nullptr;
    rotateCallback = nullptr;
    lookCamera = nullptr;
    clickGroundEvent.Clear();
    WebGLBridge::On_SimpleTap.RemoveAll(this);
}

void RGUIUISceneCameraFollow::OnAwakeInNodeTree() {
    const RGUICamera* camera = GetCom<RGUICamera>();
    lookCamera = camera ? camera->GetCamera() : nullptr;
    WebGLBridge::On_SimpleTap.Add(this, [this](int finger, Vector2 position) { HandleOnTap(finger, position); });
}

// The transform is not written here. An eased turn cut short by a disable ends on the first update
// after this, because angle and oldRotation now agree.
void RGUIUISceneCameraFollow::OnEnableInNodeTree() {
    angle = item.OriginAngle;
    oldRotation = Quaternion::Euler(item.OriginAngle.x, item.OriginAngle.y, 0);
    RGUIRunners::AddUpdate(this);
}

void RGUIUISceneCameraFollow::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

void RGUIUISceneCameraFollow::OnDestroyInNodeTree() {
    WebGLBridge::On_SimpleTap.RemoveAll(this);
}

void RGUIUISceneCameraFollow::HandleOnTap(int /*fingerIndex*/, Vector2 position) {
    if (!lookCamera) return;
    TapPicking::Pick(lookCamera.Get(), position, LayerBit(RGameLayers::GetClickable()),
                     LayerBit(RGameLayers::GetWalkable()), clickGroundEvent);
}

// The corners may come in any order: (5, 0, -2) and (-5, 8, 3) give a box from (-5, 0, -2) to (5,
// 8, 3), 8 high. A goal already set is not clamped again.
void RGUIUISceneCameraFollow::SetLimitRect(Vector3 startPos, Vector3 endPos) {
    rectStartPoint = Min(startPos, endPos);
    rectEndPoint = Max(startPos, endPos);
    pinchYTotalLen = rectEndPoint.y - rectStartPoint.y;
}

void RGUIUISceneCameraFollow::SetCameraLimitAnage(float startX, float startY, float endX, float endY) {
    startPointAngle = {startX, startY};
    endPointAngle = {endX, endY};
    pinchYRotate = endY - startY;
}

// Places the rig without clamping, but ResetToInitial later clamps the same point to the box.
void RGUIUISceneCameraFollow::SetCameraStartPoint(Vector3 point) {
    cameraStartPoint = point;
    GetTransform()->SetPosition(point);
}

void RGUIUISceneCameraFollow::SetCameraRotation(float x, float y) {
    item.OriginAngle = angle = {x, y};
    oldRotation = Quaternion::Euler(x, y, 0);
    GetTransform()->SetLocalRotation(oldRotation);
}

void RGUIUISceneCameraFollow::SetPinchDir(Vector3 startDir, Vector3 endDir) {
    pinchStartDir = startDir;
    pinchEndDir = endDir;
}

Vector3 RGUIUISceneCameraFollow::CheckRect(Vector3 position) const {
    return Min(Max(position, rectStartPoint), rectEndPoint);
}

void RGUIUISceneCameraFollow::ResetTimedMove() {
    isSwipeLimitTime = isSwipeClick = false;
    curSwipeTime = allSwipeTime = 0;
    swipeTimeStartPos = {};
}

void RGUIUISceneCameraFollow::ResetTimedTurn() {
    isRotateLimitTime = isRotateClick = false;
    curRotateTime = allrotateTime = 0;
    rotateTimeStartAngle = {};
}

// A vertical drag moves the rig along z, and its height stays. The goal is counted from where the
// rig is now, so quick swipes replace each other's goals and do not add up.
void RGUIUISceneCameraFollow::Swipe(float x, float y) {
    const Vector3 rig = GetTransform()->GetPosition();
    swipePos = CheckRect({rig.x + swipeRatio * x, rig.y, rig.z + swipeRatio * y});
    ResetTimedMove();
    isSwipe = true;
}

// Only the timing of a turn is reset, not isRotate: a timed turn under way goes on as an eased
// one.
void RGUIUISceneCameraFollow::FingerPinch(float pinch) {
    ResetTimedMove();
    ResetTimedTurn();
    const Vector3 rig = GetTransform()->GetPosition();
    swipePos = CheckRect(rig + pinchEndDir * pinch);
    // Into the floor of the box, the other direction takes over.
    if (swipePos.y <= rectStartPoint.y) swipePos = CheckRect(rig + pinchStartDir * pinch);
    isSwipe = true;
}

void RGUIUISceneCameraFollow::Pinch(float delta) {
    // Scripts set the bounds, which may cross; the lower one is tested first.
    distance = Clamp(distance - kPinchDistance * delta, item.MinDistance, item.MaxDistance);
}

void RGUIUISceneCameraFollow::DoTimeSwipePos(Vector3 position, float time, bool isClick) {
    // StepMove divides by this time. A rejected call leaves any current move running.
    if (time <= 0) {
        Log::Error("DoTimeSwipePos Error");
        return;
    }
    swipePos = CheckRect(position);
    isSwipeLimitTime = true;
    curSwipeTime = 0;
    allSwipeTime = time;
    // Starting from the present position lets a new goal be given mid-move without a jump.
    swipeTimeStartPos = GetTransform()->GetPosition();
    isSwipe = true;
    isSwipeClick = isClick;
}

// Stops the rig where it is, without calling the move callback.
void RGUIUISceneCameraFollow::StopSwipe() {
    isSwipe = false;
    ResetTimedMove();
}

void RGUIUISceneCameraFollow::ChangeAngle(float x, float y) {
    // Also stored as the origin angle, so a later enable starts from this goal.
    item.OriginAngle = angle = {x, y};
    ResetTimedTurn();
    isRotate = true;
}

void RGUIUISceneCameraFollow::DoCameraTimeRotate(float x, float y, float time, bool isClick) {
    if (time <= 0) {
        Log::Error("DoTimeRotate Error");
        return;
    }
    item.OriginAngle = angle = {x, y};
    curRotateTime = 0;
    allrotateTime = time;
    isRotate = true;
    isRotateLimitTime = true;
    const Vector3 local = GetTransform()->GetLocalEulerAngles();
    rotateTimeStartAngle = {local.x, local.y};
    isRotateClick = isClick;
}

// The move and the turn run separately over the same time. A time of zero or less logs both errors
// and starts neither.
void RGUIUISceneCameraFollow::ResetToInitial(float time) {
    DoTimeSwipePos(cameraStartPoint, time, false);
    DoCameraTimeRotate(endPointAngle.x, endPointAngle.y, time, false);
}

void RGUIUISceneCameraFollow::OnUpdate() {
    if (isSwipe) StepMove();
    // Read after the move step, so a turn started by the move callback takes its first step in the
    // same update.
    if (isRotate) StepTurn();
}

void RGUIUISceneCameraFollow::EndMove() {
    // Read before the reset: the callback says how the move was started.
    const int arrival = isSwipeLimitTime && isSwipeClick ? ArrivedAsClick : Arrived;
    isSwipe = false;
    ResetTimedMove();
    // The flags are already cleared, so the callback may start another move. Calling a copy lets
    // it also replace moveCallback while it runs.
    if (const MoveCallback callback = moveCallback) callback(arrival);
}

void RGUIUISceneCameraFollow::StepMove() {
    host::Transform& rig = *GetTransform();
    if (!isSwipeLimitTime) {
        // A fixed share of the way each frame, whatever the frame's length.
        const float share = std::clamp(pinchRatioSmoothing * 0.5f, 0.0f, 1.0f);
        const Vector3 position = rig.GetPosition();
        rig.SetPosition(position + (swipePos - position) * share);
        // By default a quarter of the way is covered each frame, so 8 units left become 6. The rig
        // is not snapped to the goal and may rest about 0.32 short of it.
        if (SqrMagnitude(swipePos - rig.GetPosition()) <= kArrivedSquare) EndMove();
        return;
    }
    // Unscaled time keeps a timed move going even at a time scale of zero.
    curSwipeTime += host::Time::GetUnscaledDeltaTime();
    const float fraction = std::clamp(curSwipeTime / allSwipeTime, 0.0f, 1.0f);
    rig.SetPosition(swipeTimeStartPos + (swipePos - swipeTimeStartPos) * fraction);
    if (rig.GetPosition() == swipePos) EndMove();
}

// Unlike the end of an eased move, this sets the exact goal.
void RGUIUISceneCameraFollow::EndTurn(Quaternion rotation) {
    const int arrival = isRotateLimitTime && isRotateClick ? ArrivedAsClick : Arrived;
    oldRotation = rotation;
    GetTransform()->SetRotation(rotation);
    isRotate = false;
    ResetTimedTurn();
    if (const MoveCallback callback = rotateCallback) callback(arrival);
}

void RGUIUISceneCameraFollow::StepTurn() {
    const Quaternion wanted = Quaternion::Euler(angle.x, angle.y, 0);
    if (!isRotateLimitTime) {
        // Scaled time here: an eased turn halts at a time scale of zero. A frame of 0.02 s covers
        // 1% of what is left at the default smoothing.
        oldRotation = Quaternion::Slerp(oldRotation, wanted, host::Time::GetDeltaTime() * pinchRatioSmoothing);
    } else {
        curRotateTime += host::Time::GetUnscaledDeltaTime();
        // Timed turns interpolate from the fixed start, not from the last step, so progress is
        // even over the given time.
        const Quaternion start = Quaternion::Euler(rotateTimeStartAngle.x, rotateTimeStartAngle.y, 0);
        oldRotation = Quaternion::Slerp(start, wanted, std::clamp(curRotateTime / allrotateTime, 0.0f, 1.0f));
    }
    if (TurnAngle(wanted, oldRotation) < kTurnDoneDegrees) {
        EndTurn(wanted);
    } else {
        GetTransform()->SetRotation(oldRotation);
    }
}

}  // namespace skiff
