/*
 * Runs each shake as a routine on the node's entity, one per active camera, and steps it once a
 * frame. A step writes its offset and turn into a `ShakeState` on the routine's frame; `ApplyMean`
 * blends the states listed for that camera and `Apply` overrides the view matrix. The last result
 * is remembered, so the pre-render pass can rebuild the view from the camera's newest pose.
 * Cancelling stops the routines first, then resets the views at once or starts `CancelRoutine` to
 * fade them. The flags `shaking` and `cancelling` decide which requests are taken.
 */
#include "world/actors/cameras/camera_shake.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/loop/time.h"
#include "host/math/matrix.h"
#include "host/math/random.h"
#include "host/render/camera.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/components/camera.h"

namespace skiff {
namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
/// A period shorter than two frames at 60 Hz would be aliased away.
constexpr float kLeastPeriod = 0.033333335f;
// Floor of `RoundedDuration` in seconds; it also keeps a shake of zero oscillations from having no
// length.
constexpr float kLeastDuration = 0.1f;
constexpr float kLeastSpeed = 0.1f;
/// Below these the oscillation is too small to see, and the shake ends early.
constexpr float kLeastStrength = 0.001f;
constexpr float kLeastMeanLength = 1e-4f;
/// The view of a camera looks down its -z.
constexpr Vector3 kViewFlip{1, 1, -1};

// Shared by all components of this type: the statics reach whichever one awoke last.
struct State {
    RGUICameraShake* instance = nullptr;
} state;

// Rejection sampling: points of the cube outside the sphere are thrown away. About half are
// accepted (pi / 6), so the loop ends after a few tries.
Vector3 InsideUnitSphere() {
    for (;;) {
        const Vector3 point(Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f));
        if (SqrMagnitude(point) <= 1) return point;
    }
}

// Turns a seed component into a direction for one axis; 0.5 itself gives -1.
float SignOf(float seed) {
    return seed > 0.5f ? 1.0f : -1.0f;
}

// Read from the right: world to camera space, then the flip of z, then turn and offset. The shake
// is thus applied in view space, whichever way the camera faces.
Matrix4x4 ShakenView(const host::Camera& camera, Vector3 offset, Quaternion rotation) {
    return Matrix4x4::TRS(offset, rotation, kViewFlip) * camera.GetTransform()->GetWorldToLocalMatrix();
}

}  // namespace

RGUICameraShake* RGUICameraShake::GetInstance() {
    return state.instance;
}

// Without an instance the request is dropped, and the callback is not called.
void RGUICameraShake::Shake(Callback callback) {
    if (state.instance) state.instance->DoShake(state.instance->settings, std::move(callback));
}

void RGUICameraShake::Shake(const Settings& settings, Callback callback) {
    if (state.instance) state.instance->DoShake(settings, std::move(callback));
}

void RGUICameraShake::CancelShake() {
    if (state.instance) state.instance->DoCancelShake();
}

void RGUICameraShake::CancelShake(float time) {
    if (state.instance) state.instance->DoCancelShake(time);
}

float RGUICameraShake::RoundedDuration(int numberOfShakes, float speed) {
    const float period = std::max(kTwoPi / speed, kLeastPeriod);
    float total = period * static_cast<float>(numberOfShakes) * 1000;
    if (std::isfinite(total)) total = Round(total);
    return std::max(total / 1000, kLeastDuration);
}

// Works back from the rounded duration, so that the oscillations fill it exactly: 0.251 s for 2
// shakes gives about 50.07 instead of 50. An infinite duration gives 0, which is raised to the
// least speed. Zero shakes at speed 0 multiply infinity by zero, and the NaN test catches that
// before `std::max` would let it through.
float RGUICameraShake::RoutineSpeed(int numberOfShakes, float speed) {
    const float total = RoundedDuration(numberOfShakes, speed);
    const float speedOfTotal = kTwoPi / (total / static_cast<float>(numberOfShakes));
    return std::isnan(speedOfTotal) ? kLeastSpeed : std::max(speedOfTotal, kLeastSpeed);
}

// The views must be given back before `shakesByCamera` is cleared, since that list is how
// `EndEverything` finds the cameras.
void RGUICameraShake::Release() {
    EndEverything();
    // Another component may have awoken since and taken the place; it must keep it.
    if (state.instance == this) state.instance = nullptr;
    cameraLinkIds.clear();
    cameras.clear();
    settings = {};
    shakesByCamera.clear();
    offsetCache.clear();
    rotationCache.clear();
}

void RGUICameraShake::ReadInPool(int index) {
    const CameraShakeItem& item = RGUICameraShakeComDataPool::GetItem(*this, index);
    cameraLinkIds = item.cameraLinkIds;
    settings = item.settings;
}

