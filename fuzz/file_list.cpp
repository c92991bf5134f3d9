// The list of files that the application package holds, read as a start reads it, plainly or, when the input's first
// byte is odd, stored combined with the packaged files' key; each of its lines is then asked for as a packaged file,
// whose path must stay inside the package.

#include <cstdlib>
#include <string>

#include "fuzz/harness.h"
#include "host/base/files.h"
#include "host/base/text.h"
#include "host/prefs/folders.h"
#include "loading/cache/encrypt.h"
#include "loading/cache/load_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    if (size == 0) return 0;
    const std::string& packaged = fuzz::ScratchFolder();
    host::Folders::SetPackaged(packaged);
    host::Folders::SetPersistent(packaged + "/data");
    const bool isEncrypted = data[0] & 1;
    EncryptMgr::SetKeyText(isEncrypted ? "7,13,200" : "");
    EncryptMgr::InitEncryptKey();
    // Stored combined with the key, so that what is read is the input.
    const std::string_view list = AsText(fuzz::Input(data + 1, size - 1));
    Bytes file(list.begin(), list.end());
    constexpr uint8_t kKey[] = {7, 13, 200};
    EncryptStream stream;
    if (isEncrypted) stream.SetEncryptKey(kKey);
    stream.Write(packaged + "/file_list.txt", file);
    WebGLLoadCache::Initialize();
    for (std::string_view line : Split(list, '\n')) {
        if (!line.starts_with("AssetBundle/")) continue;
        line.remove_prefix(std::string_view("AssetBundle/").size());
        const std::string path = WebGLLoadCache::GetStreamingAssetPath(line);
        if (!path.empty() && !host::IsInsideFolder(packaged, path)) std::abort();
    }
    WebGLLoadCache::Clear();
    return 0;
}
