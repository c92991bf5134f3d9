/*
 * Reads materials from the content's material files and glTF files, checks them against their
 * shaders, and writes them as one binary database. `ReadMaterial` parses the JSON of a file and
 * the `extras` of a glTF material alike, so both obey the same rules, and one set of names spans
 * all sources to catch duplicates. The materials hold pointers to properties in the shader list,
 * which must therefore stay alive and unmoved until the database is written. `DatabaseWriter`
 * swaps repeated data for indices into pools, which it can write out only once every shader and
 * material has been added.
 */
#include "pack/render/material_source.h"

#include <algorithm>

#include "host/base/format.h"
#include "host/base/text.h"
#include "host/math/color.h"
#include "pack/gltf/gltf_import.h"
#include "pack/package.h"
#include "render/objects/materials/material_table.h"

namespace skiff::pack {
namespace {

using host::ShaderPropertyType;

constexpr std::string_view kSuffix = ".mat.json";
constexpr std::string_view kJsonSuffix = ".json";
constexpr std::string_view kMiscFolder = "builtin/materials/";
constexpr std::string_view kGameFolder = "materials/";
/// The property that takes a glTF material's base colour, in the shaders that have it.
constexpr std::string_view kColorProperty = "_Color";
/// And its base colour texture, and the keyword of a masked alpha.
constexpr std::string_view kMainTexture = "_MainTex";
constexpr std::string_view kAlphaTestKeyword = "_ALPHA_TEST";

void ReadTexture(Package& package, const Source& source, const host::ShaderProperty& property,
                 MaterialSource& material) {
    // The short form, a plain string, names the texture alone. It stores no scale and offset for
    // this material.
    if (source.IsString()) return material.textures.push_back({&property, package.Guid(source)});
    // In the object form the texture itself may be left out, and the material then sets only the
    // scale and offset.
    if (source["texture"]) {
        const int reducedGuid = source["reduced"] ? package.Guid(source["reduced"]) : 0;
        material.textures.push_back({&property, package.Guid(source["texture"]), reducedGuid});
    }
    // A scale of 1 and an offset of 0 are stored when the file gives neither. A scale of 2, 3
    // alone is stored as 2, 3, 0, 0.
    const auto [scaleX, scaleY] = source["scale"].Floats<2>({1, 1});
    const auto [offsetX, offsetY] = source["offset"].Floats<2>({});
    material.values.push_back({&property, {scaleX, scaleY, offsetX, offsetY}});
}

void ReadValue(Package& package, const Source& source, const host::ShaderSource& shader, MaterialSource& material) {
    // The key must be a property of the shader, which also gives the type to read. The stored
    // pointer goes into the shader's own property list.
    const auto property = std::ranges::find(shader.properties, source.Key(), &host::ShaderProperty::name);
    if (property == shader.properties.end()) source.Fail(Format("the shader {0} has no such property", shader.name));
    const auto add = [&](const std::array<float, 4>& value) {
        material.values.push_back({&*property, std::bit_cast<Vector4>(value)});
    };
    switch (property->type) {
        // The number goes to x, and the other three components become 0.
        case ShaderPropertyType::Float: return add({source.Float()});
        case ShaderPropertyType::Color: return add(source.Rgba());
        case ShaderPropertyType::Vector: return add(source.Floats<4>());
        case ShaderPropertyType::Texture: return ReadTexture(package, source, *property, material);
    }
}

// Fills in all but the name and `isMisc`, which the callers set because they depend on where the
// material was found.
MaterialSource ReadMaterial(Package& package, const Source& source, std::span<const host::ShaderSource> shaders) {
    const auto shader = std::ranges::find(shaders, source["shader"].String(), &host::ShaderSource::name);
    if (shader == shaders.end()) source["shader"].Fail("there is no shader of that name");

    // The index is the shader's position in `shaders`, so the same list in the same order must be
    // given to `WriteMaterialDatabase`. Without a `queue` the material takes its shader's.
    MaterialSource material{.shaderIndex = static_cast<int>(shader - shaders.begin()),
                            .renderQueue = source["queue"].IntIn(0, host::RenderQueue::kLast, shader->renderQueue),
                            .isCombinable = source["combinable"].Bool(false)};
    for (const Source& keyword : source["keywords"].Items()) {
        if (std::ranges::count(shader->keywords, host::PropertyToId(keyword.String())) == 0) {
            keyword.Fail(Format("the shader {0} has no such keyword", shader->name));
        }
        // The set sorts the keywords and drops repeats, so two materials that list the same ones
        // in different orders share one entry in the keyword pool.
        material.keywords.insert(keyword.String());
    }
    for (const Source& value : source["properties"].Members()) ReadValue(package, value, *shader, material);
    // Has to follow every read above, since a field counts as unknown until something has asked
    // for it.
    source.RejectUnreadFields();
    return material;
}

/// A pool of the database, in which equal entries are one.
class Pool {
public:
    // Returns the entry's index, new or old: adding A, B and A again gives 0, 1 and 0, and stores
    // two entries. Equality is by bytes, so entries must be written the same way to be shared.
    int Add(const ByteWriter& entry) {
        const auto [found, isNew] =
            indices.try_emplace(Bytes(entry.View().begin(), entry.View().end()), indices.size());
        if (isNew) entries.Raw(entry.View());
        return found->second;
    }
    // The bytes are in order of first addition, which is what the indices count. The map is sorted
    // by content and serves only for lookup and the count.
    Bytes Write() const { return ByteWriter().Int(std::ssize(indices)).Raw(entries.View()).Take(); }

private:
    std::map<Bytes, int> indices;
    ByteWriter entries;
};

// The pools fill up as a side effect of the `Add` methods and are never cleared, so one writer is
// meant for one database.
class DatabaseWriter {
public:
    explicit DatabaseWriter(Package& package) : package(package) {}

