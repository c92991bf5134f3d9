#include "platform/touch.h"

#include <algorithm>

#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "host/input/event_system.h"
#include "host/scene/game_object.h"
#include "platform/platform_device.h"

namespace skiff {
namespace {

using host::EventSystem;
using host::TouchPhase;

struct WebTouchItem {
    int identifier;
    Vector2 position;
};

Ref<WebGLTouchInputOverride> wXTouchInputOverride;

bool IsLift(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

std::vector<WebTouchItem> ParseTouches(std::string_view info) {
    if (info.ends_with(',')) info.remove_suffix(1);
    const std::vector<std::string_view> fields = Split(info, ',');
    std::vector<WebTouchItem> touches;
    for (size_t i = 0; i + 3 <= fields.size(); i += 3) {
        const auto identifier = ParseInt(fields[i]), x = ParseInt(fields[i + 1]), y = ParseInt(fields[i + 2]);
        if (!identifier || !x || !y) {
            Log::Error("[WebGLTouch] Malformed touch message: {0}", info);
            return {};
        }
        touches.push_back({*identifier, Vector2(static_cast<float>(*x), static_cast<float>(*y))});
    }
    return touches;
}

void HandleMessage(std::string_view info, TouchPhase phase, WebGLBridge::TouchEvent& event) {
    for (const auto& [identifier, position] : ParseTouches(info)) {
        if (IsLift(phase)) EventSystem::UnUseRycastStopOptimizeInGestureSwipe(identifier);
        if (wXTouchInputOverride) wXTouchInputOverride->OnTouch(phase, identifier, position);
        event(identifier, position);
    }
}

}  // namespace

void WebGLTouchInputOverride::OnTouch(TouchPhase phase, int identifier, Vector2 position) {
    const float now = SRPTime::GetFrameTime();
    auto data = std::ranges::find(touches, identifier, [](const TouchData& each) { return each.touch.fingerId; });
    if (data == touches.end()) {
        if (IsLift(phase)) return;
        const host::Touch touch{.fingerId = identifier,
                                .position = position,
                                .rawPosition = position,
                                .pressure = 1,
                                .maximumPressure = 1,
                                .tapCount = 1};
        data = touches.insert(data, {touch, now});
    }

    host::Touch& touch = data->touch;
    if (phase == TouchPhase::Began) touch.rawPosition = touch.position = position;
    touch.phase = phase;
    touch.deltaPosition = position - touch.position;
    touch.position = position;
    touch.deltaTime = now - std::exchange(data->timeStamp, now);
}

host::Touch WebGLTouchInputOverride::GetTouch(int index) const {
    return index >= 0 && index < GetTouchCount() ? touches[index].touch : host::Touch();
}

void WebGLTouchInputOverride::OnEnable() {
    EventSystem::SetTouchSource(this);
}

void WebGLTouchInputOverride::OnDisable() {
    EventSystem::SetTouchSource(nullptr);
}

void WebGLTouchInputOverride::LateUpdate() {
    for (TouchData& data : touches) {
        if (data.touch.phase == TouchPhase::Began) data.touch.phase = TouchPhase::Stationary;
    }
    std::erase_if(touches, [](const TouchData& data) { return data.touch.IsLifted(); });
}

bool WebGLTouch::IsUseWebGLTouch() {
    using Agent = WebGLChannelAgent;
    return Agent::IsWeixin() || Agent::IsByteGame() || Agent::IsMgc() || Agent::IsAlipay() || Agent::IsJD() ||
           Agent::IsKwai() || WebGLDevice::IsMobileWeb();
}

void WebGLTouch::Initialize() {
    host::GameObject* object = IsUseWebGLTouch() ? host::GameObject::Find("GameRoot/EventSystem") : nullptr;
    if (object) wXTouchInputOverride = object->GetOrAddComponent<WebGLTouchInputOverride>();
}

void WebGLTouch::OnWebTouchStart(std::string_view info) {
    HandleMessage(info, TouchPhase::Began, On_TouchStart);
}

void WebGLTouch::OnWebTouchMove(std::string_view info) {
    HandleMessage(info, TouchPhase::Moved, On_TouchDown);
}

void WebGLTouch::OnWebTouchEnd(std::string_view info) {
    HandleMessage(info, TouchPhase::Ended, On_TouchUp);
}

void WebGLTouch::OnWebTouchCancel(std::string_view info) {
    HandleMessage(info, TouchPhase::Canceled, On_TouchCancel);
}

int WebGLTouch::GetTouchCount() {
    return wXTouchInputOverride ? wXTouchInputOverride->GetTouchCount() : 0;
}

TouchPhase WebGLTouch::GetTouchPhase(int index) {
    return index >= 0 && index < GetTouchCount() ? wXTouchInputOverride->GetTouch(index).phase : TouchPhase::Stationary;
}

}  // namespace skiff
