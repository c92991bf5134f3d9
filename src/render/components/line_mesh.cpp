/*
 * Lays a line out in camera space as one strip of triangles. Build moves the points into slots,
 * gives each slot the length and normal of its segment, then walks the drawn slots and writes
 * their edge vertices; the indices follow from the vertex count alone. The passes share the slots
 * and cannot trade places, since a corner reads the blended normal of the slot after it. Vertices
 * have to be written in strip order, because nothing else records which of them join up.
 */
#include "render/components/line_mesh.h"

#include <algorithm>

namespace skiff {
namespace {

constexpr float kLeastLineLength = 0.01f;

template <class Vector>
bool IsDegenerate(Vector vector) {
    // True only for a squared length of zero, which includes lengths so small that squaring them
    // underflows.
    return SqrMagnitude(vector) < std::numeric_limits<float>::denorm_min();
}

Vector2 Rotate(Vector2 vector, float angle) {
    const float cos = std::cos(angle);
    const float sin = std::sin(angle);
    return {vector.x * cos - vector.y * sin, vector.x * sin + vector.y * cos};
}

/// Across the screen, the direction at right angles to both a segment and the ray from the eye to its point.
Vector2 Extrude(Vector3 point, Vector3 delta) {
    constexpr float kLeastCoordinate = 0.01f;
    // Coordinates nearer to zero than 0.01 are moved out to it with their sign: -0.002 becomes
    // -0.01. The point is a copy, so the slot keeps its position.
    for (int axis = 0; axis < 3; ++axis) {
        point[axis] = Sign(point[axis]) * std::max(std::abs(point[axis]), kLeastCoordinate);
    }
    return Normalized(Cross(point, delta).XY());
}

/// Where the edges of two segments with these unit normals meet. Segments that are nearly in line, or that fold back,
/// fade to the first normal, and short ones limit how far the corner may stick out.
Vector2 Miter(Vector2 a, Vector2 b, float smoothFactor) {
    constexpr float kSteepestSlope = 100000;
    constexpr float kLeastSlopeDifference = 1e-5f;
    constexpr float kFadeRate = 50;
    constexpr float kLongestMiter = 3;

    const float slopeA = Clamp(a.x / -a.y, -kSteepestSlope, kSteepestSlope);
    const float slopeB = Clamp(-b.x / b.y, -kSteepestSlope, kSteepestSlope);
    Vector2 miter = a;
    if (std::abs(slopeA - slopeB) >= kLeastSlopeDifference) {
        const float interceptA = a.y - a.x * slopeA;
        // Solves interceptA + slopeA * x = interceptB + slopeB * x. For a = (0, 1) and b = (1, 0)
        // the slopes are 0 and -100000, the second held finite by the clamp, and the intercepts 1
        // and 100000, so x is 0.99999 and the corner lies near (1, 1).
        const float x = (b.y - b.x * slopeB - interceptA) / (slopeA - slopeB);
        const float share = std::min({kFadeRate * SqrMagnitude(a - b), kFadeRate * SqrMagnitude(a + b), 1.0f});
        miter = LerpUnclamped(a, Vector2(x, interceptA + slopeA * x), share);
    }
    // The limit times the share, in that order, which decides the last bit.
    const float limit = std::max(kLongestMiter * smoothFactor, 1.0f);
    const float length = Magnitude(miter);
    // A corner of length 1.41 stays as it is when smoothFactor is 1 and the limit 3; at 0.2 the
    // limit is 1, and it is cut back to length 1.
    return length > limit ? Vector2(limit * miter.x / length, limit * miter.y / length) : miter;
}

/// Draws the normals at the two ends of a segment that is shorter than it is wide towards each other.
void BlendNormals(Vector2& before, Vector2& after, float smoothFactor) {
    // Up to a factor of 0.5 both normals become the middle one, 0.75 keeps half of their
    // difference, and from 1 on they stay as they are.
    const float kept = std::min(2 * std::max(smoothFactor - 0.5f, 0.0f), 1.0f);
    const Vector2 middle = (before + after) / 2;
    for (Vector2* normal : {&before, &after}) {
        const Vector2 blended = LerpUnclamped(middle, *normal, kept);
        // Opposite normals have a zero middle, which gives no direction, so they may be left as
        // they were.
        if (!IsDegenerate(blended)) *normal = Normalized(blended);
    }
}

}  // namespace

void LineMeshBuilder::TakeLists() {
    if (!finalVertices) finalVertices = ListPool<Vertex>::Borrow();
    if (!finalIndies) finalIndies = ListPool<int32_t>::Borrow();
}

void LineMeshBuilder::Clear() {
    if (finalVertices) finalVertices->clear();
    if (finalIndies) finalIndies->clear();
    bounds = {};
}

void LineMeshBuilder::Build(const LineSettings& line, const Matrix4x4& worldToCamera, const Matrix4x4& cameraToLocal) {
    TakeLists();
    Clear();
    if (line.positions.size() < 2) return;

    camearToLocalMatrix = cameraToLocal;
    StorePoints(line, worldToCamera);
    const float totalLength = StoreLineData(line);
    // The passes below divide by this length, so it must be finite and clear of zero.
    if (!std::isfinite(totalLength) || totalLength < kLeastLineLength) return;
    GenerateMeshVerties(line, totalLength);
    GenerateTriangleIndies();
}

void LineMeshBuilder::StorePoints(const LineSettings& line, const Matrix4x4& worldToCamera) {
    const std::size_t count = line.positions.size();
    const std::size_t corners = count - 1;
    slots.resize(line.loop ? count + 2 : count);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // With four positions in a closed line, corners is 3 and the slots hold points 2, 0, 1, 2,
        // 0, 1. Adding corners before taking 1 away keeps the unsigned sum from wrapping at i = 0,
        // and the check for two points in Build keeps the divisor above zero.
        const std::size_t index = line.loop ? (i + corners - 1) % corners : i;
        slots[i].point = worldToCamera.MultiplyPoint3x4(line.positions[index]);
    }
}

