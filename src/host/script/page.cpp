/*
 * Hands operations from the application to the one page object kept in file-wide state, and brings
 * the page's messages to a MessageReceiver on the scene object they name.
 */
#include "host/script/page.h"

#include "host/base/log.h"
#include "host/scene/game_object.h"

namespace skiff::host {
namespace {

struct State {
    Page* page = nullptr;
    Event<> onWindowBlur;
} state;

}  // namespace

void Page::Set(Page* page) {
    state.page = page;
}

std::optional<std::string> Page::Call(std::string_view operation, const Arguments& arguments) {
    return state.page ? state.page->Perform(operation, arguments) : std::nullopt;
}

void Page::SendMessage(std::string_view objectName, std::string_view message, std::string_view argument) {
    const GameObject* object = GameObject::Find(objectName);
    MessageReceiver* receiver = object ? object->GetComponent<MessageReceiver>() : nullptr;
    // A receiver may throw over a bad argument. Caught here, a std::exception ends as a log line
    // and does not reach the page.
    try {
        if (!receiver || !receiver->ReceiveMessage(message, argument)) {
            Log::Error("[Page] Nobody takes the message {0}.{1}", objectName, message);
        }
    } catch (const std::exception& error) {
        Log::Error("[Page] The message {0}.{1} failed: {2}", objectName, message, error.what());
    }
}

Event<>& Page::OnWindowBlur() {
    return state.onWindowBlur;
}

}  // namespace skiff::host
