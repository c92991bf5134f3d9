/*
 * Moves and turns scene objects one frame at a time, for two components that share StepMover. A
 * MoveTo or a smooth RotateTo stores a goal and raises a flag; each later OnUpdate works out the
 * pose through DoPosition and DoRotation, which lower the flag on arrival, and StepMover sets the
 * pose before it tells the callbacks. The moveable object takes its height from rays cast at
 * ground and water and adds an offset, while the fight-scene object stays on a plane at fixY.
 * Updates come between enable and disable, while the component is registered with RGUIRunners.
 */
#include "world/actors/follow/movers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "host/loop/time.h"
#include "host/scene/transform.h"
#include "object/engine_layers.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "world/actors/cameras/nearest_hit.h"

namespace skiff {
namespace {

// Below every real height, so a plain comparison tells a hit from a miss.
constexpr float kNoGround = -std::numeric_limits<float>::infinity();
constexpr float kUnlimited = std::numeric_limits<float>::infinity();
/// Ground rays start this far above the point they ask about.
constexpr float kRayHeight = 10000;
// A squared length: points closer than 0.00001 count as one place.
constexpr float kSamePlaceSquare = 1e-10f;
constexpr float kLeastDirection = 0.00001f;
// TurnAngle gives 0 or at least about 0.16 degrees, so in effect a turn ends once the dot product
// passes 0.999999.
constexpr float kTurnDoneDegrees = 0.01f;
constexpr float kRadToDeg = 57.29578f;

/// Shared by every mover: a ground ray allocates nothing.
std::array<RRaycastHit, 8> hits;

// The absolute value makes q and -q, which are the same rotation, zero degrees apart. The cap at 1
// keeps rounding from pushing acos out of its domain, which would give NaN.
float TurnAngle(Quaternion a, Quaternion b) {
    const float dot = std::min(std::abs(Dot(a.ToVector4(), b.ToVector4())), 1.0f);
    return dot > 0.999999f ? 0 : 2 * std::acos(dot) * kRadToDeg;
}

/// One step of a turn towards `target` at `speed` a second of unscaled time. True once it got there.
bool TurnStep(Quaternion& rotation, Quaternion target, float speed) {
    // The step is a share of the angle still left, so a turn slows as it closes in: at speed 5 and
    // a frame of 0.02 s it covers a tenth, and 90 degrees become 81, then 72.9. The clamp keeps a
    // long frame from turning past the target.
    rotation = Quaternion::Slerp(rotation, target, std::clamp(host::Time::GetUnscaledDeltaTime() * speed, 0.0f, 1.0f));
    if (TurnAngle(rotation, target) >= kTurnDoneDegrees) return false;
    rotation = target;
    return true;
}

/// A look rotation along the ground towards a point; none when the point is straight above or below.
std::optional<Quaternion> FacingTowards(Vector3 from, Vector3 point) {
    // The height difference is dropped, so the object turns about the vertical and does not tilt
    // towards a higher or lower point.
    const Vector3 along(point.x - from.x, 0, point.z - from.z);
    if (SqrMagnitude(along) < kSamePlaceSquare) return std::nullopt;
    return Quaternion::LookRotation(along, Vector3::Up());
}

void Tell(const std::function<void(int)>& callback, MoveEnd end) {
    // The callback may replace itself or release the mover, so it runs from a copy.
    if (const std::function<void(int)> call = callback) call(static_cast<int>(end));
}

/// What a frame of a mover reads and writes of it.
struct MoverState {
    // References to the component's own fields, so that StepMover sees the flags that DoPosition
    // and DoRotation lower while it runs.
    bool& moving;
    bool& rotating;
    const std::function<void(int)>& moveCallback;
    const std::function<void(int)>& rotateCallback;
};

/// One frame of a mover: the new pose from where it stands, set in one step, and then the callbacks of what ended.
template <class Move, class Turn>
void StepMover(host::Transform& transform, MoverState mover, Vector3 from, Move doPosition, Turn doRotation) {
    if (!mover.moving && !mover.rotating) return;
    // The flags are noted before the step, because an end shows as a flag that was up here and is
    // down afterwards.
    const bool wasMoving = mover.moving, wasRotating = mover.rotating;
    if (wasMoving && wasRotating) {
        const Vector3 position = doPosition(from);
        transform.SetPositionAndRotation(position, doRotation(transform.GetRotation()));
    } else if (wasMoving) {
        transform.SetPosition(doPosition(from));
    } else {
        transform.SetRotation(doRotation(transform.GetRotation()));
    }
    // Told after the pose is set, from copies: a callback may start the next move, or release the mover.
    const std::function<void(int)> moved = wasMoving && !mover.moving ? mover.moveCallback : nullptr;
    // Both callbacks are copied before either runs; after the first one the mover's fields may
    // already belong to a new move or a released component.
    const std::function<void(int)> turned = wasRotating && !mover.rotating ? mover.rotateCallback : nullptr;
    if (moved) moved(static_cast<int>(MoveEnd::Arrived));
    if (turned) turned(static_cast<int>(MoveEnd::Arrived));
}

}  // namespace

// The moveable object.

void RGUIMoveableObject::AddTo(host::GameObject* object) {
    RGUINode* node = RGUINodeTree::GetNodeInGo(object);
    RGUIMoveableObject* mover = node ? node->GetOrAddCom<RGUIMoveableObject>() : nullptr;
    if (mover) mover->SetIsEnabled(true);
}

void RGUIMoveableObject::RemoveFrom(host::GameObject* object) {
    const RGUINode* node = RGUINodeTree::GetNodeInGo(object);
    RGUIMoveableObject* mover = node ? node->GetCom<RGUIMoveableObject>() : nullptr;
    // GetCom does not create a component, so an object that was never given a mover is left as it
    // is.
    if (!mover) return;
    mover->SetIsEnabled(false);
    mover->Reset();
}

// Drops running moves without telling their callbacks. The transform is not touched, so with
// appliedOffset at zero the place where the node stands counts as its ground position from here
// on.
void RGUIMoveableObject::Reset() {
    rotating = moving = false;
    rotateTarget = {0, 0, 0, 0};
    rotateSpeed = 0;
    rotateCallback = nullptr;
    moveCallback = nullptr;
    moveTarget = {};
    moveSpeed = 0;
    offset = appliedOffset = {};
    checkWater = false;
    waterHeight = 0;
    isInWater = false;
    enterWaterCallBack = nullptr;
    isOnGround = true;
    isKeepGroundH = false;
    ignoreFixGroundHeight = false;
    isWalkFree = false;
    enableQingGong = false;
}

void RGUIMoveableObject::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
}

