/*
 * Answers for a host that keeps nothing: lookups miss, sizes and copied byte counts are zero, and
 * writes and transfers are dropped.
 */
#include "loading/host_load.h"

#include "host/bundle/asset_bundle.h"

namespace skiff {

bool IWebGLLoad::IsExistABInWxCache(std::string_view, std::string_view) {
    return false;
}
bool IWebGLLoad::IsExistFileInWxCache(std::string_view) {
    return false;
}
bool IWebGLLoad::IsExistLzmaDecompressInWxCache(std::string_view, int& fileSize) {
    // Set even on a miss, so the caller does not go on with an old value.
    fileSize = 0;
    return false;
}
Ref<host::AssetBundle> IWebGLLoad::TryLoadABInWxCache(std::string_view, std::string_view, std::string_view, bool, int) {
    return nullptr;
}
int IWebGLLoad::TryLoadBytesInWxCache(std::string_view, std::span<uint8_t>) {
    return 0;
}
int IWebGLLoad::TryLoadLzmaDecompressInWxCache(std::string_view, std::span<uint8_t>) {
    return 0;
}
void IWebGLLoad::WriteDecompressLzmaBytesInWxCache(std::string_view, std::string_view, ByteSpan) {}
// Here and in `DownLoadFile` the callback is never called, so no caller may wait for it to go on.
void IWebGLLoad::UploadFile(std::string_view, std::string_view, std::string_view, ReportCallback) {}
int IWebGLLoad::GetWxFileSize(std::string_view) {
    return 0;
}
void IWebGLLoad::DownLoadFile(std::string_view, ReportCallback) {}
std::string IWebGLLoad::GetReportTitle() {
    return {};
}

}  // namespace skiff
