#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace skiff {

/// A set of names that only grows until it is cleared, such as every bundle that a run has asked for. The names' bytes
/// are copied into chunks that many names share, and they are found through an open-addressed table of views into
/// those chunks, so a name that is added takes no heap block of its own. Views stay valid until `Clear`.
class NameSet {
public:
    /// Whether the name was not in the set before.
    bool Insert(std::string_view name);
    bool Contains(std::string_view name) const;
    std::size_t Size() const { return count; }
    /// Frees the chunks and the table.
    void Clear();

private:
    /// A view without its hash, so that the table stays small: a probe compares the size before the bytes.
    struct Slot {
        /// Null for a free slot.
        const char* data = nullptr;
        std::size_t size = 0;
    };

    std::size_t FindSlot(std::string_view name) const;
    const char* Store(std::string_view name);
    void Grow();

    /// A power of two, at most half full.
    std::vector<Slot> slots;
    std::vector<std::unique_ptr<char[]>> chunks;
    /// The unused end of the last chunk.
    char* chunkFree = nullptr;
    std::size_t chunkLeft = 0;
    std::size_t count = 0;
};

}  // namespace skiff
