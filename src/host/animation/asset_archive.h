#pragma once

#include <concepts>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "host/bundle/asset_type.h"
#include "host/math/curve.h"
#include "host/math/vector.h"

// The binary forms of the animation assets, each described once by a `Transfer` function that both the packer's
// writer and the client's reader run:
//
//     struct ClipEventRecord {
//         template <class Archive> void Transfer(Archive& archive) { archive(time, functionName, intParameter); }
//         ...
//     };
//
// Numbers and enums are stored little-endian at their own width, bools as one byte, texts and lists with an int32
// count. A reader checks every count against the bytes left, so damaged data throws DamagedAsset and never sizes a
// buffer by itself.
namespace skiff::host {

template <class T>
concept PlainField = (std::is_arithmetic_v<T> || std::is_enum_v<T>)&&!std::same_as<T, bool>;

template <class T, class Archive>
concept Transferable = requires(T& record, Archive& archive) {
    record.Transfer(archive);
};

/// Appends fields to a byte buffer.
class AssetWriter {
public:
    static constexpr bool kIsReading = false;

    template <class... Fields>
    void operator()(Fields&... fields) {
        (Put(fields), ...);
    }
    Bytes Take() { return std::move(bytes); }

private:
    template <PlainField T>
    void Put(const T& value) {
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
    void Put(const bool& value) { bytes.push_back(value ? 1 : 0); }
    void Put(const std::string& text) {
        Put(static_cast<int32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    void Put(const Vector2& v) { (*this)(v.x, v.y); }
    void Put(const Vector3& v) { (*this)(v.x, v.y, v.z); }
    void Put(const Keyframe& key) {
        (*this)(key.time, key.value, key.inTangent, key.outTangent, key.inWeight, key.outWeight, key.weightedMode);
    }
    void Put(const AnimationCurve& curve) { (*this)(curve.keys, curve.preWrapMode, curve.postWrapMode); }
    template <class T>
    void Put(const std::vector<T>& items) {
        Put(static_cast<int32_t>(items.size()));
        for (const T& item : items) Put(item);
    }
    template <Transferable<AssetWriter> T>
    void Put(const T& record) {
        // Writing leaves the record as it is; Transfer takes references only because reading fills them.
        const_cast<T&>(record).Transfer(*this);
    }

    Bytes bytes;
};

/// Reads fields back in the order that the writer put them.
class AssetReader {
public:
    static constexpr bool kIsReading = true;

    explicit AssetReader(AssetStream& stream) : stream(stream) {}

    template <class... Fields>
    void operator()(Fields&... fields) {
        (Get(fields), ...);
    }
    AssetStream& GetStream() { return stream; }

private:
    template <PlainField T>
    void Get(T& value) {
        value = stream.Read<T>();
    }
    void Get(bool& value) { value = stream.Read<uint8_t>() != 0; }
    void Get(std::string& text) { text = AsText(stream.ReadBytes(stream.ReadCount())); }
    void Get(Vector2& v) { (*this)(v.x, v.y); }
    void Get(Vector3& v) { (*this)(v.x, v.y, v.z); }
    void Get(Keyframe& key) {
        (*this)(key.time, key.value, key.inTangent, key.outTangent, key.inWeight, key.outWeight, key.weightedMode);
    }
    void Get(AnimationCurve& curve) { (*this)(curve.keys, curve.preWrapMode, curve.postWrapMode); }
    template <class T>
    void Get(std::vector<T>& items) {
        // Every item takes at least a byte, so the count is bounded by what is left.
        const int count = stream.ReadCount();
        items.clear();
        items.reserve(count);
        for (int i = 0; i < count; ++i) Get(items.emplace_back());
    }
    template <Transferable<AssetReader> T>
    void Get(T& record) {
        record.Transfer(*this);
    }

    AssetStream& stream;
};

/// An asset's stored form: its name, then its data.
template <class Data>
struct NamedRecord {
    std::string name;
    Data data;

    template <class Archive>
    void Transfer(Archive& archive) {
        archive(name, data);
    }
};

template <class Record>
Bytes WriteRecord(const Record& record) {
    AssetWriter writer;
    writer(record);
    return writer.Take();
}

/// Throws DamagedAsset when the bytes are short, or longer than the record.
template <class Record>
Record ReadRecord(AssetStream& stream) {
    Record record;
    AssetReader reader(stream);
    reader(record);
    if (!stream.ReadRest().empty()) throw DamagedAsset("it has more bytes than its fields");
    return record;
}

}  // namespace skiff::host
