/*
 * Samples the memory in use about once a second and derives from it a pressure state, a kill
 * percent, a signal to unload assets and a repeated error at the highest state. `Initialize` has
 * to choose the limits first, as `Update` does nothing before it. Within a sample the state is
 * settled before the signal and the crash timer, which both read it. Between samples the getters
 * for these results repeat the last ones, whereas the graphics total moves with each report.
 */
#include "loading/cache/memory_pressure.h"

#include <array>

#include "core/containers/list.h"
#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "host/base/memory.h"
#include "render/objects/memory_tracker.h"

namespace skiff {
namespace {

constexpr int64_t kMiB = 1024 * 1024;
constexpr float kSampleInterval = 1;
constexpr float kUnloadSignalSeconds = 5;
constexpr float kFirstCrashWarningDelay = 5;
constexpr float kCrashWarningInterval = 15;
/// The kill percent reaches the next state's value this far above a threshold.
constexpr float kKillRampMb = 30;

using Thresholds = std::array<int, 4>;
using TagSizes = std::array<int, 8>;

// By memory capacity.
constexpr Thresholds kThresholds[] = {{0, 200, 280, 330}, {0, 320, 390, 430}, {0, 350, 450, 600}, {0, 500, 1000, 1400}};
constexpr TagSizes kTagWarningSizes[] = {
    {10, 12, 10, 8, 8, 10, 12, 999},
    {15, 20, 20, 10, 10, 10, 25, 999},
    {30, 40, 40, 30, 30, 50, 60, 999},
    {40, 60, 60, 60, 40, 60, 80, 999},
};
constexpr Thresholds kAppGraphicThresholds = {0, 200, 250, 300};
/// At the start of each state, and at the far end of the last.
constexpr float kKillLessHpPercents[] = {0, 0, 0.3f, 0.8f, 0.95f};

struct State {
    bool isInitialized = false;
    // In MB, indexed by `MemoryState`, and expected to rise from slot to slot.
    Thresholds memThresholds{};
    TagSizes memoryTagWarmingSizeMbs{};
    int64_t graphicMem = 0;