// Links that lead to no node or no camera are skipped, so `cameras` may be shorter than
// `cameraLinkIds`, and their indices need not match.
void RGUICameraShake::OnLinkInNodeTree() {
    for (const int16_t linkId : cameraLinkIds) {
        const RGUINode* linked = node->GetLinkEntityNode(linkId);
        const RGUICamera* camera = linked ? linked->GetCom<RGUICamera>() : nullptr;
        if (camera && camera->GetCamera()) cameras.emplace_back(camera->GetCamera());
    }
    offsetCache.reserve(std::max<std::size_t>(cameras.size(), 10));
    rotationCache.reserve(std::max<std::size_t>(cameras.size(), 10));
}

void RGUICameraShake::OnAwakeInNodeTree() {
    state.instance = this;
}

// Cameras are chosen in order: the linked ones, else the one on this node, else the main camera.
// The choice stays in the list after a disable, so enabling again does not look anew.
void RGUICameraShake::OnEnableInNodeTree() {
    if (cameras.empty()) {
        if (const RGUICamera* own = GetCom<RGUICamera>(); own && own->GetCamera())
            cameras.emplace_back(own->GetCamera());
    }
    if (cameras.empty()) {
        if (host::Camera* main = host::Camera::GetMain()) cameras.emplace_back(main);
    }
    if (cameras.empty()) Log::Error("Camera Shake: No cameras assigned in the inspector!");
    RGUIRunners::AddPreRenderCanvasesUpdate(this);
}

void RGUICameraShake::OnDisableInNodeTree() {
    RGUIRunners::RemovePreRenderCanvasesUpdate(this);
    EndEverything();
}

void RGUICameraShake::OnDestroyInNodeTree() {
    EndEverything();
    state.instance = nullptr;
}

// Searches the list itself, because `ShakesOf` would add an entry for a camera that was never
// shaken.
int RGUICameraShake::GetShakeCount(const host::Camera* camera) const {
    for (const CameraShakes& shakes : shakesByCamera) {
        if (shakes.key == camera) return shakes.shakeCount;
    }
    return 0;
}

// One seed serves all cameras, so they swing in the same directions. Each camera's routine gets
// the callback, which therefore runs once per camera that finishes, not once per call.
void RGUICameraShake::DoShake(const Settings& shake, Callback callback) {
    if (!node || !node->GetEntity()) return;
    const Vector3 seed = InsideUnitSphere();
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const Held<host::Camera>& camera = cameras[i];
        if (camera && camera->IsActiveAndEnabled())
            node->GetEntity()->StartRoutine(ShakeRoutine(camera, shake, seed, callback));
    }
}

// Adding an entry may move the vector's contents. A reference from here must not be kept across a
// wait or an event, whose handlers may start a shake on another camera; the routines ask again
// instead.
RGUICameraShake::CameraShakes& RGUICameraShake::ShakesOf(host::Camera& camera) {
    for (CameraShakes& shakes : shakesByCamera) {
        if (shakes.key == &camera) return shakes;
    }
    return shakesByCamera.emplace_back(CameraShakes{&camera, Held<host::Camera>(&camera), {}, 0});
}

void RGUICameraShake::ApplyMean(CameraShakes& shakes) {
    host::Camera* camera = shakes.camera.Get();
    if (shakes.states.empty() || !camera) return;
    Vector3 offset;
    Vector4 sum;
    for (const ShakeState* shake : shakes.states) {
        offset += shake->shakePosition;
        const Vector4 rotation = shake->shakeRotation.ToVector4();
        // A quaternion and its negative are the same turn, so each is added with the sign that
        // lengthens the sum. The first one meets a zero sum and is subtracted, which is harmless:
        // two identity turns sum to w = -2, and normalize to w = -1, still no turn.
        if (Dot(rotation, sum) > 0) {
            sum += rotation;
        } else {
            sum -= rotation;
        }
    }
    offset = -offset / static_cast<float>(shakes.states.size());
    const float length = Magnitude(sum);
    // A sum too short to divide by falls back to the oldest shake's turn.
    const Quaternion mean = length > kLeastMeanLength ? Quaternion(sum / length) : shakes.states.front()->shakeRotation;
    Apply(shakes, {offset, mean.Normalized()});
}

// The held camera must exist; callers test that first. The shake is stored so that
// `OnPreWillRenderCanvases` can apply it again.
void RGUICameraShake::Apply(CameraShakes& shakes, const ViewShake& shake) {
    shakes.applied = shake;
    host::Camera& camera = *shakes.camera.Get();
    camera.SetWorldToCameraMatrix(ShakenView(camera, shake.offset, shake.rotation));
}

// Clearing `applied` matters as much as resetting the matrix, or the pre-render pass would put the
// override back.
void RGUICameraShake::ResetCamera(CameraShakes& shakes) {
    if (host::Camera* camera = shakes.camera.GetObject()) camera->ResetWorldToCameraMatrix();
    shakes.states.clear();
    shakes.applied.reset();
}

