/*
 * Gives shaders batch twins of their passes and writes the package sections for row layouts,
 * texture arrays, pipeline settings and bloom. `PrepareForBatching` writes row and slot numbers
 * into a shader's text and returns the layout they came from, so that same layout has to go to
 * `GetFormDirectives` and `PackBatchTables`. The texture groups live in a table shared through the
 * package: `PackBatchTables` fills it, `AddTextureGroup` may extend it, and
 * `PackBatchTextureGroups` writes it, so they must run in that order. The pipeline and volume
 * settings use none of that state.
 */
#include "pack/render/batch.h"

#include <algorithm>

#include "host/base/format.h"
#include "host/base/text.h"
#include "render/batch/batch_settings.h"
#include "render/pipeline/pipeline_asset.h"
#include "render/pipeline/post/volume_components.h"

namespace skiff::pack {
namespace {

using host::ShaderPropertyType;
using PropertyType = RBatchShaders::PropertyType;

constexpr std::string_view kInputsFile = "include/inputs.glsl";
constexpr int kGroupCount = 4;

// Each pair holds the name of a pass as shaders write it and the id whose enum name its twin gets.
// `PrepareForBatching` also defines that enum name in the twin.
constexpr std::pair<std::string_view, PassNameId> kTwinPasses[] = {
    {"Forward", PassNameId::RBatch_Forward},
    {"TOON_EDGE", PassNameId::RBatch_ToonEdge},
    {"XRay", PassNameId::RBatch_OcclusionXRay},
    {"ShadowProjection", PassNameId::RBatch_ShadowProjection},
};

bool HasPass(const host::ShaderSource& shader, std::string_view name) {
    return std::ranges::count(shader.passes, name, &host::ShaderPass::name) > 0;
}

/// Adds the name that the line declares with this macro, if it does.
void CollectDeclared(std::string_view line, std::string_view macro, std::vector<std::string>& names) {
    // The macro includes its opening parenthesis, so the name is what lies between it and the
    // first `)`. In `DYNAMIC_FLOAT(_Glow)` the macro takes 14 characters and the `)` is at 19,
    // which leaves the 5 of `_Glow`.
    if (!line.starts_with(macro)) return;
    const std::string name(Trim(line.substr(macro.size(), line.find(')') - macro.size())));
    // A name declared again keeps its first place, because its position in the list is the slot
    // number that `SpellOutReads` writes into the shader.
    if (std::ranges::count(names, name) == 0) names.push_back(name);
}

// A property's position in `properties` is its row number, both in the rewritten shader text and
// in the section that `WriteLayouts` makes. Reordering the rows in one place only would make
// shaders read other properties' values.
BatchLayout ReadLayout(const ShaderFile& shader) {
    BatchLayout layout{.shaderName = shader.source.name};
    // Those that only set render state get rows too, since the layout also says what a copy of a material takes over.
    for (const host::ShaderProperty& property : shader.source.properties) {
        // A texture has no value to put in a row, so its row holds its scale and offset:
        // `_MainTex` becomes the vector `_MainTex_ST`.
        if (property.type == ShaderPropertyType::Texture) {
            layout.properties.emplace_back(property.name + "_ST", PropertyType::Vector);
        } else {
            layout.properties.emplace_back(property.name,
                                           property.type == ShaderPropertyType::Float   ? PropertyType::Float
                                           : property.type == ShaderPropertyType::Color ? PropertyType::Color
                                                                                        : PropertyType::Vector);
        }
    }
    // A material without rows is not drawn.
    if (layout.properties.empty()) layout.properties.emplace_back("_Unused", PropertyType::Float);
    // Checked after the filler row is added, so a layout that gets past this line has from 1 to
    // `kMaxProperties` rows.
    if (layout.properties.size() > RBatchShaders::kMaxProperties)
        throw PackError(shader.path, "has too many properties");

    // The declarations are found in the text, not in the parsed source. Lines are trimmed so that
    // indented ones count, while one behind `//` does not start with the macro and is passed over.
    for (const std::string_view line : Split(shader.text, '\n')) {
        CollectDeclared(Trim(line), "DYNAMIC_FLOAT(", layout.dynamicProperties);
        CollectDeclared(Trim(line), "DYNAMIC_VECTOR(", layout.dynamicProperties);
        CollectDeclared(Trim(line), "MATERIAL_TEXTURE(", layout.textures);
    }
    return layout;
}

/// Tells each read of a value or a texture where its row is, and declares the uniforms that can stand in for it.
void SpellOutReads(std::string& text, const BatchLayout& layout) {
    // Pattern and replacement are filled from the same values, so `{0}` is the same name in both.
    const auto replace = [&](std::string_view from, std::string_view to, const auto&... values) {
        text = ReplaceAll(text, Format(from, values...), Format(to, values...));
    };
    const std::vector<std::string>& dynamic = layout.dynamicProperties;
    // The closing parenthesis or comma in each pattern ends the name, so `_Color` does not also
    // match `_Color2`.
    for (int row = 0; row < std::ssize(layout.properties); ++row) {
        const auto& [name, kind] = layout.properties[row];
        const std::string_view type = kind == PropertyType::Float ? "float" : "vec4";
        const auto slot = std::ranges::find(dynamic, name) - dynamic.begin();
        // `find` gives the end for a property that is not dynamic, which makes the slot equal to
        // the size. Such a read needs only its row: `MATERIAL(_Color)` with a colour in row 2
        // becomes `READ_ROW(vec4, _Color, 2)`.
        if (slot == std::ssize(dynamic)) {
            replace("MATERIAL({0})", "READ_ROW({1}, {0}, {2})", name, type, row);
            continue;
        }
        // A dynamic property has two numbers, its row among all properties and its slot among the
        // dynamic ones. A float `_Glow` in row 3 and slot 0 becomes `READ_DYNAMIC(float, _Glow, 3,
        // _Dynamic_Glow, 0)`.
        replace("MATERIAL({0})", "READ_DYNAMIC({1}, {0}, {2}, _Dynamic{0}, {3})", name, type, row, slot);
        // The declaration stays and the uniform follows it on the same line, so line numbers do
        // not shift. The uniform is a `vec4` for a float too.
        replace("DYNAMIC_{1}({0})", "DYNAMIC_{1}({0}) uniform vec4 _Dynamic{0};", name,
                kind == PropertyType::Float ? "FLOAT" : "VECTOR");
    }
    for (int slot = 0; slot < std::ssize(layout.textures); ++slot) {
        replace("MATERIAL_TEXTURE({0})", "MATERIAL_TEXTURE({0}) uniform sampler2DArray rbatch{0};",
                layout.textures[slot]);
        // The number put in is the texture's slot in this shader's list, not a slice of an array.
        // With `_MainTex` in slot 0, `SAMPLE(_MainTex, uv)` becomes `SAMPLE_SLICE(_MainTex,
        // rbatch_MainTex, 0, uv)`.
        replace("SAMPLE({0},", "SAMPLE_SLICE({0}, rbatch{0}, {1},", layout.textures[slot], slot);
    }
}

Bytes WriteLayouts(Package& package, std::span<const BatchLayout> layouts) {
    ByteWriter out;
    out.Int(std::ssize(layouts));
    for (const BatchLayout& layout : layouts) {
        // The inputs file finds the material and the record of every instance, also in a combined mesh.
        out.Int(package.StringId(layout.shaderName)).Bool(true).Bool(true).Int(std::ssize(layout.properties));
        for (const auto& [name, type] : layout.properties) out.Int(package.StringId(name)).Int(ToUnderlying(type));
        // Both lists are written in their own order, since the position of a name is the slot that
        // the shader text uses.
        for (const std::vector<std::string>* names : {&layout.dynamicProperties, &layout.textures}) {
            out.Int(std::ssize(*names));
            for (const std::string& name : *names) out.Int(package.StringId(name));
        }
    }
    return out.Take();
}

/// A texture in an array has no texels of its own, so only those may join that materials sample from arrays alone.
std::vector<int> GetUnbatchedTextures(Package& package, std::span<const BatchLayout> layouts,
                                      std::span<const host::ShaderSource> shaders,
                                      std::span<const MaterialSource> materials) {
    // Holds for each guid whether every use seen so far samples it from an array.
    std::map<int, bool> isBatched;
    for (const MaterialSource& material : materials) {
        const auto layout = std::ranges::find(layouts, shaders[material.shaderIndex].name, &BatchLayout::shaderName);
        for (const MaterialSource::Texture& texture : material.textures) {
            // A shader that `PrepareForBatching` left alone has no layout, so whatever its
            // materials use counts as sampled directly.
            const bool isFromArray =
                layout != layouts.end() && std::ranges::count(layout->textures, texture.property->name) > 0;
            // A guid starts as true and `&=` can only lower it, so one direct use settles it
            // whatever the order of the materials. The reduced texture is judged like the full
            // one.
            for (const int guid : {texture.guid, texture.reducedGuid})
                isBatched.try_emplace(guid, true).first->second &= isFromArray;
        }
    }
    std::vector<int> guids;
    for (const auto& [name, bundle] : package.nativeBundles) {
        const bool holdsPictures = bundle.type == NativeType::Texture || bundle.type == NativeType::SpriteAtlas;
        if (!holdsPictures || name.starts_with("uis/")) continue;
        for (const auto& [asset, offset] : bundle.offsets) {
            // `isBatched[guid]` adds false for a guid that no material uses, so such a texture is
            // listed as unbatched.
            if (const int guid = package.Guid(name, asset); !isBatched[guid]) guids.push_back(guid);
        }
    }
    return guids;
}

/// The texture arrays that the content asks for, kept until the stages that add to them have run.
struct TextureGroupTable {
    // Each group is a name and its guids, where the position of a guid is its slice.
    std::vector<std::pair<std::string, std::vector<int>>> groups;
    std::vector<int> unbatched;
};

}  // namespace

void PackBatchTextureGroups(Package& package) {
    const TextureGroupTable& table = package.Shared<TextureGroupTable>();
    ByteWriter keys, slices;
    int textureCount = 0;
    for (const auto& [name, textures] : table.groups) {
        const int key = package.StringId(name);
        // The two tables run in step with one entry per texture. A group of guids 7 and 9 gives 7
        // and 9 the group's key, and the slices 0 and 1.
        for (int slice = 0; slice < std::ssize(textures); ++slice, ++textureCount) {
            keys.Int(textures[slice]).Int(key);
            slices.Int(textures[slice]).Int(slice);
        }
    }
    ByteWriter out;
    // The count stands before each table and is known only after the loop, which is why the tables
    // are built apart.
    out.Int(textureCount).Raw(keys.View()).Int(textureCount).Raw(slices.View()).Int(std::ssize(table.unbatched));
    for (const int guid : table.unbatched) out.Int(guid);
    // No texture is forced into an array, and an array has as many slices as its group has textures.
    package.SetSection(Section::RBatchTextureGroups, out.Int(0).Int(0).Take());
}

namespace {

RBatchPipelineSetting GetBaseSetting(const QelRenderPipelineAsset& asset) {
    const PipelinePostProcessingSetting& post = asset.postProcessing;
    const PipelineQualitySetting& quality = asset.quality;
    // Values go to the fields by position, so this list must follow the order of
    // `RBatchPipelineSetting`. Two swapped values of one type would still compile.
    return {post.scenePostProcessing,
            post.uiPostProcessing,
            post.bloomPrefilterSize,
            post.bloomPyramidFormat,
            post.bloomPyramidSize,
            post.bloomFrameRate,
            quality.isHDR,
            quality.hdrColorFormat,
            quality.colorFormat,
            quality.forceMainCameraIntermediate,
            quality.mainCameraResolution,
            quality.mainCameraTransparentResolution,
            quality.uiCameraResolution,
            quality.mainCameraDepthBit,
            quality.uiCameraDepthBit};
}

void Override(RBatchPipelineSetting& setting, const Source& source) {
    // The field's present value is the fallback, so an entry changes only what it names.
    setting.ForEachField([&]<class T>(std::string_view name, T& field) {
        if constexpr (std::is_same_v<T, bool>) {
            field = source[name].Bool(field);
        } else if constexpr (std::is_same_v<T, int>) {
            field = source[name].Int(field);
        } else {
            field = source[name].Enum(field);
        }
    });
}

void WriteSetting(ByteWriter& out, RBatchPipelineSetting setting) {
    setting.ForEachField([&]<class T>(std::string_view, T& field) {
        // Both branches are compiled for every field type. Comparing with `T{}` works for enums as
        // well, where a plain conversion to bool might not.
        std::is_same_v<T, bool> ? out.Bool(field != T{}) : out.Int(static_cast<int>(field));
    });
}

Bytes WriteRecordTable(int count, const ByteWriter& records) {
    // The size of one record is the total divided by the count, so all records must be equally
    // long: 3 records in 60 bytes give 20. An empty table gets size 0 instead of a division by
    // zero.
    return ByteWriter().Int(count).Int(count > 0 ? records.Size() / count : 0).Raw(records.View()).Take();
}

}  // namespace

std::optional<BatchLayout> PrepareForBatching(ShaderFile& shader) {
    if (std::ranges::count(shader.source.files, kInputsFile) == 0) return std::nullopt;
    for (const auto& [original, twin] : kTwinPasses) {
        // A twin that the shader already has under that name is kept, and none is added beside it.
        if (HasPass(shader.source, original) && !HasPass(shader.source, EnumName(twin)))
            shader.text += Format("@copypass {0} {1}\n@define BATCH\n@define {1}\n", original, twin);
    }
    // The layout comes from the source as parsed before the twins were added, which add passes but
    // no properties. The text is parsed again at the end so that `source` has the twins and the
    // rewritten reads.
    const BatchLayout layout = ReadLayout(shader);
    SpellOutReads(shader.text, layout);
    shader.source = host::ParseShader(shader.text, shader.path);
    return layout;
}

std::string GetFormDirectives(const BatchLayout& layout, BatchBufferType form) {
    std::string lines = form == BatchBufferType::StructBuffer ? "@version 310\n" : "";
    const auto define = [&](std::string_view name, auto value) { lines += Format("@define {0} {1}\n", name, value); };
    // The counts must come from the layout that `PrepareForBatching` returned for this shader, as
    // its text already holds row and slot numbers below them. The slice count is at least 1 even
    // without textures, while the dynamic count can be 0.
    define("BUFFER_FORM", ToUnderlying(form));
    define("MATERIAL_ROW_COUNT", layout.properties.size());
    define("DYNAMIC_ROW_COUNT", layout.dynamicProperties.size());
    define("SLICE_ROW_COUNT", std::max<std::size_t>(layout.textures.size(), 1));
    return lines;
}

void PackBatchTables(Package& package, std::span<const BatchLayout> layouts,
                     std::span<const host::ShaderSource> shaders, std::span<const MaterialSource> materials) {
    package.SetSection(Section::RBatchShaders, WriteLayouts(package, layouts));
    TextureGroupTable& table = package.Shared<TextureGroupTable>();
    for (const Source& group : package.game["textureGroups"].Members()) {
        // Groups are appended to the shared table, so a second run on the same package would list
        // each of them twice.
        std::vector<int>& guids = table.groups.emplace_back(group.Key(), std::vector<int>()).second;
        for (const Source& texture : group.Items()) guids.push_back(package.Guid(texture));
    }
    // This replaces the whole list, so a guid that `AddTextureGroup` had removed earlier could
    // come back.
    table.unbatched = GetUnbatchedTextures(package, layouts, shaders, materials);
}

std::optional<std::string> AddTextureGroup(Package& package, std::string name, std::vector<int> guids) {
    TextureGroupTable& table = package.Shared<TextureGroupTable>();
    for (const auto& [other, textures] : table.groups) {
        // Vectors compare in order. Beside a group of 4 and 5, asking for 4, 5 shares it, 5, 4 or
        // 5, 6 returns its name, and 6, 7 goes on to the next group.
        if (textures == guids) return std::nullopt;
        if (std::ranges::find_first_of(textures, guids) != textures.end()) return other;
    }
    // A texture in an array has no texels of its own, so one that is listed for an array is sampled only from it.
    std::erase_if(table.unbatched, [&](int guid) { return std::ranges::count(guids, guid) > 0; });
    // `guids` is moved only here, after the erase above has read it.
    table.groups.emplace_back(std::move(name), std::move(guids));
    return std::nullopt;
}

void PackBatchPipelineSettings(Package& package, const QelRenderPipelineAsset& asset) {
    constexpr int kCount = kGroupCount * RBatchPipelineSettings::kLevelsPerGroup;
    const std::vector<Source> overrides = package.game["qualityLevels"].Items();
    ByteWriter records;
    for (int i = 0; i < kCount; ++i) {
        // Records run level by level within a group, so record `kLevelsPerGroup + 1` is level 1 of
        // group 1.
        const auto group = static_cast<PipelineGroupType>(i / RBatchPipelineSettings::kLevelsPerGroup);
        const auto level = static_cast<SRPQualityLevel>(i % RBatchPipelineSettings::kLevelsPerGroup);
        RBatchPipelineSetting setting = GetBaseSetting(asset);
        for (const Source& entry : overrides) {
            // A missing `group` or `level` falls back to the loop's own value, so an entry without
            // either applies to every record. Where several entries set the same field, the last
            // one wins.
            if (entry["group"].Enum(group) == group && entry["level"].Enum(level) == level) Override(setting, entry);
        }
        WriteSetting(records, setting);
    }
    // Entries are read again for each record, so unread fields can be told only after the whole
    // loop.
    for (const Source& entry : overrides) entry.RejectUnreadFields();
    package.SetSection(Section::RBatchPipelineSettings, WriteRecordTable(kCount, records));
}

void PackBatchVolumeSettings(Package& package, const std::map<std::string, Ref<PostProfile>>& profiles) {
    ByteWriter records;
    // The map is sorted by name, so the order of records does not depend on how the profiles were
    // gathered.
    for (const auto& [name, profile] : profiles) {
        const Bloom& bloom = profile->Get<Bloom>();
        ByteWriter block;
        // An inactive bloom is written with its values too, which keeps every record the same size
        // for `WriteRecordTable`.
        block.Bool(bloom.IsActive())
            .Float(bloom.threshold.Get())
            .Float(bloom.intensity.Get())
            .Float(bloom.scatter.Get());
        block.Float(bloom.clamp.Get()).Floats(std::bit_cast<std::array<float, 4>>(bloom.tint.Get()));
        records.Int(package.StringId(name)).Blob(block.View());
    }
    package.SetSection(Section::RBatchVolumeSettings, WriteRecordTable(static_cast<int>(profiles.size()), records));
}

}  // namespace skiff::pack
