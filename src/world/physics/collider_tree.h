#pragma once

#include <span>
#include <vector>

#include "host/math/lanes.h"
#include "world/physics/shapes.h"

namespace skiff::physics {

/// A four-way bounding-volume hierarchy over the world bounds of a raycast scene's colliders, which gives the slots
/// whose bounds a ray may cross. The bounds are widened beforehand by whoever gives them; a query widens them once more
/// by a share of the ray origin's magnitude, so that the rounding of a far-off ray never turns away a shape that its
/// own test would hit. Slots whose bounds are empty are never given.
///
/// `Build` sorts the slots into leaves; `Refit` takes new bounds for the same slots and keeps the leaves, which is
/// enough while colliders move a little and is redone by a build whenever the slots change.
class ColliderTree {
public:
    /// A node's children, nodes or slots, whose bounds a ray tests side by side.
    static constexpr int kWidth = 4;
    /// What a query adds to every bound, as a share of the largest magnitude of the ray's origin.
    static constexpr float kOriginSlack = 1e-3f;

    /// `bounds[slot]` for each slot in `slots`.
    void Build(std::span<const AABB> bounds, std::span<const int> slots);
    /// The same slots as the last build, with new bounds.
    void Refit(std::span<const AABB> bounds);
    void Clear();
    bool IsEmpty() const { return nodes.empty(); }

    /// Appends to `found`, in no particular order, every slot whose bounds the ray from `origin` along `dir` may
    /// cross at a distance of 0 or more. The ray must be finite with a direction that is not zero.
    void Query(Vector3 origin, Vector3 dir, std::vector<int>& found) const;

private:
    /// The bounds of up to four children, a lane each; a lane without a child holds the empty bounds, which no ray
    /// crosses.
    struct Node {
        /// x, y and z.
        Lanes low[3], high[3];
        /// Slots in a leaf, nodes otherwise; -1 where there is no child.
        int children[kWidth];
        bool isLeaf = false;
    };

    /// Builds the node of `entrySlots[start, start + count)` and gives its index.
    int BuildNode(int start, int count);
    /// Splits the range in two halves along the longest axis of its centres.
    int Split(int start, int count);
    static void SetLane(Node& node, int lane, const AABB& box);
    static AABB BoundsOf(const Node& node);

    std::vector<Node> nodes;
    std::vector<int> entrySlots;
    std::vector<Vector3> centres;
};

}  // namespace skiff::physics
