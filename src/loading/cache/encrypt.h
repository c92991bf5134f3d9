#pragma once

#include <string>
#include <string_view>

#include "host/base/bytes.h"

namespace skiff {

/// Moves whole files through an exclusive-or with a repeating key. The transform is its own inverse.
class EncryptStream {
public:
    void SetEncryptKey(ByteSpan key) { encryptKey.assign(key.begin(), key.end()); }

    /// Empty if the file cannot be read.
    Bytes Read(const std::string& path) const;
    /// Leaves `bytes` transformed.
    bool Write(const std::string& path, std::span<uint8_t> bytes) const;

private:
    void Transform(std::span<uint8_t> bytes) const;

    Bytes encryptKey;
};

/// Gives plain copies of packaged files that are stored combined with a key. With no key, which is the default, the
/// readers give the empty text and callers use the files as they are.
class EncryptMgr {
public:
    /// The key as decimal bytes with commas between them. It takes effect at `InitEncryptKey`.
    static void SetKeyText(std::string_view keyText);
    static void InitEncryptKey();
    static bool IsEncryptAsset();

    static std::string ReadEncryptFile(const std::string& path);
    /// The path of a plain copy of a packaged file. The copy is made once, and reused on later starts.
    static std::string DecryptAgentAssets(const std::string& path);

    // Packaged files have no aliases in this build.
    static std::string GetAliasResPath(const std::string& path);
    static std::string GetEncryptPath(const std::string& path);
    static void LoadAliasResPathMap();
};

}  // namespace skiff
