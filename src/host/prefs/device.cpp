/*
 * Gathers facts about the machine from `uname`, `sysconf` and files under /sys and /proc, once at
 * first use, into one shared record that callers can overwrite.
 */
#include "host/prefs/device.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

#include "host/base/format.h"
#include "host/base/text.h"
#include "host/loop/window.h"

namespace skiff::host {
namespace {

std::string ReadModel() {
    std::string line;
    std::getline(std::ifstream("/sys/devices/virtual/dmi/id/product_name"), line);
    // A missing file leaves the line empty, just as a blank one does.
    return Trim(line).empty() ? "PC" : std::string(Trim(line));
}

std::string ReadProcessorType(std::string_view fallback) {
    std::ifstream file("/proc/cpuinfo");
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("model name")) return std::string(Trim(line.substr(line.find(':') + 1)));
    }
    // Reached when no line names a model; the caller passes the machine's architecture.
    return std::string(fallback);
}

Device ReadDevice() {
    utsname system{};
    uname(&system);
    // Memory is pages times bytes a page, shifted to megabytes: 4194304 pages of 4096 bytes give
    // 16384.
    return {.platformName = system.sysname,
            .model = ReadModel(),
            .operatingSystem = Format("{0} {1}", +system.sysname, +system.release),
            .processorType = ReadProcessorType(system.machine),
            .memoryMegabytes = static_cast<int>(sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGESIZE) >> 20)};
}

}  // namespace

Device& Device::Get() {
    static Device device = ReadDevice();
    return device;
}

Rect Device::GetSafeArea() {
    const Vector2Int size = Window::GetSize();
    return {0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
}

}  // namespace skiff::host
