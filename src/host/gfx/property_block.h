#pragma once

#include <span>
#include <vector>

#include "host/base/numeric.h"
#include "host/gfx/gpu_buffer.h"
#include "host/gfx/property_id.h"
#include "host/gfx/texture.h"
#include "host/math/matrix.h"

namespace skiff::host {

/// The value of one shader property. Integers and floats are one kind, and so are colours and vectors.
struct PropertyValue {
    enum class Kind { None, Number, Vector, Rows, Texture, Buffer };

    void SetNumber(float number) { kind = Kind::Number, vector = {number, 0, 0, 0}; }
    void SetVector(const Vector4& value) { kind = Kind::Vector, vector = value; }
    void SetRows(std::span<const Vector4> values) { kind = Kind::Rows, rows.assign(values.begin(), values.end()); }
    void SetMatrices(std::span<const Matrix4x4> matrices);
    void SetTexture(Texture* value) { kind = Kind::Texture, texture = value; }
    /// A size of 0 means the whole buffer.
    void SetBuffer(GpuBuffer* value, int offset = 0, int size = 0);
    Matrix4x4 GetMatrix() const;

    Kind kind = Kind::None;
    int byteOffset = 0;
    int byteSize = 0;
    Vector4 vector{};
    Ref<Texture> texture;
    Ref<GpuBuffer> buffer;
    /// The elements of an array, or the columns of matrices.
    std::vector<Vector4> rows;
};

/// Typed access to shader properties, shared by blocks, materials and the globals. `Store` provides `Find(id)`, which
/// may answer null, and `Edit(id)`. A property that is absent, or of another kind, reads as zero.
template <class Store>
class PropertyAccess {
public:
    bool HasProperty(PropertyId id) const { return Self().Find(id) != nullptr; }
    bool HasFloat(PropertyId id) const { return Get(id, Kind::Number) != nullptr; }
    bool HasInt(PropertyId id) const { return HasFloat(id); }
    bool HasVector(PropertyId id) const { return Get(id, Kind::Vector) != nullptr; }
    bool HasColor(PropertyId id) const { return HasVector(id); }
    bool HasTexture(PropertyId id) const { return Get(id, Kind::Texture) != nullptr; }

    float GetFloat(PropertyId id) const { return Read(id, Kind::Number).x; }
    int GetInt(PropertyId id) const { return ToInt32(GetFloat(id)); }
    Vector4 GetVector(PropertyId id) const { return Read(id, Kind::Vector); }
    Color GetColor(PropertyId id) const { return Color(GetVector(id)); }
    /// The identity when absent.
    Matrix4x4 GetMatrix(PropertyId id) const {
        const PropertyValue* value = Get(id, Kind::Rows);
        return value ? value->GetMatrix() : Matrix4x4::Identity();
    }
    /// Null too for a texture that has been destroyed.
    Texture* GetTexture(PropertyId id) const {
        const PropertyValue* value = Get(id, Kind::Texture);
        return value ? value->texture.Get() : nullptr;
    }

    void SetFloat(PropertyId id, float value) { Assign(id, Kind::Number, {value, 0, 0, 0}, nullptr); }
    /// Exact up to 2^24.
    void SetInt(PropertyId id, int value) { SetFloat(id, static_cast<float>(value)); }
    void SetVector(PropertyId id, const Vector4& value) { Assign(id, Kind::Vector, value, nullptr); }
    void SetColor(PropertyId id, const Color& value) { SetVector(id, value.ToVector4()); }
    void SetMatrix(PropertyId id, const Matrix4x4& value) { SetMatrixArray(id, {&value, 1}); }
    void SetVectorArray(PropertyId id, std::span<const Vector4> values) { Self().Edit(id).SetRows(values); }
    void SetMatrixArray(PropertyId id, std::span<const Matrix4x4> values) { Self().Edit(id).SetMatrices(values); }
    void SetTexture(PropertyId id, Texture* texture) { Assign(id, Kind::Texture, {}, texture); }
    /// `id` is that of the block's name in the shader.
    void SetBuffer(PropertyId id, GpuBuffer* buffer) { Self().Edit(id).SetBuffer(buffer); }
    /// `byteOffset` must be a multiple of the device's constant-buffer offset alignment.
    void SetConstantBuffer(PropertyId id, GpuBuffer* buffer, int byteOffset, int byteSize) {
        Self().Edit(id).SetBuffer(buffer, byteOffset, byteSize);
    }

private:
    using Kind = PropertyValue::Kind;

