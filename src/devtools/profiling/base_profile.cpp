#include "devtools/profiling/base_profile.h"

#include "loading/download/download_queue.h"
#include "loading/host_load.h"

namespace skiff {

void WebGLBaseProfile::GenerateReport(std::string& /*builder*/, ReportCallback callback) {
    if (callback) callback(true, "");
}

void UploadProfileFile(std::string_view fileName, std::string_view content, std::string_view mimeType,
                       WebGLBaseProfile::ReportCallback callback) {
    WebGLLoadUtility::GetWebGlLoadInterface().UploadFile(fileName, content, mimeType, std::move(callback));
}

}  // namespace skiff
