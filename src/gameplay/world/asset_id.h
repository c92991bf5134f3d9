#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/bundle/field_archive.h"

namespace skiff::Vantrel {

/// An asset named by its bundle and its name, as the framework's sound, trigger and setting data store it.
struct AssetID {
    AssetID() = default;
    AssetID(std::string_view bundleName, std::string_view assetName) : bundleName(bundleName), assetName(assetName) {}

    static const AssetID Empty;

    const std::string& GetBundleName() const { return bundleName; }
    const std::string& GetAssetName() const { return assetName; }
    /// When either name is empty.
    bool IsEmpty() const { return bundleName.empty() || assetName.empty(); }
    /// "bundle: asset".
    std::string ToString() const { return bundleName + ": " + assetName; }
    /// Both names, exactly; the GUID text is not compared.
    bool Equals(const AssetID& other) const { return bundleName == other.bundleName && assetName == other.assetName; }
    bool operator==(const AssetID& other) const { return Equals(other); }
    std::size_t GetHashCode() const {
        constexpr std::size_t kBundleFactor = 397;
        const std::hash<std::string> hash;
        return hash(bundleName) * kBundleFactor ^ hash(assetName);
    }

    std::string bundleName;
    std::string assetName;
    /// Empty when made from names.
    std::string assetGUID;
    SKIFF_FIELDS(bundleName, assetName, assetGUID);
};

inline const AssetID AssetID::Empty{};

}  // namespace skiff::Vantrel

template <>
struct std::hash<skiff::Vantrel::AssetID> {
    std::size_t operator()(const skiff::Vantrel::AssetID& id) const { return id.GetHashCode(); }
};
