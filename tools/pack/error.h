#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace skiff::pack {

/// A fault in the content folder, worded for its author as "file: field: reason". It ends the packing.
class PackError : public std::runtime_error {
public:
    PackError(std::string_view file, std::string_view reason) : PackError(file, {}, reason) {}
    PackError(std::string_view file, std::string_view field, std::string_view reason)
        : std::runtime_error(Prefix(file) + Prefix(field) + std::string(reason)) {}

private:
    static std::string Prefix(std::string_view text) { return text.empty() ? "" : std::string(text) + ": "; }
};

}  // namespace skiff::pack
