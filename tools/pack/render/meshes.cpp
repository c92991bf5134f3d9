/*
 * Packs the meshes of the content folder as native assets and keeps one flat table of their guids,
 * three slots to a model. PackMeshes takes OBJ and JSON files first and glTF files after them, and
 * each record carries the slot that its guid gets in the table. On the way it fills two shared
 * maps, of levels and of parts, which the lookups at the end read, so those give full answers only
 * once packing is done.
 */
#include "pack/render/meshes.h"

#include "host/base/format.h"
#include "host/base/numeric.h"
#include "pack/gltf/gltf_import.h"
#include "pack/package.h"

namespace skiff::pack {
namespace {

using Attribute = host::VertexAttribute;
using Flag = VertexAttributeFlag;
using Levels = std::array<int, 3>;

// With 65535 vertices the highest index is 65534, which 16 bits hold; one vertex more makes the
// indices wide.
constexpr int kMaxNarrowVertices = 0xFFFF;
constexpr float kLargestHalf = 65504;
constexpr std::string_view kJsonSuffix = ".json";
constexpr std::string_view kLevelMarks[] = {"", ".lod1", ".lod2"};

// Positions have no flag, as every mesh has them, and the bone weights stand for the bone indices
// too.
constexpr std::pair<Attribute, Flag> kFlagOfAttribute[] = {
    {Attribute::Normal, Flag::Normal}, {Attribute::Tangent, Flag::Tangent}, {Attribute::Color, Flag::Color},
    {Attribute::TexCoord0, Flag::UV0}, {Attribute::TexCoord1, Flag::UV1},   {Attribute::BlendWeight, Flag::Bone},
};

/// By the guid of each model's level 0.
struct MeshLevels {
    std::map<int, Levels> byGuid;
};

Flag GetAttributeFlag(const MeshSource& mesh) {
    Flag flags{};
    for (const auto& [attribute, flag] : kFlagOfAttribute) {
        if (mesh.attributes.contains(attribute)) flags |= flag;
    }
    return flags;
}

void WriteComponent(ByteWriter& out, float value, host::VertexFormat format) {
    switch (format) {
        using enum host::VertexFormat;
        // The error has no path here; ReadMeshFile and PackGltfMeshes catch it and add the file.
        case Float16:
            if (std::abs(value) > kLargestHalf) throw PackError({}, Format("{0} does not fit a half float", value));
            out.UShort(FloatToHalf(value));
            break;
        case SNorm8: out.Byte(static_cast<uint8_t>(RoundToInt(Clamp(value, -1.0f, 1.0f) * 127))); break;
        case UNorm8: out.Byte(RoundToInt(Clamp01(value) * 255)); break;
        case UInt32: out.UInt(ToInt32(value)); break;
        default: out.Float(value);
    }
}

// Vertices are interleaved within a stream: all its attributes for vertex 0, then for vertex 1. A
// smaller dimension drops the last components, and a stream without attributes writes nothing.
void WriteStream(ByteWriter& out, const MeshSource& mesh, const VertexLayout& layout, int stream) {
    for (std::size_t vertex = 0; vertex < mesh.GetPositions().size(); ++vertex) {
        for (const host::VertexAttributeDescriptor& each : layout.GetAttributes()) {
            if (each.stream != stream) continue;
            const Vector4& value = mesh.attributes.at(each.attribute)[vertex];
            for (int i = 0; i < each.dimension; ++i) WriteComponent(out, value[i], each.format);
        }
    }
}

Bounds GetBounds(std::span<const Vector4> positions) {
    // Starts from the first position, since a box from the origin would take in a point that the
    // mesh may not have. The list must not be empty.
    Bounds bounds{positions[0].XYZ()};
    for (const Vector4& position : positions) bounds.Encapsulate(position.XYZ());
    return bounds;
}

Bytes ReadMeshFile(const ContentFolder& content, const std::string& path, int meshIndex) {
    const bool isJson = path.ends_with(kJsonSuffix);
    // An OBJ file has no place for settings, so they come from a file beside it, such as
    // "rock.obj.json". Each level of detail has its own.
    const Source json = isJson ? content.ReadJson(path) : content.ReadOptionalJson(path + std::string(kJsonSuffix));
    const MeshSource mesh = isJson ? ReadJsonMesh(json) : ReadObjMesh(content.ReadText(path), path);
    const MeshSettings settings{.format = json["format"].Enum(VertexFormatType::AllHalf),
                                // A skinned mesh is bent on the CPU, which needs its vertices.
                                .readable = json["readable"].Bool(mesh.attributes.contains(Attribute::BlendWeight)),
                                .wideIndices = json["wideIndices"].Bool(false)};
    // After the geometry and the settings are read: any earlier, it would reject fields that are
    // yet to be read.
    json.RejectUnreadFields();
    try {
        return WriteMeshRecord(mesh, settings, meshIndex);
    } catch (const PackError& error) {
        throw PackError(path, error.what());
    }
}

/// "rock.obj" has its lower levels in "rock.lod1.obj" and "rock.lod2.obj".
std::string WithLevelMark(std::string_view name, std::string_view suffix, int level) {
    return Format("{0}{1}{2}", name.substr(0, name.size() - suffix.size()), kLevelMarks[level], suffix);
}

bool IsLowerLevel(const ContentFolder& content, const std::string& path, std::string_view suffix) {
    for (const std::string_view mark : std::span(kLevelMarks).subspan(1)) {
        const std::string ending = std::string(mark).append(suffix);
        // "rock.lod1.obj" is a lower level only where "rock.obj" exists; alone it is packed as a
        // model of its own.
        if (path.ends_with(ending)) return content.Exists(path.substr(0, path.size() - ending.size()).append(suffix));
    }
    return false;
}

Levels PackModel(Package& package, const AssetFile& file, std::string_view suffix, int firstIndex) {
    Levels guids{};
    for (int level = 0; level < std::ssize(guids); ++level) {
        const std::string path = WithLevelMark(file.path, suffix, level);
        // A missing level keeps guid 0 and its place, so level 2 can exist without level 1.
        if (!package.content.Exists(path)) continue;
        std::string name = WithLevelMark(file.name, suffix, level);
        if (name.ends_with(kJsonSuffix)) name.resize(name.size() - kJsonSuffix.size());
        package.AddNativeAsset(file.bundle, name, NativeType::Mesh,
                               ReadMeshFile(package.content, path, firstIndex + level));
        guids[level] = package.Guid(file.bundle, name);
    }
    return guids;
}

/// Each node of a glTF file that holds a mesh gives "<file without suffix>.<node>.mesh", at one level only; a mesh of
/// several materials gives that of its first and "<file without suffix>.<node>.<i>.mesh" of the others.
void PackGltfMeshes(Package& package, const AssetFile& file, std::vector<int>& table) {
    constexpr float kUnusedFrameRate = 30;
    const GltfImport import = ImportGltf(package.content, file.path, kUnusedFrameRate);
    const std::string stem = file.name.substr(0, file.name.rfind('.'));
    for (const GltfImport::Mesh& mesh : import.meshes) {
        const std::string node = mesh.part == 0 ? mesh.node : Format("{0}.{1}", mesh.node, mesh.part);
        // Part 1 of node "Body" is called "Body.1", so a node that really has that name would give
        // a second asset of the same name.
        if (mesh.part > 0 && std::ranges::count(import.meshes, node, &GltfImport::Mesh::node) > 0) {
            throw PackError(file.path, Format("node \"{0}\"", node),
                            Format("names the mesh of the material {0} of node \"{1}\" as well; rename it in Blender",
                                   mesh.part, mesh.node));
        }
        const std::string name = Format("{0}.{1}.mesh", stem, node);
        const MeshSettings settings{.readable = mesh.isSkinned};
        try {
            package.AddNativeAsset(file.bundle, name, NativeType::Mesh,
                                   WriteMeshRecord(mesh.source, settings, static_cast<int>(table.size())));
        } catch (const PackError& error) {
            throw PackError(file.path, Format("node \"{0}\"", mesh.node), error.what());
        }
        // The other two levels are 0 but take their places, so that the table goes on in threes.
        const Levels guids{package.Guid(file.bundle, name)};
        table.insert(table.end(), guids.begin(), guids.end());
        package.Shared<MeshLevels>().byGuid[guids[0]] = guids;
        if (mesh.partCount > 1) {
            // The key uses the plain node name, which is the name of part 0. Each part adds itself
            // here as the loop comes to it.
            std::vector<MeshPart>& parts =
                package.Shared<MeshParts>().byMesh[Format("{0}/{1}.{2}.mesh", file.bundle, stem, mesh.node)];
            parts.push_back({.mesh = Format("{0}/{1}", file.bundle, name), .material = mesh.material});
        }
    }
}

}  // namespace

Bytes WriteMeshRecord(const MeshSource& mesh, const MeshSettings& settings, int meshIndex) {
    const Flag attributes = GetAttributeFlag(mesh);
    // Checked before anything is written, since WriteStream looks up each attribute of the layout
    // and the mesh has to have it.
    if (!IsStoredBy(GetVertexFamily(attributes, settings.format), FindVertexStructType(attributes))) {
        throw PackError({}, Format("no vertex layout of the format {0} holds exactly a position and: {1}",
                                   settings.format, attributes));
    }

    const int64_t vertexCount = std::ssize(mesh.GetPositions());
    const bool isWide = settings.wideIndices || vertexCount > kMaxNarrowVertices;
    const Bounds bounds = GetBounds(mesh.GetPositions());
    ByteWriter out;
    // The order and width of these fields are the format of the record, so a change here needs the
    // same change in its reader.
    out.Int(meshIndex).Int(vertexCount).Int(std::ssize(mesh.indices)).Int(ToUnderlying(attributes)).Int(isWide);
    out.Raw(BytesOf(std::array{bounds.center, bounds.GetSize()}));
    out.Int(settings.readable).Int(ToUnderlying(settings.format));

    const VertexLayout layout(attributes, settings.format);
    for (int stream = 0; stream < host::Mesh::kMaxStreams; ++stream) WriteStream(out, mesh, layout, stream);
    for (const int index : mesh.indices) isWide ? out.UInt(index) : out.UShort(index);
    // Written only for a skinned mesh, so a reader has to look at the attribute flags first.
    if (HasAny(attributes, Flag::Bone)) out.Int(std::ssize(mesh.bindposes)).Raw(BytesOf(mesh.bindposes));
    return out.Take();
}

void PackMeshes(Package& package) {
    std::vector<int> table;
    for (const std::string_view suffix : {".obj", ".mesh.json"}) {
        for (const AssetFile& file : package.content.Assets(suffix)) {
            if (IsLowerLevel(package.content, file.path, suffix)) continue;
            // The size before the insertion is the slot of level 0: the second model starts at 3,
            // and its levels are 3, 4 and 5.
            const Levels guids = PackModel(package, file, suffix, static_cast<int>(table.size()));
            table.insert(table.end(), guids.begin(), guids.end());
            package.Shared<MeshLevels>().byGuid[guids[0]] = guids;
        }
    }
    for (const std::string_view suffix : {".gltf", ".glb"}) {
        for (const AssetFile& file : package.content.Assets(suffix)) PackGltfMeshes(package, file, table);
    }
    package.SetSection(Section::RMeshLodDatas, ByteWriter().Int(std::ssize(table)).Raw(BytesOf(table)).Take());
}

// Only the name of the first part is found; that of a later part gives null.
const std::vector<MeshPart>* FindMeshParts(Package& package, std::string_view reference) {
    const std::map<std::string, std::vector<MeshPart>, std::less<>>& meshes = package.Shared<MeshParts>().byMesh;
    const auto found = meshes.find(reference);
    return found != meshes.end() ? &found->second : nullptr;
}

// A mesh that is not a model's level 0, such as a lower level named directly, comes back as its
// own guid and two zeros.
Levels MeshLevelGuids(Package& package, const Source& reference) {
    const int guid = package.Guid(reference);
    const std::map<int, Levels>& models = package.Shared<MeshLevels>().byGuid;
    const auto found = models.find(guid);
    return found != models.end() ? found->second : Levels{guid};
}

}  // namespace skiff::pack
