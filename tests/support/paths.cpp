/*
 * Each root macro must expand to a string literal, since it is joined with "/" at compile time.
 */
#include "support/paths.h"

namespace skiff::test {

std::string SourcePath(std::string_view relative) {
    return std::string(SKIFF_SOURCE_DIR "/").append(relative);
}

std::string BuildPath(std::string_view relative) {
    return std::string(SKIFF_BINARY_DIR "/").append(relative);
}

}  // namespace skiff::test
