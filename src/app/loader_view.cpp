/*
 * Drives the start-up loading screen: reports of load steps come in, and a bar, a percent text, a
 * background picture and a failure box show the state. The constructor looks the widgets up by
 * name and picks the background. OnLoadProgress turns a step's progress into points of a shared
 * budget, and a tween moves the bar from the last shown percent to the new target.
 * SetLangTypeOnGameStart loads the table that translates the texts, both those already shown and
 * later ones. The tween's callback holds `this`, so the tween is killed before the view goes;
 * button and download callbacks look the view up through GameRoot.
 */
#include "app/loader_view.h"

#include <algorithm>
#include <numeric>

#include "app/game_root.h"
#include "core/streams/streaming_assets.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/bundle/resources.h"
#include "host/font/font.h"
#include "host/gfx/texture.h"
#include "host/prefs/folders.h"
#include "host/scene/game_object.h"
#include "host/tween/tweens.h"
#include "loading/cache/encrypt.h"
#include "loading/cache/shared_buffers.h"
#include "loading/download/download_queue.h"
#include "loading/languages/language_loading_setting.h"
#include "loading/languages/languages.h"
#include "object/name_table.h"
#include "object/node.h"
#include "platform/channel_agent.h"
#include "platform/query_reply.h"
#include "render/objects/gl/boot_draw.h"
#include "render/objects/texture_object.h"
#include "ui/text/fonts/fonts.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/controls/button.h"
#include "ui/widgets/controls/slider.h"
#include "ui/widgets/images/raw_image.h"

