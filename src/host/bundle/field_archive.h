#pragma once

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "host/base/enum_names.h"
#include "host/bundle/asset_type.h"
#include "host/math/color.h"
#include "host/math/vector.h"
#include "host/scene/object.h"

/// Lists the stored members of a settings record, once for both the packer and the client. Their order is the format.
/// `StoredFields()` ties the same members, so that a copy (`CopyStoredFields`) walks the list rather than repeating it.
#define SKIFF_FIELDS(...)                                 \
    void Describe(::skiff::host::FieldArchive& archive) { \
        SKIFF_VISIT_FIELDS(archive, __VA_ARGS__);         \
    }                                                     \
    auto StoredFields() {                                 \
        return std::tie(__VA_ARGS__);                     \
    }                                                     \
    auto StoredFields() const {                           \
        return std::tie(__VA_ARGS__);                     \
    }                                                     \
    static_assert(true)
#define SKIFF_VISIT_FIELDS(archive, ...) (archive).Fields(#__VA_ARGS__, __VA_ARGS__)

namespace skiff::host {

/// Gives `copy` the members that the record's `SKIFF_FIELDS` lists, as `original` holds them.
template <class T>
void CopyStoredFields(const T& original, T& copy) {
    copy.StoredFields() = original.StoredFields();
}

class GameObject;
class Transform;

/// The bundle type of an asset class: its `kAssetType`, or a specialisation for a class that cannot name its type
/// (see audio_assets.h).
template <class T>
const AssetType& AssetTypeOf() {
    return T::kAssetType;
}

/// Fills in a settings record, field by field. The packer's archive takes the fields from a source file by name and
/// writes them down; the client's reads them back in the same order. A field that the source leaves out keeps the value
/// that it has. The empty name is the list item itself.
class FieldArchive {
public:
    template <class... Values>
    void Fields(std::string_view names, Values&... values) {
        (Field(TakeName(names), values), ...);
    }

    virtual void Field(std::string_view name, bool& value) = 0;
    virtual void Field(std::string_view name, int& value) = 0;
    virtual void Field(std::string_view name, float& value) = 0;
    virtual void Field(std::string_view name, std::string& value) = 0;
    virtual void Field(std::string_view name, Color& value) = 0;
    virtual void Field(std::string_view name, Vector2& value) = 0;
    virtual void Field(std::string_view name, Vector3& value) = 0;
    virtual void Field(std::string_view name, Vector4& value) = 0;
    /// An object of the same host template, named in the source by its path from the template's root ("" for the root
    /// itself). It is filled in once the whole template is read (see `TemplateObjectFields`); the packer refuses a path
    /// that the template lacks.
    void Field(std::string_view name, Ref<GameObject>& object);
    void Field(std::string_view name, Ref<Transform>& object);
    /// The same for any other form of reference to the object: `assign` is called with it, or null for none, at most
    /// once and possibly later.
    virtual void ObjectField(std::string_view name, std::function<void(GameObject*)> assign) = 0;
    template <NamedEnum E>
    void Field(std::string_view name, E& value) {
        value = static_cast<E>(EnumField(name, GetEnumInfo<E>(), ToUnderlying(value)));
    }
    /// An asset of the same bundle. In the packer it stays empty.
    template <class T>
    void Field(std::string_view name, Ref<T>& asset) {
        asset = RefCast<T>(AssetField(name, AssetTypeOf<T>()));
    }
    /// Records never move while their list is read, since an object field of one is filled in later, in place.
    template <class T>
    void Field(std::string_view name, std::vector<T>& items) {
        std::function<void(int)> begin;
        if constexpr (requires(T & record, FieldArchive & archive) { record.Describe(archive); })
            begin = [&](int count) { items.reserve(items.size() + static_cast<std::size_t>(count)); };
        List(name, begin, [&] { Field({}, items.emplace_back()); });
    }
    void Field(std::string_view name, std::vector<bool>& items) {
        List(name, [&] {
            bool item = false;
            Field({}, item);
            items.push_back(item);
        });
    }
    template <class T>
    void Field(std::string_view name, std::optional<T>& value) {
        if (Has(name)) Field(name, value.emplace());
    }
    template <class Record>
    requires requires(Record& record, FieldArchive& archive) { record.Describe(archive); }
    void Field(std::string_view name, Record& record) {
        Group(name, [&] { record.Describe(*this); });
    }

    /// Whether the source gives the field at all.
    virtual bool Has(std::string_view name) = 0;
    virtual void Group(std::string_view name, const std::function<void()>& visitFields) = 0;
    void List(std::string_view name, const std::function<void()>& visitItem) { List(name, {}, visitItem); }
    /// `begin` hears the number of items before the first is visited.
    virtual void List(std::string_view name, const std::function<void(int count)>& begin,
                      const std::function<void()>& visitItem) = 0;
    /// Fails the source file or the load, by throwing.
    virtual void Refuse(std::string_view name, std::string_view reason) = 0;

protected:
    ~FieldArchive() = default;

    virtual int EnumField(std::string_view name, const EnumInfo& type, int fallback) = 0;
    virtual Ref<Object> AssetField(std::string_view name, const AssetType& type) = 0;

private:
    static std::string_view TakeName(std::string_view& names);
};

/// Gathers the object fields of the components of one host template while it is read, and fills them in once all
/// its objects are made. While one lives, the fields read are its; a field of an object read outside one fails.
class TemplateObjectFields {
public:
    TemplateObjectFields();
    TemplateObjectFields(const TemplateObjectFields&) = delete;
    TemplateObjectFields& operator=(const TemplateObjectFields&) = delete;
    ~TemplateObjectFields();

    /// Null outside a template's read.
    static TemplateObjectFields* GetCurrent();
    void Add(std::string_view name, std::string path, std::function<void(GameObject*)> assign);
    /// Throws DamagedAsset, naming the field, for a path that `root` lacks.
    void Resolve(Transform& root);

private:
    struct Pending {
        std::string name;
        std::string path;
        std::function<void(GameObject*)> assign;
    };

    std::vector<Pending> pending;
    TemplateObjectFields* outer;
};

/// Throws DamagedAsset.
void ReadFields(AssetStream& stream, AssetBundle& bundle, const std::function<void(FieldArchive&)>& describe);
/// The same for fields outside any bundle, which may name no asset.
void ReadFields(AssetStream& stream, const std::function<void(FieldArchive&)>& describe);

/// The reader of an asset type that is nothing but its fields.
template <class T>
Ref<Object> ReadFields(AssetStream& stream, AssetBundle& bundle) {
    const Ref<T> asset = MakeRef<T>();
    ReadFields(stream, bundle, [&](FieldArchive& archive) { asset->Describe(archive); });
    return asset;
}

}  // namespace skiff::host