void RGUIMoveableObject::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

Vector3 RGUIMoveableObject::GetGroundPosition() const {
    // Subtracts appliedOffset and not offset, since the two differ while a new offset is stored
    // but not yet placed. With the ground at 2 and an applied offset of 1.5 the node stands at
    // 3.5, and this gives 2 again.
    return GetTransform()->GetPosition() - appliedOffset;
}

void RGUIMoveableObject::OnUpdate() {
    host::Transform& transform = *GetTransform();
    // A free walk keeps the height it has; every other move goes from the ground under the offset.
    const Vector3 from = isWalkFree ? transform.GetPosition() : GetGroundPosition();
    StepMover(
        transform, {moving, rotating, moveCallback, rotateCallback}, from,
        [this](Vector3 position) { return DoPosition(position); },
        [this](Quaternion rotation) { return DoRotation(rotation); });
}

Vector3 RGUIMoveableObject::DoPosition(Vector3 position) {
    // On fixed ground the distance is measured flat, so a target above or below the path does not
    // slow the walk or keep it from arriving. With ignoreFixGroundHeight the move is a straight
    // line in all three axes.
    Vector3 toTarget = moveTarget - position;
    if (!ignoreFixGroundHeight) toTarget.y = 0;
    const float length = Magnitude(toTarget);
    const Vector3 direction = length > kLeastDirection ? toTarget / length : Vector3();
    const Vector3 step = direction * host::Time::GetUnscaledDeltaTime() * moveSpeed;
    // Closer than a direction can be told, it is there: a step of nothing would never close the gap.
    if (length <= kLeastDirection || SqrMagnitude(step) >= length * length) {
        // A step that would reach or pass the target lands on it instead: at speed 5 and a frame
        // of 0.02 s the step is 0.1, so with 0.08 left the move ends here and does not overshoot.
        position = moveTarget;
        moving = false;
    } else {
        position = position + step;
    }
    // A free walk casts no rays and adds no offset. On arrival the position was replaced by the
    // target, height included, so the node's own height is put back.
    if (isWalkFree) {
        if (SqrMagnitude(position - moveTarget) < kSamePlaceSquare) position.y = GetTransform()->GetPosition().y;
        appliedOffset = {};
        return position;
    }
    // Recorded together with the offset added below, so that the next frame can take the same
    // amount off again.
    appliedOffset = offset;
    return FixToGround(position) + offset;
}

