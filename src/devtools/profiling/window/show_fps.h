#pragma once

#include <functional>
#include <string>

#include "host/scene/component.h"

namespace skiff {
class IText;

/// `ShowFPS`: the developer overlay on the boot UI's "FPSControl": once a frame, the frame rate, the battery, and a row
/// of counters from the engine's subsystems, each with the highest value seen. It shows and hides its child "Root".
/// The platform setting `useShowfps` switches it on at the first frame after the device layer started; Lua switches
/// it with `LuaCall.ShowFps` and `LuaCall.ShowManaged`. Counters that no subsystem keeps read 0.
class ShowFPS final : public host::Behaviour {
public:
    static constexpr float kFpsMeasuringDelta = 1.0f;
    static constexpr float kBatteryQueryInterval = 30;

    static inline bool isShowfps = false;
    static inline bool isShowManaged = false;
    static inline bool isUseShowFpsCalced = false;
    static inline float defaultPixelRatio = 1;
    /// The Lua heap in KB, from the root object, which owns the state.
    static inline std::function<double()> luaMemoryAction;

    ShowFPS() : Behaviour(Ticking::Yes) {}

    static void SetSwich(bool isShow);
    static void ShowManaged(bool isShow);
    /// The switches hold for the process, through restarts; a client started after this one's stop begins anew.
    static void OnClientStop();

    /// The overlay's text, which `CreateUI` points at the first engine text under the object.
    IText* text = nullptr;
    host::GameObject* rootObj = nullptr;
    int GetFps() const { return static_cast<int>(m_FPS); }
    const std::string& GetShownText() const { return shown; }

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Show(std::string value);
    std::string BuildText();
    std::string AudioText();
    void UpdateBattery();

    float fpsMeasuringDelta = kFpsMeasuringDelta;
    float timePassed = 0;
    int m_FrameCount = 0;
    float m_FPS = 0;
    // Nothing reads `s`, `isRecordering`, the draw-call, atlas and particle highs below: the text has no row for
    // them.
    std::string s;
    int maxBatteryLevel = 0;
    float lastGetBatteryTimeStamp = 0;
    int lastCalcBatteryCostTimeStamp = 0;
    int lastCaclBatteryLevel = 0;
    int caclBatteryCostTime = 0;
    bool isRecordering = false;
    bool isProfiling = false;
    int maxSetPass = 0;
    int maxDC = 0;
    int maxTriangle = 0;
    int64_t maxTotalMem = 0;
    int64_t maxTotalReserver = 0;
    int64_t maxUseManaged = 0;
    int64_t maxLuaMemory = 0;
    int64_t maxGraphicMem = 0;
    int maxABSize = 0;
    int maxAudioCount = 0;
    int maxAudioSize = 0;
    int maxAnimClipCount = 0;
    int maxSkeletonCount = 0;
    int maxSpriteAtlasCount = 0;
    int maxSpriteAtlasMemSize = 0;
    int maxMeshCount = 0;
    int maxMeshSize = 0;
    int maxGoCount = 0;
    int maxOtherAssetCount = 0;
    int maxTotalParticleCount = 0;
    int maxActTotalParticleCount = 0;
    std::string shown;
};

}  // namespace skiff
