/*
 * Collects numbers and raw bytes in one growing binary buffer while noting in a JSON document
 * where each piece lies, then turns both into glTF text or a binary GLB. The indexes that Accessor
 * and View return are what the rest of the document uses to point at the data. Both output methods
 * work on a copy of the document, so more can be added afterwards.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace skiff::pack {

inline constexpr int kFloat = 5126;
inline constexpr int kUShort = 5123;

// Takes three bytes as 24 bits and cuts these into four digits of 6 bits. A short last group is
// filled up with zero bits, and '=' stands for digits that hold none of its bytes: the single byte
// "M" (0x4D) gives "TQ==".
inline std::string Base64(std::string_view bytes) {
    constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) group = group << 8 | (j < count ? static_cast<uint8_t>(bytes[i + j]) : 0);
        for (std::size_t j = 0; j < 4; ++j) out += j <= count ? kDigits[group >> (18 - 6 * j) & 63] : '=';
    }
    return out;
}

/// Writes a small glTF file: accessors over one buffer, and whatever a test puts into `doc`.
class GltfWriter {
public:
    nlohmann::ordered_json doc = {{"asset", {{"version", "2.0"}}}};

    int Accessor(const std::vector<float>& values, std::string_view type, int componentType = kFloat) {
        const std::size_t offset = buffer.size();
        for (const float value : values) {
            if (componentType == kUShort) {
                const auto number = static_cast<uint16_t>(value);
                buffer.append(reinterpret_cast<const char*>(&number), sizeof number);
            } else {
                buffer.append(reinterpret_cast<const char*>(&value), sizeof value);
            }
        }
        while (buffer.size() % 4 != 0) buffer += '\0';
        const int components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 16;
        // The length includes the padding, unlike View's: three 16-bit numbers give 8 here, not 6.
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", buffer.size() - offset}});
        doc["accessors"].push_back({{"bufferView", doc["bufferViews"].size() - 1},
                                    {"componentType", componentType},
                                    {"count", values.size() / components},
                                    {"type", type}});
        // glTF wants the range of an animation's key times, as arrays of one number. The values
        // may not be empty here, since both results are dereferenced.
        if (type == "SCALAR" && componentType == kFloat) {
            doc["accessors"].back()["min"] = {*std::ranges::min_element(values)};
            doc["accessors"].back()["max"] = {*std::ranges::max_element(values)};
        }
        return static_cast<int>(doc["accessors"].size()) - 1;
    }

    /// A buffer view over `bytes`, such as a picture's.
    int View(std::string_view bytes) {
        const std::size_t offset = buffer.size();
        buffer += bytes;
        while (buffer.size() % 4 != 0) buffer += '\0';
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes.size()}});
        return static_cast<int>(doc["bufferViews"].size()) - 1;
    }

    /// With the buffer inline, or at `uri`.
    std::string Gltf(std::string_view uri = {}) const {
        nlohmann::ordered_json out = doc;
        out["buffers"] = {{{"byteLength", buffer.size()},
                           {"uri", uri.empty() ? "data:application/octet-stream;base64," + Base64(buffer) : uri}}};
        return out.dump();
    }
    const std::string& GetBuffer() const { return buffer; }

    std::string Glb() const {
        nlohmann::ordered_json out = doc;
        out["buffers"] = {{{"byteLength", buffer.size()}}};
        std::string text = out.dump();
        while (text.size() % 4 != 0) text += ' ';
        std::string glb;
        const auto word = [&](uint32_t value) { glb.append(reinterpret_cast<const char*>(&value), 4); };
        // The total counts the 12-byte header and the 8 bytes of length and type before each
        // chunk: 100 bytes of text and 40 of buffer give 168. Words are copied as the machine
        // holds them, so it must be little-endian, as GLB is.
        word(0x46546C67), word(2), word(static_cast<uint32_t>(12 + 8 + text.size() + 8 + buffer.size()));
        word(static_cast<uint32_t>(text.size())), word(0x4E4F534A), glb += text;
        word(static_cast<uint32_t>(buffer.size())), word(0x004E4942), glb += buffer;
        return glb;
    }

private:
    // Its size is a multiple of 4 between calls, which aligns each new piece and lets Glb append
    // it without padding.
    std::string buffer;
};

}  // namespace skiff::pack
