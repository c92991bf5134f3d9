/*
 * Turns a posed skeleton into vertices, colours, texture coordinates and triangle indices.
 * MeshInstruction::Build lists the attachments in draw order; Generate walks that list, and
 * AddPart writes each drawn part to the end of the mesh. A clipping attachment draws nothing but
 * sets a polygon that cuts the parts after it. The generator keeps its work buffers as members, so
 * one generator cannot run two calls at once. Parts hold slot numbers, so Generate needs the
 * skeleton that the instruction was built from.
 */
#include "host/skeletal/mesh_generator.h"

#include <algorithm>

#include "host/skeletal/atlas.h"

namespace skiff::host::skeletal {
namespace {

// Triangles 0 1 2 and 2 3 0 share a diagonal; the numbers follow the order of kCornerUv in
// AddPart.
constexpr int kQuadCorners[6] = {0, 1, 2, 2, 3, 0};

struct RegionCoordinates {
    // Without an atlas region the whole texture is used; v goes from 1 to 0 because it is measured
    // from the bottom.
    float u = 0, v = 1, u2 = 1, v2 = 0;
    bool isRotated = false;
};

RegionCoordinates CoordinatesOf(const AttachmentData& attachment) {
    if (!attachment.region) return {};
    const AtlasRegion& region = *attachment.region;
    return {region.u, region.v, region.u2, region.v2, region.isRotated};
}

/// Where a point in the unit square of a region (u right, v down) lies on its page.
Vector2 OnPage(const RegionCoordinates& region, float u, float v) {
    // A rotated picture lies a quarter turn clockwise: its right runs down the page.
    if (region.isRotated) std::swap(u, v), v = 1 - v;
    return {region.u + u * (region.u2 - region.u), region.v + v * (region.v2 - region.v)};
}

// Above 0 when p lies left of the line from a to b, below 0 on its right and 0 on it. For a (0,
// 0), b (1, 0) and p (0, 2) it gives 2.
float Cross(Vector2 a, Vector2 b, Vector2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

}  // namespace

void MeshInstruction::Clear() {
    parts.clear();
    vertexCount = triangleCount = 0;
    hasActiveClipping = false;
}

void MeshInstruction::Build(const Skeleton& skeleton) {
    Clear();
    const std::span<const AttachmentData* const> attachments = skeleton.GetAttachments();
    for (const int slot : skeleton.GetDrawOrder()) {
        const AttachmentData* attachment = attachments[slot];
        if (!attachment) continue;
        parts.push_back({slot, attachment});
        if (attachment->type == AttachmentType::Clipping) {
            hasActiveClipping = true;
            continue;
        }
        vertexCount += attachment->GetVertexCount();
        triangleCount +=
            attachment->type == AttachmentType::Region ? 2 : static_cast<int>(attachment->triangles.size() / 3);
    }
}

// Equal means the same attachments in the same order, compared by address. Bones and colours are
// not looked at, so positions can still differ.
bool MeshInstruction::HasEqualGeometry(const MeshInstruction& other) const {
    if (vertexCount != other.vertexCount || triangleCount != other.triangleCount ||
        hasActiveClipping != other.hasActiveClipping || parts.size() != other.parts.size())
        return false;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].attachment != other.parts[i].attachment) return false;
    return true;
}

void SkeletonMesh::Clear() {
    positions.clear();
    colors.clear();
    uvs.clear();
    triangles.clear();
    boundsMin = boundsMax = {};
}

// Hands out the two buffers in turn, so the one given last time stays untouched while the other is
// filled.
DoubleBufferedMesh::Buffer& DoubleBufferedMesh::GetNext() {
    Buffer& buffer = buffers[next];
    next = 1 - next;
    return buffer;
}

void DoubleBufferedMesh::Clear() {
    for (Buffer& buffer : buffers) {
        buffer.mesh.Clear();
        buffer.instruction.Clear();
    }
    next = 0;
}

