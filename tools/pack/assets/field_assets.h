/*
 * Turns JSON into binary asset records by running a type's own Describe over a SourceArchive.
 * Describe calls Field, Has, Group and List in its order; each call looks its name up in the
 * current sources and appends the value to one byte buffer. Names are not written, so the order of
 * the calls is the format of the record. Fields that name other assets add these to the same
 * bundle on the way, which can start a further archive for a file with its own field list. Take
 * hands over the bytes once Describe is done.
 */
#pragma once

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "gameplay/audio/audio_items.h"
#include "host/base/format.h"
#include "host/bundle/audio_assets.h"
#include "host/bundle/field_archive.h"
#include "host/gfx/material.h"
#include "host/gfx/mesh.h"
#include "pack/byte_writer.h"
#include "pack/gfx/host_assets.h"
#include "pack/package.h"
#include "pack/source.h"
#include "scene/draw/brush_plants.h"

namespace skiff::pack {

/// Takes each field from the first of several sources that has it, and writes it down. The shaders, materials and
/// textures that the fields name go into `bundle`.
class SourceArchive final : public host::FieldArchive {
public:
    // `sources` must not be empty, since Find falls back to the first one. The package is held by
    // reference and the bundle name as a view, so both must outlive the archive.
    SourceArchive(Package& package, std::string_view bundle, std::vector<Source> sources)
        : package(package), bundle(bundle), layers(std::move(sources)) {}

    Bytes Take() { return out.Take(); }

    /// Whether the template being written has an object at a path; unset outside a template, where no field may name
    /// an object.
    std::function<bool(std::string_view path)> hasObject;

    // In these overloads the value that comes in is the default for a field that no source has.
    // The result is stored back as well as written, so Describe can branch on what it has just
    // read.
    void Field(std::string_view name, bool& value) override { out.Bool(value = Find(name).Bool(value)); }
    void Field(std::string_view name, int& value) override { out.Int(value = Find(name).Int(value)); }
    void Field(std::string_view name, float& value) override { out.Float(value = Find(name).Float(value)); }
    void Field(std::string_view name, std::string& value) override {
        out.ShortString(value = Find(name).String(value));
    }
    // The bit casts need Color to be exactly four packed floats; they do not compile if its size
    // changes.
    void Field(std::string_view name, Color& value) override {
        const auto rgba = Find(name).Rgba(std::bit_cast<std::array<float, 4>>(value));
        value = std::bit_cast<Color>(rgba);
        out.Floats(rgba);
    }
    void Field(std::string_view name, Vector2& value) override {
        const auto xy = Find(name).Floats<2>({value.x, value.y});
        value = {xy[0], xy[1]};
        out.Floats(xy);
    }
    void Field(std::string_view name, Vector3& value) override {
        const auto xyz = Find(name).Floats<3>({value.x, value.y, value.z});
        value = {xyz[0], xyz[1], xyz[2]};
        out.Floats(xyz);
    }
    void Field(std::string_view name, Vector4& value) override {
        const auto xyzw = Find(name).Floats<4>({value.x, value.y, value.z, value.w});
        value = {xyzw[0], xyzw[1], xyzw[2], xyzw[3]};
        out.Floats(xyzw);
    }

    // The answer is written too, even when false, so that a reader making the same calls takes the
    // same branch.
    bool Has(std::string_view name) override {
        const bool isGiven = Find(name).Exists();
        out.Bool(isGiven);
        return isGiven;
    }

    // Enters the name in every source, so fields inside a group still fall back one by one: if the
    // first source gives only "x" of the group and the second only "y", both are found. The group
    // itself writes nothing.
    void Group(std::string_view name, const std::function<void()>& visitFields) override {
        std::vector<Source> inner;
        for (const Source& layer : layers) inner.push_back(Enter(layer, name));
        Visit(std::move(inner), visitFields);
    }

    /// A list is taken whole from one source.
    void List(std::string_view name, const std::function<void(int)>& begin,
              const std::function<void()>& visitItem) override {
        // The count goes before the items and is passed to `begin` before the first visit. Each
        // item is then the only source, so a field that it lacks takes its default and not a value
        // from another source's list.
        const std::vector<Source> items = Find(name).Items();
        out.Int(std::ssize(items));
        if (begin) begin(static_cast<int>(items.size()));
        for (const Source& item : items) Visit({item}, visitItem);
    }

    void Refuse(std::string_view name, std::string_view reason) override { Find(name).Fail(reason); }

private:
    // An empty name stands for the layer itself, which lets a list item that is a plain value be
    // read as a field.
    static Source Enter(const Source& layer, std::string_view name) { return name.empty() ? layer : layer[name]; }

    Source Find(std::string_view name) const {
        for (const Source& layer : layers) {
            if (const Source field = Enter(layer, name)) return field;
        }
        // When no source has the field, the absent field of the first source is returned, so
        // defaults and messages come from there.
        return Enter(layers.front(), name);
    }

    // `inner` holds the outer sources while `visit` runs, and the second swap brings them back.
    // Groups and lists can therefore nest to any depth.
    void Visit(std::vector<Source> inner, const std::function<void()>& visit) {
        std::swap(layers, inner);
        visit();
        std::swap(layers, inner);
    }

