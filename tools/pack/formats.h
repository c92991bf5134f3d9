#pragma once

#include "pack/byte_writer.h"

#include <map>
#include <string>

/// The binary building blocks that several kinds of file share.
namespace skiff::pack {

/// The full digest, as 32 lower-case hexadecimal digits.
std::string Md5Text(ByteSpan bytes);
Bytes CompressBrotli(ByteSpan bytes);

/// Gives each distinct text an id, in order of first use.
class StringTable {
public:
    int Id(std::string_view text);
    const std::vector<std::string>& Texts() const { return texts; }
    /// The count, one start offset per text (counted from the first offset), then the texts back to back.
    Bytes Write() const;

private:
    std::vector<std::string> texts;
    std::map<std::string, int, std::less<>> ids;
};

/// A count, a {type, offset, size} entry per section, then the sections. Readers meet them in the order added.
class SectionTable {
public:
    void Add(int type, ByteSpan bytes);
    Bytes Write() const;

private:
    int count = 0;
    ByteWriter entries;
    ByteWriter data;
};

/// Puts the 12-byte container header before a payload.
Bytes WriteContainer(ByteSpan payload, bool compress = true);

struct ContainerMember {
    std::string name;
    ByteSpan bytes;
};

/// The payload of a container of bundles.
Bytes WriteContainerMembers(std::span<const ContainerMember> members);

/// One asset of a host bundle. `type` is the name of the host::AssetType that reads the bytes.
struct HostAsset {
    std::string name;
    std::string type;
    Bytes bytes;
};

/// The file that host::AssetBundle loads.
Bytes WriteHostBundle(std::string_view name, std::span<const HostAsset> assets);

}  // namespace skiff::pack
