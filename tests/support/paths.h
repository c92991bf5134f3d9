#pragma once

#include <string>
#include <string_view>

namespace skiff::test {

/// A path in the source tree, such as "sample".
std::string SourcePath(std::string_view relative);
/// A path in the build tree, such as "bin/skiff".
std::string BuildPath(std::string_view relative);

}  // namespace skiff::test
