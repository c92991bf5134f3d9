#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/base/ordered_map.h"

namespace skiff {

/// A rejected JSON text.
class JsonAnalysisException : public std::runtime_error {
public:
    JsonAnalysisException(const std::string& message, int index) : std::runtime_error(message), Index(index) {}

    /// Position of the offending character, in UTF-16 units.
    int Index;
};

/// A value of a JSON document. A parent owns its children.
class JsonElement {
public:
    virtual ~JsonElement() = default;

    /// Strings are equal only to themselves, and so is whatever holds one.
    virtual bool Equals(const JsonElement& other) const = 0;
    virtual size_t GetHashCode() const = 0;
    /// A scalar's plain text. Objects and arrays print without escapes, and strings in arrays without quotes.
    virtual std::string ToString() const = 0;

    /// This element as a JsonObject, JsonString and so on; null when it is something else.
    template <class T>
    const T* As() const {
        return dynamic_cast<const T*>(this);
    }
};

class JsonNull final : public JsonElement {
public:
    bool Equals(const JsonElement& other) const override;
    size_t GetHashCode() const override;
    std::string ToString() const override;
};

class JsonBoolean final : public JsonElement {
public:
    explicit JsonBoolean(bool value) : Value(value) {}

    bool Equals(const JsonElement& other) const override;
    size_t GetHashCode() const override;
    std::string ToString() const override;

    bool Value;
};

class JsonNumber final : public JsonElement {
public:
    explicit JsonNumber(double value) : Value(value) {}

    bool Equals(const JsonElement& other) const override;
    size_t GetHashCode() const override;
    std::string ToString() const override;

    double Value;
};

class JsonString final : public JsonElement {
public:
    explicit JsonString(std::string value) : Value(std::move(value)) {}

    bool Equals(const JsonElement& other) const override;
    size_t GetHashCode() const override;
    std::string ToString() const override;

    /// As it stood between the quotes: escapes are not decoded.
    std::string Value;
};

/// Elements are never null. An index outside the array throws std::out_of_range.
class JsonArray final : public JsonElement {
public:
    int Count() const { return static_cast<int>(elements.size()); }
    const JsonElement* operator[](int index) const;
    /// -1 when no element is equal.
    int IndexOf(const JsonElement& item) const;
    bool Contains(const JsonElement& item) const { return IndexOf(item) >= 0; }

    void Add(std::unique_ptr<JsonElement> item) { elements.push_back(std::move(item)); }
    void Set(int index, std::unique_ptr<JsonElement> item);
    void Insert(int index, std::unique_ptr<JsonElement> item);
    void RemoveAt(int index);
    bool Remove(const JsonElement& item);
    void Clear() { elements.clear(); }

    auto begin() const { return elements.begin(); }
    auto end() const { return elements.end(); }

    bool Equals(const JsonElement& other) const override;
    size_t GetHashCode() const override;
    std::string ToString() const override;

private:
    std::vector<std::unique_ptr<JsonElement>> elements;
};

/// Members keep the order in which they were added, and their values are never null. Lookups give null when a key is
/// missing or a value on the way is not an object.
class JsonObject final : public JsonElement {
public:
    int Count() const { return static_cast<int>(members.size()); }
    bool ContainsKey(std::string_view key) const { return GetValue(key) != nullptr; }
    const JsonElement* operator[](std::string_view key) const { return GetValue(key); }
    const JsonElement* GetValue(std::string_view key1) const;
    const JsonElement* GetValue(std::string_view key1, std::string_view key2) const;
    const JsonElement* GetValue(std::string_view key1, std::string_view key2, std::string_view key3) const;
    const JsonArray* GetArrayValue(std::string_view key1, std::string_view key2) const;

    /// Throws std::invalid_argument for a key that is there already.
    void Add(std::string_view key, std::unique_ptr<JsonElement> value);
    /// Adds the key or replaces its value.
    void Set(std::string_view key, std::unique_ptr<JsonElement> value);
    bool Remove(std::string_view key);
    void Clear();

    auto begin() const { return members.begin(); }
    auto end() const { return members.end(); }

    bool Equals(const JsonElement& other) const override;
    size_t GetHashCode() const override;
    std::string ToString() const override;

private:
    OrderedMap<std::string, std::unique_ptr<JsonElement>> members;
};

class JsonConvert {
public:
    /// Deeper nesting is rejected, which bounds the stack of everything that walks a tree.
    static constexpr int kMaxDepth = 256;

    /// Reads the dialect of our servers and gives a JsonObject or a JsonArray, or throws JsonAnalysisException. Unlike
    /// in standard JSON, "{}" and exponents are rejected, a comma may end an array, any first character but "[" opens
    /// an object, and text after the root is ignored.
    static std::unique_ptr<JsonElement> AnalysisJson(std::string_view text);
};

}  // namespace skiff
