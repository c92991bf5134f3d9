#pragma once

#include <string_view>

#include "host/http/request.h"
#include "host/loop/routine.h"

// What every kind of download shares.
namespace skiff {

/// Sends the request, and gives the wait for its end: `co_await Fetch(request, timeout)`. The awaiting routine holds
/// the request, so that stopping the routine cancels it. A wait rather than a routine of its own, since every download
/// passes here.
Wait Fetch(const Ref<host::HttpRequest>& request, int timeout);

/// Where the disk cache keeps downloaded bytes: the URL below the update URL that it is under, its query included, or
/// the whole URL when it is under neither. The cache refuses a name that would lead out of its folder.
std::string_view GetDataCacheName(std::string_view url);

}  // namespace skiff
