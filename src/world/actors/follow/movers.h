#pragma once

#include <functional>

#include "host/math/quaternion.h"
#include "object/com.h"

namespace skiff {

namespace host {
class GameObject;
}

/// What a move or a turn tells its callback: 1 when it got there, 0 when it was stopped.
enum class MoveEnd : int { Stopped = 0, Arrived = 1 };

/// Moves a scene object under Lua's direction, without tweens: straight moves at a steady speed in unscaled time,
/// turns towards a point, and a height that follows the highest walkable ground (or water) under it, plus an offset.
/// It has no record.
class RGUIMoveableObject final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::MoveableObject;
    using Callback = std::function<void(int)>;

    /// Gives the object's node a moveable object, switched on; nothing for an object without a node.
    static void AddTo(host::GameObject* object);
    /// Takes the node's moveable object away: a node keeps its components until its release, so it is switched off
    /// and forgets its moves, callbacks and settings, and a later `AddTo` starts it afresh.
    static void RemoveFrom(host::GameObject* object);

    void Release() override { Reset(); }
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;

    void MoveTo(Vector3 target, float speed);
    void StopMove();
    void RotateTo(Vector3 point, float speed);
    void StopRotate();
    void SetPosition(Vector3 position);
    void SetRotation(Quaternion rotation);
    void SetOffset(Vector3 value);
    Vector3 GetOffset() const { return offset; }
    float GetOffsetY() const { return offset.y; }
    /// The highest ground under a point on one layer; minus infinity where there is none.
    float Height(int layer, Vector3 position);
    void SetIsKeepGroundH(bool isKeep) { isKeepGroundH = isKeep; }
    void SetRotateCallback(Callback callback) { rotateCallback = std::move(callback); }
    void SetMoveCallback(Callback callback) { moveCallback = std::move(callback); }
    /// Tells it the present state at once.
    void SetEnterWaterCallBack(std::function<void(bool)> callBack);
    void Reset();

    bool GetCheckWater() const { return checkWater; }
    void SetCheckWater(bool value);
    float GetWaterHeight() const { return waterHeight; }
    void SetWaterHeight(float value);
    bool IsOnGround() const { return isOnGround; }
    bool IsMoving() const { return moving; }
    bool IsRotating() const { return rotating; }

    Vector3 FixToGround(Vector3 position);
    /// Where `position` is (0, 0, 0), under the node.
    float HeightByMask(int layerMask, Vector3 position);

    bool isWalkFree = false;
    bool enableQingGong = false;
    bool ignoreFixGroundHeight = false;

private:
    Vector3 DoPosition(Vector3 position);
    Quaternion DoRotation(Quaternion rotation);
    /// Puts the node on the ground under a position that holds no offset, and adds the offset.
    void Replace(Vector3 groundPosition);
    /// The node's position less the offset that it holds.
    Vector3 GetGroundPosition() const;

    bool rotating = false;
    bool moving = false;
    Quaternion rotateTarget{0, 0, 0, 0};
    float rotateSpeed = 0;
    Callback rotateCallback;
    Callback moveCallback;
    Vector3 moveTarget;
    float moveSpeed = 0;
    Vector3 offset;
    /// What the node's position holds of the offset, so that a step or a re-placement adds it only once.
    Vector3 appliedOffset;
    bool checkWater = false;
    float waterHeight = 0;
    bool isInWater = false;
    std::function<void(bool)> enterWaterCallBack;
    bool isOnGround = true;
    bool isKeepGroundH = false;
};

/// Moves an object of a fight scene on a plane of fixed height: timed straight moves of distance over speed, one
/// fixed step a frame whatever the frame rate, and smooth or immediate turns.
class RGUIFightSceneObj final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::FightSceneObj;
    using Callback = RGUIMoveableObject::Callback;

    void Release() override { Reset(); }
    void NoneReadInPool() override { Reset(); }
    void ReadInPool(int) override { Reset(); }
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;

    void MoveTo(Vector3 target, float speed);
    void StopMove();
    void RotateTo(Vector3 point, float speed, bool isImmediately);
    void StopRotate();
    void SetPosition(Vector3 position);
    void SetRotation(Quaternion rotation);
    void SetOffset(Vector3 value);
    Vector3 GetOffset() const { return offset; }
    float GetOffsetY() const { return offset.y; }
    void SetFixY(float value) { fixY = value; }
    void SetRotateCallback(Callback callback) { rotateCallback = std::move(callback); }
    void SetMoveCallback(Callback callback) { moveCallback = std::move(callback); }
    void Reset();
    Vector3 FixToGround(Vector3 position) const { return {position.x, fixY, position.z}; }

    bool IsMoving() const { return moving; }
    float GetCurveAllTime() const { return curveAllTime; }

private:
    Vector3 DoPosition(Vector3 position);
    Quaternion DoRotation(Quaternion rotation);

    bool rotating = false;
    Quaternion rotateTarget{0, 0, 0, 0};
    float rotateSpeed = 0;
    Callback rotateCallback;
    bool moving = false;
    // These three keep their values into the next pooled life.
    Vector3 moveTarget;
    float moveSpeed = 0;
    float fixY = 0;
    Callback moveCallback;
    Vector3 offset;
    /// Kept in double, so that a hundred fixed steps of 0.02 make 2 exactly enough.
    double curveTime = 0;
    float curveAllTime = 0;
    Vector3 curveStartPos;
};

}  // namespace skiff
