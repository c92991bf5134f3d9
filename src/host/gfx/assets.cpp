// How shaders, materials and textures are read from bundles. The packer's side is tools/pack/gfx/host_assets.cpp.

#include "host/base/format.h"
#include "host/bundle/asset_bundle.h"
#include "host/gfx/material.h"

namespace skiff::host {
namespace {

template <NamedEnum E>
E ReadEnum(AssetStream& stream) {
    const std::optional<E> value = EnumFromNumber<E>(stream.Read<uint8_t>());
    if (!value) throw DamagedAsset(Format("not a valid {0}", GetEnumInfo<E>().GetTypeName()));
    return *value;
}

Ref<Object> ReadShader(AssetStream& stream, AssetBundle&) {
    return Shader::FromText(AsText(stream.ReadRest()));
}

Ref<Object> ReadTexture(AssetStream& stream, AssetBundle&) {
    const auto texture = MakeRef<Texture2D>(0, 0, TextureFormat::RGBA32, stream.ReadBool() ? kFullMipChain : 1);
    texture->SetFilterMode(ReadEnum<FilterMode>(stream));
    texture->SetWrapMode(ReadEnum<TextureWrapMode>(stream));
    if (!texture->LoadImage(stream.ReadRest(), true)) throw DamagedAsset("the picture cannot be decoded");
    return texture;
}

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

}  // namespace

const AssetType Shader::kAssetType{"shader", ReadShader};
const AssetType Material::kAssetType{"material", ReadMaterial};
const AssetType Texture2D::kAssetType{"texture", ReadTexture};

}  // namespace skiff::host
