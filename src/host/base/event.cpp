/*
 * Keeps an event's listeners and calls them in order while they may add, remove, fire again or
 * destroy the event. Each firing puts a `Pass` on the stack, linked to the one it is nested in.
 * While a pass is open, removal leaves a null in the list so that indices hold, and the outermost
 * pass closes the gaps. Moving or destroying the event cuts its passes loose, which ends their
 * loops.
 */
#include "host/base/event.h"

#include <algorithm>
#include <cstdint>

#include "host/base/log.h"

namespace skiff {

/// One firing under way. It lives on the stack, so it can still be asked after the event is gone.
struct EventBase::Pass {
    explicit Pass(EventBase& event) : event(&event), outer(std::exchange(event.innermostPass, this)) {}
    ~Pass() {
        // Does nothing after a normal return; when a listener throws, this settles its count.
        EndCall();
        if (!event) return;
        event->innermostPass = outer;
        // An outer pass still walks the list by index, so only the outermost may compact it. A
        // count that differs from the size means there are gaps.
        if (!outer && event->count != std::ssize(event->listeners)) std::erase(event->listeners, nullptr);
    }

    void BeginCall(Listener& listener) {
        running = &listener;
        ++listener.runningCalls;
    }

    // A listener that was removed while it ran had to keep its captures until now.
    void EndCall() {
        // `running` is cleared before the delete, so the destructor cannot end the same call
        // twice. With nested firings the last call to return deletes.
        Listener* listener = std::exchange(running, nullptr);
        if (listener && --listener->runningCalls == 0 && listener->isRemoved) delete listener;
    }

    EventBase* event;
    Pass* outer;
    Listener* running = nullptr;
};

EventBase::EventBase(EventBase&& other) noexcept {
    *this = std::move(other);
}

EventBase& EventBase::operator=(EventBase&& other) noexcept {
    if (this == &other) return *this;
    AbandonPasses();
    Clear();
    // The source's gaps go too, so the list taken over matches its count.
    other.AbandonPasses();
    listeners = std::exchange(other.listeners, {});
    count = std::exchange(other.count, 0);
    return *this;
}

EventBase::~EventBase() {
    AbandonPasses();
    Clear();
}

ListenerKey EventBase::Append(Listener* listener, ListenerKey key) {
    // A serial number, unlike an address, is never given to another listener later.
    static const char anonymousOwner = 0;
    static thread_local uintptr_t serial = 0;
    if (key == ListenerKey()) key = {&anonymousOwner, reinterpret_cast<const void*>(++serial)};

    listener->key = key;
    listeners.push_back(listener);
    ++count;
    return key;
}

bool EventBase::Remove(ListenerKey key) {
    for (std::size_t i = listeners.size(); i-- > 0;) {
        if (listeners[i] && listeners[i]->key == key) {
            RemoveAt(i);
            return true;
        }
    }
    return false;
}

void EventBase::RemoveAll(const void* owner) {
    for (std::size_t i = listeners.size(); i-- > 0;) {
        // The index is checked again because deleting a listener can remove others and shorten the
        // list.
        if (i < listeners.size() && listeners[i] && listeners[i]->key.owner == owner) RemoveAt(i);
    }
}

void EventBase::Clear() {
    // Dropping a listener's captures may remove other listeners.
    for (std::size_t i = listeners.size(); i-- > 0;) {
        if (i < listeners.size() && listeners[i]) RemoveAt(i);
    }
}

bool EventBase::Contains(ListenerKey key) const {
    return std::ranges::any_of(listeners, [key](const Listener* listener) { return listener && listener->key == key; });
}

void EventBase::Fire(Call call, void* context, bool isGuarded) {
    Pass pass(*this);
    // The end is fixed here, so listeners added meanwhile wait for the next firing. The list is
    // indexed, not iterated, because adding may reallocate it.
    const std::size_t end = listeners.size();
    for (std::size_t i = 0; i < end && pass.event; ++i) {
        Listener* listener = listeners[i];
        if (!listener) continue;
        pass.BeginCall(*listener);
        if (isGuarded) {
            RunGuarded([&] { call(*listener, context); });
        } else {
            call(*listener, context);
        }
        pass.EndCall();
    }
}

void EventBase::RemoveAt(std::size_t index) {
    // The list and count are settled before the delete, since destroying captures may call back
    // into this event. A listener that is still running is left for its pass to delete.
    Listener* listener = std::exchange(listeners[index], nullptr);
    if (!innermostPass) listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(index));
    --count;
    listener->isRemoved = true;
    if (listener->runningCalls == 0) delete listener;
}

void EventBase::AbandonPasses() {
    // The passes live on the stack and outlast this call; a null event tells them to touch the
    // event no more.
    for (Pass* pass = std::exchange(innermostPass, nullptr); pass; pass = pass->outer) pass->event = nullptr;
    std::erase(listeners, nullptr);
}

}  // namespace skiff
