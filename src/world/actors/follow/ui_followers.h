#pragma once

#include "host/math/quaternion.h"
#include "object/data/data_pool.h"
#include "world/actors/cameras/held.h"

namespace skiff {

namespace host {
class Camera;
class Transform;
}  // namespace host

class RGUICanvas;
class RGUIRectTransform;
class RGUIText;

struct UIFollowTargetItem {
    static constexpr std::string_view kPoolName = "RGUIUIFollowTargetComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Link("canvas", canvasLinkId);
    }

    int16_t canvasLinkId = 0;
};
using RGUIUIFollowTargetComDataPool = ComDataPool<UIFollowTargetItem>;

/// Places a UI element over a 3D target: the target is projected through the main camera, or a game camera that Lua
/// gives, and the screen point is put on the element's own plane. It runs just before the UI pass, so that the moved
/// element is laid out in the same frame, and only when the target or the camera moved. It never hides: while the
/// target is behind the camera it stands still.
class RGUIUIFollowTarget final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::UIFollowTarget;

    /// Where a world position shows on the rect's plane; (0, 0, 0) without a rect, canvas or camera, or for a canvas
    /// of another render mode than the three.
    static Vector3 CalculateScreenPosition(host::Camera* camera, RGUICanvas* canvas, RGUIRectTransform* rect,
                                           Vector3 worldPosition);
    /// The same for the rect transform of a host transform's node.
    static Vector3 CalculateScreenPosition(host::Camera* camera, RGUICanvas* canvas, host::Transform* transform,
                                           Vector3 worldPosition);

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnPreWillRenderCanvases() override { Place(); }

    host::Transform* GetTarget() const;
    void SetTarget(host::Transform* value);
    host::Camera* GetCamera() const;
    void SetCamera(host::Camera* value);
    RGUICanvas* GetCanvas() const;
    void SetCanvas(RGUICanvas* value);
    void SetIsFixVisible(bool isFix) { isFixVis = isFix; }

    struct InspectorInfo {
        host::Transform* target = nullptr;
        host::Camera* gameCamera = nullptr;
        RGUICanvas* canvas = nullptr;
    };
    /// What the inspector shows: the target, the camera and the canvas as they stand.
    void GetInspectorInfo(InspectorInfo& info) const { info = {GetTarget(), GetCamera(), GetCanvas()}; }

private:
    bool IsVisible() const;
    void Place();

    int16_t canvasLinkId = 0;
    Held<host::Transform> target;
    Held<host::Camera> gameCamera;
    Handle<RGUICanvas> canvas;
    Handle<RGUIRectTransform> rectTransform;
    Vector3 lastTargetPos;
    Vector3 lastCameraPos;
    bool isFixVis = false;
};

struct UIFollowDistanceItem {
    static constexpr std::string_view kPoolName = "RGUIUIFollowDistanceComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float("minDistance", minDistance, 10);
        f.Float("maxDistance", maxDistance, 30);
        f.Float("fadeTime", fadeTime, 0.2f);
    }

    float minDistance = 0;
    float maxDistance = 0;
    float fadeTime = 0;
};
using RGUIUIFollowDistanceComDataPool = ComDataPool<UIFollowDistanceItem>;

/// Scales its node by the main camera's distance to a target: whole up to the least distance, half at the most, gone
/// beyond it or behind the camera. Once a size shows, a new one between fades in over the fade time (with none, it
/// waits until the node was hidden or whole), and a canvas on the node rises in order with its size. The enabled
/// instances take turns: with N of them each measures once every N frames.
class RGUIUIFollowDistance final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::UIFollowDistance;

    /// A run's count of enabled instances starts at none.
    static void OnGameStop();
    static int GetTotalCount();

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;

    float GetMaxDistance() const { return item.maxDistance; }
    void SetMaxDistance(float value);
    host::Transform* GetTargetTransform() const;
    void SetTargetTransform(host::Transform* value);
    Vector3 GetWantedScale() const { return localScale; }

    using InspectorInfo = UIFollowDistanceItem;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = item; }

