/*
 * Skins vertices in two stages that hold no state between calls. BuildSkinInfluences cuts each
 * vertex's raw weights down to a fixed number of slots and normalises them; SkinVertices then
 * blends the palette matrices of those slots and writes the result into an interleaved float
 * stream. Both rely on the palette's last entry being the identity: the first stage stores its
 * index, and the second reads the palette by stored index without a range check. The palette given
 * to SkinVertices therefore needs at least the `paletteSize` entries that the influences were
 * built for.
 */
#include "host/render/skinning.h"

#include <algorithm>
#include <cmath>

namespace skiff::host {
namespace {

struct Influence {
    uint16_t bone = 0;
    float weight = 0;
};

/// A weight that can move a vertex: NaN, infinite and non-positive ones cannot.
float UsableWeight(float weight) {
    return std::isfinite(weight) && weight > 0 ? weight : 0.0f;
}

int SlotsFor(SkinQuality quality) {
    // Auto is 0, so it must be picked out before the clamp, which would turn it into one bone.
    return quality == SkinQuality::Auto ? kMaxBonesPerVertex : std::clamp(ToUnderlying(quality), 1, kMaxBonesPerVertex);
}

Vector3 Apply(const SkinMatrix& s, Vector3 p) {
    const auto& m = s.m;
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

// Leaves out the translation in m[3], m[7] and m[11], because a direction has no place to be moved
// from.
Vector3 Turn(const SkinMatrix& s, Vector3 v) {
    const auto& m = s.m;
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

Vector3 NormalisedOrZero(Vector3 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A NaN length fails the first test and an infinite one the second, so neither reaches the
    // stream. {3, 0, 4} has length 5 and gives {0.6, 0, 0.8}.
    return length > 0 && std::isfinite(length) ? v * (1.0f / length) : Vector3{};
}

/// The weighted sum of a vertex's bones. Slots past the vertex's own have weight 0 and add nothing.
SkinMatrix Blend(std::span<const SkinMatrix> palette, const std::array<uint16_t, kMaxBonesPerVertex>& bones,
                 const std::array<float, kMaxBonesPerVertex>& weights, int slots) {
    SkinMatrix sum = palette[bones[0]];
    const float first = weights[0];
    for (float& value : sum.m) value *= first;
    for (int k = 1; k < slots; ++k) {
        const float w = weights[k];
        const auto& m = palette[bones[k]].m;
        for (int i = 0; i < 12; ++i) sum.m[i] += m[i] * w;
    }
    return sum;
}

}  // namespace

SkinMatrix SkinMatrix::From(const Matrix4x4& m) {
    return {
        {m(0, 0), m(0, 1), m(0, 2), m(0, 3), m(1, 0), m(1, 1), m(1, 2), m(1, 3), m(2, 0), m(2, 1), m(2, 2), m(2, 3)}};
}

void BuildSkinInfluences(std::span<const Vector4> rawWeights, std::span<const Vector4> rawIndices, SkinQuality quality,
                         int paletteSize, SkinInfluences& out) {
    const std::size_t count = std::min(rawWeights.size(), rawIndices.size());
    const int slots = SlotsFor(quality);
    // With a `paletteSize` of 3 this is 2: bones 0 and 1 are kept, and an index of 2 or more
    // becomes 2.
    const auto identity = static_cast<uint16_t>(std::max(paletteSize - 1, 0));
    out.bonesPerVertex = slots;
    // Zeroes what an earlier build left in `out`, so slots not written below have weight 0.
    out.bones.assign(count, {});
    out.weights.assign(count, {});
    for (std::size_t v = 0; v < count; ++v) {
        std::array<Influence, kMaxBonesPerVertex> found{};
        for (int k = 0; k < kMaxBonesPerVertex; ++k) {
            const float index = rawIndices[v][k];
            // Indices arrive as floats decoded from unsigned integers; anything that is not a bind-posed bone keeps
            // the vertex where it was bound.
            const bool isKnown = std::isfinite(index) && index >= 0 && index < static_cast<float>(identity);
            // The range test has to come before the cast, since converting an out-of-range float
            // to uint16_t is undefined. An unknown bone keeps its weight, which holds the vertex
            // to its bind shape by that share.
            found[k] = {isKnown ? static_cast<uint16_t>(index) : identity, UsableWeight(rawWeights[v][k])};
        }
        // Puts the strongest first, so that fewer slots drop the weakest bones; equal weights stay
        // in the mesh's order.
        std::ranges::stable_sort(found, std::ranges::greater{}, &Influence::weight);
        float total = 0;
        for (int k = 0; k < slots; ++k) total += found[k].weight;
        // Finite weights can still add up to infinity, and dividing by that would leave every
        // weight 0.
        if (!(total > 0) || !std::isfinite(total)) {
            out.bones[v][0] = identity;
            out.weights[v][0] = 1;
            continue;
        }
        // Weights 0.5, 0.3 and 0.2 cut to two slots total 0.8 and become 0.625 and 0.375. Without
        // the division the blended matrix would shrink the vertex towards the origin.
        for (int k = 0; k < slots; ++k) {
            out.bones[v][k] = found[k].bone;
            out.weights[v][k] = found[k].weight / total;
        }
    }
}

void SkinVertices(const SkinBindShape& bind, const SkinInfluences& influences, std::span<const SkinMatrix> palette,
                  const SkinnedLayout& layout, std::span<float> out) {
    const std::size_t count = std::min(bind.positions.size(), influences.bones.size());
    const int slots = influences.bonesPerVertex;
    const bool hasNormals = layout.normal >= 0 && bind.normals.size() >= count;
    const bool hasTangents = layout.tangent >= 0 && bind.tangents.size() >= count;
    // A stream that is too short is left untouched rather than filled in part.
    if (out.size() < count * static_cast<std::size_t>(layout.strideFloats)) return;
    for (std::size_t v = 0; v < count; ++v) {
        const SkinMatrix m = Blend(palette, influences.bones[v], influences.weights[v], slots);
        float* vertex = out.data() + v * layout.strideFloats;
        const Vector3 p = Apply(m, bind.positions[v]);
        vertex[layout.position] = p.x;
        vertex[layout.position + 1] = p.y;
        vertex[layout.position + 2] = p.z;
        if (hasNormals) {
            const Vector3 n = NormalisedOrZero(Turn(m, bind.normals[v]));
            vertex[layout.normal] = n.x;
            vertex[layout.normal + 1] = n.y;
            vertex[layout.normal + 2] = n.z;
        }
        if (hasTangents) {
            const Vector4 t = bind.tangents[v];
            const Vector3 turned = NormalisedOrZero(Turn(m, {t.x, t.y, t.z}));
            vertex[layout.tangent] = turned.x;
            vertex[layout.tangent + 1] = turned.y;
            vertex[layout.tangent + 2] = turned.z;
            // The fourth component is not part of the direction, so it passes through unturned.
            vertex[layout.tangent + 3] = t.w;
        }
    }
}

}  // namespace skiff::host