// The late pass may have moved a shaken camera since its shake stepped.
void RGUICameraShake::OnPreWillRenderCanvases() {
    for (CameraShakes& shakes : shakesByCamera) {
        if (shakes.applied && shakes.camera && shakes.camera->IsActiveAndEnabled()) Apply(shakes, *shakes.applied);
    }
}

// Life of one shake on one camera: enlist its state, step it until its oscillations are used up or
// too weak, then leave the list and, if it was the last, give the view back. The parameters are
// taken by value because the routine outlives the call that started it.
Routine RGUICameraShake::ShakeRoutine(Held<host::Camera> held, Settings shake, Vector3 seed, Callback callback) {
    const float speed = RoutineSpeed(shake.numberOfShakes, shake.speed);
    // A shake that starts while a timed cancel fades waits for one frame, and does not look again.
    if (cancelling) co_await Wait::NextFrame();
    host::Camera* const camera = held.Get();
    if (!camera) co_return;
    const Vector3 sign(SignOf(seed.x), SignOf(seed.y), SignOf(seed.z));
    // The flag goes up before the event, so handlers already see `IsShaking()` as true. A shake
    // that finds it up raises nothing.
    if (!std::exchange(shaking, true)) cameraShakeStarted();
    ++ShakesOf(*camera).shakeCount;

    float shakeDistance = shake.distance;
    float rotationStrength = 1;
    int shakesLeft = shake.numberOfShakes;
    float cycleStart = host::Time::GetTime();
    // Read once: a time scale that changes during the shake does not alter its amplitude.
    const float scale = shake.multiplyByTimeScale ? host::Time::GetTimeScale() : 1;
    ShakeState own{{}, Quaternion::Identity()};
    ShakesOf(*camera).states.push_back(&own);
    // A routine may be stopped at any wait, and its state must not outlive it in the camera's list.
    const struct Enlisted {
        // After a normal end the state is already erased and this finds nothing; it does its work
        // when the routine is stopped at a wait.
        ~Enlisted() { std::erase(owner.ShakesOf(camera).states, &shake); }
        RGUICameraShake& owner;
        host::Camera& camera;
        ShakeState& shake;
    } enlisted{*this, *camera, own};

    const Vector3 amount = shake.shakeAmount, turn = shake.rotationAmount;
    // A channel with a zero amount passes, so it cannot end the shake; otherwise the first channel
    // to become too weak ends both. With distance 0.1 and decay 0.2 the offset falls below 0.001
    // after 21 oscillations, if the count allows that many.
    const auto isStrong = [&] {
        return (turn == Vector3::Zero() || rotationStrength > kLeastStrength) &&
               (amount == Vector3::Zero() || shake.distance == 0 || shakeDistance > kLeastStrength);
    };
    // A camera that was destroyed is left alone from then on; one put away goes on shaking, and shows it when back.
    while (shakesLeft > 0 && isStrong() && held) {
        const float t = (host::Time::GetTime() - cycleStart) * speed;
        const float s = std::sin(t), k = std::cos(t);
        // Sine on x and z against cosine on y makes the camera circle instead of moving along a
        // line. At phase 0 the offset is wholly on y, so the first frame is already displaced. The
        // turn swaps the two functions.
        own.shakePosition =
            Vector3(s * sign.x * amount.x, k * sign.y * amount.y, s * sign.z * amount.z) * shakeDistance * scale;
        own.shakeRotation = Quaternion::Euler(Vector3(k * sign.x * turn.x, s * sign.y * turn.y, k * sign.z * turn.z) *
                                              rotationStrength * scale);
        ApplyMean(ShakesOf(*camera));
        // Tested after the view is applied, so an oscillation ends on the first frame past a full
        // turn, and the excess time is dropped.
        if (t > kTwoPi) {
            cycleStart = host::Time::GetTime();
            // The amplitude falls in steps between oscillations: decay 0.2 gives 1, 0.8, 0.64. A
            // decay of 1 or more leaves nothing after the first.
            if (shake.decay >= 0) {
                const float fall = 1 - std::min(shake.decay, 1.0f);
                shakeDistance *= fall;
                rotationStrength *= fall;
            }
            --shakesLeft;
        }
        // Reports the blend of all shakes on the camera, not this one's share.
        if (const std::optional<ViewShake>& applied = ShakesOf(*camera).applied)
            cameraShake(camera, applied->offset, applied->rotation);
        co_await Wait::NextFrame();
    }

    // Gone before the callback runs, which may start a shake that mixes with the ones still running.
    CameraShakes& shakes = ShakesOf(*camera);
    std::erase(shakes.states, &own);
    // While others still run on this camera, the view is left to them.
    if (--shakes.shakeCount == 0) {
        shaking = false;
        ResetCamera(shakes);
        allCameraShakesCompleted();
    }
    if (callback) callback();
}

