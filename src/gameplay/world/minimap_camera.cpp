/*
 * Caches the minimap camera's view and uses it to convert between world positions and map
 * coordinates. Refresh fills the cache, and both conversions read only that, so a camera that
 * moves or changes size needs another Refresh. The hooks at the end let scene nodes attach and
 * detach the component.
 */
#include "gameplay/world/minimap_camera.h"

#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "scene/nodes/scene_node_tree.h"

namespace skiff::Vantrel {
void MinimapCamera::Awake() {
    instance = this;
    mapCamera = GetGameObject()->GetComponent<host::Camera>();
    if (mapCamera) mapCamera->SetEnabled(false);
    Refresh();
}

void MinimapCamera::OnRemoved() {
    instance = nullptr;
    mapCamera = nullptr;
}

void MinimapCamera::Refresh() {
    if (!mapCamera && GetGameObject()) mapCamera = GetGameObject()->GetComponent<host::Camera>();
    if (mapCamera) {
        cameraOrthSize = mapCamera->GetOrthographicSize();
        const Vector3 position = mapCamera->GetTransform()->GetPosition();
        // A camera at x 100, z 50 with half-size 40 gives the corner (60, 10), from which
        // `GetViewCentre` gets (100, 0, 50) back.
        cameraOrigin = {position.x - cameraOrthSize, position.z - cameraOrthSize};
    }
    // The casts keep the fraction: a map 1024 wide and 512 high gives 0.5, where integer division
    // would give 0.
    cameraOrthRadio = static_cast<float>(mapTextureHeight) / static_cast<float>(mapTextureWidth);
    // There is no edit mode here: the client always plays.
    if (snapEulerAnglesY == 0 && GetTransform()) snapEulerAnglesY = GetTransform()->GetEulerAngles().y;
}

// The scene engine maps its own minimap camera node the same way, from the camera's centre.
Vector3 MinimapCamera::GetViewCentre() const {
    return {cameraOrigin.x + cameraOrthSize, 0, cameraOrigin.y + cameraOrthSize};
}

Vector2 MinimapCamera::TransformWorldToUV(Vector3 position) const {
    return WorldToMinimapUV(position, GetViewCentre(), cameraOrthSize, cameraOrthRadio, snapEulerAnglesY);
}

Vector3 MinimapCamera::TransformUVToWorld(Vector2 uv) const {
    // Must take the same four view values as `TransformWorldToUV`, or the two would stop undoing
    // each other.
    return MinimapUVToWorld(uv, GetViewCentre(), cameraOrthSize, cameraOrthRadio, snapEulerAnglesY);
}

void InstallMinimapCameraHooks() {
    RSceneNodeTree::minimapCameraHooks = {
        .attach = [](host::GameObject& object, const SceneCameraItem& record) -> host::Component* {
            auto* minimap = object.GetOrAddComponent<MinimapCamera>();
            minimap->SetMapTextureWidth(record.minimapTextureWidth);
            minimap->SetMapTextureHeight(record.minimapTextureHeight);
            minimap->SetSnapEulerAnglesY(record.minimapSnapEulerAnglesY);
            // Follows the setters because they only store: the ratio is worked out here, and a
            // recorded snap angle of 0 is replaced by the object's yaw.
            minimap->Refresh();
            return minimap;
        },
        .detach = [](host::Component& minimap) { minimap.Destroy(); },
    };
}

}  // namespace skiff::Vantrel