    Bytes Write(std::span<const host::ShaderSource> shaders, std::span<const MaterialSource> materials) {
        ByteWriter shaderNames;
        shaderNames.Int(std::ssize(shaders));
        for (const host::ShaderSource& shader : shaders)
            shaderNames.ShortString(shader.name).Short(AddDefaults(shader));

        // Id 0 stands for no material, and still has a name and a record.
        ByteWriter names, records;
        // The counts are one more than the number of materials because of the entry for id 0. Its
        // record is that of a default `MaterialSource`: shader index 0, no values, no keywords and
        // no textures.
        names.Int(std::ssize(materials) + 1).ShortString("");
        WriteRecord(records.Int(std::ssize(materials) + 1), {});
        Pool misc;
        int id = 0;
        for (const MaterialSource& material : materials) {
            // Raised before use, so the first material gets id 1, in step with its place in the
            // names and records.
            ++id;
            names.ShortString(material.name);
            WriteRecord(records, material);
            // Only built-in materials are listed here, each as the string id of its name and its
            // material id.
            if (material.isMisc) misc.Add(ByteWriter().Int(package.StringId(material.name)).Int(id));
        }

        using enum MaterialTable::SerializeID;
        // Built only now because the loops above were still adding to the pools. Written any
        // earlier, a pool would lack entries that records already point to.
        SectionTable sections;
        sections.Add(ToUnderlying(MaterialNamePool), names.View());
        sections.Add(ToUnderlying(PropertieNamePool), propertyNames.Write());
        sections.Add(ToUnderlying(Float4Pool), vectors.Write());
        sections.Add(ToUnderlying(PropertiesPool), blocks.Write());
        sections.Add(ToUnderlying(TexturesPool), textures.Write());
        sections.Add(ToUnderlying(KeywordsPool), keywordSets.Write());
        sections.Add(ToUnderlying(ShaderNamePool), shaderNames.View());
        sections.Add(ToUnderlying(MaterialData), records.View());
        sections.Add(ToUnderlying(MiscABMaterial), misc.Write());
        return sections.Write();
    }

private:
    int AddName(const host::ShaderProperty& property) {
        // An entry pairs the name's text with its string id. Blocks and texture entries then refer
        // to the property by its index here.
        return propertyNames.Add(ByteWriter().ShortString(property.name).Int(package.StringId(property.name)));
    }

