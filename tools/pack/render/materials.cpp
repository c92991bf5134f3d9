#include "pack/render/materials.h"

#include <fmt/format.h>

#include <algorithm>

#include "host/base/text.h"
#include "pack/gfx/host_assets.h"
#include "pack/render/batch.h"
#include "pack/render/shader_tables.h"
#include "render/objects/materials/shader_warmup.h"

namespace skiff::pack {
namespace {

struct ShaderBundle {
    std::string_view name;
    BatchBufferType form;
    /// The others are fetched by the clients that use them.
    bool isResident;
};

constexpr ShaderBundle kShaderBundles[] = {
    {"shaders", BatchBufferType::CBuffer, true},         {"shaders_v2", BatchBufferType::Texture, true},
    {"shaders_v3", BatchBufferType::StructBuffer, true}, {"shaders_v4", BatchBufferType::RangeCBuffer, false},
    {"shaders_v5", BatchBufferType::NoneBuffer, false},
};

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

void AddToBundle(Package& package, std::string_view bundle, const ShaderFile& shader) {
    AddShader(package, bundle, shader);
    if (shader.source.passes[0].isKernel) return;
    const std::string materialName = ToLower(ReplaceAll(shader.source.name, "/", "_")) + ".mat";
    if (package.HasAsset(bundle, materialName)) throw PackError(shader.path, "another shader has this name");
    AddHostMaterial(package, bundle, materialName, shader);
    // The warm-up changes the keywords of its material, so it has one of its own.
    AddHostMaterial(package, bundle, "w_" + materialName, shader);
}

/// Adds every shader to the bundle of each buffer form, and gives those that materials can use.
std::vector<host::ShaderSource> PackShaderBundles(Package& package, std::vector<BatchLayout>& layouts) {
    std::vector<host::ShaderSource> shaders;
    for (const std::string_view folder : {"builtin/shaders", "shaders"}) {
        for (const std::string& path : package.content.List(folder, kShaderSuffix)) {
            if (std::ranges::count(kBootShaders, path, &BootShader::path) > 0) continue;
            ShaderFile shader = ReadShader(package, path);
            const std::optional<BatchLayout> layout = PrepareForBatching(shader);
            if (layout) layouts.push_back(*layout);

            const std::string text = shader.text;
            for (const auto& [bundle, form, isResident] : kShaderBundles) {
                if (layout) shader.text = GetFormDirectives(*layout, form) + text;
                AddToBundle(package, bundle, shader);
            }
            if (!shader.source.passes[0].isKernel) shaders.push_back(std::move(shader.source));
        }
    }
    return shaders;
}

void WriteMetaSets(ByteWriter& out, ByteSpan set) {
    out.Int(kMetaSetCount);
    for (int i = 0; i < kMetaSetCount; ++i) out.Raw(set);
}

/// A material is named for its file, which is easy to misspell from a scene or a template far away.
std::string MissingMaterialReason(const StringMap<int>& ids, std::string_view name) {
    std::vector<std::string> names;
    for (const auto& [known, id] : ids) names.push_back(known);
    std::ranges::sort(names);
    if (const std::string nearest = NearestName(name, names); !nearest.empty())
        return fmt::format("there is no material of that name; did you mean \"{}\"?", nearest);
    return "there is no material of that name; the material NAME.mat is the file materials/NAME.mat.json or "
           "builtin/materials/NAME.mat.json";
}

}  // namespace

void PackMaterials(Package& package) {
    std::vector<BatchLayout> layouts;
    const std::vector<host::ShaderSource> shaders = PackShaderBundles(package, layouts);
    const std::vector<MaterialSource> materials = ReadMaterials(package, shaders);
    int id = 0;
    for (const MaterialSource& material : materials) package.Shared<MaterialIds>().byName[material.name] = ++id;
    package.SetSection(Section::MaterialDatas, WriteMaterialDatabase(package, shaders, materials));
    PackBatchTables(package, layouts, shaders, materials);
    const Bytes warmupList = WriteWarmupList(shaders, materials);
    for (const auto& [bundle, form, isResident] : kShaderBundles) {
        package.AddHostAsset(bundle, ShaderWarmup::kDefaultAssetName, ShaderWarmupSetting::kAssetTypeName, warmupList);
        if (isResident) package.AddToContainer(kResidentContainer, bundle);
    }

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
    const std::string name = ToLower(reference.String());
    const auto found = ids.find(name);
    if (found == ids.end()) reference.Fail(MissingMaterialReason(ids, name));
    return found->second;
}

}  // namespace skiff::pack
