#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/event.h"

namespace skiff::host {

/// A component that the page can send messages to, by the name of its scene object.
class MessageReceiver {
public:
    /// False for a message that it does not know. May throw for an argument that makes no sense.
    virtual bool ReceiveMessage(std::string_view message, std::string_view argument) = 0;

protected:
    ~MessageReceiver() = default;
};

/// The JavaScript side of a web or mini-game host. A native application has none: every operation then does nothing and
/// gives no answer. Numbers and booleans travel as text. Main thread only.
class Page {
public:
    using Arguments = std::vector<std::string>;

    /// The page stays the caller's; null takes it away.
    static void Set(Page* page);
    static std::optional<std::string> Call(std::string_view operation, const Arguments& arguments = {});

    /// For the page to call. A message that nobody takes, or that is malformed, is logged and dropped.
    static void SendMessage(std::string_view objectName, std::string_view message, std::string_view argument = {});
    /// The page raises it when its window loses the focus.
    static Event<>& OnWindowBlur();

protected:
    virtual ~Page() = default;
    virtual std::optional<std::string> Perform(std::string_view operation, const Arguments& arguments) = 0;
};

}  // namespace skiff::host
