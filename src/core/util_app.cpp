#include "core/util_app.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/string_utility.h"
#include "host/base/files.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "host/gfx/texture.h"
#include "host/http/request.h"
#include "host/loop/routine.h"
#include "loading/cache/shared_buffers.h"
#include "loading/download/download_queue.h"
#include "loading/host_load.h"
#include "loading/login_log.h"

namespace skiff {
namespace {

using host::HttpRequest;
using Finished = std::function<void(const HttpRequest&)>;

struct State {
    StringMap<std::any> cacheDataDic;
};
State state;

Routine AwaitRequest(Ref<HttpRequest> request, Finished finished) {
    request->Send();
    co_await Wait::Until([&] { return request->IsDone(); });
    finished(*request);
}

void Run(Ref<HttpRequest> request, int timeout, Finished finished) {
    request->SetTimeout(timeout);
    request->AllowLocalFiles();
    Routines::Start(&state, AwaitRequest(std::move(request), std::move(finished)));
}

Ref<HttpRequest> MakeGet(std::string_view url) {
    if (WebGLLoginLog::isOpenLog) WebGLLoginLog::LogWWW(Format("[UtilApp] WWW : {0}", url), 0);
    return HttpRequest::Get(url);
}

void LogPost(std::string_view url, std::string_view postData) {
    if (WebGLLoginLog::isOpenLog) WebGLLoginLog::LogWWW(Format("[UtilApp] WWW : {0}, {1}", url, postData), 0);
}

Ref<HttpRequest> MakePost(std::string_view url, std::string_view text) {
    LogPost(url, text);
    return HttpRequest::Post(url, text);
}

Ref<HttpRequest> MakePost(std::string_view url, const host::HttpForm& form) {
    LogPost(url, "HttpForm");
    return HttpRequest::Post(url, form);
}

Finished WithText(UtilApp::Completion complete) {
    return [complete = std::move(complete)](const HttpRequest& request) {
        if (complete) complete(request.IsSuccess(), request.IsSuccess() ? request.GetText() : request.GetError());
    };
}

void LogFormOutcome(const HttpRequest& request) {
    if (request.IsSuccess()) {
        Log::Error("RequestPost成功 {0}", request.GetUrl());
    } else {
        Log::Error("RequestPost失败! {0} result:{1} error:{2}", request.GetUrl(), request.GetResult(),
                   request.GetError());
    }
}

/// Gives the reason for a failure; none when the file was written.
std::optional<std::string> SaveAnswer(const HttpRequest& request, const std::string& path) {
    if (!request.IsSuccess()) return request.GetError();
    if (host::WriteFile(path, request.GetData())) return std::nullopt;
    Log::Error("DownloadHelper Exception:{0}: {1}", path, std::strerror(errno));
    return "Exception";
}

}  // namespace

void UtilApp::RequestGet(std::string_view url, Completion complete, int timeout) {
    Run(MakeGet(url), timeout, WithText(std::move(complete)));
}

void UtilApp::RequestGetAnswer(std::string_view url, Completion complete, int timeout) {
    Run(MakeGet(url), timeout, [complete = std::move(complete)](const HttpRequest& request) {
        if (complete) complete(request.IsSuccess(), request.GetText());
    });
}

void UtilApp::RequestPost(std::string_view url, std::string_view postData, Completion complete, int timeout) {
    Run(MakePost(url, postData), timeout, WithText(std::move(complete)));
}

void UtilApp::RequestPostWWWForm(std::string_view url, const host::HttpForm& postData, int timeout) {
    Run(MakePost(url, postData), timeout, &LogFormOutcome);
}

void UtilApp::RequestPostWWWForm(std::string_view url, const host::HttpForm& postData, Completion complete,
                                 int timeout) {
    Run(MakePost(url, postData), timeout, WithText(std::move(complete)));
}

void UtilApp::Download(std::string_view url, std::string_view path, Completion complete, int timeout) {
    Run(MakeGet(url), timeout, [path = std::string(path), complete = std::move(complete)](const HttpRequest& request) {
        const std::optional<std::string> failure = SaveAnswer(request, path);
        if (complete) complete(!failure, failure.value_or(""));
    });
}

bool UtilApp::Upload(std::string_view url, const std::string& path, Completion complete, int timeout) {
    const std::optional<Bytes> content = host::ReadFile(path);
    if (!content) {
        Log::Error("Upload Exception:{0}: {1}", path, std::strerror(errno));
        return false;
    }
    Run(HttpRequest::Put(url, *content), timeout, WithText(std::move(complete)));
    return true;
}

void UtilApp::StopAllRequests() {
    Routines::StopAll(&state);
}

void UtilApp::CacheData(std::string_view key, std::any value) {
    state.cacheDataDic[std::string(key)] = std::move(value);
}

std::any UtilApp::GetCacheData(std::string_view key) {
    const auto entry = state.cacheDataDic.find(key);
    return entry == state.cacheDataDic.end() ? std::any() : entry->second;
}

Ref<host::Texture2D> UtilApp::Base64StringToTexture(std::string_view base64Str, int width, int height) try {
    const Bytes file = StringUtil::FromBase64Bytes(
        ReplaceAll(ReplaceAll(base64Str, "data:image/png;base64,", ""), "data:image/jpg;base64,", ""));
    const auto texture = MakeRef<host::Texture2D>(width, height, host::TextureFormat::RGBA32);
    texture->LoadImage(file);
    return texture;
} catch (const std::exception& exception) {
    Log::Error("[Base64StringToTexture] Fail {0}", exception.what());
    return nullptr;
}

Ref<host::Texture2D> UtilApp::LoadHeadRawImage(std::string_view url, const std::function<void()>& loadFun) {
    IWebGLLoad& hostCache = WebGLLoadUtility::GetWebGlLoadInterface();
    int size = 0;
    if (!hostCache.IsExistLzmaDecompressInWxCache(url, size) || size <= 0) return nullptr;

    const auto buffer = WebGLSharedBuffers::Allocate(size, "LoadHeadRawImage");
    const int copied = std::clamp(hostCache.TryLoadBytesInWxCache(url, buffer->GetBytes()), 0, size);
    const auto texture = MakeRef<host::Texture2D>(1, 1, host::TextureFormat::RGB24);
    const bool isDecoded = texture->LoadImage(buffer->GetBytes().first(static_cast<size_t>(copied)));
    WebGLSharedBuffers::Release(buffer, WebGLSharedBuffers::DestroyType::Immediate);
    if (isDecoded && loadFun) loadFun();
    return texture;
}

std::string UtilApp::SHA256WithRSA(std::string_view, std::string_view) {
    Log::Error("[UtilApp.SHA256WithRSA] 其他平台没导出这个dll，不能使用SHA256WithRSA");
    return {};
}

}  // namespace skiff
