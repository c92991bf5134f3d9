// A downloaded Lua bundle's joined body: its first byte says whether the files are compressed, the rest is the body,
// whose files are all read and then compacted away.

#include <cstring>
#include <string>
#include <vector>

#include "app/lua/bundle_body.h"
#include "core/streams/mem_stream.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    if (size == 0) return 0;
    NativeArray<uint8_t> bytes = AllocateLuaBytes(static_cast<int>(size - 1), Allocator::Persistent);
    if (size > 1) std::memcpy(bytes.AsSpan().data(), data + 1, size - 1);
    try {
        LuaBundleBody body(std::move(bytes), data[0] & 1);
        const std::vector<std::string> names = body.GetLuaNames();
        for (const std::string& name : names) {
            body.Load(name);
            body.TryCompactionBuffer(0.5f);
        }
        body.TryCompactionBuffer(0);
        for (const std::string& name : names) body.Load(name);
    } catch (const ReadError&) {
    }
    return 0;
}
