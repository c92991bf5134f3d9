#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <span>

namespace skiff::test {

/// How many of the pages under `bytes` this process has in memory, as the system's page table says.
inline int CountMappedPages(std::span<const uint8_t> bytes) {
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    int count = 0;
    for (uintptr_t at = reinterpret_cast<uintptr_t>(bytes.data()) & ~(pageSize - 1);
         at < reinterpret_cast<uintptr_t>(bytes.data() + bytes.size()); at += pageSize) {
        uint64_t entry = 0;
        if (pread(map, &entry, sizeof(entry), static_cast<off_t>(at / pageSize * sizeof(entry))) == sizeof(entry))
            count += static_cast<int>(entry >> 63);
    }
    close(map);
    return count;
}

}  // namespace skiff::test
