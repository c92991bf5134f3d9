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

/// One cloud, with the renderers below it. Their shaders find its start time in the y of "_CloudParams0".
class ToonCloudGo {
public:
    explicit ToonCloudGo(const host::GameObject& cloud);

    /// As if it had started that many seconds ago.
    void Play(float offsetTime);
    void Stop();

    float startTime = 0;

private:
    std::vector<Ref<host::MeshRenderer>> meshRenderers;
};

/// Shows the clouds of one config in turns, picked at random.
class ToonCloudPlayer {
public:
    /// The first clouds start spread over the animation's length, so that they do not all go at once.
    explicit ToonCloudPlayer(const ToonCloudConfig& config);

    void Update();

private:
    void RandomPlay(bool offset);

    float animTime;
    int maxCount;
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