Quaternion RGUIMoveableObject::DoRotation(Quaternion rotation) {
    if (TurnStep(rotation, rotateTarget, rotateSpeed)) rotating = false;
    return rotation;
}

// Replaces a running move without telling its callback; the first step comes with the next update.
void RGUIMoveableObject::MoveTo(Vector3 target, float speed) {
    moveTarget = target;
    moveSpeed = speed;
    moving = true;
}

void RGUIMoveableObject::StopMove() {
    // The flag goes down before the callback runs, so a callback that calls MoveTo keeps its new
    // move. The callback is told even when nothing was moving.
    moving = false;
    Tell(moveCallback, MoveEnd::Stopped);
}

void RGUIMoveableObject::RotateTo(Vector3 point, float speed) {
    const std::optional<Quaternion> facing = FacingTowards(GetTransform()->GetPosition(), point);
    // With no direction to face, a turn already under way goes on and no callback is told.
    if (!facing) return;
    rotateTarget = *facing;
    rotateSpeed = speed;
    rotating = true;
}

void RGUIMoveableObject::StopRotate() {
    rotating = false;
    Tell(rotateCallback, MoveEnd::Stopped);
}

void RGUIMoveableObject::Replace(Vector3 groundPosition) {
    // FixToGround may read the present ground height through appliedOffset, which must still match
    // the transform at that point; it is therefore changed afterwards.
    const Vector3 position = FixToGround(groundPosition) + offset;
    appliedOffset = offset;
    GetTransform()->SetPosition(position);
}

void RGUIMoveableObject::SetPosition(Vector3 position) {
    // The position is meant without the offset. A running move is not stopped and goes on to its
    // target from the new place.
    Replace(position);
}

void RGUIMoveableObject::SetRotation(Quaternion rotation) {
    GetTransform()->SetRotation(rotation);
}

void RGUIMoveableObject::SetOffset(Vector3 value) {
    // Starting from the bare ground keeps offsets from piling up: on ground 2, changing the offset
    // from 1 to 3 moves the node from 3 to 5, not to 6.
    const Vector3 ground = GetGroundPosition();
    offset = value;
    Replace(ground);
}

void RGUIMoveableObject::SetCheckWater(bool value) {
    if (value == checkWater) return;
    checkWater = value;
    // Placed again at once, since the water surface may now count as the ground, or no longer do
    // so.
    Replace(GetGroundPosition());
}

void RGUIMoveableObject::SetWaterHeight(float value) {
    // This is the depth from which the node counts as in water, not the height of the surface; it
    // matters while checkWater is on.
    if (value == waterHeight) return;
    waterHeight = value;
    if (checkWater) Replace(GetGroundPosition());
}

void RGUIMoveableObject::SetEnterWaterCallBack(std::function<void(bool)> callBack) {
    enterWaterCallBack = std::move(callBack);
    if (const std::function<void(bool)> call = enterWaterCallBack) call(isInWater);
}

float RGUIMoveableObject::Height(int layer, Vector3 position) {
    // Wraps any number into 0 to 31, so that the shift stays defined: 33 becomes 1 and -1 becomes
    // 31.
    return HeightByMask(LayerBit(((layer % 32) + 32) % 32), position);
}

float RGUIMoveableObject::HeightByMask(int layerMask, Vector3 position) {
    if (SqrMagnitude(position) < kSamePlaceSquare) position = GetTransform()->GetPosition();
    // The ray falls from high above, so the nearest hit is the highest surface on those layers,
    // even one that lies above the point itself.
    const Ray down{position + Vector3(0, kRayHeight, 0), {0, -1, 0}};
    const RRaycastHit* ground = RaycastNearest(down, kUnlimited, layerMask, hits);
    return ground ? ground->point.y : kNoGround;
}

Vector3 RGUIMoveableObject::FixToGround(Vector3 position) {
    if (ignoreFixGroundHeight) return position;
    float ground = HeightByMask(LayerBit(RGameLayers::GetWalkable()), position);
    if (checkWater) {
        const float water = HeightByMask(LayerBit(RGameLayers::GetWater()), position);
        // With water at 5, ground at 3 and waterHeight 1.5, the depth of 2 counts as in water.
        // Water without ground gives plus infinity and counts too; neither one gives NaN, which
        // compares false and means dry.
        const bool inWater = water - ground > waterHeight;
        const bool changed = inWater != isInWater;
        // Stored before the callback runs, so that a placement made from inside it does not report
        // the same change again.
        isInWater = inWater;
        if (changed && enterWaterCallBack) {
            if (const std::function<void(bool)> call = enterWaterCallBack) call(inWater);
        }
        if (inWater) ground = water;
    }
    if (ground > kNoGround) {
        position.y = ground;
    } else if (isKeepGroundH) {
        // Without ground the height asked for stands, unless isKeepGroundH holds the node at the
        // ground height it has now.
        position.y = GetGroundPosition().y;
    }
    return position;
}

