#pragma once

#include "host/render/renderer.h"

namespace skiff {

struct ToonCloudConfig {
    /// The seconds that a cloud is shown for.
    float animTime = 0;
    /// How many are shown at once.
    int maxCount = 0;
    std::vector<Ref<host::GameObject>> gos;
};

/// One cloud, with the renderers below it. Their shaders find its start time in the y of "_CloudParams0", in a
/// material of each renderer's own, so that clouds of one material keep their own times.
class ToonCloudGo {
public:
    explicit ToonCloudGo(const host::GameObject& cloud);

    /// As if it had started `offsetTime` seconds ago.
    void Play();
    void Play(float offset) {
        offsetTime = offset;
        Play();
    }
    /// Hides it; its next `Play()` starts it afresh.
    void Stop();

    float offsetTime = 0;
    float startTime = 0;

private:
    std::vector<Ref<host::MeshRenderer>> meshRenderers;
    /// Each renderer's own material, in the same order; null where a renderer has none.
    std::vector<Ref<host::Material>> materials;
};

/// Shows the clouds of one config in turns, picked at random.
class ToonCloudPlayer {
public:
    /// The first clouds start spread over the animation's length, so that they do not all go at once.
    explicit ToonCloudPlayer(const ToonCloudConfig& config) { Init(config); }

    /// Takes the config's clouds in beside any it has, hidden, and starts as many as are missing.
    void Init(const ToonCloudConfig& config);
    void Update();

private:
    void RandomPlay(bool offset);

    ToonCloudConfig toonCloudConfig;
    std::vector<ToonCloudGo> playList;
    /// The idle ones.
    std::vector<ToonCloudGo> toonCloudGos;
};

class ToonCloudSetting final : public host::Behaviour {
public:
    ToonCloudSetting() : Behaviour(Ticking::Yes) {}

    /// Read as it is enabled.
    std::vector<ToonCloudConfig> toonCloudConfigs;

private:
    void OnEnable() override {
        toonCloudPlayers = std::vector<ToonCloudPlayer>(toonCloudConfigs.begin(), toonCloudConfigs.end());
    }
    void Update() override;
    void OnDestroy() override;

    std::vector<ToonCloudPlayer> toonCloudPlayers;
};

}  // namespace skiff