float LineMeshBuilder::StoreLineData(const LineSettings& line) {
    const int last = static_cast<int>(slots.size()) - 1;
    const float doubleWidth = 2 * line.widthMultiplier;
    Vector3 lastDirection = Vector3::Right();
    float totalLength = 0;

    for (int i = 0; i <= last; ++i) {
        Slot& slot = slots[i];
        const int end = std::max(i, 1);
        Vector3 delta = slots[end - 1].point - slots[end].point;
        const float length = Magnitude(delta);
        // In a closed line only segments between drawn slots count: of six slots, those ending at
        // 2, 3 and 4, which makes three segments for three corners.
        const bool isCounted = line.loop ? i >= 2 && i < last : i >= 1;
        slot.length = isCounted ? length : 0;
        totalLength += slot.length;
        slot.smoothFactor = Magnitude(delta.XY()) / doubleWidth;

        // A repeated point has no direction of its own, so it takes the next segment's, or failing
        // that the last one used, which starts out as the x axis.
        if (IsDegenerate(delta) && end < last) delta = slots[end].point - slots[end + 1].point;
        if (IsDegenerate(delta)) delta = lastDirection;
        lastDirection = delta;
        slot.extrusion = line.alignment == LineAlignment::View
                             ? Extrude(slot.point, delta)
                             : Extrude(Vector3(slot.point.XY(), -1), Vector3(delta.XY()));

        if (i >= 1 && length < doubleWidth && (!line.loop || i < last - 1)) {
            BlendNormals(slots[i - 1].extrusion, slot.extrusion, slot.smoothFactor);
        }
    }
    return totalLength;
}

void LineMeshBuilder::GenerateMeshVerties(const LineSettings& line, float totalLength) {
    using enum LineTextureMode;
    const int last = static_cast<int>(slots.size()) - 1;
    const bool isPerSegment = line.textureMode == DistributePerSegment || line.textureMode == RepeatPerSegment;
    // With RepeatPerSegment u grows by 1 a segment, so an open line of four points has u near 0,
    // 1, 2 and 3.
    const float uScale = line.textureMode == Tile ? totalLength : line.textureMode == RepeatPerSegment ? last : 1;
    const float step = 1.0f / last;
    const int margin = line.loop ? 1 : 0;

    float length = 0;
    for (int i = margin; i <= last - margin; ++i) {
        length += slots[i].length;
        const float t = isPerSegment ? i * step : length / totalLength;
        const float width = (line.widthCurve ? line.widthCurve->Evaluate(Clamp01(t)) : 1) * line.widthMultiplier;
        const Color color = Color32(line.colorGradient.Evaluate(Clamp01(t))).ToColor();
        BuildLineSegment(line, i, {slots[i].point, width / 2, color, uScale * t});
    }
}

Vector2 LineMeshBuilder::GetMiter(int slot) const {
    // Reads the slots on both sides, so it must not be called for the first or last one. The
    // normals are negated to point to the edge where v is 1.
    return Miter(-slots[slot].extrusion, -slots[slot + 1].extrusion, Clamp01(slots[slot - 1].smoothFactor));
}

