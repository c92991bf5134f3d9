#pragma once

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "host/base/bytes.h"
#include "host/base/ref.h"

namespace skiff::host {

class AssetBundle;
class Object;

/// Damaged bytes in a bundle. The load that called the reader catches it, as it does any exception, and gives null.
struct DamagedAsset : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Reads little-endian values from bytes that it does not own, and throws DamagedAsset rather than pass their end.
class AssetStream {
public:
    explicit AssetStream(ByteSpan bytes) : rest(bytes) {}

    template <class T>
    T Read() {
        static_assert(std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>);
        T value;
        std::memcpy(&value, ReadBytes(sizeof(T)).data(), sizeof(T));
        return value;
    }
    bool ReadBool() { return Read<uint8_t>() != 0; }
    int ReadInt() { return Read<int32_t>(); }
    float ReadFloat() { return Read<float>(); }
    /// An int32 that is safe to size a table by: that many bytes, at least, follow.
    int ReadCount();

    // These point into the bundle, so an asset copies what it keeps.
    ByteSpan ReadBytes(int64_t size);
    ByteSpan ReadBlob() { return ReadBytes(ReadInt()); }
    ByteSpan ReadRest() { return ReadBytes(std::ssize(rest)); }
    std::string_view ReadShortString() { return AsText(ReadBytes(Read<int16_t>())); }
    std::string_view ReadLongString() { return AsText(ReadBlob()); }

private:
    ByteSpan rest;
};

/// A kind of asset that bundles can hold. A class makes itself loadable with a static member `kAssetType`:
///
///     const AssetType Font::kAssetType{"font", ReadFont};
///
/// To be found by loads that name no type as well, it needs a line in asset_types.cpp.
struct AssetType {
    /// What the packer stores with the asset.
    std::string_view name;
    /// Other assets that this one needs may be loaded from `bundle`. An object left without a name is given the
    /// asset's.
    Ref<Object> (*read)(AssetStream& stream, AssetBundle& bundle);
};

const AssetType* FindAssetType(std::string_view name);
/// The type of the assets of a C++ class, for loads that name it by its Lua class; null when bundles cannot hold it.
const AssetType* FindAssetType(const std::type_info& native);
/// Makes a type of a layer above the host found by both lookups, as asset_types.cpp's list is. Main thread, before
/// the first load; a second registration of the type changes nothing.
void RegisterAssetType(const AssetType& type, const std::type_info& native);

}  // namespace skiff::host
