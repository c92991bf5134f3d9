#pragma once

#include "host/base/enum_names.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::pack {

/// A place in a hand-written JSON file (comments allowed), read with checks. A value of the wrong kind, or a missing
/// one without a fallback, is a PackError naming the file and the field. Copies are cheap and keep the file alive.
///
///     const int size = font["size"].Int(14);
///     for (const Source& child : node["children"].Items()) ...
class Source {
public:
    /// A missing value.
    Source() = default;
    static Source Parse(std::string_view file, std::string_view text);

    /// A field of an object. It is missing if the object lacks it, holds null there or is itself missing.
    Source operator[](std::string_view key) const;
    /// The elements of an array; none if it is missing.
    std::vector<Source> Items() const;
    /// The fields of an object in the file's order, each with its Key; none if it is missing.
    std::vector<Source> Members() const;

    bool Exists() const { return node != nullptr; }
    explicit operator bool() const { return Exists(); }
    bool IsObject() const;
    bool IsArray() const;
    bool IsString() const;
    bool IsNumber() const;
    bool IsBool() const;

    bool Bool() const;
    bool Bool(bool fallback) const { return Exists() ? Bool() : fallback; }
    int Int() const;
    int Int(int fallback) const { return Exists() ? Int() : fallback; }
    int IntIn(int least, int most) const;
    int IntIn(int least, int most, int fallback) const { return Exists() ? IntIn(least, most) : fallback; }
    float Float() const;
    float Float(float fallback) const { return Exists() ? Float() : fallback; }
    std::string String() const;
    std::string String(std::string_view fallback) const { return Exists() ? String() : std::string(fallback); }

    /// An array of exactly N numbers.
    template <std::size_t N>
    std::array<float, N> Floats() const {
        std::array<float, N> values{};
        ReadFloats(values);
        return values;
    }
    template <std::size_t N>
    std::array<float, N> Floats(const std::array<float, N>& fallback) const {
        return Exists() ? Floats<N>() : fallback;
    }
    /// "#rrggbb", "#rrggbbaa", or three or four numbers.
    std::array<float, 4> Rgba() const;
    std::array<float, 4> Rgba(const std::array<float, 4>& fallback) const { return Exists() ? Rgba() : fallback; }

    /// The position of this text among `names`.
    int Choice(std::span<const std::string_view> names) const;
    int Choice(std::initializer_list<std::string_view> names) const { return Choice({names.begin(), names.size()}); }
    int Choice(std::initializer_list<std::string_view> names, int fallback) const {
        return Exists() ? Choice(names) : fallback;
    }

    /// A value of an enum that has names, by name.
    template <class E>
    E Enum() const {
        if (auto value = ParseEnum<E>(String())) return *value;
        Fail("\"" + String() + "\" is not one of its values");
    }
    template <class E>
    E Enum(E fallback) const {
        return Exists() ? Enum<E>() : fallback;
    }

    /// Fails on the first field at or below this place that nothing has asked for: usually a misspelling.
    void RejectUnreadFields() const;
    [[noreturn]] void Fail(std::string_view reason) const;

    const std::string& File() const;
    /// The way here from the root, such as "children[2].image.color".
    const std::string& Field() const { return field; }
    /// The name that this value has in its object.
    const std::string& Key() const { return key; }

private:
    struct Document;

    Source Child(const void* child, std::string_view name) const;
    void Expect(bool isRightKind, std::string_view kind) const;
    void ReadFloats(std::span<float> values) const;
    /// For a missing field, a word on an unread field beside it whose name is close to its own.
    std::string MisspellingHint() const;

    std::shared_ptr<Document> document;
    const void* node = nullptr;
    std::string field;
    std::string key;
    /// The object that lacks this field, when it is missing from one.
    const void* holder = nullptr;
};

/// The name among `known` that `written` was most likely meant to be, by its letters; empty when none is near. Of
/// names equally near, the first.
std::string NearestName(std::string_view written, std::span<const std::string> known);

}  // namespace skiff::pack
