#pragma once

#include <string_view>

#include "host/base/bytes.h"

namespace skiff::pack {

/// LuaJIT bytecode with line numbers, always the same bytes for the same source. `chunkName` is what error messages
/// will call the script. A syntax error is a PackError against `path`.
Bytes CompileLua(std::string_view source, std::string_view chunkName, std::string_view path);

}  // namespace skiff::pack
