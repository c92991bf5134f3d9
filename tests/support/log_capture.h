#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/base/log.h"

namespace skiff::test {

/// Keeps the lines that are logged while it lives.
class LogCapture {
public:
    LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture();

    /// How many lines contain the text.
    int Count(std::string_view text) const;
    /// How many lines of that level contain the text.
    int Count(std::string_view text, LogLevel level) const;
    bool Has(std::string_view text) const { return Count(text) > 0; }
    const std::vector<std::string>& GetLines() const { return lines; }
    void Clear() {
        lines.clear();
        levels.clear();
    }

private:
    std::vector<std::string> lines;
    std::vector<LogLevel> levels;
};

}  // namespace skiff::test
