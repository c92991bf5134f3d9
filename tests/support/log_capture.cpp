#include "support/log_capture.h"

#include <algorithm>

#include "host/base/log.h"

namespace skiff::test {

LogCapture::LogCapture() {
    Log::OnMessage().Add(this, [this](LogLevel, std::string_view text) { lines.emplace_back(text); });
}

LogCapture::~LogCapture() {
    Log::OnMessage().Remove(this);
}

int LogCapture::Count(std::string_view text) const {
    return static_cast<int>(
        std::ranges::count_if(lines, [text](const std::string& line) { return line.find(text) != line.npos; }));
}

}  // namespace skiff::test
