/*
 * Turns a tap on the screen into a click on the owner of the nearest clickable part or, when no
 * owned part is hit, into the ground event with the nearest walkable hit. Parts find their owner
 * at link time and join its list on awake, which lets the owner switch their colliders together.
 * The manager subscribes to the bridge's taps on awake and hands them to the pick with its camera
 * and layer masks. The hit buffers are file-wide, so a nested pick overwrites them.
 */
#include "world/actors/cameras/tap_picking.h"

#include <array>
#include <limits>

#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "platform/bridge.h"
#include "world/actors/cameras/nearest_hit.h"
#include "world/physics/colliders.h"

namespace skiff {
namespace {

constexpr float kUnlimited = std::numeric_limits<float>::infinity();
/// The host colliders that a part switches.
constexpr ComType kColliderKinds[] = {ComType::RBoxCollider, ComType::RCapsuleCollider, ComType::RMeshCollider};

struct State {
    RGUIClickManager* instance = nullptr;
    std::array<RRaycastHit, TapPicking::kHitCount> clickableHits;
    std::array<RRaycastHit, TapPicking::kHitCount> sceneHits;
} state;

RGUIClickableObject* OwnerOf(const RRaycastHit& hit) {
    // Follows hit, node, part and owner in turn; a gap at any step gives null, which Pick takes as
    // a hit to ignore.
    const RGUINode* node = hit.transform ? RGUINodeTree::GetNodeInGo(hit.transform->GetGameObject()) : nullptr;
    const RGUIClickable* part = node ? node->GetCom<RGUIClickable>() : nullptr;
    return part ? part->GetOwner() : nullptr;
}

}  // namespace

void RGUIClickableObject::Release() {
    clickables.clear();
    clickListener = nullptr;
    clickable = true;
}

void RGUIClickableObject::SetClickable(bool enabled) {
    // Stored as well as passed on, because AddClickable applies this flag to parts that join
    // later. TriggerClick does not consult it.
    clickable = enabled;
    for (const Handle<RGUIClickable>& part : clickables) {
        if (part) part->SetClickable(enabled);
    }
}

void RGUIClickableObject::AddClickable(RGUIClickable& part) {
    part.SetClickable(clickable);
    clickables.emplace_back(&part);
}

void RGUIClickableObject::RemoveClickable(RGUIClickable& part) {
    std::erase(clickables, Handle<RGUIClickable>(&part));
}

void RGUIClickableObject::TriggerClick() {
    // The listener may release this object, so take a copy before calling it.
    if (const std::function<void()> listener = clickListener) listener();
}

void RGUIClickable::Release() {
    owner = nullptr;
    colliders.clear();
    isListed = false;
    owenerLinkId = 0;
}

void RGUIClickable::GetInspectorInfo(InspectorInfo& info) const {
    const RGUIClickableObject* object = owner.Get();
    host::GameObject* gameObject = object && object->node ? object->node->GetGameObject() : nullptr;
    info.ownerTrans = gameObject ? gameObject->GetTransform() : nullptr;
}

void RGUIClickable::OnLinkInNodeTree() {
    const RGUINode* linked = node->GetLinkEntityNode(owenerLinkId);
    owner = linked ? linked->GetCom<RGUIClickableObject>() : nullptr;
}

void RGUIClickable::OnAwakeInNodeTree() {
    colliders.clear();
    for (const ComType kind : kColliderKinds) {
        if (RGUICom* collider = node->GetCom(kind)) colliders.emplace_back(collider);
    }
    // The colliders must be gathered before joining, since AddClickable at once switches them to
    // the owner's state: a part that awakes under a disabled owner starts with its colliders off.
    if (owner) {
        owner->AddClickable(*this);
        isListed = true;
    }
}

void RGUIClickable::OnDestroyInNodeTree() {
    if (owner && std::exchange(isListed, false)) owner->RemoveClickable(*this);
}

void RGUIClickable::SetClickable(bool enabled) {
    for (const Handle<RGUICom>& collider : colliders) {
        if (collider) collider->SetIsEnabled(enabled);
    }
}

void TapPicking::Pick(host::Camera* camera, Vector2 screenPosition, int clickableMask, int walkableMask,
                      ClickGroundEvent& groundEvent) {
    if (!camera) return;
    // Brings the colliders up to date with transforms that have moved, so the ray meets things
    // where they now stand.
    RPhysics::SyncTransforms();
    const Ray ray = camera->ScreenPointToRay({screenPosition.x, screenPosition.y, 0});

    const int count = RPhysics::RaycastAll(ray.origin, ray.direction, kUnlimited, clickableMask, state.clickableHits);
    RGUIClickableObject* picked = nullptr;
    float best = kUnlimited;
    for (const RRaycastHit& hit : std::span(state.clickableHits).first(count)) {
        // The hits need no particular order. With hits at 7, 3 and 5, where the one at 3 has no
        // owner, 7 is taken, 3 leaves best at 7, and 5 wins. On equal distances the earlier hit
        // stays.
        if (hit.distance >= best) continue;
        if (RGUIClickableObject* owner = OwnerOf(hit)) {
            picked = owner;
            best = hit.distance;
        }
    }
    // A click ends the pick even if walkable ground lies nearer along the ray, because the first
    // cast tests the clickable mask alone.
    if (picked) {
        picked->TriggerClick();
        return;
    }

    const RRaycastHit* ground = RaycastNearest(ray, kUnlimited, walkableMask, state.sceneHits);
    if (ground) {
        // A listener may change the buffer by tapping again, so hand over a copy.
        const RRaycastHit hit = *ground;
        groundEvent(hit);
    }
}

RGUIClickManager* RGUIClickManager::GetInstance() {
    return state.instance;
}

void RGUIClickManager::Release() {
    Unsubscribe();
    lookCamera = nullptr;
    clickGroundEvent.Clear();
    state.instance = nullptr;
}

void RGUIClickManager::OnAwakeInNodeTree() {
    state.instance = this;
    lookCamera = GetGameObject()->GetComponent<host::Camera>();
    // The subscription captures this and is keyed by it, so it must be removed before the manager
    // goes; both Release and OnDestroyInNodeTree do so.
    WebGLBridge::On_SimpleTap.Add(this, [this](int finger, Vector2 position) { HandleOnTap(finger, position); });
}

void RGUIClickManager::OnDestroyInNodeTree() {
    state.instance = nullptr;
    Unsubscribe();
}

void RGUIClickManager::Unsubscribe() {
    WebGLBridge::On_SimpleTap.RemoveAll(this);
}

void RGUIClickManager::HandleOnTap(int /*fingerIndex*/, Vector2 position) {
    if (!lookCamera) return;
    const auto& layers = WebGLBridge::GameLayers;
    TapPicking::Pick(lookCamera.Get(), position, LayerBit(layers.Clickable), LayerBit(layers.Walkable),
                     clickGroundEvent);
}

}  // namespace skiff
