/*
 * Turns the text of a mesh, JSON or OBJ, into lists of Vector4 values by attribute and a list of
 * triangle indices. JSON runs through a table of field readers; OBJ goes line by line through a
 * reader that gathers elements and makes vertices only as faces name them. Both check that every
 * attribute present has one value per vertex, since the lists are later indexed by one vertex
 * number.
 */
#include "pack/render/mesh_source.h"

#include <algorithm>

#include "host/base/format.h"
#include "host/base/text.h"
#include "pack/error.h"

namespace skiff::pack {
namespace {

using Attribute = host::VertexAttribute;

// The given w survives only for N below 4: two numbers 0.5 and 0.25 with w 1 give (0.5, 0.25, 0,
// 1), while four numbers overwrite it.
template <std::size_t N>
Vector4 ReadVector(const Source& value, float w) {
    const std::array<float, N> numbers = value.Floats<N>();
    Vector4 vector(0, 0, 0, w);
    for (std::size_t i = 0; i < N; ++i) vector[i] = numbers[i];
    return vector;
}

// The integers are checked in a second pass whose results are dropped. A float holds whole numbers
// up to 0xFFFF exactly, so reading them as floats loses nothing.
Vector4 ReadBoneIndices(const Source& value) {
    constexpr int kMaxBone = 0xFFFF;
    const Vector4 indices = ReadVector<4>(value, 0);
    for (const Source& index : value.Items()) index.IntIn(0, kMaxBone);
    return indices;
}

struct JsonAttribute {
    std::string_view field;
    Attribute attribute;
    Vector4 (*read)(const Source& value);
};

// The w is 1 for points and 0 for directions. A colour is taken bit for bit, so what Rgba gives
// must be as large as a Vector4.
constexpr JsonAttribute kJsonAttributes[] = {
    {"positions", Attribute::Position, [](const Source& value) { return ReadVector<3>(value, 1); }},
    {"normals", Attribute::Normal, [](const Source& value) { return ReadVector<3>(value, 0); }},
    {"tangents", Attribute::Tangent, [](const Source& value) { return ReadVector<4>(value, 0); }},
    {"colors", Attribute::Color, [](const Source& value) { return std::bit_cast<Vector4>(value.Rgba()); }},
    {"uv0", Attribute::TexCoord0, [](const Source& value) { return ReadVector<2>(value, 0); }},
    {"uv1", Attribute::TexCoord1, [](const Source& value) { return ReadVector<2>(value, 0); }},
    {"boneWeights", Attribute::BlendWeight, [](const Source& value) { return ReadVector<4>(value, 0); }},
    {"boneIndices", Attribute::BlendIndices, ReadBoneIndices},
};

class ObjReader {
public:
    explicit ObjReader(std::string_view fileName) : fileName(fileName) {}

    MeshSource Read(std::string_view text) {
        for (const std::string_view line : Split(text, '\n')) {
            ++lineNumber;
            // The words are views into this string, so it has to outlive ReadStatement.
            const std::string blanked = ReplaceAll(Trim(line.substr(0, line.find('#'))), "\t", " ");
            std::vector<std::string_view> words = Split(blanked, ' ');
            std::erase(words, "");
            if (!words.empty()) ReadStatement(words[0], std::span(words).subspan(1));
        }
        if (mesh.indices.empty()) Fail("there is no face");
        // A new vertex adds a value only for what its corner has, so a gap shows as a short list:
        // 4 vertices with 3 normals fail. An attribute that no vertex has is not in the map at
        // all.
        for (const auto& [attribute, values] : mesh.attributes) {
            if (values.size() != vertexIds.size())
                Fail("some vertices have a colour, normal or texture coordinate, and some not");
        }
        return std::move(mesh);
    }

private:
    using Words = std::span<const std::string_view>;
    static constexpr int kAbsent = -1;

    [[noreturn]] void Fail(std::string_view reason) const {
        throw PackError(fileName, Format("line {0}", lineNumber), reason);
    }

    float Number(Words words, std::size_t index) const {
        const std::optional<float> number = index < words.size() ? ParseFloat(words[index]) : std::nullopt;
        if (!number) Fail("a number is missing");
        return *number;
    }

