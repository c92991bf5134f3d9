#pragma once

#include <unordered_map>

#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/ref.h"

namespace skiff {

/// Finds the render object of a host object, and keeps it for the length of a game run.
template <class Host, class Wrapper>
class HostRegistry {
public:
    /// `duplicateMessage` takes the name of the object that was refused.
    explicit HostRegistry(std::string_view duplicateMessage) : duplicateMessage(duplicateMessage) {}

    void Start() { isInitialized = true; }
    /// Objects that nobody else holds end here.
    void Stop() {
        isInitialized = false;
        Wrappers().swap(wrappers);
    }

    /// Of two wrappers of one host object, the first stays.
    void Add(const Host* key, Wrapper& wrapper) {
        if (!isInitialized || !key) return;
        if (!wrappers.try_emplace(key, &wrapper).second) Log::Error(duplicateMessage, wrapper.GetName());
    }

    void Remove(const Host* key, const Wrapper& wrapper) {
        const auto found = wrappers.find(key);
        if (found != wrappers.end() && found->second.GetEvenIfDestroyed() == &wrapper) wrappers.erase(found);
    }

    /// Null when there is no host object, when its wrapper is not a `Kind`, and between two runs of a game.
    template <class Kind, class HostKind>
    Kind* GetOrCreate(HostKind* key, Ref<Kind> (*wrap)(HostKind&)) {
        if (!IsAlive(key) || (SystemInfos::s_isAssetBundle && !isInitialized)) return nullptr;
        auto found = wrappers.find(key);
        if (found == wrappers.end()) found = wrappers.emplace(key, wrap(*key)).first;
        return dynamic_cast<Kind*>(found->second.Get());
    }

private:
    using Wrappers = std::unordered_map<const Host*, Ref<Wrapper>>;

    std::string_view duplicateMessage;
    Wrappers wrappers;
    bool isInitialized = false;
};

}  // namespace skiff
