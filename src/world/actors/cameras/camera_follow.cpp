/*
 * Orbits a camera rig around a target at a given pitch, yaw and distance. Input, tweened swings
 * and the automatic turn change only the wanted `angle` and `distance` during update. The late
 * update then eases `oldRotation` and `oldDistance` towards them, places the rig behind the focal
 * point, lifts it off the ground and turns it to look at the focus. Both steps need a target, and
 * run only while the main camera is enabled or following is forced. The focal point is a separate
 * transform that the rig moves and destroys.
 */
#include "world/actors/cameras/camera_follow.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "host/base/numeric.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "object/runners.h"
#include "platform/bridge.h"
#include "render/pipeline/cameras.h"
#include "ui/widgets/effects/tweens.h"
#include "world/actors/cameras/nearest_hit.h"

namespace skiff {
namespace {

constexpr float kRadToDeg = 57.29578f;
/// Of `lastNewCameraPos`, which makes the next ground test certain.
constexpr Vector3 kForceGroundTest{-999999, -999999, -999999};
constexpr Vector3 kNoGroundTest{-99999, -99999, -99999};
constexpr float kUnmovedSquare = 9.9999994e-11f;
// The ray starts at y = 1000 and runs 2000 down, so ground below y = -1000 is not found.
constexpr float kGroundRayHeight = 1000;
constexpr float kGroundRayLength = 2000;
/// Swipe units to degrees, and pinch units to distance.
constexpr float kSwipeDegrees = 0.1f;
constexpr float kPinchDistance = 0.03f;
/// A swipe this close to the least pitch zooms instead, while the distance has this much room.
constexpr float kPitchFloorBand = 0.1f;
constexpr float kZoomRoom = 0.01f;
/// The automatic turn does not start while the rig is behind the target within this many units of its line.
constexpr float kBehindBand = 1;
/// A change of side by at least this many units along the target's facing reverses the turn at once.
constexpr float kReverseAlong = 5;

// Scratch space shared by all rigs, so a hit has to be copied out before the next cast.
std::array<RRaycastHit, 8> groundHits;

float Fraction(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

/// Steps `current` towards `target`; true once it got there.
bool StepTowards(float& current, float target, float step) {
    // A step that would overshoot lands exactly on the target, so the equality test below holds: 3
    // towards 5 by 4 gives 5.
    if (current < target) {
        current += step;
        if (current >= target) current = target;
    } else if (current > target) {
        current -= step;
        if (current <= target) current = target;
    }
    return current == target;
}

}  // namespace

void RGUICameraFollow::Release() {
    item = {};
    autoRotation = isLimitAutoRotation = autoSpeedRotation = isNeedAwlays = false;
    changeSpeedRoBegin = changeSpeedRoEnd = 0;
    changeSpeedRoStep = changeSpeedRoNormal = 0;
    oldDistance = 0;
    oldRotation = Quaternion::Identity();
    angle = {};
    lastNor = lastAngle = lateCorrect = 0;
    hitPoint = {};
    isHit = false;
    lateCorrectTime = 1.5f;
    cameraLocalPosition = {};
    freeCameraLocalPosition = {0, 0, -3};
    lastNewCameraPos = kNoGroundTest;
    distance = kInitialDistance;
    cameraTransform = nullptr;
    camera = nullptr;
    target = nullptr;
    focalPoint = nullptr;
    onDistanceChangeHandle = nullptr;
    groundTests = 0;
}

void RGUICameraFollow::ReadInPool(int index) {
    item = RGUICameraFollowComDataPool::GetItem(*this, index);
}

// The focal point has to exist before the rig can be placed around it. With angles of 0, a focus
// at the origin and a distance of 5, the rig starts at (0, 0, -5). The smoothed values start equal
// to the wanted ones, so the first late step has nothing to ease.
void RGUICameraFollow::OnAwakeInNodeTree() {
    camera = static_cast<host::Camera*>(node->GetComponentInChildren(ComType::Camera, false));
    CreateFocalPoint(nullptr);
    oldDistance = distance;
    angle = item.originAngle;
    const Quaternion rotation = Quaternion::Euler(item.originAngle.x, item.originAngle.y, 0);
    if (focalPoint) {
        const Vector3 focus = focalPoint->GetPosition();
        GetTransform()->SetPosition(focus - rotation * Vector3::Forward() * distance);
        GetTransform()->LookAt(focus);
    }
    oldRotation = rotation;
    if (camera) {
        cameraTransform = camera->GetTransform();
        cameraLocalPosition = cameraTransform->GetLocalPosition();
    }
}

void RGUICameraFollow::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
    RGUIRunners::AddLateUpdate(this, 0);
}

void RGUICameraFollow::OnDisableInNodeTree() {
    if (camera) camera->GetTransform()->SetLocalPosition(freeCameraLocalPosition);
    autoRotation = false;
    RGUIRunners::RemoveUpdate(this);
    RGUIRunners::RemoveLateUpdate(this);
}

void RGUICameraFollow::OnDestroyInNodeTree() {
    DestroyFocalPoint();
}

host::Transform* RGUICameraFollow::GetTarget() const {
    return target ? target.Get() : nullptr;
}

host::Transform* RGUICameraFollow::GetFocalPoint() const {
    return focalPoint ? focalPoint.Get() : nullptr;
}

void RGUICameraFollow::SetTarget(host::Transform* value) {
    if (value && value == GetTarget()) return;
    target = value;
    MoveToTarget();
}

// The handler runs on every call, even when the value has not changed.
void RGUICameraFollow::SetDistance(float value) {
    distance = value;
    if (onDistanceChangeHandle) onDistanceChangeHandle();
}

void RGUICameraFollow::SetFieldOfView(float value) {
    if (value == item.fieldOfView) return;
    item.fieldOfView = value;
    SyncFieldOfView();
}

void RGUICameraFollow::SyncFieldOfView() {
    if (camera) camera->SetFieldOfView(item.fieldOfView);
}

// Unlike the widgets' property tweens it has no target, so a kill by the rig leaves it; it dies with the rig's node.
host::Tweener* RGUICameraFollow::DOFieldOfView(float endValue, float duration) {
    // The callbacks hold a handle instead of `this`, because the tween may step after the rig is
    // gone. They then read 0 and write nothing.
    const Handle<RGUICameraFollow> self = this;
    host::Tweener* tween = host::Tweens::To<float>([self] { return self ? self->GetFieldOfView() : 0.0f; },
                                                   [self](float value) {
                                                       if (!self) return;
                                                       // Every step reaches the camera, even one that changes
                                                       // nothing here, so the camera ends at the rig's value.
                                                       self->SetFieldOfView(value);
                                                       self->SyncFieldOfView();
                                                   },
                                                   endValue, duration);
    RGUITweens::SetRGUIInfo(tween, *this);
    return tween;
}

void RGUICameraFollow::SetChangeSpeedRotation(int begin, int end, float speed1, float speed2) {
    changeSpeedRoBegin = begin;
    changeSpeedRoEnd = end;
    changeSpeedRoStep = speed1;
    changeSpeedRoNormal = speed2;
}

// The rig takes over the object it is given: replacing it or destroying the rig's node destroys it
// too. ClearFocalPoint lets go of it without destroying it. Null creates a new one only if none is
// in use.
void RGUICameraFollow::CreateFocalPoint(host::GameObject* object) {
    if (!object) {
        if (!focalPoint) focalPoint = RGUIGameObjects::CreateTransformNode("CamerafocalPoint", nullptr)->transform;
    } else if (object->GetTransform() != GetFocalPoint()) {
        // The one in use, given again, is kept: destroying it would leave the rig nothing to follow.
        DestroyFocalPoint();
        focalPoint = object->GetTransform();
    }
    MoveToTarget();
}

void RGUICameraFollow::ClearFocalPoint() {
    focalPoint = nullptr;
}

void RGUICameraFollow::DestroyFocalPoint() {
    if (focalPoint) RGUIGameObjects::Destroy(focalPoint->GetGameObject());
    focalPoint = nullptr;
}

// Sets the wanted angle only, so the view swings there over the next late steps. Calling
// SyncRotation afterwards makes the rotation jump. The automatic turn also forgets its side.
void RGUICameraFollow::ChangeAngle(float x, float y) {
    item.originAngle = angle = {x, y};
    lastNor = lastAngle = lateCorrect = 0;
}

void RGUICameraFollow::MoveToTarget() {
    if (!target || !focalPoint) return;
    lastNewCameraPos = kForceGroundTest;
    focalPoint->SetPosition(target->GetPosition() + target->GetRotation() * item.targetOffset);
}

// Runs one late step now instead of waiting for the frame's own. Rotation and distance still ease
// by their usual fraction, and nothing moves if IsFollowing is false.
void RGUICameraFollow::SyncImmediate() {
    if (!target) return;
    MoveToTarget();
    lastNor = lastAngle = lateCorrect = 0;
    LateFollow();
}

void RGUICameraFollow::SyncRotation() {
    oldRotation = Quaternion::Euler(angle.x, angle.y, 0);
}

bool RGUICameraFollow::IsFollowing() const {
    return target && (isNeedAwlays || Cameras::IsMainCameraEnable());
}

void RGUICameraFollow::OnUpdate() {
    if (!IsFollowing()) return;
    const float deltaTime = host::Time::GetDeltaTime();
    AutoTurn(deltaTime);
    if (NeedSwipeX) SwingPitch(deltaTime);
    if (NeedSwipeY) SwingYaw(deltaTime);
    if (NeedSwipeDis) SwingDistance(deltaTime);
}

// Swings the rig round until it is behind the target. `lastNor` holds the direction of the last
// turn, with 0 for none yet, `lastAngle` the value of `along` at that turn, and `lateCorrect` the
// seconds spent waiting to reverse.
void RGUICameraFollow::AutoTurn(float deltaTime) {
    if (!autoRotation) {
        lastNor = lastAngle = lateCorrect = 0;
        isLimitAutoRotation = false;
        return;
    }
    if (!item.isAllowYRotation) return;
    const Vector3 toTarget = target->GetPosition() - GetTransform()->GetPosition();
    const Vector3 facing = target->GetForward();
    // For a facing of (0, 0, 1) and a rig-to-target vector of (3, 0, 4), side is 3 and along is 4:
    // the rig is behind, 3 units off the line. `dir` is then -1, which lowers the yaw towards the
    // facing.
    const float side = toTarget.x * facing.z - toTarget.z * facing.x;
    const float along = Dot(toTarget, facing);
    if (std::abs(side) <= kBehindBand && along >= 0) {
        isLimitAutoRotation = false;
        return;
    }
    const float lengths = Magnitude(toTarget) * Magnitude(facing);
    // The clamp keeps rounding from pushing the ratio outside acos's range, which would give NaN.
    // The vector (3, 0, 4) above gives acos(4 / 5), about 36.9 degrees.
    const float apart = lengths < 1e-15f ? 0 : std::acos(std::clamp(along / lengths, -1.0f, 1.0f)) * kRadToDeg;
    const float dir = side < 0 ? 1.0f : -1.0f;
    // The angle is a threshold for starting only. With 30, a turn starts at 30 degrees apart but,
    // once begun, goes on below that until the rig is within the band behind the target.
    const bool isAllowed = isLimitAutoRotation || item.autoRotationAngle == 0 || apart >= item.autoRotationAngle;

    bool isTurning = false;
    if (lastNor == 0) {
        isLimitAutoRotation = false;
        lastNor = dir;
        lastAngle = along;
        lateCorrect = 0;
        isTurning = apart >= item.autoRotationAngle || item.autoRotationAngle == 0;
    } else if (lastNor == dir) {
        if (isAllowed) {
            lastAngle = along;
            isTurning = true;
        }
    } else if (isAllowed) {
        // The target has changed sides. A large change in `along` reverses the turn at once. A
        // small one must last for `lateCorrectTime`, 1.5 seconds after a reset, so a target
        // weaving across the line does not jerk the view to and fro.
        if (std::abs(lastAngle - along) >= kReverseAlong) {
            lateCorrect = 0;
            isTurning = true;
        } else {
            lateCorrect += deltaTime;
            isTurning = lateCorrect >= lateCorrectTime;
        }
        if (isTurning) {
            lastNor = dir;
            lastAngle = along;
        }
    }
    if (!isTurning) return;

    isLimitAutoRotation = true;
    lateCorrect = 0;
    float speed = item.autoRotationSpeedX;
    if (autoSpeedRotation) {
        const float begin = static_cast<float>(changeSpeedRoBegin), end = static_cast<float>(changeSpeedRoEnd);
        if (begin <= apart && apart <= end) {
            speed = changeSpeedRoStep;
        } else {
            // Past the band the speed rises towards the normal one; an end of 0 counts as 1 throughout.
            const float from = end == 0 ? 1 : end;
            // With an end of 60, a step speed of 20 and a normal speed of 80, 90 degrees apart
            // gives 20 + 60 * 30 / 60 = 50. From 120 degrees on, the result stays at 80.
            speed = std::min(changeSpeedRoNormal,
                             changeSpeedRoStep + (changeSpeedRoNormal - changeSpeedRoStep) * (apart - from) / from);
        }
    }
    // The speed is in swipe units: at a sensitivity of 1, a speed of 100 turns 10 degrees a
    // second.
    Swipe(dir * speed * deltaTime, 0);
}

void RGUICameraFollow::SwingPitch(float deltaTime) {
    float pitch = angle.x;
    const float step = SwipeSpeedX * deltaTime * item.rotationSensitivity.x * kSwipeDegrees;
    if (StepTowards(pitch, NeedSwipeRotX, step)) NeedSwipeX = false;
    if (pitch > 0) angle.x = pitch;
}

void RGUICameraFollow::SwingYaw(float deltaTime) {
    const float step = SwipeSpeedY * deltaTime * item.rotationSensitivity.x * kSwipeDegrees;
    // Brings the yaw into 0 to 360, so -30 becomes 330 and can be compared with the wanted yaw.
    float yaw = angle.y - 360 * std::floor(angle.y / 360);
    if (NeedSwipeRotY < 0) {
        NeedSwipeRotY += 360;
    } else if (NeedSwipeRotY > 360) {
        NeedSwipeRotY -= 360;
    }
    // From 10 to 350 the gap is 340, so the yaw goes down: a step of 15 gives -5, wrapped to 355.
    // The gap is then 5, and the next update takes the other branch, which alone detects arrival.
    if (std::abs(yaw - NeedSwipeRotY) >= 180) {
        // The short way round passes through 0.
        if (NeedSwipeRotY > yaw) {
            yaw -= step;
            if (yaw <= 0) yaw += 360;
        } else {
            yaw += step;
            if (yaw >= 360) yaw -= 360;
        }
    } else if (StepTowards(yaw, NeedSwipeRotY, step)) {
        NeedSwipeY = false;
    }
    if (yaw >= 0) angle.y = yaw;
}

void RGUICameraFollow::SwingDistance(float deltaTime) {
    float value = distance;
    const bool isThere = StepTowards(value, NeedSwipeDisValue, SwipeSpeedDis * deltaTime * kSwipeDegrees);
    // Has to come before the flag is cleared, because SwipeDis ignores calls while `NeedSwipeDis`
    // is false.
    SwipeDis(value);
    if (isThere) NeedSwipeDis = false;
}

void RGUICameraFollow::SwipeDis(float value) {
    if (value <= 0 || !NeedSwipeDis) return;
    SetDistance(value);
    // The handler hears the raw value first and then the clamped one: with a maximum of 10, a
    // value of 12 reports 12, then 10.
    SetDistance(Clamp(value, item.minDistance, item.maxDistance));
}

void RGUICameraFollow::Pinch(float delta) {
    if (!item.isAllowZoom) return;
    // A positive delta moves closer: from a distance of 5, a delta of 10 gives 4.7.
    const float value = distance - kPinchDistance * delta;
    SetDistance(value);
    // Scripts and records set the bounds, which may cross; the lower one is tested first.
    SetDistance(Clamp(value, item.minDistance, item.maxDistance));
}

void RGUICameraFollow::Swipe(float x, float y) {
    if (!item.isAllowRotation) return;
    if (item.isAllowXRotation) {
        // At the lowest pitch a swipe changes the distance for as long as there is room. An upward
        // y of 10 becomes Pinch(20), 0.6 units closer. A downward one moves away first, and the
        // pitch rises again only once the maximum distance is nearly reached.
        const bool isAtFloor = std::abs(angle.x - item.minPitchAngle) <= kPitchFloorBand;
        const bool canZoom =
            (y > 0 && distance - item.minDistance > kZoomRoom) || (y < 0 && item.maxDistance - distance > kZoomRoom);
        if (isAtFloor && canZoom) {
            Pinch(2 * y);
        } else {
            angle.x =
                Clamp(angle.x - kSwipeDegrees * item.rotationSensitivity.x * y, item.minPitchAngle, item.maxPitchAngle);
        }
    }
    if (item.isAllowYRotation) angle.y += kSwipeDegrees * item.rotationSensitivity.y * x;
}

void RGUICameraFollow::OnLateUpdate() {
    LateFollow();
}

void RGUICameraFollow::LateFollow() {
    if (!target || !focalPoint || !IsFollowing()) return;
    const float deltaTime = host::Time::GetDeltaTime();
    focalPoint->SetPosition(target->GetPosition() + item.targetOffset);
    const Vector3 focus = focalPoint->GetPosition();
    // The fraction is the share of the remaining gap closed in this frame: 0.02 seconds at a
    // smoothing of 10 closes a tenth.
    oldRotation = Quaternion::Slerp(oldRotation, Quaternion::Euler(angle.x, angle.y, 0),
                                    Fraction(deltaTime * item.rotationSmoothing * 0.5f));
    // Clamped as the rotation's is, so that a long frame cannot overshoot and a run of them diverge.
    oldDistance += (distance - oldDistance) * Fraction(deltaTime * item.zoomSmoothing * 0.5f);
    Vector3 position = focus - oldRotation * Vector3::Forward() * oldDistance;
    TestGround(position);
    // This only ever raises the rig. TestGround has already stored the position without the lift,
    // so the lift itself does not count as movement in the next step.
    if (isHit) position.y = std::max(position.y, hitPoint.y + kLiftAboveGround);
    GetTransform()->SetPosition(position);
    GetTransform()->LookAt(focus);
}

void RGUICameraFollow::TestGround(Vector3 position) {
    // Each late step compares with the one before it, whether or not that one cast a ray.
    const bool isMoved = SqrMagnitude(position - lastNewCameraPos) >= kUnmovedSquare;
    lastNewCameraPos = position;
    // An unmoved rig keeps the last `isHit` and `hitPoint`, so the lift still applies without a
    // new ray.
    if (!isMoved) return;
    const auto& layers = WebGLBridge::GameLayers;
    const Ray down{{position.x, kGroundRayHeight, position.z}, {0, -1, 0}};
    const RRaycastHit* ground =
        RaycastNearest(down, kGroundRayLength, LayerBit(layers.Walkable) | LayerBit(layers.WaterSurface), groundHits);
    ++groundTests;
    // A miss leaves the old `hitPoint` in place, so it may be read only while `isHit` is true.
    isHit = ground != nullptr;
    if (ground) hitPoint = ground->point;
}

}  // namespace skiff
