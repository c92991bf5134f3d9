#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace skiff {

/// What a listener is removed by: whom it belongs to and, if they have several, which one it is.
/// Any pointer converts to one, so `event.Add(this, …)` pairs with `event.Remove(this)`.
struct ListenerKey {
    ListenerKey() = default;
    ListenerKey(const void* owner, const void* function = nullptr) : owner(owner), function(function) {}
    bool operator==(const ListenerKey&) const = default;

    const void* owner = nullptr;
    const void* function = nullptr;
};

/// The part of `Event` that does not depend on its arguments.
class EventBase {
public:
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;

    /// Removes the listener added last under this key. False if there is none.
    bool Remove(ListenerKey key);
    /// Removes every listener of this owner.
    void RemoveAll(const void* owner);
    void Clear();
    bool Contains(ListenerKey key) const;
    int GetCount() const { return count; }
    bool IsEmpty() const { return count == 0; }

protected:
    struct Listener {
        virtual ~Listener() = default;
        ListenerKey key;
        int runningCalls = 0;
        bool isRemoved = false;
    };
    using Call = void (*)(Listener& listener, void* context);

    EventBase() = default;
    EventBase(EventBase&& other) noexcept;
    EventBase& operator=(EventBase&& other) noexcept;
    ~EventBase();

    /// Takes ownership of the listener.
    ListenerKey Append(Listener* listener, ListenerKey key);
    void Fire(Call call, void* context, bool isGuarded);

private:
    struct Pass;

    void RemoveAt(std::size_t index);
    void AbandonPasses();

    std::vector<Listener*> listeners;  // removal leaves a gap while the event fires
    Pass* innermostPass = nullptr;
    int count = 0;
};

/// A list of listeners, called in the order they were added.
///
/// A listener may add and remove listeners, fire the event again, or destroy it. One that is removed is not called
/// any more; one that is added is first called by the next firing. Firing allocates nothing.
template <class... Args>
class Event : public EventBase {
public:
    using Function = std::function<void(Args...)>;
    using EventBase::Remove;

    /// Gives the key that removes the listener.
    ListenerKey Add(Function function) { return Add({}, std::move(function)); }
    ListenerKey Add(ListenerKey key, Function function) { return Append(new Entry(std::move(function)), key); }

    /// `Add<&Slider::OnDrag>(this)` pairs with `Remove<&Slider::OnDrag>(this)`.
    template <auto Method, class T>
    void Add(T* target) {
        Add({target, &identity<Method>}, [target](Args... args) { (target->*Method)(args...); });
    }
    template <auto Method, class T>
    bool Remove(T* target) {
        return Remove({target, &identity<Method>});
    }

    /// The same for a free or static function.
    template <auto Free>
    void Add() {
        Add({nullptr, &identity<Free>}, Free);
    }
    template <auto Free>
    bool Remove() {
        return Remove({nullptr, &identity<Free>});
    }

    void Invoke(Args... args) { FireWith(false, args...); }
    void operator()(Args... args) { FireWith(false, args...); }
    /// Logs an exception from a listener and goes on with the next one.
    void InvokeGuarded(Args... args) { FireWith(true, args...); }

private:
    struct Entry final : Listener {
        explicit Entry(Function function) : function(std::move(function)) {}
        Function function;
    };

    template <auto>
    static inline char identity;

    void FireWith(bool isGuarded, Args&... args) {
        if (IsEmpty()) return;
        auto call = [&](Listener& listener) { static_cast<Entry&>(listener).function(args...); };
        Fire([](Listener& listener, void* context) { (*static_cast<decltype(call)*>(context))(listener); }, &call,
             isGuarded);
    }
};

}  // namespace skiff
