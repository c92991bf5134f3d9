// The preferences file, read as a start reads it, and its values asked for as each type. When the input's first byte
// is odd the rest is the whole file; otherwise the rest is the file's entries, behind the signature and checksum that
// the store writes, so that inputs get past them.

#include <lzma.h>

#include <cstring>
#include <string>

#include "fuzz/harness.h"
#include "host/base/files.h"
#include "host/prefs/folders.h"
#include "host/prefs/preferences.h"

namespace skiff::fuzz {
namespace {

constexpr std::string_view kSignature = "SkiffPrefs1\n";

std::string FileOf(ByteSpan input) {
    if (input.empty()) return "";
    const std::string_view rest = AsText(input.subspan(1));
    if (input[0] & 1) return std::string(rest);
    const uint32_t checksum = lzma_crc32(input.data() + 1, rest.size(), 0);
    std::string file(kSignature);
    file.append(reinterpret_cast<const char*>(&checksum), sizeof(checksum));
    return file.append(rest);
}

}  // namespace
}  // namespace skiff::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    host::Folders::SetPersistent(fuzz::ScratchFolder());
    host::WriteTextFile(host::Preferences::GetFilePath(), fuzz::FileOf(fuzz::Input(data, size)));
    host::Preferences::Load();
    for (const std::string_view key : {"name", "transport", "volume", ""}) {
        host::Preferences::HasKey(key);
        host::Preferences::GetInt(key, 0);
        host::Preferences::GetFloat(key, 0);
        host::Preferences::GetString(key, "");
    }
    return 0;
}
