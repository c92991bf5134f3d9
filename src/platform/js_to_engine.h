#pragma once

#include "host/scene/component.h"
#include "host/script/page.h"

namespace skiff {

/// Takes the page's messages, on the persistent object "JsToEngine", and hands each to the part of the engine
/// concerned.
class JsToEngine final : public host::Behaviour, public host::MessageReceiver {
public:
    /// Whether the game's canvas has the page's focus.
    static inline bool isFocusGame = true;

    /// Makes the receiver, once, on the hosts that send messages.
    static void Initialize();
    static void OnFocusCanvas(int isFocus);

    bool ReceiveMessage(std::string_view message, std::string_view argument) override;
};

}  // namespace skiff
