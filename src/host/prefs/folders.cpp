/*
 * Holds the two folder paths for the whole process, made absolute as they are set, so that a later
 * change of the working directory does not move them.
 */
#include "host/prefs/folders.h"

#include <cstdlib>
#include <filesystem>

namespace skiff::host {
namespace {

struct State {
    std::string persistent;
    std::string packaged;
} state;

std::string Normalize(std::string_view path) {
    if (path.empty()) return {};
    std::string text = std::filesystem::absolute(path).lexically_normal();
    // Normalizing keeps a trailing slash, so "/data/" becomes "/data" here, while the root "/"
    // stays whole.
    if (text.size() > 1 && text.ends_with('/')) text.pop_back();
    return text;
}

}  // namespace

const std::string& Folders::GetPersistent() {
    return state.persistent;
}

void Folders::SetPersistent(std::string_view path) {
    state.persistent = Normalize(path);
}

std::string Folders::GetDefaultPersistent() {
    // A variable that is set but empty counts as unset.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/skiff";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/skiff";
}

const std::string& Folders::GetPackaged() {
    return state.packaged;
}

void Folders::SetPackaged(std::string_view path) {
    state.packaged = Normalize(path);
}

}  // namespace skiff::host
