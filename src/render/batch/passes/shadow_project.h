#pragma once

#include <optional>
#include <string>

#include "host/math/geometry.h"
#include "render/batch/batch_context.h"

namespace skiff {

namespace host {
class Transform;
}
class RMaterial;
class RMesh;

/// The beam along which shadows are cast.
class IShadowProjector {
public:
    virtual Matrix4x4 GetProjectionMatrix() const = 0;
    /// Its scale is ignored.
    virtual const host::Transform& GetProjectorTransform() const = 0;
    /// What the receivers are drawn over with.
    virtual RMaterial* GetMaterial() const = 0;

protected:
    ~IShadowProjector() = default;
};

/// A piece of the scene that shadows fall on. It is taken to stand still.
class IShadowReceiver {
public:
    virtual std::string GetName() const = 0;
    virtual bool IsActive() const = 0;
    virtual int GetLayer() const = 0;
    virtual RMesh* GetMesh() const = 0;
    virtual Matrix4x4 GetLocalToWorldMatrix() const = 0;
    /// In world space; nothing until they are known.
    virtual std::optional<Bounds> TryGetBounds() const = 0;

protected:
    ~IShadowReceiver() = default;
};

/// Projector shadows: one projector for the main camera and the UI scene camera, and one for the UI camera. The casters
/// among the camera's renderers are drawn from the projector into the global "_ProjectionShadowTexture"; in the scene
/// the registered receivers are then drawn with the projector's material, while in the UI the receivers are the
/// models' own renderers, whose material is that of the projector. The projector and the receivers must be taken away
/// before they go.
class RBatchShadowProjectPass {
public:
    /// Until then, and again after a stop, it never draws. Whether it is switched on outlives a stop.
    static void Initialize();
    static void OnGameStop();
    static void SetIsEnabled(bool value, bool isInUI = false);
    /// The shadow texture keeps the size that it first had.
    static void SetProjector(const IShadowProjector* projector, const RMaterial* shadowReceive, RtDimensionSize size,
                             bool isInUI = false);
    static void AddSceneReceiveNode(const IShadowReceiver& node);
    static void RemoveSceneReceiveNode(const IShadowReceiver& node);

    static bool IsCanDraw(const RBatchPipelineContext& context);
    static void DrawCasterShadow(RBatchPipelineContext& context);
    /// The scene's cameras only.
    static void DrawReceiveShadow(RBatchPipelineContext& context);
};

}  // namespace skiff
