#pragma once

// Components that play a sound while their object is active, inside an optional window of time counted from the
// activation: a start delay and an end time. Neither passes an end callback, and neither notices a clip's own end.

#include <memory>
#include <string>

#include "host/base/ref.h"
#include "host/bundle/field_archive.h"
#include "host/scene/component.h"
#include "object/data/data_pool.h"

namespace skiff {

class IAudioHandler;

struct WebGLWXAudioSourceDataItem {
    static constexpr std::string_view kPoolName = "RGUIWebGLWXAudioSourceComDataPool";
    /// Only a byte of 1 loops: a byte of 2 reads as not looping.
    template <class Fields>
    void Describe(Fields& f) {
        f.StringId("path", pathID);
        f.Bool("isLoop", isLoop);
        f.Float("startTime", startTime);
        f.Float("endTime", endTime);
    }

    int pathID = -1;
    bool isLoop = false;
    float startTime = 0;
    float endTime = 0;
};
using RGUIWebGLWXAudioSourceComDataPool = ComDataPool<WebGLWXAudioSourceDataItem>;

/// The window logic that both components share. `Play` and `Stop` say where the sound goes.
struct AudioSourceWindow {
    std::string path;
    bool isLoop = false;
    /// Seconds after activation; 0 or less starts at once. A delayed start needs a positive end time.
    float startTime = 0;
    /// Seconds after activation; 0 or less never stops.
    float endTime = 0;
    Ref<IAudioHandler> clipItem;
    bool isPlaying = false;
    /// Frame time of the last activation.
    float cgEnableTime = 0;

    template <class Player>
    void OnEnable(Player& player);
    template <class Player>
    void OnUpdate(Player& player);
    template <class Player>
    void OnDisable(Player& player);
};

/// The node tree's component: plays through the platform's audio hooks.
class RGUIWebGLWXAudioSource final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::WebGLWXAudioSource;

    void Release() override;
    void ReadInPool(int index) override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;

    Ref<IAudioHandler> PlayAudioClip(const std::string& path, bool isLoop);
    void StopAudioClip(IAudioHandler* handle);

    const AudioSourceWindow& GetWindow() const { return window; }

private:
    AudioSourceWindow window;
};

/// The same on a host scene object: it picks the adapter of the host kind itself.
class WebGLWXAudioSource final : public host::Behaviour {
public:
    WebGLWXAudioSource() : host::Behaviour(Ticking::Yes) {}

    AudioSourceWindow window;

    Ref<IAudioHandler> PlayAudioClip(const std::string& path, bool isLoop);
    void StopAudioClip(IAudioHandler* handle);
    /// The settings that a host template stores: path, isLoop, startTime and endTime.
    void Describe(host::FieldArchive& archive);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void CopyOnto(host::GameObject& target) const override;
};

}  // namespace skiff
