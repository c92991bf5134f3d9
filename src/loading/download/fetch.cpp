#include "loading/download/fetch.h"

#include <algorithm>

#include "loading/download/update_url.h"

namespace skiff {

Wait Fetch(const Ref<host::HttpRequest>& request, int timeout) {
    request->SetTimeout(timeout);
    request->Send();
    // A plain pointer, which the wait keeps in place of its own.
    return Wait::Until([request = request.Get()] { return request->IsDone(); });
}

std::string_view GetDataCacheName(std::string_view url) {
    return url.substr(static_cast<size_t>(std::max(WebGLUpdateUrl::GetRelativePathIndex(url), 0)));
}

}  // namespace skiff
