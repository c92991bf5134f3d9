/*
 * Supplies the default report step for recorders and the file transfers they share. The all-device
 * download is a chain of callbacks: the ignore list is fetched and parsed first, and only its
 * answer starts the summary request, whose answer calls `merge`. Each run ends in either `failed`
 * or `merge`.
 */
#include "devtools/profiling/base_profile.h"

#include "devtools/profiling/profiles.h"
#include "host/base/text.h"
#include "loading/download/download_queue.h"
#include "loading/host_load.h"

namespace skiff {

// Answers before returning, so a caller must have its own state ready before the call.
void WebGLBaseProfile::GenerateReport(std::string& /*builder*/, ReportCallback callback) {
    if (callback) callback(true, "");
}

void DownloadAllDeviceFiles(std::string_view ignoreFile, std::string_view summaryFile, AllDeviceMerge merge,
                            WebGLBaseProfile::ReportCallback failed,
                            std::function<void(const std::vector<std::string>&)> ignoreArrived) {
    // The file name is copied into a string because the view may have expired when the answer
    // arrives.
    WebGLProfiles::DownloadFile(
        ignoreFile, [summaryFile = std::string(summaryFile), merge = std::move(merge), failed = std::move(failed),
                     ignoreArrived = std::move(ignoreArrived)](bool isSucc, std::string_view text) mutable {
            // A missing list is no failure: it passes on with no names, and the summary is still
            // requested.
            if (!isSucc && text != kNotFoundAnswer) {
                if (failed) failed(false, std::string(kIgnoreDownloadFailure).append(text));
                return;
            }
            std::vector<std::string> ignoreNames;
            if (isSucc) {
                const std::vector<std::string_view> lines = Split(text, '\n');
                // Starts at 1 to skip the header: "head\nfoo\n\nbar" yields foo and bar.
                for (size_t index = 1; index < lines.size(); ++index) {
                    if (!Trim(lines[index]).empty()) ignoreNames.emplace_back(lines[index]);
                }
            }
            if (ignoreArrived) ignoreArrived(ignoreNames);
            WebGLProfiles::DownloadFile(summaryFile, [ignoreNames = std::move(ignoreNames), merge = std::move(merge),
                                                      failed = std::move(failed)](bool isSucc, std::string_view text) {
                if (!isSucc && text != kNotFoundAnswer) {
                    if (failed) failed(false, "下载汇总记录失败，" + std::string(text));
                    return;
                }
                // A missing summary becomes an empty view, so the server's "Not Found" is never
                // parsed as data.
                merge(std::move(ignoreNames), isSucc ? text : std::string_view());
            });
        });
}

void UploadProfileFile(std::string_view fileName, std::string_view content, std::string_view mimeType,
                       WebGLBaseProfile::ReportCallback callback) {
    WebGLLoadUtility::GetWebGlLoadInterface().UploadFile(fileName, content, mimeType, std::move(callback));
}

}  // namespace skiff