    int AddBlock(std::span<const MaterialSource::Value> values) {
        using enum MaterialTable::PropertyType;
        ByteWriter block;
        // A block is the number of values, then for each its name index, a type byte and the
        // payload. A float is stored in place, while anything else is an index into the pool of
        // vectors.
        block.Short(std::ssize(values));
        for (const auto& [property, value] : values) {
            block.Short(AddName(*property));
            if (property->type == ShaderPropertyType::Float) {
                block.Byte(ToUnderlying(Float)).Float(value.x);
                continue;
            }
            const auto type = property->type == ShaderPropertyType::Texture ? ScaleOffset
                              : property->type == ShaderPropertyType::Color ? Color
                                                                            : Vector;
            block.Byte(ToUnderlying(type)).Int(vectors.Add(ByteWriter().Raw(BytesOf(std::array{value}))));
        }
        // Whole blocks are pooled too, so materials with the same values in the same order share
        // one. The same values in another order make a second block.
        return blocks.Add(block);
    }

    int AddDefaults(const host::ShaderSource& shader) {
        std::vector<MaterialSource::Value> defaults;
        for (const host::ShaderProperty& property : shader.properties) {
            // A texture property adds nothing to the shader's defaults, neither a texture nor a
            // scale and offset.
            if (property.type != ShaderPropertyType::Texture) defaults.push_back({&property, property.value});
        }
        return AddBlock(defaults);
    }

    void WriteRecord(ByteWriter& out, const MaterialSource& material) {
        // The order and width of these fields are the record's format. Records differ in length,
        // because the texture indices at the end are as many as the byte before them says.
        out.Short(material.shaderIndex).Short(AddBlock(material.values));
        out.Short(keywordSets.Add(ByteWriter().ShortString(JoinKeywords(material.keywords))));
        out.Short(material.renderQueue).Bool(material.isCombinable).Byte(std::ssize(material.textures));
        for (const auto& [property, guid, reducedGuid] : material.textures) {
            // Texture, reduced texture and property make up one entry, so the same texture under
            // two properties takes two. A reduced guid of 0 means that there is none.
            out.UShort(textures.Add(ByteWriter().Short(AddName(*property)).Int(guid).Int(reducedGuid)));
        }
    }

