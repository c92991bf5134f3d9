#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "host/base/handle.h"
#include "host/base/log.h"

namespace skiff {

/// A component's standing with its `AttachPoller`. Reset it at the component's release.
struct PollTicket {
    bool isWanted = false;
    bool isListed = false;
};

/// The loaders of one kind that have work left, each with a `PollTicket pollTicket`. They may join and leave during a
/// poll, and be released at any time.
template <class Attach>
class AttachPoller {
public:
    void Add(Attach& attach) {
        attach.pollTicket.isWanted = true;
        if (!std::exchange(attach.pollTicket.isListed, true)) attachs.emplace_back(&attach);
    }
    void Remove(Attach& attach) { attach.pollTicket.isWanted = false; }
    void Clear() { attachs.clear(); }

    /// Calls `isFinished(attach)` on each, and drops those that are, unless the call added them again.
    template <class Step>
    void Poll(Step isFinished) {
        for (std::size_t i = 0, count = attachs.size(); i < std::min(count, attachs.size()); ++i) {
            Attach* attach = attachs[i].Get();
            if (!attach || !std::exchange(attach->pollTicket.isWanted, false)) continue;
            RunGuarded([&] {
                if (!isFinished(*attach)) attach->pollTicket.isWanted = true;
            });
        }
        std::erase_if(attachs, [](const Handle<Attach>& attach) {
            if (attach) attach->pollTicket.isListed = attach->pollTicket.isWanted;
            return !attach || !attach->pollTicket.isListed;
        });
    }

private:
    std::vector<Handle<Attach>> attachs;
};

}  // namespace skiff