    void ReadStatement(std::string_view keyword, Words words) {
        constexpr std::size_t kWordsWithColor = 6;
        if (keyword == "v") {
            positions.emplace_back(-Number(words, 0), Number(words, 1), Number(words, 2), 1);
            // One entry for each position, even without a colour, so that one index serves both
            // lists.
            colors.emplace_back();
            if (words.size() >= kWordsWithColor)
                colors.back().emplace(Number(words, 3), Number(words, 4), Number(words, 5), 1);
        } else if (keyword == "vt") {
            uvs.emplace_back(Number(words, 0), Number(words, 1), 0, 0);
        } else if (keyword == "vn") {
            normals.emplace_back(-Number(words, 0), Number(words, 1), Number(words, 2), 0);
        } else if (keyword == "f") {
            ReadFace(words);
        }
    }

    /// As a fan, wound the other way round: front faces are clockwise here.
    void ReadFace(Words corners) {
        if (corners.size() < 3) Fail("a face needs three corners");
        // Corners 0 1 2 3 give the triangles 0 2 1 and 0 3 2.
        for (std::size_t i = 2; i < corners.size(); ++i) {
            for (const std::size_t corner : {std::size_t{0}, i, i - 1})
                mesh.indices.push_back(GetVertex(corners[corner]));
        }
    }

    /// Indices count from 1, or back from the last element so far.
    int ResolveIndex(Words parts, std::size_t part, std::size_t count) const {
        // Only the position is required: in "7//3" the texture coordinate is absent.
        if (part > 0 && (part >= parts.size() || parts[part].empty())) return kAbsent;
        // With 8 elements so far, 1 gives 0 and -1 gives 7. Text that is no number counts as 0,
        // which becomes -1 and fails the range check.
        const int64_t number = ParseInt(parts[part]).value_or(0);
        const int64_t index = number < 0 ? static_cast<int64_t>(count) + number : number - 1;
        if (index < 0 || std::cmp_greater_equal(index, count)) Fail(Format("there is no element \"{0}\"", parts[part]));
        return static_cast<int>(index);
    }

    int GetVertex(std::string_view corner) {
        const std::vector<std::string_view> parts = Split(corner, '/');
        const int position = ResolveIndex(parts, 0, positions.size());
        const int uv = ResolveIndex(parts, 1, uvs.size());
        const int normal = ResolveIndex(parts, 2, normals.size());
        // Corners that share all three indices share a vertex. The size is taken before the
        // insertion, so the new id is the place where the values below land.
        const auto [entry, isNew] = vertexIds.try_emplace({position, uv, normal}, vertexIds.size());
        if (isNew) {
            mesh.attributes[Attribute::Position].push_back(positions[position]);
            if (colors[position]) mesh.attributes[Attribute::Color].push_back(*colors[position]);
            if (uv != kAbsent) mesh.attributes[Attribute::TexCoord0].push_back(uvs[uv]);
            if (normal != kAbsent) mesh.attributes[Attribute::Normal].push_back(normals[normal]);
        }
        return entry->second;
    }

    std::string_view fileName;
    int lineNumber = 0;
    std::vector<Vector4> positions, uvs, normals;
    std::vector<std::optional<Vector4>> colors;
    std::map<std::array<int, 3>, int> vertexIds;
    MeshSource mesh;
};

}  // namespace

MeshSource ReadJsonMesh(const Source& source) {
    const int vertexCount = static_cast<int>(source["positions"].Items().size());
    if (vertexCount == 0) source["positions"].Fail("a mesh needs vertices");

    MeshSource mesh;
    for (const auto& [field, attribute, read] : kJsonAttributes) {
        const Source values = source[field];
        // Skipped before the map is touched, so that an absent field leaves no key.
        if (!values) continue;
        for (const Source& value : values.Items()) mesh.attributes[attribute].push_back(read(value));
        if (std::ssize(mesh.attributes[attribute]) != vertexCount) values.Fail("there must be one for each position");
    }
    if (source["boneWeights"].Exists() != source["boneIndices"].Exists()) {
        source["boneIndices"].Fail("bone weights and bone indices go together");
    }

    // Taken as they stand, with neither the mirroring nor the turned winding of OBJ.
    for (const Source& index : source["triangles"].Items()) mesh.indices.push_back(index.IntIn(0, vertexCount - 1));
    if (mesh.indices.size() % 3 != 0) source["triangles"].Fail("a triangle takes three indices");
    for (const Source& pose : source["bindposes"].Items())
        mesh.bindposes.push_back(std::bit_cast<Matrix4x4>(pose.Floats<16>()));
    return mesh;
}

MeshSource ReadObjMesh(std::string_view text, std::string_view fileName) {
    return ObjReader(fileName).Read(text);
}

}  // namespace skiff::pack
