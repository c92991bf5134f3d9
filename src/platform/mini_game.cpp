/*
 * Does the work that is left of the mini-game services: comparing dotted versions, holding one
 * shared set of key events and blanking the UI camera.
 */
#include "platform/mini_game.h"

#include <algorithm>

#include "host/base/text.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"

namespace skiff {

int AlipayDevice::CompareVersion(std::string_view v1Str, std::string_view v2Str) {
    const std::vector<std::string_view> first = Split(v1Str, '.'), second = Split(v2Str, '.');
    for (size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
        // Parts compare as numbers, so "1.10" beats "1.9" because 10 > 9, and "1.2" equals
        // "1.2.0".
        const auto part = [i](const auto& parts) { return i < parts.size() ? ParseInt(parts[i]).value_or(0) : 0; };
        if (part(first) != part(second)) return part(first) > part(second) ? 1 : -1;
    }
    return 0;
}

WXKeyboardInput& WXKeyboardInput::Instance() {
    static WXKeyboardInput instance;
    return instance;
}

void IosAuditMgr::SwitchToIosAuditUI() {
    const host::GameObject* object = host::GameObject::Find("GameRoot/UICamera");
    // A missing object or camera leaves everything as it was.
    if (auto* camera = object ? object->GetComponent<host::Camera>() : nullptr) camera->SetCullingMask(0);
}

}  // namespace skiff
