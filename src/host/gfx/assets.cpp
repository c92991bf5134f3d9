// How shaders, materials, textures and meshes are read from bundles. The packer's side is
// tools/pack/gfx/host_assets.cpp.

#include "host/base/format.h"
#include "host/bundle/asset_bundle.h"
#include "host/gfx/image.h"
#include "host/gfx/material.h"
#include "host/gfx/mesh.h"

namespace skiff::host {
namespace {

// An enum is stored as one byte. `EnumFromNumber` gives nothing for a number without an
// enumerator, and that ends the load here, so callers may switch on the result or pass it on
// unchecked.
template <NamedEnum E>
E ReadEnum(AssetStream& stream) {
    const std::optional<E> value = EnumFromNumber<E>(stream.Read<uint8_t>());
    if (!value) throw DamagedAsset(Format("not a valid {0}", GetEnumInfo<E>().GetTypeName()));
    return *value;
}

// The whole stream is the shader's text, with no header before it. The bundle goes unused, but all
// the readers here share one signature so that an `AssetType` can hold them.
Ref<Object> ReadShader(AssetStream& stream, AssetBundle&) {
    return Shader::FromText(AsText(stream.ReadRest()));
}

Ref<Object> ReadTexture(AssetStream& stream, AssetBundle&) {
    // It starts at 0 by 0 because the size is known only once `LoadImage` has decoded the picture.
    // The flag and the two modes must be read first, in this order, since `ReadRest` takes
    // everything after them.
    const auto texture = MakeRef<Texture2D>(0, 0, TextureFormat::RGBA32, stream.ReadBool() ? kFullMipChain : 1);
    texture->SetFilterMode(ReadEnum<FilterMode>(stream));
    texture->SetWrapMode(ReadEnum<TextureWrapMode>(stream));
    if (!texture->LoadImage(stream.ReadRest(), true)) throw DamagedAsset("the picture cannot be decoded");
    return texture;
}

/// The picture's rows run upwards, while a face's run down from its top: the top face's first row is the last row.
Ref<Object> ReadCubemap(AssetStream& stream, AssetBundle&) {
    // These wait in locals, as the cubemap cannot be made until the picture has been decoded and
    // its size is known.
    const bool hasMipmaps = stream.ReadBool();
    const FilterMode filter = ReadEnum<FilterMode>(stream);
    const TextureWrapMode wrap = ReadEnum<TextureWrapMode>(stream);
    const std::optional<Image> picture = DecodeImage(stream.ReadRest());
    if (!picture) throw DamagedAsset("the picture cannot be decoded");
    const int size = picture->width;
    // Refusing a width below 1 also keeps the height from being 0, by which the row size is
    // divided below.
    if (size < 1 || picture->height != Cubemap::kFaceCount * size)
        throw DamagedAsset("the picture is not six square faces high");
    const auto cubemap = MakeRef<Cubemap>(size, TextureFormat::RGBA32, hasMipmaps);
    cubemap->SetFilterMode(filter);
    cubemap->SetWrapMode(wrap);
    const std::size_t rowSize = picture->rgba.size() / static_cast<std::size_t>(picture->height);
    // One buffer serves all the faces: the inner loop overwrites every row of it before it is
    // handed on.
    Bytes face(rowSize * static_cast<std::size_t>(size));
    for (int index = 0; index < Cubemap::kFaceCount; ++index) {
        for (int row = 0; row < size; ++row) {
            // With faces of 2 by 2 the picture has 12 rows: face 0 takes rows 11 and 10, and face
            // 5 takes rows 1 and 0.
            const auto from = static_cast<std::size_t>(picture->height - 1 - (index * size + row)) * rowSize;
            std::copy_n(picture->rgba.begin() + static_cast<std::ptrdiff_t>(from), rowSize,
                        face.begin() + static_cast<std::ptrdiff_t>(row * rowSize));
        }
        cubemap->SetPixelData(face, 0, index);
    }
    cubemap->Apply(hasMipmaps);
    return cubemap;
}

// The type decides how many bytes follow. Every type but a float or a texture is read as four
// floats, so one stored otherwise needs its own case, or all later reads would be shifted.
void ReadProperty(AssetStream& stream, AssetBundle& bundle, Material& material) {
    const PropertyId id = PropertyToId(stream.ReadShortString());
    switch (ReadEnum<ShaderPropertyType>(stream)) {
        case ShaderPropertyType::Float: return material.SetFloat(id, stream.ReadFloat());
        case ShaderPropertyType::Texture:
            return material.SetTexture(id, bundle.Load<Texture2D>(stream.ReadShortString()).Get());
        default: return material.SetVector(id, stream.Read<Vector4>());
    }
}

/// A material whose shader is missing or damaged still loads, and draws as the error shader.
Ref<Object> ReadMaterial(AssetStream& stream, AssetBundle& bundle) {
    const auto material = MakeRef<Material>(bundle.Load<Shader>(stream.ReadShortString()).Get());
    material->SetName({});
    material->SetRenderQueue(stream.ReadInt());
    for (int keywords = stream.ReadCount(); keywords > 0; --keywords) material->EnableKeyword(stream.ReadShortString());
    for (int properties = stream.ReadCount(); properties > 0; --properties) ReadProperty(stream, bundle, *material);
    return material;
}

/// Its vertex count, then each attribute as its number, its dimension and a value a vertex; then its indices.
Ref<Object> ReadMesh(AssetStream& stream, AssetBundle&) {
    const int vertexCount = stream.ReadInt();
    // Checked before it sizes any read: cast to `std::size_t` further down, -1 would become a huge
    // number.
    if (vertexCount < 0) throw DamagedAsset("a negative vertex count");
    std::vector<VertexAttributeDescriptor> layout;
    std::vector<ByteSpan> columns;
    for (int left = stream.ReadCount(); left > 0; --left) {
        const auto attribute = static_cast<VertexAttribute>(stream.ReadInt());
        const int dimension = stream.ReadInt();
        if (ToUnderlying(attribute) < 0 || ToUnderlying(attribute) >= kVertexAttributeCount || dimension < 1 ||
            dimension > 4)
            throw DamagedAsset("an attribute that no mesh has");
        layout.push_back({attribute, VertexFormat::Float32, dimension});
        // Widened first, because the product can pass the range of an int: 200,000,000 vertices of
        // 4 floats take 3,200,000,000 bytes.
        columns.push_back(stream.ReadBytes(int64_t{vertexCount} * dimension * int64_t{sizeof(float)}));
    }
    const int indexCount = stream.ReadInt();
    if (indexCount < 0) throw DamagedAsset("a negative index count");
    const ByteSpan indices = stream.ReadBytes(int64_t{indexCount} * int64_t{sizeof(int32_t)});

    // The stream holds one column an attribute; the mesh, one vertex after another.
    std::vector<uint8_t> vertices;
    // An upper bound, as no attribute has more than 4 floats. Ten vertices with 3 and 2 floats
    // reserve 320 bytes and fill 200.
    vertices.reserve(static_cast<std::size_t>(vertexCount) * layout.size() * sizeof(Vector4));
    for (int v = 0; v < vertexCount; ++v) {
        for (std::size_t a = 0; a < layout.size(); ++a) {
            const std::size_t size = static_cast<std::size_t>(layout[a].dimension) * sizeof(float);
            // With 3 floats a value is 12 bytes, so that of vertex 2 begins at byte 24 of its
            // column.
            const ByteSpan value = columns[a].subspan(v * size, size);
            vertices.insert(vertices.end(), value.begin(), value.end());
        }
    }
    const auto mesh = MakeRef<Mesh>();
    // The order matters: the counts and the layout are set before the vertices that they describe,
    // and the first step to fail skips the rest.
    if (!mesh->SetBufferParams(vertexCount, layout, indexCount, IndexFormat::UInt32, indices) ||
        !mesh->SetVertexBufferData(vertices) || !mesh->SetSubMesh(0, {.indexCount = indexCount}))
        throw DamagedAsset("its indices name vertices that it does not have");
    mesh->UploadMeshData(true);
    return mesh;
}

}  // namespace

const AssetType Mesh::kAssetType{"mesh", ReadMesh};
const AssetType Shader::kAssetType{"shader", ReadShader};
const AssetType Material::kAssetType{"material", ReadMaterial};
const AssetType Texture2D::kAssetType{"texture", ReadTexture};
const AssetType Cubemap::kAssetType{"cubemap", ReadCubemap};

}  // namespace skiff::host
