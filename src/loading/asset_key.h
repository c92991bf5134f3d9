#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/base/numeric.h"

namespace skiff {

/// `AssetKeyView`: the two names of an asset, borrowed. Maps of `AssetKey` are searched with it.
struct AssetKeyView {
    std::string_view abName;
    std::string_view assetName;
    /// The names' hash code, for a holder that searches with the same names again and again and keeps it; 0 when it
    /// is to be worked out.
    int hashCode = 0;

    bool IsEmpty() const { return abName.empty() || assetName.empty(); }
    int GetHashCode() const { return hashCode != 0 ? hashCode : WrapMul(HashOf(abName), 397) ^ HashOf(assetName); }

private:
    static int HashOf(std::string_view name) {
        return name.empty() ? 0 : static_cast<int>(std::hash<std::string_view>()(name));
    }
};

inline bool operator==(const AssetKeyView& a, const AssetKeyView& b) {
    return a.assetName == b.assetName && a.abName == b.abName;
}

/// The identity of any asset: its bundle, and its name in that bundle.
struct AssetKey {
    AssetKey() = default;
    AssetKey(std::string_view abName, std::string_view assetName) : abName(abName), assetName(assetName) {}

    operator AssetKeyView() const { return {abName, assetName}; }
    int GetHashCode() const { return AssetKeyView(*this).GetHashCode(); }
    std::string ToString() const { return abName + ' ' + assetName; }

    std::string abName;
    std::string assetName;
};

inline std::string ToText(const AssetKey& key) {
    return key.ToString();
}

}  // namespace skiff

template <>
struct std::hash<skiff::AssetKey> {
    using is_transparent = void;
    std::size_t operator()(skiff::AssetKeyView key) const { return static_cast<uint32_t>(key.GetHashCode()); }
};

namespace skiff {

template <class Value>
using AssetMap = std::unordered_map<AssetKey, Value, std::hash<AssetKey>, std::equal_to<>>;

}  // namespace skiff
