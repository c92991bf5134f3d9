/*
 * Keeps typed values in a sorted map in memory and mirrors them to one checksummed file. Reads and
 * writes of keys go through `GetValues`, which first makes sure that the map belongs to the
 * current persistent folder, loading it when needed. Setters only mark the state as changed, and
 * `Save` then writes the whole map anew. `Load` and `Close` replace the entire state, so whatever
 * should survive them has to be saved before.
 */
#include "host/prefs/preferences.h"

#include <lzma.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "host/base/files.h"
#include "host/base/log.h"
#include "host/loop/loop.h"
#include "host/prefs/folders.h"

// The file is a signature, the CRC-32 of what follows, then a key and a value for each entry, both behind their 32-bit
// lengths. A value's first byte is its type.
namespace skiff::host {
namespace {

constexpr std::string_view kSignature = "SkiffPrefs1\n";
constexpr char kInt = 'i', kFloat = 'f', kString = 's';
constexpr size_t kWordSize = sizeof(uint32_t);

using Values = std::map<std::string, std::string, std::less<>>;

struct State {
    Values values;
    /// The persistent folder whose file the values came from, where they are saved.
    std::string folder;
    bool isLoaded = false;
    bool isChanged = false;
} state;

template <class T>
std::string ToWord(T value) {
    static_assert(sizeof(T) == kWordSize);
    return {reinterpret_cast<const char*>(&value), kWordSize};
}

template <class T>
T FromWord(std::string_view word) {
    T value;
    std::memcpy(&value, word.data(), kWordSize);
    return value;
}

std::string MakeHeader(std::string_view body) {
    return std::string(kSignature).append(ToWord(lzma_crc32(AsBytes(body).data(), body.size(), 0)));
}

// Cuts one field off the front of `rest`, or leaves `rest` alone when the field is incomplete. The
// size test comes first so that the subtraction cannot wrap round. An entry with key "hp" and an
// int takes 4 + 2 + 4 + 5 = 15 bytes.
std::optional<std::string_view> TakeField(std::string_view& rest) {
    if (rest.size() < kWordSize || FromWord<uint32_t>(rest) > rest.size() - kWordSize) return std::nullopt;
    const std::string_view field = rest.substr(kWordSize, FromWord<uint32_t>(rest));
    rest.remove_prefix(kWordSize + field.size());
    return field;
}

std::optional<Values> Parse(std::string_view file) {
    // The signature and checksum take 12 + 4 bytes. The `min` keeps `substr` from throwing on a
    // shorter file, which then fails the header comparison.
    std::string_view rest = file.substr(std::min(file.size(), kSignature.size() + kWordSize));
    if (!file.starts_with(MakeHeader(rest))) return std::nullopt;
    Values values;
    while (!rest.empty()) {
        const auto key = TakeField(rest);
        const auto value = TakeField(rest);
        // One broken field rejects the whole file, so a partial set of values is never returned.
        if (!key || !value) return std::nullopt;
        values.emplace(*key, *value);
    }
    return values;
}

std::string FilePath(std::string_view folder) {
    return std::string(folder) + "/preferences";
}

/// The values of the current persistent folder. When the folder has changed since they were read, what was changed
/// meanwhile is saved to the former folder's file before the new one is read.
Values& GetValues() {
    // Saving has to come first, since `Load` replaces both the values and the folder that `Save`
    // writes to.
    if (state.isLoaded && state.folder != Folders::GetPersistent()) Preferences::Save();
    if (!state.isLoaded || state.folder != Folders::GetPersistent()) Preferences::Load();
    return state.values;
}

// The result leaves out the type byte and points into the map, so it holds only until that entry
// changes or the state is replaced.
std::optional<std::string_view> Find(std::string_view key, char type) {
    const auto found = GetValues().find(key);
    if (found == state.values.end() || !found->second.starts_with(type)) return std::nullopt;
    return std::string_view(found->second).substr(1);
}

template <class T>
T FindNumber(std::string_view key, char type, T defaultValue) {
    const auto word = Find(key, type);
    // The length is checked because `FromWord` copies four bytes whatever the view holds.
    return word && word->size() == kWordSize ? FromWord<T>(*word) : defaultValue;
}

void Store(std::string_view key, char type, std::string_view bytes) {
    const std::string value = std::string(1, type).append(bytes);
    // A new key starts as an empty string, which differs from any stored value because of the type
    // byte, so adding one counts as a change. Storing an equal value does not.
    if (std::exchange(GetValues()[std::string(key)], value) != value) state.isChanged = true;
}

}  // namespace

int Preferences::GetInt(std::string_view key, int defaultValue) {
    return FindNumber(key, kInt, defaultValue);
}

void Preferences::SetInt(std::string_view key, int value) {
    Store(key, kInt, ToWord(value));
}

float Preferences::GetFloat(std::string_view key, float defaultValue) {
    return FindNumber(key, kFloat, defaultValue);
}

void Preferences::SetFloat(std::string_view key, float value) {
    Store(key, kFloat, ToWord(value));
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) {
    return std::string(Find(key, kString).value_or(defaultValue));
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    Store(key, kString, value);
}

bool Preferences::HasKey(std::string_view key) {
    return GetValues().contains(key);
}

void Preferences::DeleteKey(std::string_view key) {
    if (GetValues().erase(std::string(key)) > 0) state.isChanged = true;
}

void Preferences::Save() {
    if (!state.isChanged || state.folder.empty()) return;
    std::string body;
    for (const auto& [key, value] : state.values) {
        body += ToWord<uint32_t>(key.size()) + key + ToWord<uint32_t>(value.size()) + value;
    }
    const std::string path = FilePath(state.folder);
    // A failed write leaves the change mark set, so the next `Save` tries again.
    state.isChanged = !WriteTextFile(path, MakeHeader(body) + body);
    if (state.isChanged) Log::Error("[Preferences] Cannot write {0}: {1}", path, std::strerror(errno));
}

void Preferences::Load() {
    // The static makes the registration happen once, at the first load, however often the file is
    // read again.
    [[maybe_unused]] static const bool isSavedAtQuit = (Application::OnQuit().Add<&Preferences::Save>(), true);
    // Marked as loaded before the file is looked for, so an absent file or an unset folder is not
    // tried again at each use.
    state = {.folder = Folders::GetPersistent(), .isLoaded = true};
    if (state.folder.empty() || !FileExists(GetFilePath())) return;
    // A file that cannot be read becomes empty text, fails the header check and is reported as
    // damaged too.
    if (auto values = Parse(ReadTextFile(GetFilePath()).value_or(""))) {
        state.values = std::move(*values);
    } else {
        Log::Error("[Preferences] {0} is damaged; starting with no stored values", GetFilePath());
    }
}

void Preferences::Close() {
    Save();
    state = {};
}

// Follows the current persistent folder, while `Save` writes to the one the values came from; they
// can differ until the next use of a key.
std::string Preferences::GetFilePath() {
    return FilePath(Folders::GetPersistent());
}

}  // namespace skiff::host
