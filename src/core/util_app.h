#pragma once

#include <any>
#include <functional>
#include <string>
#include <string_view>

#include "host/base/ref.h"

namespace skiff {
namespace host {
class HttpForm;
class Texture2D;
}  // namespace host

/// One-off HTTP traffic outside the download queue, and a few services for scripts. Requests return at once, are not
/// retried, and complete on the main thread in a later frame. Time-outs are in seconds. A GET may name a local file.
class UtilApp {
public:
    /// Gets the answer's text, or the reason for the failure. It may be empty.
    using Completion = std::function<void(bool isSucc, std::string_view text)>;

    static void RequestGet(std::string_view url, int timeout) { RequestGet(url, {}, timeout); }
    static void RequestGet(std::string_view url, Completion complete, int timeout);
    /// The same, but the text is always the answer's body: a server's failure gives its body ("Not Found"), and a
    /// request that got no answer at all gives the empty text.
    static void RequestGetAnswer(std::string_view url, Completion complete, int timeout);
    /// The text is URL-escaped, as a form body is.
    static void RequestPost(std::string_view url, std::string_view postData, int timeout) {
        RequestPost(url, postData, {}, timeout);
    }
    static void RequestPost(std::string_view url, std::string_view postData, Completion complete, int timeout);
    /// Logs the outcome.
    static void RequestPostWWWForm(std::string_view url, const host::HttpForm& postData, int timeout);
    static void RequestPostWWWForm(std::string_view url, const host::HttpForm& postData, Completion complete,
                                   int timeout);
    /// Replaces the file only once the whole answer is there. Success comes with the empty text.
    static void Download(std::string_view url, std::string_view path, Completion complete, int timeout);
    /// Sends the file by PUT. False, and no completion, when it cannot be read.
    static bool Upload(std::string_view url, const std::string& path, Completion complete, int timeout);
    /// Cancels every request without completing it. Requests belong to the root object, which calls this as it goes.
    static void StopAllRequests();

    /// Values kept for the life of the process, across restarts. A key never stored gives an empty value.
    static void CacheData(std::string_view key, std::any value);
    static std::any GetCacheData(std::string_view key);

    /// Decodes a PNG or JPEG, with or without a "data:" prefix. Null only for a text that is not Base64: when the image
    /// does not decode, the texture stays `width` by `height`.
    static Ref<host::Texture2D> Base64StringToTexture(std::string_view base64Str, int width, int height);
    /// An avatar from the file cache of a web host; null when it is not there. `loadFun` is called if the image
    /// decodes, and the texture is 1 by 1 if it does not.
    static Ref<host::Texture2D> LoadHeadRawImage(std::string_view url, const std::function<void()>& loadFun);

    /// This platform cannot sign: it logs that and gives the empty text.
    static std::string SHA256WithRSA(std::string_view contentForSign, std::string_view privateKey);
};

}  // namespace skiff
