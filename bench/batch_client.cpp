/*
 * Boots the client without a visible window inside the calling process, then turns its loop by
 * hand until the entry script has succeeded. The caller goes on stepping the same loop afterwards.
 */
#include "batch_client.h"

#include <chrono>
#include <stdexcept>

#include "app/client.h"
#include "app/game_root.h"
#include "host/base/process.h"
#include "host/loop/loop.h"
#include "host/loop/window.h"

namespace skiff::bench {

void StartBatchClient(const std::string& folder, const serve::Server& server, bool isBatchFrames) {
    // As the client's own start does, before its window opens.
    host::ConfigureHeap();
    if (!host::Window::Open({.isHeadless = true})) throw std::runtime_error("there is no window");
    // One flag drives both batch settings, so they are on or off together.
    const std::string batch = isBatchFrames ? "true" : "false";
    Client::Start({.builtinFolder = folder + "/builtin",
                   .dataFolder = folder + "/data",
                   .settings = {"platType=Android", "isUseRBatch=" + batch, "isUseRBatchDraw=" + batch,
                                "queryUrl=" + server.GetQueryUrl()}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Checked between steps, so a single step that hangs is not cut short.
    while (!GameRoot::HasEntryScriptSucceeded()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the game does not start");
        host::Loop::Step();
    }
}

}  // namespace skiff::bench
