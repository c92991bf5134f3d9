/*
 * Turns shaders, pictures, meshes and materials of the content folder into the byte layouts of
 * host assets and adds them to a package. PackHostGraphics starts from the material files: each is
 * read with its shader, and AddHostMaterial then brings the shader and the textures that the
 * material names into the same bundle. The Add functions for shaders, textures, cube maps and
 * meshes first ask whether the bundle has the path, so shared sources are packed once per bundle.
 * Faults in the sources are thrown as PackError.
 */
#include "pack/gfx/host_assets.h"

#include <algorithm>

#include "host/base/format.h"
#include "host/gfx/image.h"
#include "host/gfx/material.h"
#include "host/gfx/mesh.h"
#include "pack/assets/picture.h"
#include "pack/render/mesh_source.h"

namespace skiff::pack {
namespace {

/// Positions and normals have three components, texture coordinates two, and the rest four.
int GetHostMeshDimension(host::VertexAttribute attribute) {
    using enum host::VertexAttribute;
    // The range test below relies on TexCoord0 to TexCoord7 being consecutive in the enum.
    if (attribute == Position || attribute == Normal) return 3;
    return attribute >= TexCoord0 && attribute <= TexCoord7 ? 2 : 4;
}

using host::ShaderPropertyType;

constexpr std::string_view kMaterialSuffix = ".material.json";
constexpr std::string_view kScaleOffsetSuffix = "_ST";

/// A cube map is its six faces one above the other; its settings may say so, as those of a scene's probe must.
Bytes WriteTexture(const Package& package, std::string_view path, bool isCubemap = false) {
    // The picture is stored as it came, still encoded. It is decoded here only to refuse a broken
    // file while packing and to know its size for the checks below.
    const Bytes file = package.content.ReadBytes(path);
    const std::optional<host::Image> image = host::DecodeImage(file);
    if (!image) throw PackError(path, "is not a PNG or JPEG picture");
    const Source settings = package.content.ReadOptionalJson(std::string(path) + ".json");
    if (isCubemap) {
        // The value is not used; the field is read so that RejectUnreadFields below knows it. For
        // other textures it stays unread and is refused.
        settings["cubemap"].Bool(true);
        // With six faces, a picture 256 wide must be 1536 high.
        if (image->height != host::Cubemap::kFaceCount * image->width)
            throw PackError(path, "is a cube map, and needs a picture six times as high as it is wide");
    }
    ByteWriter out;
    // Three one-byte settings come before the picture's bytes, in the order mipmaps, filter, wrap.
    out.Bool(settings["mipmaps"].Bool(false));
    out.Byte(ToUnderlying(settings["filter"].Enum(host::FilterMode::Bilinear)));
    out.Byte(ToUnderlying(settings["wrap"].Enum(host::TextureWrapMode::Clamp)));
    // A border goes into a table of its own, but is checked here.
    ReadBorder(settings, *image);
    // This must follow the last read of a setting, ReadBorder's included, or a valid field would
    // count as unknown.
    settings.RejectUnreadFields();
    return out.Raw(file).Take();
}

ShaderPropertyType GetPropertyType(const host::ShaderSource& shader, const Source& value) {
    for (const host::ShaderProperty& property : shader.properties) {
        if (value.Key() == property.name) return property.type;
        // A texture property brings a second one with it: a shader with the texture "_MainTex"
        // also takes "_MainTex_ST", as a vector of four.
        if (property.type == ShaderPropertyType::Texture &&
            value.Key() == property.name + std::string(kScaleOffsetSuffix))
            return ShaderPropertyType::Vector;
    }
    value.Fail(Format("is not a property of {0}", shader.name));
}

void WriteProperty(ByteWriter& out, Package& package, std::string_view bundle, const host::ShaderSource& shader,
                   const Source& value) {
    const ShaderPropertyType type = GetPropertyType(shader, value);
    // The type is written before the value because it decides the value's length: one float, four
    // floats or a string.
    out.ShortString(value.Key()).Byte(ToUnderlying(type));
    switch (type) {
        case ShaderPropertyType::Float: out.Float(value.Float()); break;
        case ShaderPropertyType::Color: out.Floats(value.Rgba()); break;
        case ShaderPropertyType::Vector: out.Floats(value.Floats<4>()); break;
        case ShaderPropertyType::Texture:
            if (!package.content.Exists(value.String())) value.Fail("there is no such file");
            // The material holds only the texture's path, so the texture itself has to go into the
            // same bundle under that path.
            AddHostTexture(package, bundle, value.String());
            out.ShortString(value.String());
    }
}

}  // namespace

ShaderFile ReadShader(const Package& package, std::string_view path, std::span<const std::string> directives) {
    // For "shaders/ui/a.shader" this is "shaders/ui/". Without a slash, rfind gives npos, npos + 1
    // wraps to 0, and the folder is empty.
    const std::string_view ownFolder = path.substr(0, path.rfind('/') + 1);
    const auto readInclude = [&](std::string_view name) -> std::optional<std::string> {
        for (const std::string_view folder :
             {ownFolder, std::string_view("shaders/"), std::string_view("builtin/shaders/")}) {
            // The first folder that has the file wins, so an include beside the shader hides one
            // of the same name in the shared folders.
            const std::string candidate = std::string(folder).append(name);
            if (package.content.Exists(candidate)) return package.content.ReadText(candidate);
        }
        return std::nullopt;
    };

    ShaderFile shader;
    shader.path = path;
    // The directives become part of the stored text as well, and so reach the client along with
    // the shader.
    for (const std::string& directive : directives) shader.text += directive + '\n';
    try {
        // Includes are expanded first, so ParseShader also sees the directives that stand in
        // included files.
        shader.text += host::ExpandIncludes(package.content.ReadText(path), path, readInclude);
        shader.source = host::ParseShader(shader.text, path);
    } catch (const host::GraphicsError& error) {
        // The message starts with the file and line.
        throw PackError({}, error.what());
    }
    return shader;
}

void AddShader(Package& package, std::string_view bundle, const ShaderFile& shader) {
    if (!package.HasAsset(bundle, shader.path))
        package.AddHostAsset(bundle, shader.path, host::Shader::kAssetType.name, ToBytes(shader.text));
}

void AddBuiltinShader(Package& package, std::string_view name, const ShaderFile& shader) {
    package.AddBuiltin(name, host::Shader::kAssetType.name, ToBytes(shader.text));
}

void AddHostTexture(Package& package, std::string_view bundle, std::string_view path) {
    // Asked before WriteTexture runs, which spares reading and decoding a picture that the bundle
    // already has.
    if (!package.HasAsset(bundle, path))
        package.AddHostAsset(bundle, path, host::Texture2D::kAssetType.name, WriteTexture(package, path));
}

void AddHostCubemap(Package& package, std::string_view bundle, std::string_view path) {
    if (!package.HasAsset(bundle, path))
        package.AddHostAsset(bundle, path, host::Cubemap::kAssetType.name, WriteTexture(package, path, true));
}

void AddHostMesh(Package& package, std::string_view bundle, std::string_view path) {
    if (package.HasAsset(bundle, path)) return;
    const std::string file(path);
    const bool isJson = path.ends_with(".json");
    MeshSource mesh =
        isJson ? ReadJsonMesh(package.content.ReadJson(file)) : ReadObjMesh(package.content.ReadText(file), file);
    // A host mesh is not skinned.
    std::erase_if(mesh.attributes, [](const auto& entry) { return entry.first >= host::VertexAttribute::BlendWeight; });
    // Positions set the count that is written; the value lists below carry no count of their own.
    const int vertexCount = static_cast<int>(mesh.GetPositions().size());
    ByteWriter out;
    out.Int(vertexCount).Int(std::ssize(mesh.attributes));
    for (const auto& [attribute, values] : mesh.attributes) {
        const int dimension = GetHostMeshDimension(attribute);
        out.Int(ToUnderlying(attribute)).Int(dimension);
        // The source keeps four floats per value, and only the first ones are written: a texture
        // coordinate (0.5, 0.25, 0, 0) gives 0.5 and 0.25.
        for (const Vector4& value : values) out.Floats(std::span(&value.x, static_cast<std::size_t>(dimension)));
    }
    out.Int(std::ssize(mesh.indices));
    for (const int index : mesh.indices) out.Int(index);
    package.AddHostAsset(bundle, path, host::Mesh::kAssetType.name, out.Take());
}

void AddHostMaterial(Package& package, std::string_view bundle, std::string_view name, const ShaderFile& shader,
                     const Source& settings) {
    // The shader goes into the material's own bundle, since the material refers to it by path
    // only.
    AddShader(package, bundle, shader);
    ByteWriter out;
    // Without a "queue" this writes -1, which lies outside the range that a file may give and so
    // cannot be mistaken for a chosen queue.
    out.ShortString(shader.path).Int(settings["queue"].IntIn(0, host::RenderQueue::kLast, -1));

    const std::vector<Source> keywords = settings["keywords"].Items();
    out.Int(std::ssize(keywords));
    for (const Source& keyword : keywords) {
        // The parsed shader holds its keywords as ids, so the name is turned into an id before the
        // search. A misspelt keyword thus fails here and not in the running game.
        if (std::ranges::count(shader.source.keywords, host::PropertyToId(keyword.String())) == 0)
            keyword.Fail(Format("is not a keyword of {0}", shader.source.name));
        out.ShortString(keyword.String());
    }

    const std::vector<Source> properties = settings["properties"].Members();
    out.Int(std::ssize(properties));
    for (const Source& property : properties) WriteProperty(out, package, bundle, shader.source, property);
    package.AddHostAsset(bundle, name, host::Material::kAssetType.name, out.Take());
}

void PackHostGraphics(Package& package) {
    for (const AssetFile& file : package.content.Assets(kMaterialSuffix)) {
        const Source material = package.content.ReadJson(file.path);
        const Source shader = material["shader"];
        if (!package.content.Exists(shader.String())) shader.Fail("there is no such file");
        // "gem.material.json" has 17 letters, the suffix 14, so "gem" is left and the asset is
        // "gem.mat".
        const std::string name = file.name.substr(0, file.name.size() - kMaterialSuffix.size()) + ".mat";
        AddHostMaterial(package, file.bundle, name, ReadShader(package, shader.String()), material);
        // AddHostMaterial reads "queue", "keywords" and "properties", so the check for unknown
        // fields can come only after it.
        material.RejectUnreadFields();
    }
    for (const std::string_view suffix : {".png", ".jpg"}) {
        for (const AssetFile& file : package.content.Builtins(suffix))
            package.AddBuiltin(file.name, host::Texture2D::kAssetType.name, WriteTexture(package, file.path));
    }
}

}  // namespace skiff::pack
