#pragma once

#include <functional>

#include "host/math/geometry.h"
#include "host/scene/component.h"
#include "host/scene/game_object.h"

// Components by which scenes and templates mark objects for tools. None does anything at run time.
namespace skiff {

/// A marker that templates carry, and so the instances made from them.
template <class Self>
class TemplateMarker : public host::Behaviour {
protected:
    void CopyOnto(host::GameObject& copy) const override { copy.AddComponent<Self>(); }
};

class ShadowProjector final : public TemplateMarker<ShadowProjector> {};
class RotateThis final : public TemplateMarker<RotateThis> {};
class SceneBatchRenderer final : public TemplateMarker<SceneBatchRenderer> {};
class SceneStaticBatchRenderer final : public TemplateMarker<SceneStaticBatchRenderer> {};
class StaticBatchStatistics final : public host::Behaviour {};
class SRPBatcherProfiler final : public host::Behaviour {};
class ToonEdgeMeshNormalMount final : public TemplateMarker<ToonEdgeMeshNormalMount> {};
class ToonEdgeToolMount final : public TemplateMarker<ToonEdgeToolMount> {};

class TerrainDebugDraw final : public host::Behaviour {
public:
    static inline std::vector<Bounds> drawBoundsList;
    static inline std::vector<Vector3> drawNormalList;
    static inline float drawRadius = 0;
};

/// Stands where a terrain layer stood before the scene was baked.
class TerrainLayerObjectProxy final : public host::Behaviour {
public:
    /// The first active object of the loaded scene that stands for the layer; null for none.
    static host::GameObject* SearchLayerObject(std::string_view layerPath);

    std::string orignalLayerPath;
};

/// The root of a scene's models.
class SceneOptimize final : public TemplateMarker<SceneOptimize> {
public:
    Vector3 GetSceneDriverPos() const { return {}; }
    std::string GetSceneBundleName() const { return {}; }
};

/// Scripts still call these. The scene engine has taken over the work, so they do nothing, and never call back.
class SceneOptimizeMgr {
public:
    static void SetCullDistanceFactor(float /*factor*/) {}
    static void SetCullEnable(bool /*enable*/, bool /*immediately*/) {}
    static void SetCenterPoint(host::Transform* /*centerPoint*/) {}
    static void UnloadSceneAsync(std::string_view /*sceneName*/) {}
    static void DestorySceneData() {}
    static void StartLoadSceneMesh(std::string_view /*bundleName*/, std::function<void(bool)> /*onComplete*/) {}
};

}  // namespace skiff
