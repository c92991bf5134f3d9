/*
 * Keeps one table, shared by the whole program, from component names to the functions that add
 * them.
 */
#include "assets/host_components.h"

#include <map>

namespace skiff {
namespace {

// Made on first use, so a registration during static initialization already finds the table.
std::map<std::string, HostComponents::Add, std::less<>>& GetMakers() {
    static std::map<std::string, HostComponents::Add, std::less<>> makers;
    return makers;
}

}  // namespace

void HostComponents::Register(std::string_view name, Add add) {
    if (add) {
        GetMakers().insert_or_assign(std::string(name), add);
    } else if (const auto found = GetMakers().find(name); found != GetMakers().end()) {
        GetMakers().erase(found);
    }
}

HostComponents::Add HostComponents::Find(std::string_view name) {
    const auto found = GetMakers().find(name);
    return found == GetMakers().end() ? nullptr : found->second;
}

}  // namespace skiff