// The fight-scene object.

void RGUIFightSceneObj::Reset() {
    rotating = false;
    rotateTarget = {0, 0, 0, 0};
    rotateSpeed = 0;
    rotateCallback = nullptr;
    moving = false;
    moveCallback = nullptr;
    offset = {};
    curveTime = curveAllTime = 0;
    curveStartPos = {};
}

void RGUIFightSceneObj::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
}

void RGUIFightSceneObj::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

void RGUIFightSceneObj::OnUpdate() {
    host::Transform& transform = *GetTransform();
    StepMover(
        transform, {moving, rotating, moveCallback, rotateCallback}, transform.GetPosition(),
        [this](Vector3 position) { return DoPosition(position); },
        [this](Quaternion rotation) { return DoRotation(rotation); });
}

void RGUIFightSceneObj::MoveTo(Vector3 target, float speed) {
    const Vector3 position = GetTransform()->GetPosition();
    // Heights are flattened to 0 because fixY supplies the height when the position is set.
    moveTarget = {target.x, 0, target.z};
    moveSpeed = speed;
    curveTime = 0;
    curveStartPos = {position.x, 0, position.z};
    moving = true;
    // Distance over speed gives the duration: 6 units at speed 3 take 2 seconds, or 100 fixed
    // steps of 0.02.
    curveAllTime = Distance(curveStartPos, target) / speed;
    // No way to go at no speed: 0 / 0 counts as no time at all.
    if (std::isnan(curveAllTime)) curveAllTime = 0;
}

Vector3 RGUIFightSceneObj::DoPosition(Vector3 position) {
    if (curveAllTime == 0) {
        moving = false;
        return {moveTarget.x, fixY, moveTarget.z};
    }
    curveTime += host::Time::GetFixedDeltaTime();
    const float t = std::clamp(static_cast<float>(curveTime / curveAllTime), 0.0f, 1.0f);
    // The point is computed from the start and the elapsed share, not added up step by step, so
    // rounding does not build up along the way.
    const Vector3 along = curveStartPos + (moveTarget - curveStartPos) * t;
    const auto flatSquare = [](Vector3 a, Vector3 b) { return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z); };
    const float toCurve = flatSquare(position, along), toTarget = flatSquare(position, moveTarget);
    Vector3 point = along;
    // The position is still last frame's. The move ends when the next point is no nearer than the
    // target, as at t = 1, where both are the same point, or when the step would not move the
    // object at all.
    if (toCurve >= toTarget || toCurve == 0) {
        moving = false;
        point = moveTarget;
    }
    return {point.x + offset.x, fixY + offset.y, point.z + offset.z};
}

Quaternion RGUIFightSceneObj::DoRotation(Quaternion rotation) {
    if (TurnStep(rotation, rotateTarget, rotateSpeed)) rotating = false;
    return rotation;
}

void RGUIFightSceneObj::StopMove() {
    moving = false;
    Tell(moveCallback, MoveEnd::Stopped);
}

void RGUIFightSceneObj::RotateTo(Vector3 point, float speed, bool isImmediately) {
    const std::optional<Quaternion> facing = FacingTowards(GetTransform()->GetPosition(), point);
    if (!facing) return;
    if (!isImmediately) {
        rotateTarget = *facing;
        rotateSpeed = speed;
        rotating = true;
        return;
    }
    // An immediate turn also cancels a smooth one in progress, and tells the callback before
    // RotateTo returns.
    GetTransform()->SetRotation(*facing);
    rotating = false;
    Tell(rotateCallback, MoveEnd::Arrived);
}

void RGUIFightSceneObj::StopRotate() {
    rotating = false;
    Tell(rotateCallback, MoveEnd::Stopped);
}

void RGUIFightSceneObj::SetPosition(Vector3 position) {
    // The height passed in is ignored; fixY and the offset decide it.
    GetTransform()->SetPosition({position.x + offset.x, fixY + offset.y, position.z + offset.z});
}

void RGUIFightSceneObj::SetRotation(Quaternion rotation) {
    GetTransform()->SetRotation(rotation);
}

void RGUIFightSceneObj::SetOffset(Vector3 value) {
    offset = value;
    const Vector3 position = GetTransform()->GetPosition();
    GetTransform()->SetPosition({position.x, fixY, position.z});
}

}  // namespace skiff
