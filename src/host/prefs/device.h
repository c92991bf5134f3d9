#pragma once

#include <string>

#include "host/math/rect.h"

namespace skiff::host {

/// Facts about the machine and the installed application. They are read from the system on first use, and can be
/// overwritten to pose as another device.
struct Device {
    static Device& Get();
    /// The part of the screen that nothing covers, in pixels from the bottom-left corner: on a desktop, all of it.
    static Rect GetSafeArea();

    std::string platformName;
    std::string model;
    std::string operatingSystem;
    std::string processorType;
    int memoryMegabytes = 0;
    bool isMobile = false;
    /// Running inside a development environment.
    bool isEditor = false;
    std::string applicationVersion = "1.0.0";
};

}  // namespace skiff::host
