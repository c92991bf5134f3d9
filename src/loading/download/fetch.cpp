#include "loading/download/fetch.h"

#include "loading/download/update_url.h"

namespace skiff {

Routine Fetch(Ref<host::HttpRequest> request, int timeout) {
    request->SetTimeout(timeout);
    request->Send();
    while (!request->IsDone()) co_await Wait::NextFrame();
}

std::optional<std::string_view> GetCacheName(std::string_view url) {
    const int start = WebGLUpdateUrl::GetRelativePathIndex(url);
    if (start < 0 || url.find('?') != std::string_view::npos) return std::nullopt;
    return url.substr(static_cast<size_t>(start));
}

}  // namespace skiff
