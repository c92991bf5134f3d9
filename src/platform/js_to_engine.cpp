/*
 * Receives named text messages from the script host and hands each to the handler listed for it in
 * a constant table. Small templates adapt the text to what a handler takes: a whole number, a
 * profiling recorder's method, or a touch handler limited to mobile web. Initialize creates one
 * persistent component on script hosts, and the focus flag kept here is what the bridge's
 * IsFocusGame hook returns.
 */
#include "platform/js_to_engine.h"

#include "object/object_engine.h"
#include "ui/widgets/input/web_input.h"

#include <stdexcept>

#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/error_log_profile.h"
#include "devtools/profiling/recorders/frame_debug_profile.h"
#include "devtools/profiling/recorders/render_info_profile.h"
#include "devtools/profiling/recorders/shader_profile.h"
#include "host/base/text.h"
#include "host/scene/game_object.h"
#include "loading/cache/js_gc.h"
#include "platform/audio/html_audio.h"
#include "platform/platform_device.h"
#include "platform/touch.h"

namespace skiff {
namespace {

using Handler = void (*)(std::string_view argument);

// Finds the class from a method pointer, so the table need not name the recorder twice. Only
// non-const methods that take one string_view and return void match; others fail to compile.
template <class>
struct MemberOf;
template <class C>
struct MemberOf<void (C::*)(std::string_view)> {
    using Class = C;
};

template <void (*Handle)(int)>
void WithNumber(std::string_view argument) {
    const std::optional<int> number = ParseInt(argument);
    // "12" calls Handle with 12, while text that ParseInt rejects throws through ReceiveMessage to
    // its caller.
    if (!number) throw std::invalid_argument("its argument is not a whole number");
    Handle(*number);
}

/// A message for one recorder, which takes it whether or not profiling is open.
template <auto Method, class Profile = typename MemberOf<decltype(Method)>::Class>
void ToProfile(std::string_view argument) {
    (WebGLProfiles::GetProfile<Profile>().*Method)(argument);
}

template <Handler Handle>
void OnMobileWeb(std::string_view argument) {
    // Elsewhere the message is ignored, yet ReceiveMessage still returns true because the name is
    // known.
    if (WebGLDevice::IsMobileWeb()) Handle(argument);
}

// Names are compared exactly, leading underscores included, so they must match what the page
// sends.
constexpr std::pair<std::string_view, Handler> kMessages[] = {
    {"OnTouchStart", OnMobileWeb<WebGLTouch::OnWebTouchStart>},
    {"OnTouchMove", OnMobileWeb<WebGLTouch::OnWebTouchMove>},
    {"OnTouchEnd", OnMobileWeb<WebGLTouch::OnWebTouchEnd>},
    {"OnTouchCancel", OnMobileWeb<WebGLTouch::OnWebTouchCancel>},
    {"OnFocusCanvas", WithNumber<JsToEngine::OnFocusCanvas>},
    {"SetWebGLRenderInfo", ToProfile<&WebGLGLRenderInfoProfile::RecordInfo>},
    {"OnRecordGLBufferData", WithNumber<WebGLJSGC::OnRecordGLBufferData>},
    {"ConsoleErrorLog", ToProfile<&WebGLErrorLogProfile::ConsoleErrorLog>},
    {"SetFrameDebugGLCmdNames", ToProfile<&WebGLFrameDebugProfile::SetFrameDebugGLCmdNames>},
    {"OnCaptureFrameDebugCmdData", ToProfile<&WebGLFrameDebugProfile::OnCaptureFrameDebugCmdData>},
    {"OnCompileShaderProgram", WithNumber<WebGLShaderProfile::OnCompileShaderProgram>},
    {"_OnShaderResource", WebGLShaderProfile::OnShaderResource},
    {"_OnGLRenderCallBegin", WebGLShaderProfile::OnGLRenderCallBegin},
    {"_OnGLRenderCallEnd", [](std::string_view) { WebGLShaderProfile::OnGLRenderCallEnd(); }},
    {"OnUseProgram", WithNumber<WebGLShaderProfile::OnUseProgram>},
    {"OnHTMLAudioClipPlayEnded", WithNumber<WebGLHTMLAudio::OnHTMLAudioClipPlayEnded>},
};

Ref<JsToEngine> instance;

}  // namespace

void JsToEngine::Initialize() {
    // A second call, or a host that is not a script host, creates nothing.
    if (instance || !WebGLChannelAgent::IsScriptHost()) return;
    host::GameObject* object = host::GameObject::Create("JsToEngine");
    instance = object->AddComponent<JsToEngine>();
    object->MakePersistent();
    // A browser page tells us when the canvas first gets the focus.
    if (WebGLChannelAgent::IsWeb()) OnFocusCanvas(0);
}

void JsToEngine::OnFocusCanvas(int isFocus) {
    // Any non-zero number counts as focus. The flag is updated even while RGUIEngine is closed;
    // only the keyboard flush is skipped then.
    isFocusGame = isFocus != 0;
    if (RGUIEngine::IsOpen()) RGUIWebGLInput::FlushCptureAllKeyboardInput();
}

bool JsToEngine::ReceiveMessage(std::string_view message, std::string_view argument) {
    for (const auto& [name, handle] : kMessages) {
        if (name != message) continue;
        handle(argument);
        return true;
    }
    // False means that no handler has this name; it does not report a handler's failure.
    return false;
}

}  // namespace skiff
