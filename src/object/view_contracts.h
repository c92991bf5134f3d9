#pragma once

#include <functional>
#include <string_view>

namespace skiff {
namespace host {
class GameObject;
class Transform;
}  // namespace host

/// A line of text that a developer panel writes to, whichever component draws it.
class IText {
public:
    virtual void SetText(std::string_view text) = 0;

protected:
    ~IText() = default;
};

/// A button of a developer panel: its label, where it is, and what a click does. A new listener replaces the last.
class IButton {
public:
    virtual void SetButtonText(std::string_view text) = 0;
    virtual host::GameObject* GetGameObject() const = 0;
    virtual host::Transform* GetTransform() const = 0;
    virtual void AddClickListener(std::function<void()> action) = 0;

protected:
    ~IButton() = default;
};

}  // namespace skiff