    Store& Self() { return static_cast<Store&>(*this); }
    const Store& Self() const { return static_cast<const Store&>(*this); }
    const PropertyValue* Get(PropertyId id, Kind kind) const {
        const PropertyValue* value = Self().Find(id);
        return value && value->kind == kind ? value : nullptr;
    }
    Vector4 Read(PropertyId id, Kind kind) const {
        const PropertyValue* value = Get(id, kind);
        return value ? value->vector : Vector4{};
    }
    /// A store that keeps a version leaves it, and the value, alone when the value is already there.
    void Assign(PropertyId id, Kind kind, const Vector4& vector, Texture* texture) {
        if constexpr (requires(Store & store) { store.SetUnlessSame(id, kind, vector, texture); }) {
            Self().SetUnlessSame(id, kind, vector, texture);
        } else {
            PropertyValue& value = Self().Edit(id);
            kind == Kind::Texture ? value.SetTexture(texture) : (value.kind = kind, void(value.vector = vector));
        }
    }
};

/// A few property values that go before a material's. It is a value: whoever is handed one copies it. Clearing and
/// copying reuse its memory.
class PropertyBlock : public PropertyAccess<PropertyBlock> {
public:
    bool IsEmpty() const { return ids.empty(); }
    void Clear();
    std::span<const PropertyId> GetIds() const { return ids; }
    /// Changes at every edit to a number never given before, and goes with the values when they are copied: two blocks
    /// of one version hold the same values. Empty blocks are of version 0.
    uint64_t GetVersion() const { return version; }

    const PropertyValue* Find(PropertyId id) const {
        if ((idBits & BitOf(id)) == 0) return nullptr;
        if (places.empty()) {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (ids[i] == id) return &values[i];
            }
            return nullptr;
        }
        const std::size_t mask = places.size() - 1;
        for (std::size_t place = HomeOf(id, mask);; place = (place + 1) & mask) {
            const int index = places[place];
            if (index < 0) return nullptr;
            if (ids[static_cast<std::size_t>(index)] == id) return &values[static_cast<std::size_t>(index)];
        }
    }
    PropertyValue& Edit(PropertyId id);
    /// Sets a number, a vector or a texture, and keeps the version if it was there already.
    void SetUnlessSame(PropertyId id, PropertyValue::Kind kind, const Vector4& vector, Texture* texture);

private:
    /// Up to this many ids are searched in turn; a material's many are found through `places`.
    static constexpr std::size_t kSearchedIds = 8;

    static uint64_t BitOf(PropertyId id) { return uint64_t{1} << (id & 63); }
    /// Where the probe for an id starts. Ids are handed out in turn, so a material's tend to be neighbours: spread
    /// by an odd factor, they leave gaps between them, where a search that misses soon ends.
    static std::size_t HomeOf(PropertyId id, std::size_t mask) {
        constexpr uint32_t kSpread = 2654435769u;
        return (static_cast<uint32_t>(id) * kSpread) & mask;
    }
    /// Puts the index of each id where its probe starts, or past it; at most half the places are taken.
    void PlaceIds();

    /// Most lookups of a draw are for globals, and miss; these bits answer them without a search.
    uint64_t idBits = 0;
    uint64_t version = 0;
    std::vector<PropertyId> ids;
    /// Empty while there are few ids. Otherwise a power of two long, holding indices into `ids`, or -1 where free.
    std::vector<int> places;
    /// May be longer than `ids`: the spare values keep their memory for the next use.
    std::vector<PropertyValue> values;
};

/// The property values and keywords that every draw sees, after the block's and the material's. They last until they
/// are set again.
class ShaderGlobals : public PropertyAccess<ShaderGlobals> {
public:
    static ShaderGlobals& Get();

    void SetKeyword(KeywordId keyword, bool isEnabled);
    void EnableKeyword(std::string_view keyword) { SetKeyword(PropertyToId(keyword), true); }
    void DisableKeyword(std::string_view keyword) { SetKeyword(PropertyToId(keyword), false); }
    bool IsKeywordEnabled(KeywordId keyword) const;
    bool IsKeywordEnabled(std::string_view keyword) const { return IsKeywordEnabled(PropertyToId(keyword)); }
    std::span<const KeywordId> GetKeywords() const { return keywords; }
    /// Changes whenever a keyword does.
    uint64_t GetKeywordVersion() const { return keywordVersion; }

    const PropertyValue* Find(PropertyId id) const {
        const auto index = static_cast<std::size_t>(id);
        return index < values.size() && values[index].kind != PropertyValue::Kind::None ? &values[index] : nullptr;
    }
    PropertyValue& Edit(PropertyId id);
    void Clear();
    /// Changes whenever the value of that id may have; 0 while it was never set since the last `Clear`. A draw that
    /// finds its sources' versions and these stamps as they were can keep what it resolved from them before.
    uint64_t GetStamp(PropertyId id) const {
        const auto index = static_cast<std::size_t>(id);
        return index < stamps.size() ? stamps[index] : 0;
    }
    /// Changes whenever any value may have: while it stands, every id keeps its stamp.
    uint64_t GetVersion() const { return lastStamp; }

private:
    std::vector<PropertyValue> values;
    /// By id, beside `values`.
    std::vector<uint64_t> stamps;
    uint64_t lastStamp = 0;
    std::vector<KeywordId> keywords;
    uint64_t keywordVersion = 1;
};

}  // namespace skiff::host