namespace skiff {
namespace {

constexpr int kWholeBudget = 100;
/// Each start-up step's share, in their order.
constexpr std::array kBudgets = {10, 5, 5, 35, 5, 5, 15, 20};
// Steps index both this table and `costs`, so a new step needs its share here, and the others must
// give way to keep the sum at 100.
static_assert(kBudgets.size() == ToUnderlying(WebGLLoader::LoadStepType::Max));
static_assert(std::accumulate(kBudgets.begin(), kBudgets.end(), 0) == kWholeBudget);

constexpr float kTotalCostPercent = 0.7f;
constexpr float kAnimationSeconds = 2;

constexpr std::string_view kFileList = "file_list.txt";
constexpr std::string_view kSdkPicture = "AgentAssets/loading_bg.png";

/// The widgets can outlive the view, so their callbacks must not hold on to it.
RGUIWebGLLoaderView* GetCurrentView() {
    const GameRoot* root = GameRoot::Instance();
    return root ? root->GetLoaderView() : nullptr;
}

void SetText(const Handle<RGUIText>& text, std::string_view value) {
    if (text) text->SetText(value);
}

template <class Com>
void SetShown(const Handle<Com>& com, bool isShown) {
    if (com) com->node->SetGoActive(isShown);
}

std::vector<RGUIText*> GetTexts(const Handle<RGUINode>& root) {
    std::vector<RGUIText*> texts;
    if (root) root->GetComsInChildrenNodes(ComType::Text, texts, true, true, true);
    return texts;
}

/// The URL of the loading picture that the channel has packaged; empty if there is none.
std::string FindSdkPicture() {
    const auto packaged = [](std::string_view name) {
        return EncryptMgr::GetAliasResPath(Format("{0}/{1}", host::Folders::GetPackaged(), name));
    };
    const bool isEncrypted = EncryptMgr::IsEncryptAsset();
    const std::string list =
        isEncrypted ? EncryptMgr::ReadEncryptFile(packaged(kFileList)) : StreamingAssets::ReadAllText(kFileList);
    if (list.find(kSdkPicture) == std::string::npos) return "";
    const std::string path =
        isEncrypted ? EncryptMgr::DecryptAgentAssets(packaged(kSdkPicture)) : packaged(kSdkPicture);
    if (path.empty() || path.find("file://") != std::string::npos) return path;
    return "file://" + path;
}

/// Null unless the host keeps a copy of the picture, and it can be decoded.
Ref<RTexture2D> LoadFromHostCache(std::string_view url) {
    IWebGLLoad& host = WebGLLoadUtility::GetWebGlLoadInterface();
    int size = 0;
    if (!host.IsExistLzmaDecompressInWxCache(url, size) || size <= 0) return nullptr;
    Bytes file(size);
    host.TryLoadBytesInWxCache(url, file);
    // Decoded from a shared buffer, as the other downloaded pictures are, so that the memory recorder sees it.
    const auto buffer = WebGLSharedBuffers::Allocate(size, "SdkLoadingImg");
    std::ranges::copy(file, buffer->GetBytes().begin());
    // The 1 by 1 size is a placeholder: LoadImage gives the texture the picture's own size.
    const auto texture = MakeRef<RTexture2D>(1, 1, host::TextureFormat::RGBA32, 1, false);
    const bool isDecoded = texture->LoadImage(buffer->GetBytes(), true);
    WebGLSharedBuffers::Release(buffer, WebGLSharedBuffers::DestroyType::Immediate);
    if (isDecoded) return texture;
    // A texture that failed to decode is destroyed here, and the null makes FlushBg load the
    // picture from its URL instead.
    texture->Destroy();
    return nullptr;
}

}  // namespace

RGUIWebGLLoaderView::RGUIWebGLLoaderView(RGUINode* node) : rootNode(node) {
    REngineBootDraw::SetBootViewRootNode(node);
    FindWidgets();
    SetText(progressTxt, "正在请求网络");
    SetText(progressTxt2, "0%");
    if (slider) slider->SetValue(0, true);
    FlushBg();
}

RGUIWebGLLoaderView::~RGUIWebGLLoaderView() {
    // The tween's callback writes members of this view, so it must stop before they go away.
    StopAnimation();
    DestorySdkBg();
}

void RGUIWebGLLoaderView::OnLoadProgress(WebGLLoader::LoadStepType loadStepType, float progress) {
    const auto index = static_cast<size_t>(loadStepType);
    // A negative step wraps to a huge index, so this one test covers both ends, and also
    // `kBudgets`, which has the same length.
    if (index >= costs.size())
        return Log::Error("[WebGLLoaderView] OnLoadProgress 没有配置对应的加载步类型 {0}", loadStepType);

    if (loadStepType == WebGLLoader::LoadStepType::LanguagePackage && progress >= 1) TryLoadLangFont();

    // The step's points are replaced, not added to, so a repeated report counts once. With the
    // first three steps done and the fourth at 0.4, the costs are 10, 5, 5 and 14; their sum of 34
    // gives a target of 23.8.
    costs[index] = RoundToInt(static_cast<float>(kBudgets[index]) * progress);
    const int sum = std::accumulate(costs.begin(), costs.end(), 0);
    const float target = static_cast<float>(sum) * kTotalCostPercent;
    // Two tweens at once would both write the bar and `lastProgress`. The last report starts none,
    // but needs the old one gone, or it would pull the bar back.
    StopAnimation();
    if (sum >= kWholeBudget) {
        // The number names the start-up load's part of the bar, whatever the reports added up to.
        ShowPercent(target, kTotalCostPercent * kWholeBudget);
    } else {
        // The status text carries the animation: without one, the bar waits for the last step.
        const auto show = [this](float percent) {
            if (!progressTxt) return;
            // This is what the tween has really shown, so after an animation is cut short, the
            // next one goes on from there without a jump.
            lastProgress = percent;
            ShowPercent(percent, percent);
        };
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
    // Without the setting the texts keep their fonts and wording, and ToLang goes on handing back
    // its Chinese input.
    if (!languageLoadingSetting) return;
    languageLoadingSetting->Initialize();
    const Ref<host::Object> font = languageLoadingSetting->TryGetDefaultFont(useLangType);
    for (RGUIText* text : GetTexts(rootNode)) {
        text->SetFont(dynamic_cast<host::Font*>(font.Get()));
        text->SetText(ToLang(text->GetText()));
    }
}

void RGUIWebGLLoaderView::DestorySdkBg() {
    // The root may call this before the destructor does; the reference is cleared below, so a
    // second call stops here.
    if (!sdkBg) return;
    // The image lets go of the picture before that is destroyed, and the host texture is fetched
    // while its wrapper still exists.
    if (urlBg) urlBg->SetTexture(nullptr);
    // A downloaded picture is only wrapped, and would outlast its wrapper.
    const Ref<host::Texture> picture = sdkBg->GetHostTexture();
    RObject::Destroy(std::exchange(sdkBg, {}));
    if (picture) picture->Destroy();
}

void RGUIWebGLLoaderView::OnClickMessageBoxBtn() {
    if (clickCallback) clickCallback();
    if (messageBox) messageBox->SetGoActive(false);
}

RGUIWebGLLoaderView::Display RGUIWebGLLoaderView::GetDisplay() const {
    const auto read = [](const Handle<RGUIText>& text) { return text ? text->GetText() : ""; };
    return {.status = read(progressTxt),
            .percent = read(progressTxt2),
            .bar = slider ? slider->GetValue() : 0,
            .isProgressShown = slider && slider->GetGameObject()->GetActiveSelf(),
            .isMessageBoxShown = messageBox && messageBox->GetGameObject()->GetActiveSelf(),
            .message = read(boxContentTxt),
            .buttonCaption = read(btnNameTxt)};
}

void RGUIWebGLLoaderView::FindWidgets() {
    const RGUINameTable* names = rootNode ? rootNode->GetCom<RGUINameTable>() : nullptr;
    // Without a root or a name table the loop does not run and the handles stay null, which the
    // rest of the view allows for. Names must match in case: "ProgressTxt" and "progressTxt2"
    // differ in their first letter.
    for (int i = 0; names && i < names->GetCount(); ++i) {
        RGUINode* node = names->GetLinkNode(i);
        if (!node) continue;
        const auto name = names->GetLinkNodeName(i);
        if (name == "MessageBox") messageBox = node;
        if (name == "Background") bg = node->GetCom<RGUIRawImage>();
        if (name == "BackgroundURL") urlBg = node->GetCom<RGUIRawImage>();
        if (name == "ProgressTxt") progressTxt = node->GetCom<RGUIText>();
        if (name == "progressTxt2") progressTxt2 = node->GetCom<RGUIText>();
        if (name == "Slider") slider = node->GetCom<RGUISlider>();
        if (name == "box_content") boxContentTxt = node->GetCom<RGUIText>();
        if (name == "btn_name") btnNameTxt = node->GetCom<RGUIText>();
        if (auto* button = node->GetCom<RGUIButton>(); button && name == "box_btn") {
            button->AddClickListener([] {
                if (RGUIWebGLLoaderView* view = GetCurrentView()) view->OnClickMessageBoxBtn();
            });
        }
    }
}

void RGUIWebGLLoaderView::FlushBg() {
    SetShown(bg, true);
    // A URL is sought only if `urlBg` exists, so the dereference in the load below needs no check
    // of its own.
    const std::string url = urlBg && WebGLChannelAgent::NeedSDK() ? FindSdkPicture() : "";
    if (url.empty()) return SetShown(urlBg, false);
    if (const Ref<RTexture2D> cached = LoadFromHostCache(url)) return ShowSdkBg(cached.Get());
    // The picture's image stays as the template has it until the picture comes: one that never does leaves it empty.
    RawImageExtensions::LoadUrlImg(*urlBg.Get(), url, [](RTexture* texture) {
        if (RGUIWebGLLoaderView* view = GetCurrentView()) view->ShowSdkBg(texture);
    });
}

void RGUIWebGLLoaderView::ShowSdkBg(RTexture* texture) {
    sdkBg = texture;
    if (urlBg) {
        urlBg->SetTexture(texture);
        urlBg->SetIsEnabled(true, true);
    }
    SetShown(urlBg, true);
    SetShown(bg, false);
}

void RGUIWebGLLoaderView::TryLoadLangFont() {
    // The flag is tested last, so it is set only when a language other than Chinese is in use; a
    // call before that leaves the font load open.
    if (!WebGLLanguages::IsUseLang() || WebGLLanguages::IsCnLang() || std::exchange(isLangFontLoaded, true)) return;
    for (RGUIText* text : GetTexts(rootNode)) {
        if (!text->GetFont()) continue;
        const std::string name = ToLower(text->GetFont()->GetName()) + ".ttf";
        text->SetFont(RGUIFonts::GetOrLoadFont(text, name, WebGLLanguages::GetUseLangType()));
    }
}

// Both numbers are on a scale of 100, but the text is rounded and the bar is not: 23.8 shows as
// "24%" and sets the slider to 0.238.
void RGUIWebGLLoaderView::ShowPercent(float barPercent, float shownPercent) {
    SetText(progressTxt, ToLang("正在加载资源，请稍等"));
    SetText(progressTxt2, Format("{0}%", std::round(shownPercent)));
    if (slider) slider->SetValue(barPercent / kWholeBudget, true);
}

void RGUIWebGLLoaderView::ShowMessageBox(std::string_view reason) {
    clickCallback = [] {
        if (GameRoot* root = GameRoot::Instance()) root->Restart();
    };
    SetText(boxContentTxt, ToLang(reason));
    SetText(btnNameTxt, ToLang("确定"));
    if (messageBox) messageBox->SetGoActive(true);
}

void RGUIWebGLLoaderView::FlushPanel() {
    const auto reply = GameRoot::GetQueryContentTab();
    // The reply may come only after some reports, so each report tries again until there is an
    // answer, and the first answer stays. Until then the widgets keep their state.
    if (reply && !isIOSAudit) isIOSAudit = SwitchOf(*reply, "newui_audit_version");
    if (!isIOSAudit) return;
    SetShown(slider, !*isIOSAudit);
    SetShown(progressTxt, !*isIOSAudit);
}

void RGUIWebGLLoaderView::StopAnimation() {
    if (const Handle<host::Tween> running = std::exchange(sliderTweener, {})) running->Kill();
}

std::string RGUIWebGLLoaderView::ToLang(std::string_view cn) const {
    return languageLoadingSetting ? languageLoadingSetting->ConvertToLang(useLangType, cn) : std::string(cn);
}

}  // namespace skiff
