#pragma once

#include <cstddef>

namespace skiff::host {

/// Blocks for arrays that their owner writes whole as soon as it has them, such as a batch's vertices. They lie in a
/// range of addresses of their own rather than on the heap, so that huge pages back exactly the spans that such arrays
/// fill: the first write of a span then faults in 2 MiB at once, where small pages take 512 faults. Everything else in
/// the range keeps small pages, so that no page that is not written is resident, and a freed block's pages go back to
/// the system at once. A system that gives no huge page backs it all with small ones, which costs only the faults.
/// Main thread only.
class FilledPages {
public:
    /// Says that blocks are about to be taken one after another, each written whole as soon as it is taken. They are
    /// laid end to end, and each asks for the huge pages that it reaches ahead of its first write.
    static void BeginRun();
    /// Ends the run. A huge page that it filled only in part gives back the pages that it did not take, and keeps small
    /// pages from then on.
    static void EndRun();

    /// A block of at least `bytes`, aligned to a page, or null when the range has no room for it.
    static void* Take(std::size_t bytes);
    /// Frees a block that `Take` gave for `bytes`. Its pages go back to the system.
    static void Give(void* block, std::size_t bytes);
    static bool Holds(const void* block);
};

}  // namespace skiff::host
