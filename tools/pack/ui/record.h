#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "object/data/record_fields.h"
#include "pack/byte_writer.h"
#include "pack/source.h"

namespace skiff::pack {

class Package;
class UiValuePools;

using fields::Float2;
using fields::Float3;
using fields::Float4;
using fields::kBlack;
using fields::kWhite;

/// Writes one component's record from its JSON object: the fields that `UiRecordFields` takes from an item's field
/// list (see `pack/ui/record_fields.h`) land here. Each call names a field and its default, appends the field to the
/// record and gives its value back.
///
/// A field in the JSON that no call asked for fails the packing.
class UiRecord {
public:
    /// Gives the link id of the node that a path names.
    using LinkResolver = std::function<int(const Source& path)>;

    UiRecord(Source source, ByteWriter& out, UiValuePools& pools, Package& package, LinkResolver resolveLink)
        : source(std::move(source)), out(out), pools(pools), package(package), resolveLink(std::move(resolveLink)) {}

    /// A record for an object inside this one's, written to the same place.
    UiRecord Nested(Source part) const { return UiRecord(std::move(part), out, pools, package, resolveLink); }

    bool Bool(std::string_view field, bool fallback);
    int Byte(std::string_view field, int fallback = 0);
    int Short(std::string_view field, int fallback = 0);
    int Int(std::string_view field, int fallback = 0);
    float Float(std::string_view field, float fallback = 0);
    /// An array of N numbers, stored in the record itself.
    template <std::size_t N>
    void Floats(std::string_view field, const std::array<float, N>& fallback) {
        out.Floats(source[field].Floats<N>(fallback));
    }
    /// One byte: a value of a named enum, by name.
    template <class E>
    E Enum(std::string_view field, E fallback) {
        const E value = source[field].Enum<E>(fallback);
        out.Byte(static_cast<int>(value));
        return value;
    }
    /// One byte: the position of a text among `names`.
    int Choice(std::string_view field, std::initializer_list<std::string_view> names, int fallback = 0);

    // A uint16 index into one of the file's value pools.
    void Float2Id(std::string_view field, const Float2& fallback = {});
    void Float3Id(std::string_view field, const Float3& fallback = {});
    void Float4Id(std::string_view field, const Float4& fallback = {});
    void ColorId(std::string_view field, const Float4& fallback);

    /// An int32 id in the file's string pool.
    void StringId(std::string_view field, std::string_view fallback = {});
    /// The same for words that a player reads, which language packages may replace.
    void TextId(std::string_view field, std::string_view fallback = {});

    /// An int16 link id, from a path to a node of the same template; -1 when the field is left out.
    void Link(std::string_view field) { out.Short(LinkId(source[field])); }
    /// An int16 count, then a link id for each path of an array.
    void Links(std::string_view field);
    /// A path starts at the component's node, or with "/" at the template's root; "." and ".." work as in file names.
    int LinkId(const Source& path) const { return path ? resolveLink(path) : -1; }

    /// The component's JSON object; missing for a component that the packer added itself.
    const Source source;
    ByteWriter& out;
    UiValuePools& pools;
    Package& package;

private:
    LinkResolver resolveLink;
};

}  // namespace skiff::pack
