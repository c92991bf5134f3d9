#pragma once

#include <optional>
#include <vector>

#include "core/scene_singleton.h"
#include "gameplay/audio/audio_items.h"
#include "gameplay/world/asset_id.h"

namespace skiff::Vantrel {

/// Plays sound items on pooled sources, keeps the live controllers and steps them once a frame, and gives their sources
/// back when they fall silent. Free sources wait, inactive, under its child "Audio Source Pool"; sources in use hang
/// under the manager itself. Its object survives scene loads.
class AudioManager final : public SceneSingleton<AudioManager> {
public:
    static constexpr std::string_view kPoolObjectName = "Audio Source Pool";

    /// At the world's origin.
    static Ref<IAudioPlayer> Play(AudioItem* item);
    static Ref<IAudioPlayer> Play(AudioItem* item, Vector3 position);
    /// Following the transform while it lives.
    static Ref<IAudioPlayer> Play(AudioItem* item, host::Transform* transform);
    /// Stops every live controller; those with a fade-out fade.
    static void StopAll();

    // These play nothing: what an asset's name or id would lead to is not settled.
    static void PlayAndForget(AudioItem*) {}
    static void PlayAndForget(AudioItem*, Vector3) {}
    static void PlayAndForget(std::string_view, std::string_view) {}
    static void PlayAndForget(std::string_view, std::string_view, host::Transform*) {}
    static void PlayAndForget(const AssetID&) {}
    static void PlayAndForget(const AssetID&, host::Transform*) {}

    AudioSourcePool* GetSourcePool() { return sourcePool.Get(); }
    int GetControllerCount() const { return static_cast<int>(controllers.size()); }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static Ref<IAudioPlayer> Play(AudioItem* item, std::optional<Vector3> position, host::Transform* transform);

    Ref<AudioSourcePool> sourcePool;
    std::vector<Ref<IAudioController>> controllers;
};

}  // namespace skiff::Vantrel