    Package& package;
    Pool propertyNames, vectors, blocks, textures, keywordSets;
};

/// Sets a property that the shader has and the material's own properties leave unset.
void SetUnsetValue(const host::ShaderSource& shader, std::string_view name, Vector4 value, MaterialSource& material) {
    const auto property = std::ranges::find(shader.properties, name, &host::ShaderProperty::name);
    // A shader without the property is no error here, unlike in `ReadValue`: the glTF surface
    // offers these values, and nobody asked for them by name.
    if (property == shader.properties.end() || property->type == ShaderPropertyType::Texture) return;
    const auto isSet = [&](const MaterialSource::Value& each) { return each.property->name == name; };
    if (std::ranges::none_of(material.values, isSet)) material.values.push_back({&*property, value});
}

/// What a glTF material says of its surface, where the made material's own properties are silent: the base colour
/// factor to `_Color`, from linear to ours; the base colour texture to `_MainTex`; a masked alpha to the keyword
/// `_ALPHA_TEST` with `_Cutoff`, a blended one to the blend of `SrcAlpha` and `OneMinusSrcAlpha` without depth
/// writes; and the queue that goes with the alpha, unless the properties give one.
void MapSurface(const GltfImport::Material& made, const host::ShaderSource& shader, std::span<const int> textures,
                bool isQueueGiven, MaterialSource& material) {
    const auto& [r, g, b, a] = made.baseColor;
    // Only red, green and blue are converted. Alpha is a coverage and not a colour, so it passes
    // as it is.
    SetUnsetValue(shader, kColorProperty, {LinearToGamma(r), LinearToGamma(g), LinearToGamma(b), a}, material);
    const auto mainTexture = std::ranges::find(shader.properties, kMainTexture, &host::ShaderProperty::name);
    const bool isTextureSet = std::ranges::any_of(
        material.textures, [](const MaterialSource::Texture& each) { return each.property->name == kMainTexture; });
    // A negative image index means that the glTF material has no base colour texture. A `_MainTex`
    // from the material's own properties takes precedence over the glTF one.
    if (made.baseColorImage >= 0 && mainTexture != shader.properties.end() &&
        mainTexture->type == ShaderPropertyType::Texture && !isTextureSet) {
        material.textures.push_back({&*mainTexture, textures[made.baseColorImage]});
    }
    if (made.alphaMode == "MASK") {
        // The keyword is added only where the shader has it, which is the same rule that
        // `ReadMaterial` enforces by failing.
        if (std::ranges::count(shader.keywords, host::PropertyToId(kAlphaTestKeyword)) > 0)
            material.keywords.insert(std::string(kAlphaTestKeyword));
        SetUnsetValue(shader, "_Cutoff", {made.alphaCutoff, 0, 0, 0}, material);
        // `renderQueue` already holds the shader's queue when none was given, so the value alone
        // cannot tell the two cases apart and the flag must. With any other alpha mode the
        // shader's queue stays.
        if (!isQueueGiven) material.renderQueue = host::RenderQueue::kAlphaTest;
    } else if (made.alphaMode == "BLEND") {
        SetUnsetValue(shader, "_SrcBlend", {static_cast<float>(host::BlendFactor::SrcAlpha), 0, 0, 0}, material);
        SetUnsetValue(shader, "_DstBlend", {static_cast<float>(host::BlendFactor::OneMinusSrcAlpha), 0, 0, 0},
                      material);
        // Blended surfaces leave depth alone, so that what lies behind them can still be drawn
        // afterwards.
        SetUnsetValue(shader, "_ZWrite", {0, 0, 0, 0}, material);
        if (!isQueueGiven) material.renderQueue = host::RenderQueue::kTransparent;
    }
}

/// A glTF material either names one of the content folder's materials, or makes one: Blender's custom properties
/// ("shader", and "properties" and the rest as a material file has them) are its `extras`, and its surface is mapped
/// as `MapSurface` says.
void ReadGltfMaterials(Package& package, std::span<const host::ShaderSource> shaders,
                       std::vector<MaterialSource>& materials, std::set<std::string>& names) {
    constexpr float kUnusedFrameRate = 30;
    // The glTF file that made each material.
    std::map<std::string, std::string> madeIn;
    for (const std::string_view suffix : {".gltf", ".glb"}) {
        for (const AssetFile& file : package.content.Assets(suffix)) {
            // Only the materials of the import are used here, so the frame rate has no bearing on
            // the result.
            const GltfImport import = ImportGltf(package.content, file.path, kUnusedFrameRate);
            // `MapSurface` indexes this list by image number, so the guids of the file's textures
            // must be in the shared table before materials are read.
            const std::vector<int>& textures = package.Shared<GltfTextures>().guidsByFile[file.path];
            for (const GltfImport::Material& made : import.materials) {
                const std::string place = Format("{0}: material \"{1}\"", file.path, made.name);
                // Brought into the form that `ReadMaterials` gives to file names, so that the two
                // can be compared: `Rock` becomes `rock.mat`.
                const std::string name = ToLower(made.name) + ".mat";
                const Source extras = made.extras.empty() ? Source() : Source::Parse(place, made.extras);
                if (!extras["shader"]) {
                    // The name may belong to a material file or to a material made by a glTF file
                    // read earlier. All `.gltf` files come before the `.glb` ones, so a `.gltf`
                    // cannot refer to a material that a `.glb` makes.
                    if (names.contains(name)) continue;
                    throw PackError(
                        place, Format("there is no material \"materials/{0}.json\", and the material has "
                                      "no custom property \"shader\" to make one; add either (Blender exports custom "
                                      "properties with Include > Custom Properties)",
                                      name));
                }
                // Looked up before the insert below, which would fail for this case too but could
                // not say which file made the other material.
                if (const auto other = madeIn.find(name); other != madeIn.end()) {
                    throw PackError(place, Format("{0} makes a material of this name too; materials are shared by "
                                                  "name, so rename one of them in Blender",
                                                  other->second));
                }
                if (!names.insert(name).second)
                    throw PackError(place, Format("another material has this name, \"materials/{0}.json\"", name));
                madeIn[name] = file.path;
                // Asked of the `extras` themselves, because after `ReadMaterial` the queue is
                // filled in either way.
                const bool isQueueGiven = bool(extras["queue"]);
                MaterialSource material = ReadMaterial(package, extras, shaders);
                material.name = name;
                // Runs after `ReadMaterial` so that the material's own properties are already
                // there and win over the surface's.
                MapSurface(made, shaders[material.shaderIndex], textures, isQueueGiven, material);
                for (const std::string& slot : made.unusedSlots) {
                    package.Note(Format("{0}: its {1} texture is not used; the shaders take the base colour's only",
                                        place, slot));
                }
                materials.push_back(std::move(material));
            }
        }
    }
}

}  // namespace

std::string JoinKeywords(const KeywordSet& keywords) {
    std::string text;
    // The set iterates in sorted order, so equal sets always give equal text. `B` and `A` become
    // `A B`, and an empty set gives an empty string.
    for (const std::string& keyword : keywords) text += (text.empty() ? "" : " ") + keyword;
    return text;
}

std::vector<MaterialSource> ReadMaterials(Package& package, std::span<const host::ShaderSource> shaders) {
    std::vector<MaterialSource> materials;
    std::set<std::string> names;
    // The order of folders decides the ids, since a material's position in the result becomes its
    // id: built-in ones first, then the game's, then those made from glTF.
    for (const std::string_view folder : {kMiscFolder, kGameFolder}) {
        for (const std::string& path : package.content.List(folder, kSuffix)) {
            MaterialSource& material =
                materials.emplace_back(ReadMaterial(package, package.content.ReadJson(path), shaders));
            // Files are listed by `.mat.json`, but only `.json` is cut off.
            // `materials/Env/Rock.mat.json` has 27 characters; less 10 for the folder and 5 for
            // the suffix, the 12 of `Env/Rock.mat` remain and become `env/rock.mat`.
            material.name = ToLower(path.substr(folder.size(), path.size() - folder.size() - kJsonSuffix.size()));
            material.isMisc = folder == kMiscFolder;
            // Names have lost their folder and their case by now, so a game material clashes with
            // a built-in one at the same path below its folder, even if the capitals differ.
            if (!names.insert(material.name).second) throw PackError(path, "another material has this name");
        }
    }
    // Must come after both folders, since a glTF material without a `shader` is accepted only if
    // its name is already in `names`.
    ReadGltfMaterials(package, shaders, materials, names);
    return materials;
}

Bytes WriteMaterialDatabase(Package& package, std::span<const host::ShaderSource> shaders,
                            std::span<const MaterialSource> materials) {
    // A new writer for each call starts with empty pools, so indices never carry over from another
    // database.
    return DatabaseWriter(package).Write(shaders, materials);
}

}  // namespace skiff::pack
