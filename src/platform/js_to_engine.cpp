#include "platform/js_to_engine.h"

#include "object/object_engine.h"
#include "ui/widgets/input/web_input.h"

#include <stdexcept>

#include "host/base/text.h"
#include "host/scene/game_object.h"
#include "loading/cache/js_gc.h"
#include "platform/audio/html_audio.h"
#include "platform/device.h"
#include "platform/touch.h"

namespace skiff {
namespace {

using Handler = void (*)(std::string_view argument);

template <void (*Handle)(int)>
void WithNumber(std::string_view argument) {
    const std::optional<int> number = ParseInt(argument);
    if (!number) throw std::invalid_argument("its argument is not a whole number");
    Handle(*number);
}

template <Handler Handle>
void OnMobileWeb(std::string_view argument) {
    if (WebGLDevice::IsMobileWeb()) Handle(argument);
}

constexpr std::pair<std::string_view, Handler> kMessages[] = {
    {"OnTouchStart", OnMobileWeb<WebGLTouch::OnWebTouchStart>},
    {"OnTouchMove", OnMobileWeb<WebGLTouch::OnWebTouchMove>},
    {"OnTouchEnd", OnMobileWeb<WebGLTouch::OnWebTouchEnd>},
    {"OnTouchCancel", OnMobileWeb<WebGLTouch::OnWebTouchCancel>},
    {"OnFocusCanvas", WithNumber<JsToEngine::OnFocusCanvas>},
    {"OnRecordGLBufferData", WithNumber<WebGLJSGC::OnRecordGLBufferData>},
    {"OnHTMLAudioClipPlayEnded", WithNumber<WebGLHTMLAudio::OnHTMLAudioClipPlayEnded>},
};

Ref<JsToEngine> instance;

}  // namespace

void JsToEngine::Initialize() {
    if (instance || !WebGLChannelAgent::IsScriptHost()) return;
    host::GameObject* object = host::GameObject::Create("JsToEngine");
    instance = object->AddComponent<JsToEngine>();
    object->MakePersistent();
    // A browser page tells us when the canvas first gets the focus.
    if (WebGLChannelAgent::IsWeb()) OnFocusCanvas(0);
}

void JsToEngine::OnFocusCanvas(int isFocus) {
    isFocusGame = isFocus != 0;
    if (RGUIEngine::IsOpen()) RGUIWebGLInput::FlushCptureAllKeyboardInput();
}

bool JsToEngine::ReceiveMessage(std::string_view message, std::string_view argument) {
    for (const auto& [name, handle] : kMessages) {
        if (name != message) continue;
        handle(argument);
        return true;
    }
    return false;
}

}  // namespace skiff