    // In this and the other times below, 0 stands for "not set".
    float nextCheckMemTime = 0;
    int64_t nativeMem = 0;
    int64_t managedMem = 0;
    int curMemMb = 0;
    MemoryState memoryState = MemoryState::Safe;
    float curKillLessHpPercent = 0;
    bool isNeedUnloadAsset = false;
    float unloadEndTime = 0;
    float nextUnloadAllUnUseTime = 0;
    int unloadAllUnUseTimes = 0;
} state;

// Walks down from the highest state to the first whose threshold is reached, then blends the
// percent toward the next state's value. With thresholds 0, 320, 390 and 430, a reading of 405
// stops at level 2; the ramp is 15 / 30 = 0.5, and the percent is 0.3 + 0.5 * 0.5 = 0.55.
void UpdateState() {
    int level = static_cast<int>(MemoryState::Crash);
    while (level > 0 && state.curMemMb < state.memThresholds[level]) --level;
    state.memoryState = static_cast<MemoryState>(level);

    // The cap holds the percent at the next state's value once the reading is 30 MB past the
    // threshold, however far away the next state is.
    const float ramp = std::min(
        (static_cast<float>(state.curMemMb) - static_cast<float>(state.memThresholds[level])) / kKillRampMb, 1.0f);
    state.curKillLessHpPercent =
        kKillLessHpPercents[level] + (kKillLessHpPercents[level + 1] - kKillLessHpPercents[level]) * ramp;
}

// Each sample above `Safe` moves the end of the signal to 5 seconds from now, so the signal
// outlasts the pressure. If the last such sample was at second 20, the signal is still up at 24
// and gone at 25.
void UpdateUnloadSignal(float now) {
    if (state.memoryState > MemoryState::Safe) state.unloadEndTime = now + kUnloadSignalSeconds;
    state.isNeedUnloadAsset = state.unloadEndTime > 0 && now < state.unloadEndTime;
    if (!state.isNeedUnloadAsset) state.unloadEndTime = 0;
}

// Logs and counts, but unloads nothing itself. When the state is first seen at second 100, the
// errors come at about 105, 120 and 135. Leaving the state resets the timer, so a short spike
// stays silent, but the count runs on until the game stops.
void UpdateCrash(float now) {
    if (state.memoryState < MemoryState::Crash) {
        state.nextUnloadAllUnUseTime = 0;
    } else if (state.nextUnloadAllUnUseTime == 0) {
        state.nextUnloadAllUnUseTime = now + kFirstCrashWarningDelay;
    } else if (now >= state.nextUnloadAllUnUseTime) {
        state.nextUnloadAllUnUseTime = now + kCrashWarningInterval;
        Log::Error("[WebGLMemory] UpdateCrash，达到崩溃值 {0}/{1}，{2}次", state.curMemMb, state.memThresholds.back(),
                   ++state.unloadAllUnUseTimes);
    }
}

int& WarningSizeOf(MemoryTag tag) {
    // `at` throws for a tag outside the table, where plain indexing would touch other memory.
    return state.memoryTagWarmingSizeMbs.at(static_cast<int>(tag));
}

}  // namespace

void WebGLMemory::Initialize() {
    state.isInitialized = true;
    state.graphicMem = 0;
    // Both tables are copied whole, so the capacity and the graphics mode must be settled before
    // this, and limits set by hand must come after it or they are lost.
    state.memThresholds = isUseAppGraphicMem ? kAppGraphicThresholds : kThresholds[static_cast<int>(memoryCapacity)];
    state.memoryTagWarmingSizeMbs = kTagWarningSizes[static_cast<int>(memoryCapacity)];
}

void WebGLMemory::OnGameStop() {
    // The tables and the last sample stay until the next start rebuilds or replaces them.
    state.isInitialized = false;
    // Lets the first `Update` of the next run sample at once.
    state.nextCheckMemTime = 0;
    state.memoryState = MemoryState::Safe;
    state.curKillLessHpPercent = 0;
    state.isNeedUnloadAsset = false;
    state.unloadEndTime = 0;
    state.nextUnloadAllUnUseTime = 0;
    state.unloadAllUnUseTimes = 0;
    // With the flag down, later reports are ignored, so assets released after the stop cannot take
    // the total below zero.
    state.graphicMem = 0;
    // The pooled blocks stay in their pools, but the totals count again from the new game.
    managedMemTotals = {};
}

void WebGLMemory::Update() {
    const float now = SRPTime::GetFrameTime();
    if (!state.isInitialized || now < state.nextCheckMemTime) return;
    // Counted from now and not from the time that was due, so a long stall is followed by one
    // sample, not a burst.
    state.nextCheckMemTime = now + kSampleInterval;
    state.nativeMem = host::Memory::GetReserved();
    state.managedMem = host::Memory::GetHeapInUse();
    // Added up in bytes before the division, so the fractions of both parts count. Native 300 MiB
    // and graphics 100 MiB read as 400, or as 300 in the app graphics mode. The managed heap is
    // not added.
    state.curMemMb = static_cast<int>((state.nativeMem + (isUseAppGraphicMem ? 0 : state.graphicMem)) / kMiB);
    UpdateState();
    UpdateUnloadSignal(now);
    UpdateCrash(now);
}

// In MB and in rising order; the state follows at the next sample.
void WebGLMemory::SetMemoryThreshold(int mem0, int mem1, int mem2, int mem3) {
    state.memThresholds = {mem0, mem1, mem2, mem3};
}

// Tags without a parameter here keep the size from the capacity table.
void WebGLMemory::SetMemoryTagWarmingSizeMbs(int sceneTextureMem, int sceneMeshMem, int actorTextureMem,
                                             int actorMeshMem, int uiRawimageMem, int uiIconAtlasMem) {
    WarningSizeOf(MemoryTag::SceneTexture) = sceneTextureMem;
    WarningSizeOf(MemoryTag::SceneMesh) = sceneMeshMem;
    WarningSizeOf(MemoryTag::ActorTexture) = actorTextureMem;
    WarningSizeOf(MemoryTag::ActorMesh) = actorMeshMem;
    WarningSizeOf(MemoryTag::UIRawImage) = uiRawimageMem;
    WarningSizeOf(MemoryTag::UIIconSpriteAtlas) = uiIconAtlasMem;
}

MemoryState WebGLMemory::GetMemoryState() {
    return state.memoryState;
}
int WebGLMemory::GetCurMemMb() {
    return state.curMemMb;
}
int64_t WebGLMemory::GetNativeMem() {
    return state.nativeMem;
}
int64_t WebGLMemory::GetManagedMem() {
    return state.managedMem;
}
float WebGLMemory::GetCurKillLessHpPercent() {
    return state.curKillLessHpPercent;
}

bool WebGLMemory::IsNeedUnloadAsset(AssetUnloadPolicy unloadPolicy) {
    // In the app graphics mode the measured pressure has no say: each policy but `NotUnload` gets
    // a yes.
    return unloadPolicy != AssetUnloadPolicy::NotUnload && (isUseAppGraphicMem || state.isNeedUnloadAsset);
}

void WebGLMemory::IncGraphicMem(int size) {
    if (state.isInitialized) state.graphicMem += size;
}

void WebGLMemory::DecGraphicMem(int size) {
    if (state.isInitialized) state.graphicMem -= size;
}

int64_t WebGLMemory::GetGraphicMem() {
    return state.graphicMem;
}

bool WebGLMemory::IsMemoryTagWarming(MemoryTag memoryTag) {
    const int sizeMb = WarningSizeOf(memoryTag);
    // A size below 1 switches the warning off for the tag. The product is 64 bits wide, so large
    // sizes do not overflow.
    return sizeMb >= 1 && RMemoryTracker::GetGraphicMemTag(memoryTag) >= sizeMb * kMiB;
}

// Not the opposite of `IsGraphicMemWarming`: outside the app graphics mode both are false.
bool WebGLMemory::IsGraphicMemSafe() {
    return isUseAppGraphicMem && state.graphicMem <= appGraphicSafeThresholds * kMiB;
}
bool WebGLMemory::IsGraphicMemWarming() {
    return isUseAppGraphicMem && state.graphicMem >= appGraphicWarmingThresholds * kMiB;
}

}  // namespace skiff
