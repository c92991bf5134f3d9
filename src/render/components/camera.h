/*
 * Holds a camera's settings as a pooled record, and the component that puts them on a host camera.
 * CameraItem names its fields with their fallbacks, the pool gives an item by index, and
 * RGUICamera applies it and refers to the host camera until its release.
 */
#pragma once

#include "host/render/camera.h"
#include "object/data/data_pool.h"

namespace skiff {

struct CameraItem {
    static constexpr std::string_view kPoolName = "RGUICameraComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        const host::Camera::Settings defaults;
        f.StringId("tag", tagStrId, "Untagged");
        f.Enum("clearFlags", clearFlags, defaults.clearFlags);
        f.ColorId("backgroundColor", backgroundColor, fields::kBlack);
        f.Int("cullingMask", cullingMask, -1);
        f.Float("fieldOfView", fieldOfView, defaults.fieldOfView);
        f.Float("nearClipPlane", nearClipPlane, defaults.nearClipPlane);
        f.Float("farClipPlane", farClipPlane, defaults.farClipPlane);
        f.Float("depth", depth);
    }

    int tagStrId = -1;
    host::CameraClearFlags clearFlags = host::CameraClearFlags::Skybox;
    // A node without a record gets this colour, with alpha 0, from a plain item; Describe names
    // black as the fallback for records.
    Color backgroundColor = Color32(49, 77, 12, 0).ToColor();
    // All bits are set, which selects every layer.
    int cullingMask = -1;
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;
};
using RGUICameraComDataPool = ComDataPool<CameraItem>;

/// Sets up the host camera of its node. That keeps its settings after the release.
class RGUICamera final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::Camera;

    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    // The reference outlives this call, so GetCamera still answers until Release.
    void OnDestroyInNodeTree() override { DropRenderTarget(); }
    void Release() override;
    host::Component* GetComponent() const override { return camera.Get(); }

    host::Camera* GetCamera() const { return camera.Get(); }

private:
    void Apply(const CameraItem& item, std::string_view tag, bool isHostEnabled);
    void DropRenderTarget();

    Ref<host::Camera> camera;
};

}  // namespace skiff
