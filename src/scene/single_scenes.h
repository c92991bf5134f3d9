#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "scene/scene_object.h"

namespace skiff {

/// A scene holder: it shows one scene at a time and switches to the next without a gap.
class IRScenes {
public:
    using Completion = std::function<void(bool isSucc)>;

    virtual ~IRScenes() = default;
    virtual void Initialize(RTransform& root) = 0;
    virtual void Release() = 0;
    virtual void Update() = 0;
    virtual void EnterScene(std::string_view sceneName, const RSceneDataRef& sceneData, Completion complete) = 0;
    virtual RTransform* GetLinkTransform(std::string_view name) = 0;
    virtual void SetLinkTransformActive(std::string_view name, bool isActive) = 0;
    virtual void SetCullingDistanceFactor(float factor) = 0;
    virtual void SetCullEnable(bool enable, bool immediately) = 0;
    virtual host::ReflectionProbe* GetReflectionProbe() = 0;
    virtual host::Component* GetMinimapCamera() = 0;
    virtual host::Light* GetHeroLight() = 0;
    virtual Vector3 GetShadowLightRotation() = 0;
    virtual Vector2 TransformWorldToMinimapUV(Vector3 position) = 0;
    virtual Vector3 TransformMinimapUVToWorld(Vector2 uv) = 0;
    virtual void SetFocusTransform(RTransform* focus) = 0;
    virtual RTransform* GetFocusTransform() = 0;
    virtual Vector4 GetShaderCullingParam() = 0;
    virtual void SetActive(bool isActive) = 0;
    virtual void OnMonitorRenderBegin(const BasePipelineContext& context) = 0;
    virtual void OnCameraRenderBegin(const BasePipelineContext& context) = 0;
    virtual AttributeFlag GetAttributeFlag(const BasePipelineContext& context) = 0;
};

/// The one holder there is: a ring of two scene objects. The incoming scene is built in the free one while the
/// outgoing one still shows, and the outgoing one goes only once the incoming one has its base assets; until then
/// both are stepped, and what asks the shown scene still reaches the outgoing one.
class RSingleScenes final : public IRScenes {
public:
    explicit RSingleScenes(bool isUIScene);

    void Initialize(RTransform& root) override;
    void Release() override;
    void Update() override;
    /// Missing data fails at once; the shown scene completes true without a switch; failed base assets are logged
    /// and the switch still completes true.
    void EnterScene(std::string_view sceneName, const RSceneDataRef& sceneData, Completion complete) override;
    RTransform* GetLinkTransform(std::string_view name) override { return Shown().GetLinkTransform(name); }
    void SetLinkTransformActive(std::string_view name, bool isActive) override {
        Shown().SetLinkTransformActive(name, isActive);
    }
    void SetCullingDistanceFactor(float factor) override { Shown().SetCullingDistanceFactor(factor); }
    void SetCullEnable(bool enable, bool immediately) override { Shown().SetCullEnable(enable, immediately); }
    host::ReflectionProbe* GetReflectionProbe() override { return Shown().GetReflectionProbe(); }
    host::Component* GetMinimapCamera() override { return Shown().GetMinimapCamera(); }
    host::Light* GetHeroLight() override { return Shown().GetHeroLight(); }
    Vector3 GetShadowLightRotation() override { return Shown().GetShadowLightRotation(); }
    Vector2 TransformWorldToMinimapUV(Vector3 position) override { return Shown().TransformWorldToMinimapUV(position); }
    Vector3 TransformMinimapUVToWorld(Vector2 uv) override { return Shown().TransformMinimapUVToWorld(uv); }
    void SetFocusTransform(RTransform* focus) override;
    RTransform* GetFocusTransform() override { return focusTransform; }
    Vector4 GetShaderCullingParam() override;
    void SetActive(bool isActive) override { Shown().SetActive(isActive); }
    void OnMonitorRenderBegin(const BasePipelineContext& context) override { Shown().OnMonitorRenderBegin(context); }
    void OnCameraRenderBegin(const BasePipelineContext& context) override { Shown().OnCameraRenderBegin(context); }
    AttributeFlag GetAttributeFlag(const BasePipelineContext& context) override {
        return Shown().GetAttributeFlag(context);
    }

    bool IsInitialized() const { return isInitialized; }
    int GetCurActiveSceneIndex() const { return curActiveSceneIndex; }
    RScene& GetScene(int index) { return *scenes[static_cast<size_t>(index)]; }
    RScene& Shown() { return *scenes[static_cast<size_t>(curActiveSceneIndex)]; }
    RTransform* GetRoot() const { return root; }

private:
    void OnBaseAssetsLoaded(bool isSucc, int incoming, int frame, const std::string& sceneName,
                            const Completion& complete);

    const bool isUIScene;
    bool isInitialized = false;
    RTransform* root = nullptr;
    std::array<std::unique_ptr<RScene>, 2> scenes;
    int curActiveSceneIndex = 0;
    RTransform* focusTransform = nullptr;
    int nextUnloadUnusedAssetsTime = 0;
};

}  // namespace skiff
