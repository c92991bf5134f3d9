/*
 * Reads a record's fields from its JSON object and appends them to the output in the order of the
 * calls, with no names or tags, so that order is the record's layout. Plain values are written in
 * place; vectors, colours and strings go into the shared pools and leave only their number.
 */
#include "pack/ui/record.h"

#include "pack/ui/value_pools.h"

namespace skiff::pack {

// Like the other plain writers, returns the value written, fallback included, so that a caller can
// decide by it what to write next.
bool UiRecord::Bool(std::string_view field, bool fallback) {
    const bool value = source[field].Bool(fallback);
    out.Bool(value);
    return value;
}

int UiRecord::Byte(std::string_view field, int fallback) {
    const int value = source[field].IntIn(0, UINT8_MAX, fallback);
    out.Byte(value);
    return value;
}

int UiRecord::Short(std::string_view field, int fallback) {
    const int value = source[field].IntIn(INT16_MIN, INT16_MAX, fallback);
    out.Short(value);
    return value;
}

int UiRecord::Int(std::string_view field, int fallback) {
    const int value = source[field].Int(fallback);
    out.Int(value);
    return value;
}

float UiRecord::Float(std::string_view field, float fallback) {
    const float value = source[field].Float(fallback);
    out.Float(value);
    return value;
}

// The choice is written as one byte, whatever the width of the returned int.
int UiRecord::Choice(std::string_view field, std::initializer_list<std::string_view> names, int fallback) {
    const int value = source[field].Choice(names, fallback);
    out.Byte(value);
    return value;
}

// Vector and colour numbers take an unsigned short, while string and text numbers take a full int.
void UiRecord::Float2Id(std::string_view field, const Float2& fallback) {
    out.UShort(pools.Float2Id(source[field].Floats<2>(fallback)));
}

void UiRecord::Float3Id(std::string_view field, const Float3& fallback) {
    out.UShort(pools.Float3Id(source[field].Floats<3>(fallback)));
}

void UiRecord::Float4Id(std::string_view field, const Float4& fallback) {
    out.UShort(pools.Float4Id(source[field].Floats<4>(fallback)));
}

void UiRecord::ColorId(std::string_view field, const Float4& fallback) {
    out.UShort(pools.ColorId(source[field].Rgba(fallback)));
}

void UiRecord::StringId(std::string_view field, std::string_view fallback) {
    out.Int(pools.StringId(source[field].String(fallback)));
}

void UiRecord::TextId(std::string_view field, std::string_view fallback) {
    out.Int(pools.TextId(source[field].String(fallback)));
}

// The count comes first so that a reader knows where the list ends: three paths give four shorts.
void UiRecord::Links(std::string_view field) {
    const std::vector<Source> paths = source[field].Items();
    out.Short(std::ssize(paths));
    for (const Source& path : paths) out.Short(LinkId(path));
}

}  // namespace skiff::pack