// Ends at once, without running the shakes' callbacks or raising `allCameraShakesCompleted`. A
// timed cancel in progress is left to finish.
void RGUICameraShake::DoCancelShake() {
    if (!shaking || cancelling) return;
    shaking = false;
    if (node && node->GetEntity()) node->GetEntity()->StopAllRoutines();
    for (const Held<host::Camera>& camera : cameras) {
        if (!camera.GetObject()) continue;
        CameraShakes& shakes = ShakesOf(*camera.GetObject());
        // Stopped routines never reach their own decrement, so the count is cleared here.
        shakes.shakeCount = 0;
        ResetCamera(shakes);
    }
}

// The old routines are stopped before the fade starts, or they would overwrite its views and the
// fade would be stopped with them.
void RGUICameraShake::DoCancelShake(float time) {
    if (!shaking || cancelling || !node || !node->GetEntity()) return;
    node->GetEntity()->StopAllRoutines();
    node->GetEntity()->StartRoutine(CancelRoutine(time));
}

Routine RGUICameraShake::CancelRoutine(float time) {
    offsetCache.clear();
    rotationCache.clear();
    for (const Held<host::Camera>& held : cameras) {
        Vector3 offset;
        Quaternion rotation;
        if (host::Camera* camera = held.Get()) {
            // What the shake adds in front of the camera's own view: an offset and a turn in view space.
            const Matrix4x4 added = camera->GetWorldToCameraMatrix() * camera->GetTransform()->GetLocalToWorldMatrix() *
                                    Matrix4x4::Scale(kViewFlip);
            // The camera's pose cancels out of the product, and the second flip undoes the one in
            // `ShakenView`. What remains is a pure offset and turn, whose third and second columns
            // are its forward and up.
            offset = added.GetPosition();
            rotation = Quaternion::LookRotation(added.GetColumn(2).XYZ(), added.GetColumn(1).XYZ());
            CameraShakes& shakes = ShakesOf(*camera);
            shakes.shakeCount = 0;
            shakes.states.clear();
        }
        // A missing camera gets an entry too, because the fade reads the caches by the camera's
        // index.
        offsetCache.push_back(offset);
        rotationCache.push_back(rotation);
    }
    cancelling = true;
    // The fade reports each camera's view under the camera of the shake's own node, which it may not have.
    const RGUICamera* ownCamera = GetCom<RGUICamera>();
    const Held<host::Camera> own(ownCamera ? ownCamera->GetCamera() : nullptr);
    // With a time of zero or less the body never runs and the views go back at once. Otherwise the
    // first frame shows the full shake; for a time of 0.5, at 0.125 s 75% of the offset is left.
    for (float elapsed = 0; elapsed < time; elapsed += host::Time::GetDeltaTime()) {
        const float fraction = std::clamp(elapsed / time, 0.0f, 1.0f);
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            // Asked anew each frame, as a camera may be destroyed during the fade.
            if (!cameras[i]) continue;
            // Towards no turn at all: the camera's own view already holds its rotation.
            const Vector3 offset = offsetCache[i] * (1 - fraction);
            const Quaternion rotation = Quaternion::Slerp(rotationCache[i], Quaternion::Identity(), fraction);
            Apply(ShakesOf(*cameras[i].Get()), {offset, rotation});
            cameraShake(own.Get(), offset, rotation);
        }
        co_await Wait::NextFrame();
    }
    // Only the views go back: a shake that started during the fade keeps its state, and shows again next frame.
    for (const Held<host::Camera>& held : cameras) {
        host::Camera* camera = held.GetObject();
        if (!camera) continue;
        camera->ResetWorldToCameraMatrix();
        ShakesOf(*camera).applied.reset();
    }
    shaking = false;
    cancelling = false;
}

// Also ends a running fade, which `DoCancelShake()` leaves alone. Disable, destroy and release
// each call it; once the flags are down, a repeated call returns at the first line.
void RGUICameraShake::EndEverything() {
    if (!shaking && !cancelling) return;
    if (node && node->GetEntity()) node->GetEntity()->StopAllRoutines();
    for (CameraShakes& shakes : shakesByCamera) {
        shakes.shakeCount = 0;
        ResetCamera(shakes);
    }
    shaking = false;
    cancelling = false;
}

void RGUICameraShake::GetInspectorInfo(InspectorInfo& info) const {
    // Empties the list first, so that a reused `info` does not gather cameras from earlier calls.
    info = {{}, settings};
    for (const Held<host::Camera>& camera : cameras) info.cameras.push_back(camera.Get());
}

}  // namespace skiff
