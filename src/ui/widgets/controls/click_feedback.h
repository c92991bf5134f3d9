#pragma once

// Components that answer a press or a click by themselves, beside whatever widget their node has.

#include <functional>

#include "host/input/handlers.h"
#include "object/data/data_pool.h"

namespace skiff {

struct ButtonClickScaleItem {
    static constexpr std::string_view kPoolName = "RGUIButtonClickScaleComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float("clickUpScale", clickUpScale, 1);
        f.Float("clickDownScale", clickDownScale, 0.9f);
    }

    float clickUpScale = 0;
    float clickDownScale = 0;
};
using RGUIButtonClickScaleComDataPool = ComDataPool<ButtonClickScaleItem>;

/// Scales its node while an interactable widget on it is pressed.
class RGUIButtonClickScale final : public RGUICom, public host::PointerDownHandler, public host::PointerUpHandler {
public:
    static constexpr ComType kComType = ComType::ButtonClickScale;

    void ReadInPool(int index) override { settings = RGUIButtonClickScaleComDataPool::GetItem(*this, index); }
    void OnAwakeInNodeTree() override;
    void OnDisableInNodeTree() override;
    void Release() override { settings = {}; }
    void OnPointerDown(host::PointerEvent& event) override;
    void OnPointerUp(host::PointerEvent&) override { ScaleTo(settings.clickUpScale); }

    using InspectorInfo = ButtonClickScaleItem;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    void ScaleTo(float scale);

    ButtonClickScaleItem settings;
};

struct ButtonClickSoundItem {
    static constexpr std::string_view kPoolName = "RGUIButtonClickSoundComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.StringId("audioPath", audioPathStrID);
    }

    int audioPathStrID = -1;
};
using RGUIButtonClickSoundComDataPool = ComDataPool<ButtonClickSoundItem>;

/// Has the platform play a sound file at every click, whatever the button and the widget's state.
class RGUIButtonClickSound final : public RGUICom, public host::PointerClickHandler {
public:
    static constexpr ComType kComType = ComType::ButtonClickSound;

    void ReadInPool(int index) override;
    void Release() override { audioPath.clear(); }
    void OnPointerClick(host::PointerEvent& event) override;

    /// What the inspector shows.
    const std::string& GetAudioPath() const { return audioPath; }

    struct InspectorInfo {
        std::string audioPath;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info.audioPath = audioPath; }

private:
    std::string audioPath;
};

struct ClickSoundItem {
    static constexpr std::string_view kPoolName = "RGUIClickSoundComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.StringId("abName", abNameStrId);
        f.StringId("assetName", assetNameStrId);
    }

    int abNameStrId = -1;
    int assetNameStrId = -1;
};
using RGUIClickSoundComDataPool = ComDataPool<ClickSoundItem>;

/// Asks the scripts to play a sound asset at every click.
class RGUIClickSound final : public RGUICom, public host::PointerClickHandler {
public:
    static constexpr ComType kComType = ComType::ClickSound;

    /// Set when the scripts start.
    static inline std::function<void(std::string_view abName, std::string_view assetName)> OnClick;

    void ReadInPool(int index) override;
    void Release() override;
    void OnPointerClick(host::PointerEvent& event) override;

    struct InspectorInfo {
        std::string abName;
        std::string assetName;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {abName, assetName}; }

private:
    std::string abName;
    std::string assetName;
};

}  // namespace skiff
