/*
 * Builds the statistics text shown over the game. Update measures the frame rate, raises the high
 * marks and, while the display is on, passes either the heap figures or the full text of BuildText
 * to Show in each frame. The figures are mostly counters that other subsystems keep and that are
 * just read here; the battery level is the exception, as QueryBattery stores it. SetSwich,
 * ShowManaged, OnClientStop and the platform's setting only change flags, and Update then makes
 * the root object follow them.
 */
#include "devtools/profiling/window/show_fps.h"

#include <cmath>

#include "app/lua/native_datas.h"
#include "assets/animation_pools.h"
#include "assets/instance_pools.h"
#include "assets/load_pools.h"
#include "assets/mesh_pools.h"
#include "assets/pools/pool_base.h"
#include "assets/skeleton/skeleton_pools.h"
#include "assets/sprites/texture_pools.h"
#include "core/logs.h"
#include "core/native_mems.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/base/format.h"
#include "host/base/memory.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/disk_cache.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/download_queue.h"
#include "loading/download/steal_download.h"
#include "loading/download/steal_load.h"
#include "net/base_client.h"
#include "object/com_core.h"
#include "object/create/game_object_pool.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/ui_prefab_pools.h"
#include "object/view_contracts.h"
#include "platform/audio/mini_game_audio.h"
#include "platform/audio/web_audio.h"
#include "platform/channel_agent.h"
#include "platform/platform_device.h"
#include "platform/player_prefs.h"
#include "render/batch/batch_core.h"
#include "render/batch/texture_groups.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/materials/shader_warmup.h"
#include "render/objects/memory_tracker.h"
#include "render/objects/mesh_lod_datas.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/render_textures.h"
#include "scene/draw/batch_draw.h"
#include "scene/draw/plants_instance.h"
#include "ui/canvas/batching/batch_buffer.h"
#include "ui/canvas/canvas_manager.h"
#include "ui/canvas/graphic_mesh_pool.h"
#include "ui/text/text_generators.h"