void MeshGenerator::Generate(const Skeleton& skeleton, const MeshInstruction& instruction, SkeletonMesh& mesh,
                             float scale) {
    mesh.Clear();
    clipEndSlot = -1;
    clipPolygon.clear();
    int drawIndex = 0;
    for (const MeshInstruction::Part& part : instruction.parts) {
        if (part.attachment->type == AttachmentType::Clipping) {
            if (!settings.useClipping) continue;
            const int corners = part.attachment->GetVertexCount();
            // The buffer holds x and y in turn, hence two floats a corner. AddPart reuses it, so
            // the polygon is copied out, scaled like the mesh positions it will be compared with.
            world.resize(2 * corners);
            ComputeWorldVertices(*part.attachment, skeleton.GetWorldPoses()[skeleton.GetData().slots[part.slot].bone],
                                 skeleton.GetWorldPoses(), world);
            clipPolygon.clear();
            for (int i = 0; i < corners; ++i) clipPolygon.push_back(Vector2(world[2 * i], world[2 * i + 1]) * scale);
            clipEndSlot = part.attachment->endSlot;
            continue;
        }
        // Only drawn parts take a draw index, so clipping shapes leave no gap in the z spacing.
        // The end slot is tested afterwards, so that its own part is still cut.
        AddPart(skeleton, part, drawIndex++, mesh, scale);
        if (part.slot == clipEndSlot) {
            clipEndSlot = -1;
            clipPolygon.clear();
        }
    }
    if (mesh.positions.empty()) return;
    mesh.boundsMin = mesh.boundsMax = mesh.positions.front();
    for (const Vector3& p : mesh.positions) {
        mesh.boundsMin = {std::min(mesh.boundsMin.x, p.x), std::min(mesh.boundsMin.y, p.y),
                          std::min(mesh.boundsMin.z, p.z)};
        mesh.boundsMax = {std::max(mesh.boundsMax.x, p.x), std::max(mesh.boundsMax.y, p.y),
                          std::max(mesh.boundsMax.z, p.z)};
    }
}

void MeshGenerator::AddPart(const Skeleton& skeleton, const MeshInstruction::Part& part, int drawIndex,
                            SkeletonMesh& mesh, float scale) {
    const AttachmentData& attachment = *part.attachment;
    const int bone = skeleton.GetData().slots[part.slot].bone;
    const int corners = attachment.GetVertexCount();
    world.resize(2 * corners);
    ComputeWorldVertices(attachment, skeleton.GetWorldPoses()[bone], skeleton.GetWorldPoses(), world);

    const Color& tint = skeleton.GetColor();
    const Color& slotColor = skeleton.GetSlotColors()[part.slot];
    Color color{tint.r * slotColor.r * attachment.color.r, tint.g * slotColor.g * attachment.color.g,
                tint.b * slotColor.b * attachment.color.b, tint.a * slotColor.a * attachment.color.a};
    // Red 1 at alpha 0.5 becomes 0.5; alpha itself stays.
    if (settings.pmaVertexColors) color = {color.r * color.a, color.g * color.a, color.b * color.a, color.a};
    const Color32 packed(color);

    const int firstVertex = mesh.GetVertexCount();
    const int firstIndex = static_cast<int>(mesh.triangles.size());
    const float z = drawIndex * settings.zSpacing;
    const RegionCoordinates region = CoordinatesOf(attachment);
    for (int i = 0; i < corners; ++i) {
        mesh.positions.push_back({world[2 * i] * scale, world[2 * i + 1] * scale, z});
        mesh.colors.push_back(packed);
    }
    if (attachment.type == AttachmentType::Region) {
        constexpr float kCornerUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (const auto& uv : kCornerUv) mesh.uvs.push_back(OnPage(region, uv[0], uv[1]));
        for (const int corner : kQuadCorners) mesh.triangles.push_back(firstVertex + corner);
    } else {
        for (int i = 0; i < corners; ++i)
            mesh.uvs.push_back(OnPage(region, attachment.uvs[2 * i], attachment.uvs[2 * i + 1]));
        for (const int corner : attachment.triangles) mesh.triangles.push_back(firstVertex + corner);
    }
    // Clipping rewrites what was added since firstVertex and firstIndex, so the part must be whole
    // by now.
    if (clipPolygon.size() >= 3) ClipTriangles(mesh, firstVertex, firstIndex);
}

