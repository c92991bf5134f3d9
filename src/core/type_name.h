#pragma once

#include <string>
#include <typeinfo>

namespace skiff {

/// A type's name as it is written in the source, without namespaces.
std::string GetTypeName(const std::type_info& type);

}  // namespace skiff
