/*
 * Records log messages through a listener registered under the object's own address, which the
 * destructor uses to remove it, and counts those containing a text.
 */
#include "support/log_capture.h"

#include <algorithm>

#include "host/base/log.h"

namespace skiff::test {

LogCapture::LogCapture() {
    Log::OnMessage().Add(this, [this](LogLevel level, std::string_view text) {
        // Both lists grow together, since `Count` pairs a line with its level by index.
        lines.emplace_back(text);
        levels.push_back(level);
    });
}

LogCapture::~LogCapture() {
    Log::OnMessage().Remove(this);
}

int LogCapture::Count(std::string_view text) const {
    return static_cast<int>(
        std::ranges::count_if(lines, [text](const std::string& line) { return line.find(text) != line.npos; }));
}

int LogCapture::Count(std::string_view text, LogLevel level) const {
    int count = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) count += levels[i] == level && lines[i].find(text) != lines[i].npos;
    return count;
}

}  // namespace skiff::test
