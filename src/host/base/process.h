#pragma once

namespace skiff::host {

bool IsMainThread();

/// Asks the system to back the heap's next growth with huge pages. Opening a view touches megabytes of fresh memory,
/// and faulting that in a small page at a time costs more than the work itself. Call it once, before other threads
/// start.
void UseHugeHeapPages();

/// Flushes the output and ends the process without running the destructors of statics. Managers point at each other's
/// objects, so no order of destruction would be right; whatever must be saved is saved when the application quits.
[[noreturn]] void ExitProcess(int status);

}  // namespace skiff::host
