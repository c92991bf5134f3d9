#include "app/loader_view.h"

#include <numeric>

#include "app/game_root.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/bundle/resources.h"
#include "host/tween/tweens.h"
#include "loading/language_loading_setting.h"
#include "loading/languages.h"
#include "object/node.h"
#include "platform/query_reply.h"
#include "render/objects/gl/boot_draw.h"

namespace skiff {
namespace {

constexpr int kWholeBudget = 100;
/// Each start-up step's share, in their order.
constexpr std::array kBudgets = {10, 5, 5, 35, 5, 5, 15, 20};
static_assert(kBudgets.size() == ToUnderlying(WebGLLoader::LoadStepType::Max));
static_assert(std::accumulate(kBudgets.begin(), kBudgets.end(), 0) == kWholeBudget);

constexpr float kTotalCostPercent = 0.7f;
constexpr float kAnimationSeconds = 2;

}  // namespace

RGUIWebGLLoaderView::RGUIWebGLLoaderView(RGUINode* node)
    : rootNode(node), display{.status = "正在请求网络", .percent = "0%"} {
    REngineBootDraw::SetBootViewRootNode(node);
}

RGUIWebGLLoaderView::~RGUIWebGLLoaderView() {
    StopAnimation();
    DestorySdkBg();
}

void RGUIWebGLLoaderView::OnLoadProgress(WebGLLoader::LoadStepType loadStepType, float progress) {
    const auto index = static_cast<size_t>(loadStepType);
    if (index >= costs.size())
        return Log::Error("[WebGLLoaderView] OnLoadProgress 没有配置对应的加载步类型 {0}", loadStepType);

    costs[index] = RoundToInt(static_cast<float>(kBudgets[index]) * progress);
    const int sum = std::accumulate(costs.begin(), costs.end(), 0);
    const float target = static_cast<float>(sum) * kTotalCostPercent;
    StopAnimation();
    if (sum >= kWholeBudget) {
        ShowPercent(target);
    } else {
        const auto show = [this](float percent) { ShowPercent(percent); };
        sliderTweener =
            host::Tweens::FromTo<float>(show, lastProgress, target, kAnimationSeconds)->SetEase(host::Ease::OutCirc);
    }
    FlushPanel();
}

void RGUIWebGLLoaderView::OnLoadComplete(bool isSucc, std::string_view reason) {
    if (!isSucc) ShowMessageBox(reason);
}

void RGUIWebGLLoaderView::SetLangTypeOnGameStart(int langType) {
    WebGLLanguages::SetLangTypeOnGameStart(langType);
    useLangType = WebGLLanguages::GetUseLangType();
    languageLoadingSetting = host::Resources::Load<LanguageLoadingSetting>("LanguageLoadingSetting");
    if (!languageLoadingSetting) return;
    languageLoadingSetting->Initialize();
    display.status = ToLang(display.status);
}

void RGUIWebGLLoaderView::OnClickMessageBoxBtn() {
    if (clickCallback) clickCallback();
    display.isMessageBoxShown = false;
}

void RGUIWebGLLoaderView::ShowPercent(float percent) {
    lastProgress = percent;
    display.status = ToLang("正在加载资源，请稍等");
    display.percent = Format("{0}%", std::round(percent));
    display.bar = percent / kWholeBudget;
}

void RGUIWebGLLoaderView::ShowMessageBox(std::string_view reason) {
    clickCallback = [] {
        if (GameRoot* root = GameRoot::Instance()) root->Restart();
    };
    display.message = ToLang(reason);
    display.buttonCaption = ToLang("确定");
    display.isMessageBoxShown = true;
}

void RGUIWebGLLoaderView::FlushPanel() {
    const auto reply = GameRoot::GetQueryContentTab();
    if (reply && !isIOSAudit) isIOSAudit = SwitchOf(*reply, "newui_audit_version");
    display.isProgressShown = isIOSAudit != true;
}

void RGUIWebGLLoaderView::StopAnimation() {
    if (const Handle<host::Tween> running = std::exchange(sliderTweener, {})) running->Kill();
}

std::string RGUIWebGLLoaderView::ToLang(std::string_view cn) const {
    return languageLoadingSetting ? languageLoadingSetting->ConvertToLang(useLangType, cn) : std::string(cn);
}

}  // namespace skiff
