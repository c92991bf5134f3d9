#include "loading/download/fetch.h"

#include "loading/download/update_url.h"

namespace skiff {

Wait Fetch(const Ref<host::HttpRequest>& request, int timeout) {
    request->SetTimeout(timeout);
    request->Send();
    // A plain pointer, which the wait keeps in place of its own.
    return Wait::Until([request = request.Get()] { return request->IsDone(); });
}

std::optional<std::string_view> GetCacheName(std::string_view url) {
    const int start = WebGLUpdateUrl::GetRelativePathIndex(url);
    if (start < 0 || url.find('?') != std::string_view::npos) return std::nullopt;
    return url.substr(static_cast<size_t>(start));
}

}  // namespace skiff
