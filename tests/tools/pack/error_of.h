#pragma once

#include <functional>
#include <string>

#include "pack/error.h"

namespace skiff::pack {

/// The packer's message for what `action` throws, or "no error".
inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PackError& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace skiff::pack
