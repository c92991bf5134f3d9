#pragma once

namespace skiff::host {

bool IsMainThread();

/// Makes the heap grow in large steps that it keeps, and gives large blocks mappings of their own. Call it once, before
/// other threads start.
void ConfigureHeap();
/// Hands the pages that lie wholly inside the heap's free blocks back to the system, as after a library frees state it
/// built once. The blocks stay free for what is allocated next, which finds fresh pages at its first touch, and the
/// free top with its reserve is kept.
void GiveBackFreeHeapPages();

/// Flushes the output and ends the process without running the destructors of statics. Managers point at each other's
/// objects, so no order of destruction would be right; whatever must be saved is saved when the application quits.
[[noreturn]] void ExitProcess(int status);

}  // namespace skiff::host