    // An absent field keeps the fallback unparsed, while one that is given must parse. The record
    // holds the number and not the name.
    int EnumField(std::string_view name, const EnumInfo& type, int fallback) override {
        const Source field = Find(name);
        std::optional<int64_t> value = fallback;
        // Not every set of flags has a name for none of them.
        if (field) value = type.IsFlags() && field.String().empty() ? 0 : type.Parse(field.String());
        if (!value) field.Fail(Format("\"{0}\" is not one of its values", field.String()));
        out.Int(*value);
        return static_cast<int>(*value);
    }

    // Writes the name under which the asset is kept in the bundle, or an empty string if the field
    // is absent. The result is null because packing only records names and loads no live object.
    Ref<host::Object> AssetField(std::string_view name, const host::AssetType& type) override {
        const Source field = Find(name);
        out.ShortString(field ? AddAsset(field, type) : "");
        return nullptr;
    }

    // The flag and the path are both written in every case, so the record keeps one shape. The
    // flag is needed because an empty path is a valid one, the root, and would otherwise look the
    // same as an absent field.
    void ObjectField(std::string_view name, std::function<void(host::GameObject*)> assign) override {
        const Source field = Find(name);
        assign(nullptr);
        out.Bool(field.Exists());
        if (!field.Exists()) {
            out.ShortString("");
            return;
        }
        if (!hasObject) field.Fail("an object can only be named within a template");
        if (!hasObject(field.String())) field.Fail("the template has no object at this path");
        out.ShortString(field.String());
    }

    std::string RequireFile(const Source& path) const {
        if (!package.content.Exists(path.String())) path.Fail("there is no such file");
        return path.String();
    }

    /// Gives its name in the bundle.
    std::string AddAsset(const Source& field, const host::AssetType& type) {
        // Types are told apart by the address of their descriptor, so a copy of a descriptor would
        // not match.
        if (&type == &host::Material::kAssetType) {
            // A material is given inline as a JSON object with a "shader", not as a path. Its name
            // is made from the file and field where it stands, so two fields with equal contents
            // still make two materials.
            const std::string name = Format("{0}/{1}.mat", field.File(), field.Field());
            AddHostMaterial(package, bundle, name, ReadShader(package, RequireFile(field["shader"])), field);
            return name;
        }
        const std::string path = RequireFile(field);
        if (&type == &host::kAudioClipAssetType) {
            // Several fields may name the same clip; the check keeps it from being read and added
            // again.
            if (!package.HasAsset(bundle, path))
                package.AddHostAsset(bundle, path, type.name, package.content.ReadBytes(path));
        } else if (&type == &host::kAudioMixerGroupAssetType) {
            AddFieldFileOnce<host::AudioMixerGroupFields>(path);
        } else if (&type == &Vantrel::AudioGroup::kAssetType) {
            AddFieldFileOnce<Vantrel::AudioGroup>(path);
        } else if (&type == &host::Shader::kAssetType) {
            AddShader(package, bundle, ReadShader(package, path));
        } else if (&type == &host::Mesh::kAssetType) {
            AddHostMesh(package, bundle, path);
        } else if (&type == &host::Cubemap::kAssetType) {
            AddHostCubemap(package, bundle, path);
        } else if (&type == &PlantsBrushData::kAssetType) {
            AddFieldFileOnce<PlantsBrushData>(path);
        } else {
            // Whatever matched no branch above is packed as a texture, so a new kind of asset
            // needs its own branch before this one.
            AddHostTexture(package, bundle, path);
        }
        return path;
    }

    /// An asset of its own field list, from the JSON file that the field names, kept under that file's path.
    template <class Asset>
    void AddFieldFileOnce(const std::string& path);

    Package& package;
    std::string_view bundle;
    std::vector<Source> layers;
    ByteWriter out;
};

/// Only the first source is checked for misspellings, since it may hide fields of the others.
template <class Asset>
Ref<Asset> AddFieldAsset(Package& package, std::string_view bundle, std::string_view name,
                         const std::vector<Source>& sources) {
    SourceArchive archive(package, bundle, sources);
    const Ref<Asset> asset = MakeRef<Asset>();
    // Describe has to run before the check below, because reading a field is what marks it as
    // known.
    asset->Describe(archive);
    sources.front().RejectUnreadFields();
    package.AddHostAsset(bundle, name, host::AssetTypeOf<Asset>().name, archive.Take());
    // The returned object holds the values that were read, but its references to assets and
    // objects are null.
    return asset;
}

template <class Asset>
void SourceArchive::AddFieldFileOnce(const std::string& path) {
    // Many fields can name one file, and only the first of them in a bundle packs it.
    if (package.HasAsset(bundle, path)) return;
    const Source source = package.content.ReadJson(path);
    SourceArchive archive(package, bundle, {source});
    // Reference-counted types are made through MakeRef; the others live just for this call.
    if constexpr (std::is_base_of_v<RefCounted, Asset>) {
        MakeRef<Asset>()->Describe(archive);
    } else {
        Asset().Describe(archive);
    }
    source.RejectUnreadFields();
    package.AddHostAsset(bundle, path, host::AssetTypeOf<Asset>().name, archive.Take());
}

}  // namespace skiff::pack
