/*
 * Moves a node frame by frame towards a followed target or a fixed point and reports the arrival
 * through two callbacks. Play stores the callbacks and resets the flight state; while the node is
 * enabled, OnUpdate passes each frame to Fly until arrival, then counts down the delay that leads
 * to Finish. The stored callbacks double as the running flag: Finish empties them, so later
 * updates do nothing until another Play.
 */
#include "world/effects/projectile.h"

#include "host/base/numeric.h"
#include "host/loop/time.h"
#include "host/scene/transform.h"
#include "object/data/data.h"
#include "object/runners.h"

namespace skiff {

void RGUIProjectileSingle::Release() {
    settings = {};
    bundleName.clear();
    assetName.clear();
    target = {};
    hited = complete = nullptr;
    startPosition = normalPosition = targetPosition = {};
    currentSpeed = checkDealyTime = 0;
    isEnd = false;
}

void RGUIProjectileSingle::ReadInPool(int index) {
    settings = RGUIProjectileSingleComDataPool::GetItem(*this, index);
    bundleName = rguiData->GetString(settings.bundleNameID);
    assetName = rguiData->GetString(settings.assetNameID);
}

void RGUIProjectileSingle::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
}

void RGUIProjectileSingle::OnDisableInNodeTree() {
    // The flight state is left alone, so a flight interrupted by disabling goes on from the same
    // path point once updates resume.
    RGUIRunners::RemoveUpdate(this);
}

void RGUIProjectileSingle::Play(host::Transform* newTarget, std::function<void()> newHited,
                                std::function<void()> newComplete, Vector3 fixPos) {
    target.Set(newTarget);
    hited = std::move(newHited);
    complete = std::move(newComplete);
    startPosition = normalPosition = GetTransform()->GetPosition();
    currentSpeed = settings.speed;
    if (!newTarget) targetPosition = fixPos;
    checkDealyTime = 0;
    isEnd = false;
}

void RGUIProjectileSingle::OnUpdate() {
    if (!hited && !complete) return;
    const float deltaTime = host::Time::GetDeltaTime();
    if (!isEnd) return Fly(deltaTime);
    if (checkDealyTime > 0) {
        // With a delay of 0.25 s and frames of 0.1 s the timer goes 0.15, 0.05, -0.05, so the
        // callbacks run on the third update after the arrival.
        checkDealyTime -= deltaTime;
        if (checkDealyTime <= 0) Finish();
    }
}

void RGUIProjectileSingle::Fly(float deltaTime) {
    constexpr float kLeastDistance = 1e-5f;
    host::Transform& transform = *GetTransform();
    if (host::Transform* current = target.Get()) targetPosition = current->GetPosition();
    currentSpeed += settings.acceleration * deltaTime;
    const Vector3 toTarget = targetPosition - normalPosition;
    const float distance = Magnitude(toTarget);
    const Vector3 direction = distance > kLeastDistance ? toTarget / distance : Vector3();
    const Vector3 step = direction * (currentSpeed * deltaTime);

    // A step as long as the remaining distance or longer counts as arrival, so the node lands on
    // the target instead of overshooting it.
    if (SqrMagnitude(step) < distance * distance) {
        normalPosition += step;
        const float flight = Magnitude(targetPosition - startPosition);
        // Uses the distance before this step: with a flight of 10 and 9.4 left, t is 0.06. A
        // moving target changes both lengths, so t need not grow evenly.
        const float t = flight > kLeastDistance ? 1 - distance / flight : 1;
        Vector3 position = normalPosition;
        if (!Approximately(settings.moveXMultiplier, 0))
            position += Cross(direction, Vector3::Up()) * (settings.moveXMultiplier * settings.moveXCurve.Evaluate(t));
        if (!Approximately(settings.moveYMultiplier, 0))
            position += Vector3::Up() * (settings.moveYMultiplier * settings.moveYCurve.Evaluate(t));
        transform.SetPosition(position);
        transform.LookAt(targetPosition);
        return;
    }
    transform.SetPosition(targetPosition);
    isEnd = true;
    if (settings.delayTriggerTime > 0) {
        checkDealyTime = settings.delayTriggerTime;
    } else {
        Finish();
    }
}

void RGUIProjectileSingle::Finish() {
    checkDealyTime = 0;
    // Either callback may destroy this component, or play it again with callbacks of its own.
    const std::function<void()> hit = std::exchange(hited, nullptr);
    // Both callbacks are in locals before either runs, so `done` still belongs to this flight if
    // `hit` starts another, and no member is touched afterwards.
    const std::function<void()> done = std::exchange(complete, nullptr);
    if (hit) hit();
    if (done) done();
}

}  // namespace skiff