void LineMeshBuilder::BuildLineSegment(const LineSettings& line, int slot, const Section& section) {
    const int last = static_cast<int>(slots.size()) - 1;
    const bool isEnd = slot == 0 || slot == last;
    if (!isEnd && line.numCornerVertices > 0) return BuildSmoothCorner(line, slot, section);

    const bool hasCap = isEnd && line.numCapVertices > 0;
    const Vector2 side = isEnd ? -slots[std::min(slot + 1, last)].extrusion : GetMiter(slot);
    // The first cap comes before the pair of edge vertices and ends at the edge where v is 1; the
    // last cap comes after it and starts where v is 0. That way the strip runs on unbroken.
    if (hasCap && slot == 0) BuildCap(section, line.numCapVertices, -side, false);
    WriteLineVertex(section, section.center.XY() + side * section.halfWidth, 1);
    WriteLineVertex(section, section.center.XY() - side * section.halfWidth, 0);
    if (hasCap && slot == last) BuildCap(section, line.numCapVertices, -side, true);
}

void LineMeshBuilder::BuildSmoothCorner(const LineSettings& line, int slot, const Section& section) {
    const Vector2 from = slots[slot].extrusion;
    const Vector2 to = slots[slot + 1].extrusion;
    float turn = std::atan2(to.y, to.x) - std::atan2(from.y, from.x);
    if (turn < -kPi) turn += 2 * kPi;
    if (turn > kPi) turn -= 2 * kPi;

    const bool isBehindEye = section.center.z > 0;
    const float inward = (turn < 0) != isBehindEye ? section.halfWidth : -section.halfWidth;
    // The pivot is the inner corner, and the arc sweeps the full width around it. Take a bend from
    // right to down, with half width 1, z below zero and an uncut mitre: from is (0, 1), turn is
    // -90 degrees, the pivot is the centre plus (-1, -1), and the edge goes from the centre plus
    // (-1, 1) to the centre plus (1, -1).
    const Vector2 pivot = section.center.XY() + GetMiter(slot) * inward;
    const float radius = 2 * inward;

    // A closed line comes back to its first corner, and draws the arc then. The angle grows by equal steps added up,
    // which in floats is not quite the step times its count.
    const int steps = line.numCornerVertices;
    const float step = turn / steps;
    const bool isOnlyLast = line.loop && slot == 1;
    float angle = isOnlyLast ? turn : 0;
    for (int i = isOnlyLast ? steps : 0; i <= steps; ++i, angle += step) {
        const Vector2 edge = pivot + Rotate(from, angle) * radius;
        WriteLineVertex(section, radius < 0 ? edge : pivot, 1);
        WriteLineVertex(section, radius < 0 ? pivot : edge, 0);
    }
}

void LineMeshBuilder::BuildCap(const Section& section, int capVertices, Vector2 direction, bool flip) {
    // With View alignment the normal changes sides where z is above zero, so the half turn has to
    // go the other way to bulge outwards.
    if (section.center.z > 0) flip = !flip;
    const Vector2 center = section.center.XY();
    const float step = 1.0f / (capVertices + 1);
    for (int i = 0; i <= capVertices + 1; ++i) {
        const float v = i * step;
        if (flip) WriteLineVertex(section, center, 0.5f);
        WriteLineVertex(section, center + Rotate(direction, (flip ? -v : v) * kPi) * section.halfWidth, v);
        if (!flip) WriteLineVertex(section, center, 0.5f);
    }
}

void LineMeshBuilder::WriteLineVertex(const Section& section, Vector2 point, float v) {
    const Vector3 position = camearToLocalMatrix.MultiplyPoint3x4(Vector3(point, section.center.z));
    // Bounds left at their default centre would take in the origin as well, however far away the
    // line is.
    if (finalVertices->empty()) bounds.center = position;
    bounds.Encapsulate(position);
    finalVertices->push_back({Vector4(position), section.color, {section.u, v, 0, 0}});
}

void LineMeshBuilder::GenerateTriangleIndies() {
    // The vertices form a strip, every other triangle of which winds the wrong way.
    for (int32_t first = 0; first + 2 < std::ssize(*finalVertices); ++first) {
        const int32_t swap = first % 2;
        // Four vertices give the triangles 0, 1, 2 and 2, 1, 3.
        finalIndies->insert(finalIndies->end(), {first + swap, first + 1 - swap, first + 2});
    }
}

}  // namespace skiff
