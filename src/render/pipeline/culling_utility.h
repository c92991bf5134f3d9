#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "host/math/matrix.h"

namespace skiff {

/// Tests of boxes, given by centre and half size, against a view. Planes face inwards and hold their distance in w.
class CPUCullingUtility {
public:
    /// False only when the box is wholly behind one of the planes.
    static bool TestPlanesAABB(std::span<const Vector4> planes, Vector3 center, Vector3 extents) {
        return std::ranges::none_of(planes, [&](const Vector4& plane) {
            return Dot(plane.XYZ(), center) + plane.w + Dot(extents, Abs(plane.XYZ())) < 0;
        });
    }

    /// The same for a box in local space.
    static bool IsAABBVisibleFast(std::span<const Vector4> planes, const Matrix4x4& localToWorld, Vector3 center,
                                  Vector3 extents) {
        const Vector3 worldCenter = localToWorld.MultiplyPoint3x4(center);
        for (const Vector4& plane : planes) {
            const Vector3 normal = plane.XYZ();
            const float distance = Dot(normal, worldCenter) + plane.w;
            if (distance >= 0) continue;
            const auto reach = [&](int axis, float extent) {
                return std::abs(Dot(normal, localToWorld.columns[axis].XYZ() * extent));
            };
            if (distance < -(reach(0, extents.x) + reach(1, extents.y) + reach(2, extents.z))) return false;
        }
        return true;
    }

    /// Up to eight planes laid out for testing many boxes against them: each register holds one coordinate of four
    /// planes, so that the distances of a box's centre to all of them come out of a few operations. Each lane rounds
    /// as the scalar test does, so the answers are the same. The planes are borrowed, not copied.
    class Planes {
    public:
        static constexpr int kMaxPlanes = 8;

        explicit Planes(std::span<const Vector4> planes)
            : planes(planes.first(std::min<std::size_t>(planes.size(), kMaxPlanes))) {
            // Unused lanes are planes through the origin with no normal: every point lies on their inner side.
            for (std::size_t i = 0; i < this->planes.size(); ++i) {
                const Vector4& plane = this->planes[i];
                Group& group = groups[i / 4];
                group.x[i % 4] = plane.x;
                group.y[i % 4] = plane.y;
                group.z[i % 4] = plane.z;
                group.w[i % 4] = plane.w;
            }
            groupCount = static_cast<int>((this->planes.size() + 3) / 4);
        }

        /// As `IsAABBVisibleFast`, over these planes.
        bool IsAABBVisible(const Matrix4x4& localToWorld, Vector3 center, Vector3 extents) const {
            // `MultiplyPoint3x4`, a column to a register: each lane sums in the same order.
            const Lanes world = Load(localToWorld.columns[0]) * Splat(center.x) +
                                Load(localToWorld.columns[1]) * Splat(center.y) +
                                Load(localToWorld.columns[2]) * Splat(center.z) + Load(localToWorld.columns[3]);
            const Lanes cx = Broadcast<0>(world), cy = Broadcast<1>(world), cz = Broadcast<2>(world);
            LaneMask behind{};
            for (int i = 0; i < groupCount; ++i) {
                const Group& group = groups[i];
                behind |= group.x * cx + group.y * cy + group.z * cz + group.w < Splat(0);
            }
            // A box whose centre is inside every plane is visible; near an edge, its size decides.
            const bool isAnyBehind = (behind[0] | behind[1] | behind[2] | behind[3]) != 0;
            return !isAnyBehind || IsAABBVisibleFast(planes, localToWorld, center, extents);
        }

    private:
        using Lanes = float __attribute__((vector_size(16)));

        struct Group {
            Lanes x{}, y{}, z{}, w{};
        };

        using LaneMask = int __attribute__((vector_size(16)));

        static Lanes Splat(float value) { return Lanes{value, value, value, value}; }
        static Lanes Load(const Vector4& value) {
            Lanes lanes;
            std::memcpy(&lanes, &value, sizeof(lanes));
            return lanes;
        }
        template <int kLane>
        static Lanes Broadcast(Lanes lanes) {
            return __builtin_shufflevector(lanes, lanes, kLane, kLane, kLane, kLane);
        }

        std::span<const Vector4> planes;
        std::array<Group, kMaxPlanes / 4> groups{};
        int groupCount = 0;
    };

    /// Roughly the share of the view's height that the box covers. `fov` is in degrees.
    static float CalcEvaluteSize(Vector3 cameraPos, float fov, Vector3 center, Vector3 extents) {
        return std::max({extents.x, extents.y, extents.z}) /
               (Distance(cameraPos, center) * std::tan(fov * kDeg2Rad / 2));
    }

    static bool SizeTestInEvalute(float& screenSize, Vector3 cameraPos, float fov, Vector3 center, Vector3 extents,
                                  float minScreenSizePercent) {
        screenSize = CalcEvaluteSize(cameraPos, fov, center, extents);
        return screenSize > minScreenSizePercent;
    }
};

}  // namespace skiff
