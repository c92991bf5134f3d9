#include "devtools/profiling/window/show_fps.h"

#include <cmath>

#include "assets/instance_pools.h"
#include "assets/sprites/texture_pools.h"
#include "core/native_mems.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/base/format.h"
#include "host/base/memory.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "loading/cache/memory.h"
#include "net/base_client.h"
#include "object/node_tree.h"
#include "object/view_contracts.h"
#include "platform/channel_agent.h"
#include "platform/device.h"
#include "platform/player_prefs.h"

namespace skiff {
namespace {

constexpr int64_t kMiB = 1'048'576;
constexpr std::string_view kDefaultPixelRatioKey = "QualityData.default_pixel_ratio";

int64_t Mb(int64_t bytes) {
    return bytes / kMiB;
}

template <class T>
T Peak(T& peak, T value) {
    peak = std::max(peak, value);
    return value;
}

void QueryBattery() {
    WebGLDevice::GetSystemBatteryAsync([](int level) { SystemInfos::s_batteryLevel = level; });
}

}  // namespace

void ShowFPS::SetSwich(bool isShow) {
    if (!isShow) {
        isShowfps = false;
        return;
    }
    QueryBattery();
    defaultPixelRatio = WebGLPlayerPrefs::HasKey(kDefaultPixelRatioKey)
                            ? WebGLPlayerPrefs::GetFloat(kDefaultPixelRatioKey, 1)
                            : WebGLChannelAgent::GetDevicePixelRatio();
    isUseShowFpsCalced = true;
    isShowfps = true;
}

void ShowFPS::ShowManaged(bool isShow) {
    SetSwich(isShow);
    isShowManaged = isShow;
}

void ShowFPS::OnGameStop() {
    isUseShowFpsCalced = false;
}

void ShowFPS::OnEnable() {
    host::Transform* root = GetTransform()->Find("Root");
    rootObj = root ? root->GetGameObject() : nullptr;
    timePassed = 0;
    if (rootObj) rootObj->SetActive(false);
}

void ShowFPS::Show(std::string value) {
    shown = std::move(value);
    if (text) text->SetText(shown);
}

void ShowFPS::Update() {
    if (!WebGLDevice::IsInitialized()) return;
    Peak(maxBatteryLevel, SystemInfos::s_batteryLevel);
    Peak(maxGraphicMem, Mb(WebGLMemory::GetGraphicMem()));
    Peak(maxTotalReserver, Mb(host::Memory::GetReserved()));

    if (!isUseShowFpsCalced) {
        isUseShowFpsCalced = true;
        isShowfps = WebGLChannelAgent::platSetting.useShowfps;
        QueryBattery();
    }
    if (!isShowfps) {
        if (std::exchange(isProfiling, false) && rootObj) rootObj->SetActive(false);
        return;
    }
    if (!std::exchange(isProfiling, true) && rootObj) rootObj->SetActive(true);

    ++m_FrameCount;
    timePassed += host::Time::GetDeltaTime();
    if (timePassed > fpsMeasuringDelta) {
        m_FPS = std::floor(static_cast<float>(m_FrameCount) / timePassed);
        timePassed = 0;
        m_FrameCount = 0;
    }

    if (isShowManaged) {
        const int64_t managed = Mb(host::Memory::GetHeapInUse());
        Peak(maxUseManaged, managed);
        return Show(Format("{0}/{1}", managed, maxUseManaged));
    }
    UpdateBattery();
    Show(BuildText());
}

void ShowFPS::UpdateBattery() {
    const float now = SRPTime::GetFrameTime();
    if (now - lastGetBatteryTimeStamp > kBatteryQueryInterval) {
        lastGetBatteryTimeStamp = now;
        QueryBattery();
    }
    const int level = SystemInfos::s_batteryLevel;
    if (lastCaclBatteryLevel == 0 || lastCaclBatteryLevel > level) {
        lastCaclBatteryLevel = level;
        caclBatteryCostTime = static_cast<int>(now) - lastCalcBatteryCostTimeStamp;
        lastCalcBatteryCostTimeStamp = static_cast<int>(now);
    }
}

std::string ShowFPS::BuildText() {
    const float now = SRPTime::GetFrameTime();
    const int wholeSeconds = static_cast<int>(now);
    std::string out = Format("[{0}.{1}] {2}", wholeSeconds / 60, wholeSeconds % 60, m_FPS);
    out += Format(", bl:{0}/{1}/{2}s", SystemInfos::s_batteryLevel, maxBatteryLevel, caclBatteryCostTime);
    // The scene and UI batch statistics come with the renderers that count them.
    out += Format(", scene:{0}/{1}k/{2}k", 0, 0, 0);
    out += Format(", ui:{0}/{1}k", 0, 0);
    const int64_t memory = WebGLMemory::GetCurMemMb();
    Peak(maxTotalMem, memory);
    out += Format(", \nall:{0}/{1}/{2:.1f}", memory, maxTotalMem, WebGLMemory::GetCurKillLessHpPercent());
    const int64_t reserved = Mb(host::Memory::GetReserved());
    Peak(maxTotalReserver, reserved);
    out += Format(", reserve:{0}/{1}/{2}", Mb(host::Memory::GetResidentSize()), reserved, maxTotalReserver);
    const int64_t graphic = Mb(WebGLMemory::GetGraphicMem());
    Peak(maxGraphicMem, graphic);
    out += Format(" graphic:{0}/{1}", graphic, maxGraphicMem);
    const int64_t managed = Mb(host::Memory::GetHeapInUse());
    Peak(maxUseManaged, managed);
    out += Format(", managed:{0}/{1}/{2}", managed, maxUseManaged, Mb(host::Memory::GetHeapSize()));
    const int64_t lua = luaMemoryAction ? static_cast<int64_t>(luaMemoryAction()) / 1024 : 0;
    Peak(maxLuaMemory, lua);
    out += Format(", lua:{0}/{1}/{2}", lua, maxLuaMemory, 0);
    out += Format(", native:{0}/{1}", NativeMems::totalCount, Mb(NativeMems::totalSize));
    out += Format("\nanim:{0}/{1}", 0, maxAnimClipCount);
    out += Format(", skeleton:{0}/{1}", 0, maxSkeletonCount);
    out += Format(", rt:{0}/{1}m", 0, 0);
    const auto& textures = TexturePools::Instance().pools;
    out += Format(", atexture:{0}/{1}m", textures.GetAssetCount(), Mb(textures.GetAssetSize()));
    out += Format(", mat:{0}/{1}", 0, 0);
    out += Format(", amesh:{0}/{1}/{2}m/{3}m/lod:{4}", 0, maxMeshCount, 0, maxMeshSize, 0);
    out += Format(", prefab:{0}/{1}", 0, 0);
    const GameObjects::Statistics& gos = GameObjects::GetStatistics();
    Peak(maxGoCount, gos.goCount);
    out += Format("\ngo:{0}/{1}/{2}", gos.goCountInPool, gos.goCount, maxGoCount);
    out += Format(",  audio:{0}/{1}/{2:.1f}m/{3:.1f}m", 0, maxAudioCount, 0.0f, maxAudioSize);
    out += Format(", asset:{0}/{1}", 0, maxOtherAssetCount);
    out += Format(", wait:{0}/{1}/{2}/{3}", 0, 0, gos.waitLoadCount, gos.waitCreatCount);
    out += Format(", steal:{0}/{1}/{2}m/{3}/{4}/{5}/{6}", 0, 0, 0, 0, 0, 0, 0);
    out += Format(", storge:{0}/{1:.2f}kb", 0, 0.0f);
    out += Format("\nscreen:{0}/{1}/{2}/{3}/{4}/{5}/{6}", 0, 0, 0, 0, 0, WebGLChannelAgent::GetDevicePixelRatio(),
                  defaultPixelRatio);
    out += Format(", memtag:{0}/{1}/{2}/{3}/{4}/{5}/{6}", 0, 0, 0, 0, 0, 0, 0);
    out += Format(", net:{0:.3f}m", static_cast<float>(BaseNetClient::totalTransportSize) / kMiB);
    out += Format(", ab:{0}/{1}/{2}m/{3}m/{4}m", 0, 0, 0, 0, maxABSize);
    out += Format(", warm:{0}/{1}", 0, 0);
    const RGUINodeTree::NodeCounts nodes = RGUINodeTree::GetNodeCounts();
    out += Format("\nrGo:{0}/{1}/{2}", 0, 0, 0);
    out += Format(", rNode:{0}/{1}/{2}", nodes.total, nodes.pooled, nodes.waitingRelease);
    out += Format(", textGen:{0}/{1}", 0, 0);
    out += Format(", uimesh:{0:.2f}m/{1:.2f}m", 0.0f, 0.0f);
    out += Format("\nrbatch: {0}", 0);
    out += Format(" texAry:{0}/{1}m/{2}m", 0, 0, 0);
    out += Format(" rTex:{0}/{1}m/{2}m", 0, 0, 0);
    out += Format(" rMesh:{0}/{1}m/{2}m", 0, 0, 0);
    out += Format(" cbuffer:{0}/{1}m/{2}m", 0, 0, 0);
    out += Format(" rRt:{0}/{1}m", 0, 0);
    out += Format(", \nrTexAry:{0}/{1}m/{2}m", 0, 0, 0);
    out += Format(", ratlas:{0}/{1}m/{2}m", 0, 0, 0);
    out += Format(", rgo:{0}", 0);
    out += Format(", rMat:{0}", 0);
    out += Format(", rwww:{0}/{1}m", 0, 0);
    out += Format(", log:{0}", 0);
    return out;
}

}  // namespace skiff
