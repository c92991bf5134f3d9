/*
 * Keeps shader property values by id in two shapes. A block packs a few ids beside their values at
 * the same index and carries one version, while the globals index their values by the id itself
 * and stamp each one. Writes to either go through `Edit`, which records the change first and hands
 * back a reference for the caller to fill. That reference holds only until a later `Edit` makes
 * the array of values grow.
 */
#include "host/gfx/property_block.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace skiff::host {
namespace {

/// Exactly, where `==` allows for rounding.
bool IsSame(const Vector4& a, const Vector4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

constexpr std::size_t kMatrixRows = sizeof(Matrix4x4) / sizeof(Vector4);

}  // namespace

void PropertyValue::SetMatrices(std::span<const Matrix4x4> matrices) {
    kind = Kind::Rows;
    rows.resize(matrices.size() * kMatrixRows);
    // The guard keeps a null source from reaching `memcpy`, which may not be given one even for
    // zero bytes.
    if (!rows.empty()) std::memcpy(static_cast<void*>(rows.data()), matrices.data(), matrices.size_bytes());
}

void PropertyValue::SetBuffer(GpuBuffer* value, int offset, int size) {
    kind = Kind::Buffer;
    buffer = value;
    byteOffset = offset;
    byteSize = size;
}

Matrix4x4 PropertyValue::GetMatrix() const {
    Matrix4x4 matrix = Matrix4x4::Identity();
    // Of several matrices only the first is read; too few rows leave the identity.
    if (rows.size() >= kMatrixRows) std::memcpy(static_cast<void*>(&matrix), rows.data(), sizeof matrix);
    return matrix;
}

void PropertyBlock::Clear() {
    // Values past `ids.size()` were reset by an earlier `Clear`. `rows` is left alone so that its
    // memory is reused.
    for (PropertyValue& value : std::span(values).first(ids.size())) {
        value.kind = PropertyValue::Kind::None;
        value.vector = {};
        value.texture = nullptr;
        value.buffer = nullptr;
    }
    ids.clear();
    places.clear();
    idBits = 0;
    version = 0;
}

PropertyValue& PropertyBlock::Edit(PropertyId id) {
    const PropertyValue* found = Find(id);
    const auto index = found ? static_cast<std::size_t>(found - values.data()) : ids.size();
    // A new id takes the next index, which may already hold a spare value.
    if (index == ids.size()) {
        ids.push_back(id);
        if (ids.size() > kSearchedIds) PlaceIds();
    }
    if (index == values.size()) values.emplace_back();
    idBits |= BitOf(id);
    static std::atomic<uint64_t> lastVersion{0};
    // The counter is shared by all blocks and starts giving at 1, so no edited block has the 0 of
    // an empty one.
    version = lastVersion.fetch_add(1, std::memory_order_relaxed) + 1;
    return values[index];
}

void PropertyBlock::SetUnlessSame(PropertyId id, PropertyValue::Kind kind, const Vector4& vector, Texture* texture) {
    using Kind = PropertyValue::Kind;
    if (const PropertyValue* value = Find(id); value && value->kind == kind) {
        // Returning before `Edit` is what keeps the version.
        if (kind == Kind::Texture ? value->texture.Get() == texture : IsSame(value->vector, vector)) return;
    }
    PropertyValue& value = Edit(id);
    if (kind == Kind::Texture) return value.SetTexture(texture);
    value.kind = kind;
    value.vector = vector;
}

void PropertyBlock::PlaceIds() {
    const std::size_t count = ids.size();
    // While there is room, only the newest id is not yet placed.
    std::size_t first = count - 1;
    // The ninth id builds the first table, of bit_ceil(36) = 64 places. It lasts up to 32 ids; the
    // 33rd brings 256 and places every id afresh.
    if (places.size() < 2 * count) {
        places.assign(std::bit_ceil(4 * count), -1);
        first = 0;
    }
    const std::size_t mask = places.size() - 1;
    for (std::size_t index = first; index < count; ++index) {
        auto place = HomeOf(ids[index], mask);
        while (places[place] >= 0) place = (place + 1) & mask;
        places[place] = static_cast<int>(index);
    }
}

ShaderGlobals& ShaderGlobals::Get() {
    // Never deleted, so it can still be used while other statics are destroyed at exit.
    static ShaderGlobals& globals = *new ShaderGlobals;
    return globals;
}

void ShaderGlobals::SetKeyword(KeywordId keyword, bool isEnabled) {
    // This also keeps each keyword in the list at most once.
    if (IsKeywordEnabled(keyword) == isEnabled) return;
    if (isEnabled) {
        keywords.push_back(keyword);
    } else {
        std::erase(keywords, keyword);
    }
    ++keywordVersion;
}

bool ShaderGlobals::IsKeywordEnabled(KeywordId keyword) const {
    return std::ranges::count(keywords, keyword) != 0;
}

PropertyValue& ShaderGlobals::Edit(PropertyId id) {
    // An id that was never handed out goes to the empty name, which no shader reads.
    if (id < 0 || id >= std::ssize(values)) {
        // The count is at least 1, so slot 0 exists for the fallback below.
        values.resize(GetPropertyIdCount());
        if (id < 0 || id >= std::ssize(values)) id = 0;
    }
    if (stamps.size() < values.size()) stamps.resize(values.size());
    // The caller writes the value next, so it is taken as changed now.
    stamps[static_cast<std::size_t>(id)] = ++lastStamp;
    return values[id];
}

void ShaderGlobals::Clear() {
    values.clear();
    stamps.clear();
    // Every stamp goes back to 0, which is a change for those that were set.
    ++lastStamp;
    keywords.clear();
    ++keywordVersion;
}

}  // namespace skiff::host
