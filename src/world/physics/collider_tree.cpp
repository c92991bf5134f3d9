#include "world/physics/collider_tree.h"

#include <algorithm>

namespace skiff::physics {
namespace {

/// Deeper than a tree of the most slots that a scene can hold, as each node splits its range into even quarters.
constexpr int kMaxDepth = 17;

using LaneMask = int __attribute__((vector_size(16)));

constexpr float kInfinity = std::numeric_limits<float>::infinity();

Lanes Splat(float value) {
    return Lanes{value, value, value, value};
}

float Least(Lanes lanes) {
    return std::fmin(std::fmin(lanes[0], lanes[1]), std::fmin(lanes[2], lanes[3]));
}

float Most(Lanes lanes) {
    return std::fmax(std::fmax(lanes[0], lanes[1]), std::fmax(lanes[2], lanes[3]));
}

/// What a ray's slab tests share: on each axis, where the near and the far planes of a widened box lie from the
/// origin, in lengths of the direction, as `(plane - from) * inverse`.
struct Slabs {
    Slabs(Vector3 origin, Vector3 dir, float slack) {
        for (int axis = 0; axis < 3; ++axis) {
            const float inv = 1 / dir[axis];
            inverse[axis] = Splat(inv);
            // The near plane is the low face when the ray runs up the axis; either face widened outwards.
            isUp[axis] = !(inv < 0);
            nearFrom[axis] = Splat(isUp[axis] ? origin[axis] + slack : origin[axis] - slack);
            farFrom[axis] = Splat(isUp[axis] ? origin[axis] - slack : origin[axis] + slack);
        }
    }

    /// A product that is not a number, from a direction of 0 on a face plane, is passed over, which only lets the
    /// ray through.
    int Cross(const Lanes* low, const Lanes* high) const {
        Lanes near = Splat(0), far = Splat(kInfinity);
        for (int axis = 0; axis < 3; ++axis) {
            const Lanes tNear = ((isUp[axis] ? low : high)[axis] - nearFrom[axis]) * inverse[axis];
            const Lanes tFar = ((isUp[axis] ? high : low)[axis] - farFrom[axis]) * inverse[axis];
            near = tNear > near ? tNear : near;
            far = tFar < far ? tFar : far;
        }
        const LaneMask crossed = near <= far;
        return (crossed[0] & 1) | (crossed[1] & 2) | (crossed[2] & 4) | (crossed[3] & 8);
    }

    Lanes inverse[3], nearFrom[3], farFrom[3];
    bool isUp[3];
};

}  // namespace

void ColliderTree::Clear() {
    nodes.clear();
    entrySlots.clear();
}

void ColliderTree::SetLane(Node& node, int lane, const AABB& box) {
    for (int axis = 0; axis < 3; ++axis) {
        node.low[axis][lane] = box.min[axis];
        node.high[axis][lane] = box.max[axis];
    }
}

AABB ColliderTree::BoundsOf(const Node& node) {
    return {{Least(node.low[0]), Least(node.low[1]), Least(node.low[2])},
            {Most(node.high[0]), Most(node.high[1]), Most(node.high[2])}};
}

void ColliderTree::Build(std::span<const AABB> bounds, std::span<const int> slots) {
    Clear();
    if (slots.empty()) return;
    entrySlots.assign(slots.begin(), slots.end());
    centres.resize(bounds.size());
    for (const int slot : slots) centres[slot] = (bounds[slot].min + bounds[slot].max) * 0.5f;
    nodes.reserve(slots.size() / 2 + 1);
    BuildNode(0, static_cast<int>(slots.size()));
    Refit(bounds);
}

int ColliderTree::Split(int start, int count) {
    AABB spread = AABB::CreateEmpty();
    for (int i = start; i < start + count; ++i) spread.Encapsulate(centres[entrySlots[i]]);
    const int axis = spread.LongestAxis();
    const auto first = entrySlots.begin() + start;
    std::nth_element(first, first + count / 2, first + count,
                     [&](int a, int b) { return centres[a][axis] < centres[b][axis]; });
    return count / 2;
}

int ColliderTree::BuildNode(int start, int count) {
    const int index = static_cast<int>(nodes.size());
    nodes.emplace_back();
    std::fill(std::begin(nodes[index].children), std::end(nodes[index].children), -1);
    if (count <= kWidth) {
        nodes[index].isLeaf = true;
        for (int k = 0; k < count; ++k) nodes[index].children[k] = entrySlots[start + k];
        return index;
    }
    // Four quarters: each half split again.
    int parts[kWidth][2];
    const int half = Split(start, count);
    const int firstQuarter = Split(start, half);
    const int thirdQuarter = Split(start + half, count - half);
    parts[0][0] = start, parts[0][1] = firstQuarter;
    parts[1][0] = start + firstQuarter, parts[1][1] = half - firstQuarter;
    parts[2][0] = start + half, parts[2][1] = thirdQuarter;
    parts[3][0] = start + half + thirdQuarter, parts[3][1] = count - half - thirdQuarter;
    for (int k = 0; k < kWidth; ++k) {
        const int child = BuildNode(parts[k][0], parts[k][1]);
        nodes[index].children[k] = child;
    }
    return index;
}

void ColliderTree::Refit(std::span<const AABB> bounds) {
    // A node's children come after it, so going backwards meets them first.
    for (int i = static_cast<int>(nodes.size()) - 1; i >= 0; --i) {
        Node& node = nodes[i];
        for (int lane = 0; lane < kWidth; ++lane) {
            const int child = node.children[lane];
            SetLane(node, lane, child < 0 ? AABB::CreateEmpty() : node.isLeaf ? bounds[child] : BoundsOf(nodes[child]));
        }
    }
}

void ColliderTree::Query(Vector3 origin, Vector3 dir, std::vector<int>& found) const {
    if (nodes.empty()) return;
    const float slack = kOriginSlack * std::max({std::fabs(origin.x), std::fabs(origin.y), std::fabs(origin.z)});
    const Slabs slabs(origin, dir, slack);
    int stack[kWidth * (kMaxDepth + 2)];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = nodes[stack[--top]];
        int crossed = slabs.Cross(node.low, node.high);
        while (crossed) {
            const int lane = __builtin_ctz(crossed);
            crossed &= crossed - 1;
            if (node.isLeaf)
                found.push_back(node.children[lane]);
            else
                stack[top++] = node.children[lane];
        }
    }
}

}  // namespace skiff::physics
