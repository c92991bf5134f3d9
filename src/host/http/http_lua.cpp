#include "host/http/request.h"
#include "host/lua/binding.h"

namespace skiff {

using host::HttpForm;
using host::HttpRequest;

void BindHttp(lua::State& state) {
    lua::Class<HttpForm>(state, "OrvelEngine.WebForm")
        .Constructor<>()
        .Method<&HttpForm::AddField>("AddField")
        .Method<&HttpForm::AddBinaryData>("AddBinaryData")
        .Defaults("", "");

    lua::Class<HttpRequest>(state, "OrvelEngine.WebRequest")
        .Function("Get",
                  [](std::string_view url) {
                      const Ref<HttpRequest> request = HttpRequest::Get(url);
                      request->AllowLocalFiles();
                      return request;
                  })
        .Function("Post", [](std::string_view url, std::string_view text) { return HttpRequest::Post(url, text); })
        .Function("Post", [](std::string_view url, const HttpForm& form) { return HttpRequest::Post(url, form); })
        .Function<&HttpRequest::Put>("Put")
        .Function<&host::EscapeUrl>("EscapeUrl")
        .Method<&HttpRequest::Send>("Send")
        .Method<&HttpRequest::Abort>("Abort")
        .Property<&HttpRequest::GetTimeout, &HttpRequest::SetTimeout>("timeout")
        .Property<&HttpRequest::GetUrl>("url")
        .Property<&HttpRequest::IsDone>("isDone")
        .Property<&HttpRequest::IsSuccess>("isSuccess")
        .Property<&HttpRequest::GetError>("error")
        .Property<&HttpRequest::GetResponseCode>("responseCode")
        .Property<&HttpRequest::GetDownloadProgress>("downloadProgress")
        .Property<&HttpRequest::GetData>("data")
        .Property<&HttpRequest::GetText>("text");
}

}  // namespace skiff