namespace skiff {
namespace {

constexpr int64_t kMiB = 1'048'576;
constexpr std::string_view kDefaultPixelRatioKey = "QualityData.default_pixel_ratio";

constexpr int kThousand = 1000;

// Whole-number division drops the rest: 1,572,864 bytes give 1, and a size below 1,048,576 gives
// 0.
int64_t Mb(int64_t bytes) {
    return bytes / kMiB;
}

/// Megabytes as a fraction.
float FractionMb(double bytes) {
    // The division is done in double, so 1,572,864 bytes give 1.5 here, where Mb gives 1.
    return static_cast<float>(bytes / kMiB);
}

/// A group of the render-object tracker: its objects, and their graphic and native memory in MB.
std::string GroupText(std::string_view label, RMemoryTracker::GroupType group) {
    const RMemoryTracker::MemInfo info = RMemoryTracker::GetMemInfo(group);
    return Format("{0}{1}/{2}m/{3}m", label, info.counter, Mb(info.graphiMem), Mb(info.nativeMem));
}

// Returns the value, not the mark. Both arguments must have the very same type or T cannot be
// deduced, hence the casts to int before some of the calls.
template <class T>
T Peak(T& peak, T value) {
    peak = std::max(peak, value);
    return value;
}

// The level arrives through a callback, so text built right after a query may still show the level
// before it.
void QueryBattery() {
    WebGLDevice::GetSystemBatteryAsync([](int level) { SystemInfos::s_batteryLevel = level; });
}

}  // namespace

void ShowFPS::SetSwich(bool isShow) {
    // Hiding only clears the flag; Update sees it later and switches the root object off.
    if (!isShow) {
        isShowfps = false;
        return;
    }
    QueryBattery();
    // A ratio stored in the preferences wins over the one the device reports now. BuildText prints
    // it last in the screen group.
    defaultPixelRatio = WebGLPlayerPrefs::HasKey(kDefaultPixelRatioKey)
                            ? WebGLPlayerPrefs::GetFloat(kDefaultPixelRatioKey, 1)
                            : WebGLChannelAgent::GetDevicePixelRatio();
    // Marks the choice as made, so that the first Update does not replace it with the platform's
    // setting.
    isUseShowFpsCalced = true;
    isShowfps = true;
}

void ShowFPS::ShowManaged(bool isShow) {
    SetSwich(isShow);
    // SetSwich does not touch this flag, so a later SetSwich(true) keeps whichever of the two
    // texts was chosen last.
    isShowManaged = isShow;
}

void ShowFPS::OnClientStop() {
    isShowfps = false;
    isShowManaged = false;
    // With this cleared, the next Update takes the platform's setting again. The high marks are
    // not reset here and carry on.
    isUseShowFpsCalced = false;
    defaultPixelRatio = 1;
}

void ShowFPS::OnEnable() {
    host::Transform* root = GetTransform()->Find("Root");
    rootObj = root ? root->GetGameObject() : nullptr;
    timePassed = 0;
    // The root starts hidden; Update switches it on once it finds the display wanted.
    if (rootObj) rootObj->SetActive(false);
}

void ShowFPS::Show(std::string value) {
    shown = std::move(value);
    // The string stays in shown even when there is no text component to display it.
    if (text) text->SetText(shown);
}

void ShowFPS::Update() {
    if (!WebGLDevice::IsInitialized()) return;
    // These three marks are raised before the visibility test, so peaks reached while the display
    // is off count too. The other marks move only in frames that build a text.
    Peak(maxBatteryLevel, SystemInfos::s_batteryLevel);
    Peak(maxGraphicMem, Mb(WebGLMemory::GetGraphicMem()));
    Peak(maxTotalReserver, Mb(WebGLMemory::GetNativeMem()));

    if (!isUseShowFpsCalced) {
        isUseShowFpsCalced = true;
        isShowfps = WebGLChannelAgent::platSetting.useShowfps;
        QueryBattery();
    }
    if (!isShowfps) {
        // std::exchange returns the earlier value, so SetActive is called only in the frame where
        // the display changes over, here and in the opposite case below.
        if (std::exchange(isProfiling, false) && rootObj) rootObj->SetActive(false);
        return;
    }
    if (!std::exchange(isProfiling, true) && rootObj) rootObj->SetActive(true);

    ++m_FrameCount;
    timePassed += host::Time::GetDeltaTime();
    // The rate is the mean over the measured stretch, rounded down: 31 frames in 0.52 seconds are
    // 59.6, shown as 59. Frames with the display off return earlier and are not counted.
    if (timePassed > fpsMeasuringDelta) {
        m_FPS = std::floor(static_cast<float>(m_FrameCount) / timePassed);
        timePassed = 0;
        m_FrameCount = 0;
    }

    // In this mode the frame ends here: UpdateBattery and BuildText do not run, so the marks kept
    // only in BuildText stand still.
    if (isShowManaged) {
        const int64_t managed = Mb(host::Memory::GetHeapInUse());
        Peak(maxUseManaged, managed);
        return Show(Format("{0}/{1}", managed, maxUseManaged));
    }
    UpdateBattery();
    Show(BuildText());
}

// Measures how long the battery took to lose its last step. If level 80 is taken as the base at
// 100 seconds and 79 is seen at 340, the cost is 340 - 100 = 240. A rising level changes nothing
// until it falls below the stored one. A stored level of 0 counts as not yet set, so the first
// pass takes a base whatever the level is.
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

std::string ShowFPS::AudioText() {
    const WebGLWXAudio::State& miniGame = WebGLWXAudio::GetState();
    const int count = miniGame.totalAudioClipCount + WebGLWebAudio::GetTotalAudioClipCount();
    const float sizeMb =
        static_cast<float>(static_cast<double>(miniGame.totalAudioClipSize) + WebGLWebAudio::GetTotalAudioClipSize()) /
        kMiB;
    // Once the clip player has downloaded clips, the second pair is what it has downloaded in all, unloads or not.
    // The high mark is kept in whole MB, and shows as such beside the tenths of what is held.
    if (const int downloaded = WebGLWebAudio::GetTotalDownloadAudioClipCount(); downloaded > 0) {
        // Assigned, not raised: the download totals take the place of the marks even if those
        // stood higher.
        maxAudioCount = downloaded;
        maxAudioSize = static_cast<int>(Mb(WebGLWebAudio::GetTotalDownloadAudioClipSize()));
    } else {
        Peak(maxAudioCount, count);
        // A held size of 3.7 MB raises the mark to 3, which the format then prints as 3.0m.
        Peak(maxAudioSize, static_cast<int>(sizeMb));
    }
    return Format(",  audio:{0}/{1}/{2:.1f}m/{3:.1f}m", count, maxAudioCount, sizeMb, static_cast<float>(maxAudioSize));
}

std::string ShowFPS::BuildText() {
    const float now = SRPTime::GetFrameTime();
    const int wholeSeconds = static_cast<int>(now);
    // The bracket holds minutes and seconds, not a decimal fraction, and the seconds are not
    // padded: 125 seconds appear as [2.5].
    std::string out = Format("[{0}.{1}] {2}", wholeSeconds / 60, wholeSeconds % 60, m_FPS);
    out += Format(", bl:{0}/{1}/{2}s", SystemInfos::s_batteryLevel, maxBatteryLevel, caclBatteryCostTime);
    // The triangle counts are cut to whole thousands, so 12,900 shows as 12k.
    out += Format(", scene:{0}/{1}k/{2}k", RSceneBatchDraw::totalDc, RSceneBatchDraw::totalTriangle / kThousand,
                  RScenePlantsInstance::totalTriangle / kThousand);
    out += Format(", ui:{0}/{1}k", RGUICanvasManager::totalBatchCount, RGUICanvasManager::totalIndexCount / kThousand);
    // This reading is used as megabytes already, so it does not go through Mb as its neighbours
    // do.
    const int64_t memory = WebGLMemory::GetCurMemMb();
    Peak(maxTotalMem, memory);
    out += Format(", \nall:{0}/{1}/{2:.1f}", memory, maxTotalMem, WebGLMemory::GetCurKillLessHpPercent());
    const int64_t reserved = Mb(WebGLMemory::GetNativeMem());
    // Update raised this mark earlier in the frame. Raising it again with the fresh reading keeps
    // the printed mark from falling below the printed value; the graphic memory below is handled
    // alike.
    Peak(maxTotalReserver, reserved);
    out += Format(", reserve:{0}/{1}/{2}", Mb(host::Memory::GetResidentSize()), reserved, maxTotalReserver);
    const int64_t graphic = Mb(WebGLMemory::GetGraphicMem());
    Peak(maxGraphicMem, graphic);
    out += Format(" graphic:{0}/{1}", graphic, maxGraphicMem);
    const int64_t managed = Mb(host::Memory::GetHeapInUse());
    Peak(maxUseManaged, managed);
    out += Format(", managed:{0}/{1}/{2}", managed, maxUseManaged, Mb(host::Memory::GetHeapSize()));
    // Divided by 1024 only, unlike the megabyte figures around it: a result of 5,242,880 shows as
    // 5120. Without an action the figure is 0 and the mark stays where it is.
    const int64_t lua = luaMemoryAction ? static_cast<int64_t>(luaMemoryAction()) / 1024 : 0;
    Peak(maxLuaMemory, lua);
    out += Format(", lua:{0}/{1}/{2}", lua, maxLuaMemory, Mb(WebGLLuaNativeDatas::GetTotalNativeMemSize()));
    out += Format(", native:{0}/{1}", NativeMems::totalCount, Mb(NativeMems::totalSize));
    // The clips of whichever animator runs: the engine's own, or the host's.
    const int clips = RGUICore::isUseRAnimator ? RGUIAnimationClipPools::Instance().GetClipCount()
                                               : AnimationClipPools::Instance().GetClipCount();
    // Both animators share this one mark, so it does not start afresh when isUseRAnimator changes.
    Peak(maxAnimClipCount, clips);
    out += Format("\nanim:{0}/{1}", clips, maxAnimClipCount);
    const int skeletons = SkeletonDataAssetPools::Instance().GetSkeletonCount();
    Peak(maxSkeletonCount, skeletons);
    out += Format(", skeleton:{0}/{1}", skeletons, maxSkeletonCount);
    out += Format(", rt:{0}/{1}m", RenderTextures::GetTotalRtCount(), Mb(RenderTextures::GetTotalRtSize()));
    const auto& textures = TexturePools::Instance().pools;
    out += Format(", atexture:{0}/{1}m", textures.GetAssetCount(), Mb(textures.GetAssetSize()));
    out += Format(", mat:{0}/{1}", MaterialDatas::GetUsingMaterialCount(), MaterialDatas::GetMaterialPoolCount());
    const MeshPools& meshes = MeshPools::Instance();
    const BakeMeshPools& baked = BakeMeshPools::Instance();
    const int meshCount = meshes.GetMeshCount() + baked.GetMeshCount();
    // Each pool is rounded down before the sum, so two pools of 1.6 MB each show as 2, not 3.
    const int meshSize = static_cast<int>(Mb(meshes.GetMeshSize()) + Mb(baked.GetMeshSize()));
    Peak(maxMeshCount, meshCount);
    Peak(maxMeshSize, meshSize);
    out += Format(", amesh:{0}/{1}/{2}m/{3}m/lod:{4}", meshCount, maxMeshCount, meshSize, maxMeshSize,
                  RMeshLodDatas::GetLodMeshCount());
    out += Format(", prefab:{0}/{1}", RGUIPrefabPools::GetTotalPrefabIdentifierCount(),
                  RGUIPrefabPools::GetTotalPrefabCount());
    // The same statistics serve again further down, where the wait group prints waitCreatCount.
    const GameObjects::Statistics& gos = GameObjects::GetStatistics();
    Peak(maxGoCount, gos.goCount);
    out += Format("\ngo:{0}/{1}/{2}", gos.goCountInPool, gos.goCount, maxGoCount);
    out += AudioText();
    const int assets = AssetLoadPools::GetAssetCount() + RAssetLoadPools::GetAssetCount();
    Peak(maxOtherAssetCount, assets);
    out += Format(", asset:{0}/{1}", assets, maxOtherAssetCount);
    out += Format(", wait:{0}/{1}/{2}/{3}", WebGLLoadUtility::GetDownloadingCount(),
                  AssetPoolBase::totalPoolWaitDownloadCount, AssetPoolBase::totalPoolWaitLoadCount, gos.waitCreatCount);
    const WebGLStealDownload::Progress download = WebGLStealDownload::GetProgress();
    const WebGLStealLoad::Progress load = WebGLStealLoad::GetProgress();
    out += Format(", steal:{0}/{1}/{2}m/{3}/{4}/{5}/{6}", download.stealDownloadIndex, download.targetDownloadIndex,
                  Mb(download.stealDownloadSize), load.stealLoadIndex, load.targetLoadIndex,
                  WebGLDiskCache::GetWaitCount(), WebGLDiskCache::GetTotalCount());
    out += Format(", storge:{0}/{1:.2f}kb", WebGLPlayerPrefs::totalTimes,
                  static_cast<float>(WebGLPlayerPrefs::totalSize) / 1024);
    const Vector2Int pixels = Cameras::GetMainCameraPixelSize();
    const Vector2Int size = Cameras::GetMainCameraSize();
    out += Format("\nscreen:{0}/{1}/{2}/{3}/{4}/{5}/{6}", pixels.x, pixels.y, size.x, size.y,
                  Cameras::GetMainCameraScale(), WebGLChannelAgent::GetDevicePixelRatio(), defaultPixelRatio);
    out += ", memtag:";
    for (const MemoryTag tag :
         {MemoryTag::SceneTexture, MemoryTag::SceneMesh, MemoryTag::ActorTexture, MemoryTag::ActorMesh,
          MemoryTag::UIRawImage, MemoryTag::UIIconSpriteAtlas, MemoryTag::GpuSkinTexture}) {
        // A slash goes before each tag except SceneTexture, so that tag has to stay first in the
        // list; elsewhere the line would begin with a slash and two numbers would run together.
        if (tag != MemoryTag::SceneTexture) out += '/';
        out += std::to_string(Mb(RMemoryTracker::GetGraphicMemTag(tag)));
    }
    out += Format(", net:{0:.3f}m", static_cast<float>(BaseNetClient::totalTransportSize) / kMiB);
    const WebGLBundleCache::Statistics& bundles = WebGLBundleCache::GetStatistics();
    const int nativeDataMb = static_cast<int>(Mb(bundles.totalNativeDataBudleMemSize));
    // The mark follows the native data alone, not the asset bundle size that is printed just
    // before it.
    Peak(maxABSize, nativeDataMb);
    out += Format(", ab:{0}/{1}/{2}m/{3}m/{4}m", bundles.totalAssetBundleCount, bundles.totalNativeDataBudleCount,
                  Mb(bundles.totalAssetBundleMemSize), nativeDataMb, maxABSize);
    out += Format(", warm:{0}/{1}", ShaderWarmup::GetWarmupCompleteCount(), ShaderWarmup::GetTotalVaintCount());
    const RGUINodeTree::NodeCounts nodes = RGUINodeTree::GetNodeCounts();
    out += Format("\nrGo:{0}/{1}/{2}", RGUIGameObjects::GetTotalGoCount(), RGUIGameObjectPool::GetInPoolGoCount(),
                  RGUIGameObjectPool::GetWaitBackPoolGoCount());
    out += Format(", rNode:{0}/{1}/{2}", nodes.total, nodes.pooled, nodes.waitingRelease);
    out +=
        Format(", textGen:{0}/{1}", RGUITextGenerators::totalGeneratorCount, RGUITextGenerators::usingGeneratorCount);
    // Fractions keep small pools visible: 524,288 bytes read 0.50m, where Mb would give 0.
    out += Format(", uimesh:{0:.2f}m/{1:.2f}m", FractionMb(RGUIGraphicMeshPool::GetStatistics().totalMeshMemory),
                  FractionMb(static_cast<double>(RGUIBatchBufferPool::totalMeshMemory)));
    out += Format("\nrbatch: {0}", RBatchCore::batchBufferType);
    out += Format(" texAry:{0}/{1}m/{2}m", RBatchTextureGroups::totalBatchTextureCount,
                  Mb(RBatchTextureGroups::totalBatchTextureMemSize), Mb(RBatchTextureGroups::totalUsingMemSize));
    using Group = RMemoryTracker::GroupType;
    out += GroupText(" rTex:", Group::Texture);
    out += GroupText(" rMesh:", Group::Mesh);
    out += GroupText(" cbuffer:", Group::ComputeBuffer);
    // Render textures print their graphic memory alone, so GroupText, which adds native memory,
    // does not fit; the WWW group further down is the reverse and prints native memory alone.
    const RMemoryTracker::MemInfo targets = RMemoryTracker::GetMemInfo(Group::RenderTexture);
    out += Format(" rRt:{0}/{1}m", targets.counter, Mb(targets.graphiMem));
    out += GroupText(", \nrTexAry:", Group::Texture2DArray);
    out += GroupText(", ratlas:", Group::SpriteAtlas);
    out += Format(", rgo:{0}", RMemoryTracker::GetCounter(Group::GameObject));
    out += Format(", rMat:{0}", RMemoryTracker::GetCounter(Group::Matreial));
    const RMemoryTracker::MemInfo www = RMemoryTracker::GetMemInfo(Group::WWW);
    out += Format(", rwww:{0}/{1}m", www.counter, Mb(www.nativeMem));
    out += Format(", log:{0}", WebGLLogs::GetReceiveHostErrorMessageCount());
    return out;
}

}  // namespace skiff
