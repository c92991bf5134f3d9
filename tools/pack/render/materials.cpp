#include "pack/render/materials.h"

#include <algorithm>

#include "host/base/text.h"
#include "pack/gfx/host_assets.h"
#include "pack/render/shader_tables.h"
#include "render/objects/materials/shader_warmup.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kShaderBundle = "shaders";
constexpr std::string_view kShaderSuffix = ".shader";
/// The batch renderer's buffer forms choose among this many sets of metadata.
constexpr int kMetaSetCount = 3;

struct BootShader {
    std::string_view path;
    std::string_view resource;
};

/// These draw before anything is downloaded, so they ship with the client and not in the bundle.
constexpr BootShader kBootShaders[] = {
    {"builtin/shaders/BootClear.shader", "Shaders/BootClear"},
    {"builtin/shaders/BootUI.shader", "Shaders/BootUI"},
};

struct MaterialIds {
    StringMap<int> byName;
};

/// Adds every shader to the bundle, and gives those that materials can use.
std::vector<host::ShaderSource> PackShaderBundle(Package& package) {
    std::vector<host::ShaderSource> shaders;
    for (const std::string_view folder : {"builtin/shaders", "shaders"}) {
        for (const std::string& path : package.content.List(folder, kShaderSuffix)) {
            if (std::ranges::count(kBootShaders, path, &BootShader::path) > 0) continue;
            ShaderFile shader = ReadShader(package, path);
            AddShader(package, kShaderBundle, shader);
            if (shader.source.passes[0].isKernel) continue;

            const std::string materialName = ToLower(ReplaceAll(shader.source.name, "/", "_")) + ".mat";
            if (package.HasAsset(kShaderBundle, materialName)) throw PackError(path, "another shader has this name");
            AddHostMaterial(package, kShaderBundle, materialName, shader);
            // The warm-up changes the keywords of its material, so it has one of its own.
            AddHostMaterial(package, kShaderBundle, "w_" + materialName, shader);
            shaders.push_back(std::move(shader.source));
        }
    }
    return shaders;
}

void WriteMetaSets(ByteWriter& out, ByteSpan set) {
    out.Int(kMetaSetCount);
    for (int i = 0; i < kMetaSetCount; ++i) out.Raw(set);
}

}  // namespace

void PackMaterials(Package& package) {
    const std::vector<host::ShaderSource> shaders = PackShaderBundle(package);
    const std::vector<MaterialSource> materials = ReadMaterials(package, shaders);
    int id = 0;
    for (const MaterialSource& material : materials) package.Shared<MaterialIds>().byName[material.name] = ++id;
    package.SetSection(Section::MaterialDatas, WriteMaterialDatabase(package, shaders, materials));
    package.AddHostAsset(kShaderBundle, ShaderWarmup::kDefaultAssetName, ShaderWarmupSetting::kAssetTypeName,
                         WriteWarmupList(shaders, materials));
    package.AddToContainer(kResidentContainer, kShaderBundle);

    // The second list is the GL command layer's, whose shaders take their default values from it.
    std::vector<host::ShaderSource> glShaders = shaders;
    for (const auto& [path, resource] : kBootShaders) {
        const ShaderFile shader = ReadShader(package, path);
        AddBuiltinShader(package, resource, shader);
        glShaders.push_back(shader.source);
    }
    ByteWriter metas;
    WriteMetaSets(metas, WriteShaderMetaSet(package, shaders, materials));
    WriteMetaSets(metas, WriteShaderMetaSet(package, glShaders, materials));
    package.SetSection(Section::ShaderMetas, metas.Take());
}

int MaterialId(Package& package, const Source& reference) {
    if (!reference) return 0;
    const StringMap<int>& ids = package.Shared<MaterialIds>().byName;
    const auto found = ids.find(ToLower(reference.String()));
    if (found == ids.end()) reference.Fail("there is no material of that name");
    return found->second;
}

}  // namespace skiff::pack
