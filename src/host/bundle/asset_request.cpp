/*
 * Spreads polled loads over frames through one queue that all bundles share. `Enqueue` adds a
 * request, `ServeQueue` works from the front until the frame's time is used up, and `ServeAllOf`
 * finishes one bundle's requests early.
 */
#include <deque>

#include "host/bundle/asset_bundle.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"

namespace skiff::host {
namespace {

/// By priority. One load is served in each frame however long it takes.
constexpr double kSecondsPerFrame[] = {0.002, 0.010, 0.050};

struct State {
    std::deque<Ref<AssetRequest>> queue;
    BackgroundPriority priority = BackgroundPriority::Normal;
    bool isInLoop = false;
} state;

}  // namespace

void AssetRequest::SetPriority(BackgroundPriority priority) {
    state.priority = priority;
}
BackgroundPriority AssetRequest::GetPriority() {
    return state.priority;
}

void AssetRequest::Enqueue(Ref<AssetRequest> request) {
    // The first request hooks the queue into the loop; the flag keeps later ones from adding it
    // twice.
    if (!std::exchange(state.isInLoop, true)) Loop::On(FramePhase::Begin).Add(ServeQueue);
    state.queue.push_back(std::move(request));
}

void AssetRequest::ServeQueue() {
    if (state.queue.empty()) return;
    const double deadline = Clock::Now() + kSecondsPerFrame[static_cast<int>(state.priority)];
    do {
        // Taken out before it is served, so the load may itself add requests to the queue.
        const Ref<AssetRequest> request = std::move(state.queue.front());
        state.queue.pop_front();
        request->Serve();
    } while (!state.queue.empty() && Clock::Now() < deadline);
}

// Served requests stay queued. When `ServeQueue` reaches them their bundle is null, and `Serve`
// does nothing.
void AssetRequest::ServeAllOf(const AssetBundle& bundle) {
    for (const Ref<AssetRequest>& request : state.queue)
        if (request->bundle == &bundle) request->Serve();
}

void AssetRequest::Serve() {
    if (const Ref<AssetBundle> source = std::exchange(bundle, nullptr)) asset = source->LoadAsset(name, type);
}

}  // namespace skiff::host