void MeshGenerator::ClipTriangles(SkeletonMesh& mesh, int firstVertex, int firstIndex) {
    // The polygon may wind either way; inside is the side its first corner's neighbours agree on.
    float area = 0;
    // Sums twice the signed area, positive for a counter-clockwise polygon: the square (0, 0), (1,
    // 0), (1, 1), (0, 1) gives 2. For a convex polygon, multiplying by side then makes Cross 0 or
    // more on the inside of each edge, whichever way it winds.
    for (std::size_t i = 0; i < clipPolygon.size(); ++i) {
        const Vector2 a = clipPolygon[i], b = clipPolygon[(i + 1) % clipPolygon.size()];
        area += a.x * b.y - b.x * a.y;
    }
    const float side = area >= 0 ? 1.0f : -1.0f;
    const Color32 color = mesh.colors[firstVertex];
    keptPositions.clear();
    keptUvs.clear();
    keptTriangles.clear();
    for (std::size_t t = firstIndex; t + 2 < mesh.triangles.size(); t += 3) {
        inPositions.clear();
        inUvs.clear();
        for (int k = 0; k < 3; ++k) {
            inPositions.push_back(mesh.positions[mesh.triangles[t + k]]);
            inUvs.push_back(mesh.uvs[mesh.triangles[t + k]]);
        }
        // Cuts the triangle by one edge after another, each pass feeding the next. What remains
        // lies on the inner side of every edge, which matches the polygon when it is convex.
        for (std::size_t e = 0; e < clipPolygon.size() && !inPositions.empty(); ++e) {
            const Vector2 a = clipPolygon[e], b = clipPolygon[(e + 1) % clipPolygon.size()];
            outPositions.clear();
            outUvs.clear();
            for (std::size_t i = 0; i < inPositions.size(); ++i) {
                const std::size_t j = (i + 1) % inPositions.size();
                const float di = side * Cross(a, b, inPositions[i].XY());
                const float dj = side * Cross(a, b, inPositions[j].XY());
                if (di >= 0) {
                    outPositions.push_back(inPositions[i]);
                    outUvs.push_back(inUvs[i]);
                }
                if ((di >= 0) != (dj >= 0)) {
                    // The distances place the crossing: di of 3 and dj of -1 give 0.75 of the way
                    // from i to j. The signs differ here, so the divisor is not 0.
                    const float share = di / (di - dj);
                    outPositions.push_back(LerpUnclamped(inPositions[i], inPositions[j], share));
                    outUvs.push_back(LerpUnclamped(inUvs[i], inUvs[j], share));
                }
            }
            std::swap(inPositions, outPositions);
            std::swap(inUvs, outUvs);
        }
        if (inPositions.size() < 3) continue;
        // Counted as if the kept vertices already began at firstVertex, where they are put below.
        const int base = firstVertex + static_cast<int>(keptPositions.size());
        keptPositions.insert(keptPositions.end(), inPositions.begin(), inPositions.end());
        keptUvs.insert(keptUvs.end(), inUvs.begin(), inUvs.end());
        // A fan from the first corner: five corners give three triangles. It works because cutting
        // a triangle along straight lines leaves it convex.
        for (std::size_t k = 1; k + 1 < inPositions.size(); ++k)
            keptTriangles.insert(keptTriangles.end(),
                                 {base, base + static_cast<int>(k), base + static_cast<int>(k) + 1});
    }
    // Swaps the part's uncut data for the kept triangles. These no longer share vertices with each
    // other, so the vertex count can differ from the instruction's.
    mesh.positions.resize(firstVertex);
    mesh.uvs.resize(firstVertex);
    mesh.colors.resize(firstVertex);
    mesh.triangles.resize(firstIndex);
    mesh.positions.insert(mesh.positions.end(), keptPositions.begin(), keptPositions.end());
    mesh.uvs.insert(mesh.uvs.end(), keptUvs.begin(), keptUvs.end());
    mesh.colors.insert(mesh.colors.end(), keptPositions.size(), color);
    mesh.triangles.insert(mesh.triangles.end(), keptTriangles.begin(), keptTriangles.end());
}

}  // namespace skiff::host::skeletal
