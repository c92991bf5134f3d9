#pragma once

#include <string>

#include "serve/server.h"

namespace skiff::bench {

/// Starts the client of a packed folder in this process with whole batch frames (or forward ones), and turns frames
/// until its entry script has run. Its heap is set up as the client's own start sets it. Throws when there is no window
/// or the game does not start within a minute.
void StartBatchClient(const std::string& folder, const serve::Server& server, bool isBatchFrames = true);

}  // namespace skiff::bench
