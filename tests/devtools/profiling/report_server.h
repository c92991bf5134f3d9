#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "host/loop/time.h"
#include "loading/download/download_queue.h"
#include "loading/host_load.h"

namespace skiff::test {

/// A report server in the test's process: it keeps what is uploaded and answers when the test says so, as a real
/// one answers in a later frame. Downloads read back what was uploaded, or "Not Found".
class ReportServer final : public IWebGLLoad {
public:
    struct Upload {
        std::string name;
        std::string content;
        std::string mimeType;
    };

    /// Stops the clock too, so that spans and frames last exactly what a test says.
    ReportServer() {
        WebGLProfiles::ForgetSettings();
        WebGLLoadUtility::SetWebGlLoadInterface(this);
        host::Clock::UseManual(0);
    }
    /// Leaves nothing for the next test of the program: no recorders and the clock running again.
    ~ReportServer() override {
        WebGLLoadUtility::SetWebGlLoadInterface(nullptr);
        WebGLProfiles::ForgetSettings();
        host::Clock::UseReal();
    }

    void UploadFile(std::string_view fileName, std::string_view content, std::string_view mimeType,
                    ReportCallback callback) override {
        uploads.push_back({std::string(fileName), std::string(content), std::string(mimeType)});
        files[std::string(fileName)] = std::string(content);
        pending.push_back([this, callback = std::move(callback)] {
            if (callback) callback(isUploadSucc, isUploadSucc ? "ok" : "refused");
        });
    }
    std::string GetReportTitle() override { return title; }

    /// Answers every request so far, and those that the answers make, until none is left.
    void AnswerAll() {
        while (!pending.empty()) {
            auto answer = std::move(pending.front());
            pending.pop_front();
            answer();
        }
    }
    /// The last upload of the file, or null.
    const std::string* Find(std::string_view name) const {
        const auto found = files.find(std::string(name));
        return found == files.end() ? nullptr : &found->second;
    }
    int CountUploads(std::string_view name) const {
        int count = 0;
        for (const Upload& upload : uploads) count += upload.name == name;
        return count;
    }

    std::string title = "t";
    bool isUploadSucc = true;
    std::vector<Upload> uploads;
    std::map<std::string, std::string> files;
    std::deque<std::function<void()>> pending;
};

/// Moves the frame time base on: one more frame, `seconds` later on the manual clock.
inline void NextFrame(double seconds = 1.0 / 60) {
    if (!host::Clock::IsManual()) host::Clock::UseManual(0);
    host::Clock::Advance(seconds);
    ++SRPTime::frameCount;
}

}  // namespace skiff::test
