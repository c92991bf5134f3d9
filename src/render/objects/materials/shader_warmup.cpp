/*
 * Warms shader variants by setting their keywords and pass on a material, a few per frame.
 * `Initialize` reads the variant list from a bundle and queues those whose material loads.
 * `StartWarmup` then opens the gate, and `Update` takes variants off the front of the queue until
 * a count or time budget is spent, reporting progress after each. Everything shares one file-level
 * `state`, so `Initialize` has to come before `StartWarmup`, which does nothing on an empty queue.
 */
#include "render/objects/materials/shader_warmup.h"

#include <algorithm>
#include <deque>

#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "host/gfx/material.h"
#include "host/loop/time.h"
#include "loading/cache/asset_bundle.h"
#include "loading/download/update_url.h"
#include "loading/login_log.h"
#include "object/com_core.h"

namespace skiff {
namespace {

using VariantItem = ShaderWarmupSetting::VariantItem;

struct Settings {
    std::string warmupAssetName{ShaderWarmup::kDefaultAssetName};
    float timeBudgetInFrame = 0.5f;
    int countBudgetInFrame = 6;
};

struct State {
    bool isWarmuping = false;
    bool isComplete = false;
    std::deque<VariantItem> waitList;
    /// By shader name.
    StringMap<Ref<host::Material>> matSet;
    int totalVaintCount = 0;
    int warmupCompleteCount = 0;
    float totalWarmupTime = 0;
    float startTime = 0;
    std::function<void(float)> warmupUpdateCallback;
    std::function<void()> warmupCompleteCallback;
};

Settings settings;
State state;

template <class... Args>
void LogStep(std::string_view text, const Args&... args) {
    if (WebGLLoginLog::isOpenLog) WebGLLoginLog::LogStep(Format(text, args...));
}

// The reads follow the asset's binary layout: a count, then a string, three ints and a string for
// each variant. Dropping or reordering one, even for a field that nobody uses, would shift
// everything read after it.
Ref<host::Object> ReadSetting(host::AssetStream& stream, host::AssetBundle&) {
    const Ref<ShaderWarmupSetting> setting = MakeRef<ShaderWarmupSetting>();
    for (int left = stream.ReadCount(); left > 0; --left) {
        VariantItem& variant = setting->shaderVariants.emplace_back();
        variant.shaderName = stream.ReadShortString();
        variant.id = stream.ReadInt();
        variant.roleLevel = stream.ReadInt();
        variant.passType = stream.ReadInt();
        variant.keywords = stream.ReadShortString();
    }
    return setting;
}

// Finds the material by a name derived from the shader's: "Custom/Water" becomes
// "w_custom_water.mat". Only successes are cached, so a material that is missing is looked up and
// logged again for each variant that names it.
bool TryLoadMaterial(RGUIAssetBundle& bundle, const std::string& shaderName) {
    if (state.matSet.contains(shaderName)) return true;
    const std::string name = Format("w_{0}", ReplaceAll(ToLower(shaderName), "/", "_"));
    const Ref<host::Material> material = bundle.LoadAsset<host::Material>(Format("{0}.mat", name));
    if (!material) {
        LogStep("[ShaderWarmup] CalcMaterialsDic, 找不到对应的材质球, 将烘焙失败!  {0}", name);
    } else if (!material->GetShader()) {
        LogStep("[ShaderWarmup] CalcMaterialsDic, 材质球shader丢失, 将烘焙失败!  {0}", name);
    } else {
        state.matSet.emplace(shaderName, material);
        return true;
    }
    return false;
}

std::string_view GetPassName(int passType) {
    const auto* type = std::ranges::find(ShaderWarmup::kPassTypes, passType, &ShaderWarmup::PassType::number);
    // An unknown number falls back to the first row. The name returned can be empty: number 5
    // without batch drawing has no pass, and `InternalWarmup` skips it.
    if (type == std::end(ShaderWarmup::kPassTypes)) type = ShaderWarmup::kPassTypes;
    return RGUICore::IsBatchDrawing() ? type->batchPass : type->forwardPass;
}

void InternalWarmup(const VariantItem& variant) {
    const double startedAt = host::Clock::Now();
    const std::string_view passName = GetPassName(variant.passType);
    const Ref<host::Material>& material = state.matSet.at(variant.shaderName);
    // The material is tested again here because it may have been destroyed since it was loaded. A
    // variant that is skipped here still counts as done in `Update`, so progress can reach 1.
    if (passName.empty() || !material) return;

    const std::vector<std::string_view> keywords = Split(variant.keywords, ' ');
    // Keywords go first, since the pass set below is drawn with the variant that they select.
    material->SetShaderKeywords(std::vector<std::string>(keywords.begin(), keywords.end()));
    // A pass that the material lacks gives a negative index, which becomes pass 0.
    material->SetPass(std::max(material->FindPass(passName), 0));
    // `Update` pops the variant only after this call, so the logged remainder includes it: the
    // last one logs 1.
    LogStep("[ShaderWarmup] InternalWarmup Succ {0}, costTime={1} keywords:{2} 剩下:{3}", material->GetName(),
            static_cast<float>(host::Clock::Now() - startedAt), variant.keywords, state.waitList.size());
}

// A callback may register others, so a copy is called.
void ReportProgress() {
    if (const auto callback = state.warmupUpdateCallback) callback(ShaderWarmup::GetWarmupCompletePercent());
}

void ReportCompletion() {
    if (const auto callback = state.warmupCompleteCallback) callback();
}

}  // namespace

const host::AssetType ShaderWarmupSetting::kAssetType{kAssetTypeName, ReadSetting};

void ShaderWarmup::SetWarmupInfo(std::string_view warmupAssetName, float timeBudgetInFrame, int countBudgetInFrame) {
    settings = {std::string(warmupAssetName), timeBudgetInFrame, countBudgetInFrame};
}

void ShaderWarmup::Initialize(RGUIAssetBundle& shaderBundle) {
    if (!WebGLUpdateUrl::IsAssetVersionChange()) {
        state.isComplete = true;
        return Log::Error("[ShaderWarmupItem] 注意此次重登资源版本未发生变化，不需要重新wasrmupShader");
    }
    if (const auto setting = shaderBundle.LoadAsset<ShaderWarmupSetting>(settings.warmupAssetName)) {
        // Materials of an earlier bundle may be gone by now.
        state.matSet.clear();
        for (const VariantItem& variant : setting->shaderVariants) {
            // Variants without a usable material never enter the queue, so they are not part of
            // the total either.
            if (TryLoadMaterial(shaderBundle, variant.shaderName)) state.waitList.push_back(variant);
        }
    }
    state.totalVaintCount = static_cast<int>(state.waitList.size());
    LogStep("[ShaderWarmup] 等待Warmup的Shader变种数:{0}", state.totalVaintCount);
}

// Fields not named in the initializer return to their defaults, which also drops both callbacks;
// they have to be registered again afterwards. `settings` is a separate object and is not touched.
void ShaderWarmup::Clear() {
    // The size of the last warm-up and its start stay until the next one is queued.
    state = {.totalVaintCount = state.totalVaintCount, .startTime = state.startTime};
}

void ShaderWarmup::StartWarmup(float delay) {
    // A start during a running warm-up is ignored, so it cannot push the start time back.
    if (state.isWarmuping || state.waitList.empty()) return;
    LogStep("[ShaderWarmup] StartWarmup");
    state.isWarmuping = true;
    // With a frame time of 12 and a delay of 3, `Update` does nothing until the frame time reaches
    // 15.
    state.startTime = SRPTime::GetFrameTime() + delay;
}

void ShaderWarmup::StopWarmup() {
    // Only the flag changes, and a second stop logs nothing. Finishing the queue does not lower
    // the flag, so a stop after the last variant still logs the totals.
    if (!std::exchange(state.isWarmuping, false)) return;
    LogStep("[ShaderWarmup] StopWarmup 预热总时间: {0}，  预热数量: {1}/{2}", state.totalWarmupTime,
            state.warmupCompleteCount, state.totalVaintCount);
}

void ShaderWarmup::Update() {
    if (!state.isWarmuping || SRPTime::GetFrameTime() < state.startTime) return;
    float budget = settings.timeBudgetInFrame;
    // The time left is tested before each variant, so the last one may overrun it. With 0.5 to
    // spend and 0.3 per variant, the budget goes to 0.2, then to -0.1, and two variants are done
    // although the count would allow six.
    for (int count = 0; count < settings.countBudgetInFrame && budget > 0 && !state.waitList.empty(); ++count) {
        const double startedAt = host::Clock::Now();
        InternalWarmup(state.waitList.front());
        state.waitList.pop_front();
        ++state.warmupCompleteCount;
        const auto seconds = static_cast<float>(host::Clock::Now() - startedAt);
        state.totalWarmupTime += seconds;
        budget -= seconds;

        // Read before the callbacks run, because they may change the queue.
        const bool wasLast = state.waitList.empty();
        ReportProgress();
        if (wasLast) {
            // Set before the report, so that a callback registered from within the completion
            // callback is itself called at once.
            state.isComplete = true;
            LogStep("[ShaderWarmup] 所有Shader烘焙完成");
            ReportCompletion();
        }
    }
}

float ShaderWarmup::GetWarmupCompletePercent() {
    // The second test also keeps the division below from having a zero divisor. Otherwise 5 of 20
    // gives 0.25.
    if (state.isComplete || state.totalVaintCount < 1) return 1;
    return static_cast<float>(state.warmupCompleteCount) / state.totalVaintCount;
}

int ShaderWarmup::GetWarmupCompleteCount() {
    return state.warmupCompleteCount;
}

int ShaderWarmup::GetTotalVaintCount() {
    return state.totalVaintCount;
}

void ShaderWarmup::RegisterWarmupPercentCallback(std::function<void(float)> onUpdate,
                                                 std::function<void()> onComplete) {
    // The new pair replaces the old one, and is stored first because the two reports below read it
    // from `state`.
    state.warmupUpdateCallback = std::move(onUpdate);
    state.warmupCompleteCallback = std::move(onComplete);
    if (!state.isComplete) return;
    ReportProgress();
    ReportCompletion();
}

}  // namespace skiff