private:
    bool IsVisible() const;
    void CheckDistance();
    void UpdateScale(bool isAtOnce);
    void SetScaleNow(Vector3 scale);

    UIFollowDistanceItem item;
    Held<host::Transform> targetTransform;
    float sqrtMinDistance = 0;
    float sqrtMaxDistance = 0;
    float offset = 0;
    Vector3 lastTargetPos;
    Vector3 lastCameraPos;
    Handle<RGUICanvas> canvas;
    int sortingOrderBegin = 0;
    Vector3 localScale;
    float timer = -1;
    float fadeTimeMultiplier = 0;
    int updateNumber = 0;
    bool isCounted = false;
};

struct UIAttachNameItem {
    static constexpr std::string_view kPoolName = "RGUIUIAttachNameComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Link("target", targetLinkId);
        f.Link("parent", parentLinkId);
    }

    int16_t targetLinkId = 0;
    int16_t parentLinkId = 0;
};
using RGUIUIAttachNameComDataPool = ComDataPool<UIAttachNameItem>;

/// Keeps its node at a target's world position, through its own parent, and at another transform's local scale; its
/// text shows only while the target is active.
class RGUIUIAttachName final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::UIAttachName;

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnLateUpdate() override { Place(); }

    host::Transform* GetTarget() const;
    void SetTarget(host::Transform* value);
    host::Transform* GetParent() const;
    void SetParent(host::Transform* value);

    struct InspectorInfo {
        host::Transform* target = nullptr;
        host::Transform* parent = nullptr;
    };
    /// What the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {GetTarget(), GetParent()}; }

private:
    void Place();

    UIAttachNameItem item;
    Held<host::Transform> target;
    Held<host::Transform> parent;
    Handle<RGUIText> textComponent;
    Vector3 lastCaclPos{-99999, -99999, -99999};
};

struct AttachTransformItem {
    static constexpr std::string_view kPoolName = "RGUIAttachTransformComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Link("target", targetLinkId);
        f.Float4Id("offset", offset, {}, fields::Width::Int);
        f.Float4Id("rotation", rotation, {}, fields::Width::Int);
    }

    int16_t targetLinkId = -1;
    Vector4 offset;
    /// Euler angles, in degrees.
    Vector4 rotation;
};
using RGUIAttachTransformComDataPool = ComDataPool<AttachTransformItem>;

/// Glues its node to a target with an offset and a turn in the target's own space, every late update.
class RGUIAttachTransform final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::AttachTransform;

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnLateUpdate() override;

    host::Transform* GetTarget() const;
    void SetTarget(host::Transform* value);
    Vector3 GetOffset() const { return offset; }
    void SetOffset(Vector3 value) { offset = value; }
    Vector3 GetRotation() const { return rotation; }
    void SetRotation(Vector3 value) { rotation = value; }

    struct InspectorInfo {
        host::Transform* target = nullptr;
        Vector3 offset;
        Vector3 rotation;
    };
    /// What the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {GetTarget(), offset, rotation}; }

private:
    int16_t targetLinkId = -1;
    Held<host::Transform> target;
    Vector3 offset;
    Vector3 rotation;
};

struct UIFightSceneFollowItem {
    static constexpr std::string_view kPoolName = "RGUIUIFightSceneFollowComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Link("target", targetLinkId);
        f.Link("gameCamera", gameCameraLinkId);
        f.Link("canvas", canvasLinkId);
    }

    int16_t targetLinkId = 0;
    int16_t gameCameraLinkId = 0;
    int16_t canvasLinkId = 0;
};
using RGUIUIFightSceneFollowComDataPool = ComDataPool<UIFightSceneFollowItem>;

/// A follower of a fight scene seen through a game camera. It links its target, camera and canvas; nothing gives it
/// the canvas rect and fixed view that its placement needs, so it never moves its node.
class RGUIUIFightSceneFollow final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::UIFightSceneFollow;

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;

    host::Camera* GetCamera() const;
    host::Transform* GetTarget() const;

    RGUICanvas* GetCanvas() const;

    struct InspectorInfo {
        host::Transform* target = nullptr;
        host::Camera* camera = nullptr;
        RGUICanvas* canvas = nullptr;
    };
    /// What the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {GetTarget(), GetCamera(), GetCanvas()}; }

private:
    UIFightSceneFollowItem item;
    Held<host::Transform> target;
    Held<host::Camera> gameCamera;
    Handle<RGUICanvas> canvas;
};

}  // namespace skiff
