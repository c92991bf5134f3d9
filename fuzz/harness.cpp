#include "fuzz/harness.h"

#include "host/base/log.h"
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
    for (int entry = 0; entry < count; ++entry) table.Add(entry, entry == type ? body : ByteSpan());
    return table.Write();
}

}  // namespace skiff::fuzz
