/*
 * Gives the fuzz programs their shared set-up: a silent log, sectioned files built in memory, and
 * a scratch folder. The folder and the string pool are process-wide, so they carry over from one
 * input to the next.
 */
#include "fuzz/harness.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/base/log.h"
#include "loading/download/update_url.h"
#include "loading/init_config.h"
#include "pack/formats.h"

namespace skiff::fuzz {

void Quiet() {
    static const bool isQuiet = [] {
        Log::SetEnabled(false);
        return true;
    }();
    (void)isQuiet;
}

Bytes OneSectionFile(int count, int type, ByteSpan body) {
    pack::SectionTable table;
    // A type outside 0 to count - 1 matches no entry, so every section stays empty.
    for (int entry = 0; entry < count; ++entry) table.Add(entry, entry == type ? body : ByteSpan());
    return table.Write();
}

const std::string& ScratchFolder() {
    // Never destroyed, so that it outlives the exit handler that removes it.
    static const std::string& folder = *new std::string([] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("skiff-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        // Registered within the one-time initializer; by exit the string exists, so the handler's
        // call just returns it.
        std::atexit([] { std::filesystem::remove_all(ScratchFolder()); });
        return path.string();
    }());
    return folder;
}

ByteSpan ReadStringPool(ByteSpan input) {
    uint32_t poolSize = 0;
    if (input.size() >= sizeof(poolSize)) std::memcpy(&poolSize, input.data(), sizeof(poolSize));
    // The size test comes first so the subtraction cannot wrap. With 10 bytes, a poolSize of 6
    // fits exactly and 7 returns the input whole.
    if (input.size() < sizeof(poolSize) || poolSize > input.size() - sizeof(poolSize)) return input;
    pack::SectionTable table;
    table.Add(ToUnderlying(WebGLInitCfgLzmaBundle::SerializeID::StringPool), input.subspan(sizeof(poolSize), poolSize));
    // The pool is read only for a new asset version.
    WebGLUpdateUrl::SetIsInitConfigRead(false);
    WebGLInitCfgLzmaBundle::ReadPayload(table.Write());
    return input.subspan(sizeof(poolSize) + poolSize);
}

}  // namespace skiff::fuzz
