#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/loader.h"
#include "host/base/handle.h"

namespace skiff {
namespace host {
class Tween;
}

class LanguageLoadingSetting;
class RGUINode;
class RGUIRawImage;
class RGUISlider;
class RGUIText;
class RTexture;

/// What the root tells a loading screen.
class IWebGLLoaderView {
public:
    virtual ~IWebGLLoaderView() = default;

    virtual void OnLoadProgress(WebGLLoader::LoadStepType loadStepType, float progress) = 0;
    virtual void OnLoadComplete(bool isSucc, std::string_view reason) = 0;
    virtual void SetLangTypeOnGameStart(int langType) = 0;
    virtual void DestorySdkBg() = 0;
};

/// The loading screen: a bar that the start-up load fills to 70 %, and a box that tells why it failed and offers a
/// restart. The rest of the bar, and hiding the screen, are left to the game's scripts.
class RGUIWebGLLoaderView final : public IWebGLLoaderView {
public:
    /// What the widgets say, in the player's language.
    struct Display {
        std::string status;
        std::string percent;
        /// From 0 to 1.
        float bar = 0;
        /// A store's reviewers see neither the bar nor the status.
        bool isProgressShown = true;
        bool isMessageBoxShown = false;
        std::string message;
        std::string buttonCaption;
    };

    /// Over the root of "loadingview.prefab"; null if the build has none.
    explicit RGUIWebGLLoaderView(RGUINode* node);
    ~RGUIWebGLLoaderView() override;

    void OnLoadProgress(WebGLLoader::LoadStepType loadStepType, float progress) override;
    void OnLoadComplete(bool isSucc, std::string_view reason) override;
    void SetLangTypeOnGameStart(int langType) override;
    void DestorySdkBg() override;

    void OnClickMessageBoxBtn();
    Display GetDisplay() const;

private:
    void FindWidgets();
    void FlushBg();
    void ShowSdkBg(RTexture* texture);
    void TryLoadLangFont();
    void ShowPercent(float barPercent, float shownPercent);
    void ShowMessageBox(std::string_view reason);
    void FlushPanel();
    void StopAnimation();
    std::string ToLang(std::string_view cn) const;

    Handle<RGUINode> rootNode;
    // A template may lack any of these, and a script may destroy them.
    Handle<RGUIText> progressTxt, progressTxt2, btnNameTxt, boxContentTxt;
    Handle<RGUISlider> slider;
    Handle<RGUINode> messageBox;
    Handle<RGUIRawImage> bg, urlBg;
    /// The channel's own loading picture, which `urlBg` shows in place of `bg`.
    Ref<RTexture> sdkBg;
    std::function<void()> clickCallback;
    /// How much of its share each step has reached.
    std::array<int, ToUnderlying(WebGLLoader::LoadStepType::Max)> costs{};
    float lastProgress = 0;
    Handle<host::Tween> sliderTweener;
    std::optional<bool> isIOSAudit;
    bool isLangFontLoaded = false;
    int useLangType = 0;
    Ref<LanguageLoadingSetting> languageLoadingSetting;
};

}  // namespace skiff
