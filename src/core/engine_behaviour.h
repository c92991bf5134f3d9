#pragma once

#include "host/scene/component.h"

namespace skiff {

class QelRenderPipelineAsset;

/// `DIZEredor`, the engine component: it brings the engine's services up and down, steps them once a frame, and owns
/// the routines of SRPScheduler. There is one, on the persistent object "DIZEredor".
class DIZEredor final : public host::Behaviour {
public:
    /// Whether the component steps the engine by itself. Whoever clears it calls ExecuteUpdate once a frame instead.
    static inline bool isAutoUpdate = true;

    DIZEredor() : Behaviour(Ticking::Yes) {}

    /// Installs the pipeline asset that ships with the client, starts the engine and makes sure of the component. Call
    /// it before the first scene is built.
    static void OnApplicationLoad();
    /// Does nothing while the engine runs.
    static void StartUpEngine();
    static void DisposeEngine();
    static bool IsEngineRunning();
    static void ExecuteUpdate();

    /// The host's active pipeline asset; null if that is not one of ours.
    static QelRenderPipelineAsset* GetPipelineAsset();
    /// Clears the camera target to black, at once.
    static void ClearColor();

    /// Keeps the asset until the next restart, or the next scene change, and then unloads it.
    static void AddAsset(Ref<host::Object> asset, bool unloadWhenSceneChange);
    static void RemoveAsset(const Ref<host::Object>& asset);
    static void OnPrepareChangeScene();
    static void UnloadAllAssets();

    /// These do nothing while there is no component.
    static RoutineId ExecuteStartCoroutine(Routine routine);
    static void ExecuteStopCoroutine(RoutineId handle);
    static void ExecuteStopAllCoroutines();

private:
    static void InternalUpdate();
    void Awake() override;
    void Update() override;
};

}  // namespace skiff
