#pragma once

#include <cstdint>

namespace skiff {

/// A count of the changes to what the batch culling reads of a renderer, its mesh and its bone texture, beside the
/// transforms, nodes, components, materials and texture shapes, which keep counts of their own. While every one of them
/// stands where it stood when a camera's culling list was made, a walk would make the same list again, so the camera
/// takes that one: each write of such a field goes through a setter that moves this count when the value changes.
class RCullingInputs {
public:
    static uint64_t GetChanges() { return changes; }
    static void CountChange() { ++changes; }

private:
    static inline uint64_t changes = 1;
};

}  // namespace skiff
