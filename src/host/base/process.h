#pragma once

namespace skiff::host {

bool IsMainThread();

/// Flushes the output and ends the process without running the destructors of statics. Managers point at each other's
/// objects, so no order of destruction would be right; whatever must be saved is saved when the application quits.
[[noreturn]] void ExitProcess(int status);

}  // namespace skiff::host
