/*
 * Turns files that are stored combined with a repeating key back into plain ones, as text in
 * memory or as a copy in the persistent folder. Key text that is handed in has no effect until
 * `InitEncryptKey` parses it into the one shared stream and raises the flag, and both readers give
 * the empty text while that flag is down.
 */
#include "loading/cache/encrypt.h"

#include "host/base/files.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "host/base/unicode.h"
#include "host/prefs/folders.h"

namespace skiff {
namespace {

struct State {
    std::string keyText;
    EncryptStream stream;
    bool isEncryptAsset = false;
} state;

}  // namespace

void EncryptStream::Transform(std::span<uint8_t> bytes) const {
    // An empty key would make the remainder below a division by zero, so the bytes pass through
    // unchanged.
    if (encryptKey.empty()) return;
    // With a key of 3 bytes, byte 4 is combined with key byte 1.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= encryptKey[i % encryptKey.size()];
}

Bytes EncryptStream::Read(const std::string& path) const {
    Bytes bytes = host::ReadFile(path).value_or(Bytes());
    Transform(bytes);
    return bytes;
}

bool EncryptStream::Write(const std::string& path, std::span<uint8_t> bytes) const {
    Transform(bytes);
    return host::WriteFile(path, bytes);
}

void EncryptMgr::SetKeyText(std::string_view keyText) {
    state.keyText = keyText;
}

void EncryptMgr::InitEncryptKey() {
    // Lowered first, so that each early return leaves the readers off: "12,300" stops at 300,
    // which does not fit a byte.
    state.isEncryptAsset = false;
    if (state.keyText.empty()) return;
    Bytes key;
    for (const std::string_view piece : Split(state.keyText, ',')) {
        const std::optional<int> value = ParseInt(piece);
        if (!value || !std::in_range<uint8_t>(*value))
            return Log::Error("[EncryptMgr] InitEncryptKey 失败，密钥格式错误");
        key.push_back(static_cast<uint8_t>(*value));
    }
    state.stream.SetEncryptKey(key);
    state.isEncryptAsset = true;
}

bool EncryptMgr::IsEncryptAsset() {
    return state.isEncryptAsset;
}

std::string EncryptMgr::ReadEncryptFile(const std::string& path) {
    if (!state.isEncryptAsset) return "";
    const Bytes bytes = state.stream.Read(path);
    const std::string_view text = AsText(bytes);
    // A wrong key gives bytes that are no UTF-8; they are read as the replacement character, not handed on as they are.
    return IsValidUtf8(text) ? std::string(text) : ToUtf8(ToUtf16(text));
}

std::string EncryptMgr::DecryptAgentAssets(const std::string& path) {
    const std::string packaged = host::Folders::GetPackaged();
    if (!state.isEncryptAsset || !path.starts_with(packaged) || !host::IsInsideFolder(packaged, path) ||
        !host::FileExists(path))
        return "";

    const std::string persistent = host::Folders::GetPersistent();
    // The prefix was checked above, so the cut is exact: "/p/a.txt" under "/p" becomes
    // "AgentAssets/a.txt" in the persistent folder.
    const std::string copy = Format("{0}/AgentAssets{1}", persistent, path.substr(packaged.size()));
    if (!host::IsInsideFolder(persistent, copy)) return "";
    if (host::FileExists(copy)) return copy;
    std::optional<Bytes> bytes = host::ReadFile(path);
    // The write applies the key to the stored bytes, which is what makes the copy plain.
    return bytes && state.stream.Write(copy, *bytes) ? copy : "";
}

std::string EncryptMgr::GetAliasResPath(const std::string& path) {
    return path;
}
std::string EncryptMgr::GetEncryptPath(const std::string&) {
    return "";
}
void EncryptMgr::LoadAliasResPathMap() {}

}  // namespace skiff
