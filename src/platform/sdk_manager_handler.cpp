#include "platform/sdk_manager_handler.h"

#include <nlohmann/json.hpp>

#include "core/json/json.h"
#include "host/base/log.h"
#include "host/math/random.h"
#include "host/scene/game_object.h"
#include "platform/channel_agent.h"

namespace skiff {
namespace {

using host::Page;

constexpr const char* kNavigationId = "navigaCallBack";
constexpr const char* kClipboardId = "JS_ZQ_CopyToClipboard";
constexpr const char* kDefaultConfig =
    R"({"pkg":"1.0","channelid":"dev","queryUrl":"https://query.skiff.example/dev/query.php",)"
    R"("loadingImgUrl":"https://cdn.skiff.example/loading.jpg","loginImgUrl":"","logoImgUrl":"",)"
    R"("data":{"quickChannelCode":"0000","abc":"0000"}})";

struct ZQJSCallback {
    std::string callbackId;
    std::string type;
    std::string res;
};

ZQJSCallback ReadAnswer(std::string_view text) {
    // The parser's own errors quote the text, which may hold a login token.
    const nlohmann::json answer = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!answer.is_object()) throw std::invalid_argument("the answer is not a JSON object");
    const auto member = [&](const char* name) -> std::string {
        const auto found = answer.find(name);
        if (found == answer.end() || found->is_null()) return {};
        return found->is_string() ? found->get<std::string>() : found->dump();
    };
    return {member("callbackId"), member("type"), member("res")};
}

Ref<ZQSDKManagerHandler> instance;

}  // namespace

ZQSDKManagerHandler& ZQSDKManagerHandler::Instance() {
    if (!instance) {
        host::GameObject* object = host::GameObject::Create("ZQSDKManagerHandler");
        instance = object->AddComponent<ZQSDKManagerHandler>();
        object->MakePersistent();
    }
    return *instance;
}

void ZQSDKManagerHandler::SetNavigaCallBack(Callback option) {
    if (!WebGLChannelAgent::NeedSDK()) return;
    WaitOnce(kNavigationId, std::move(option));
    Page::Call("JS_ZQ_SetNavigaCallBack", {kNavigationId});
}

void ZQSDKManagerHandler::PostFunMessage(std::string_view funName, std::string_view arg, Callback option) {
    if (!WebGLChannelAgent::NeedSDK()) return;
    const std::string callbackId = option ? MakeCallbackId() : "";
    WaitOnce(callbackId, std::move(option));
    Page::Call("JS_ZQ_PostFunMessage", {std::string(funName), std::string(arg), callbackId});
}

void ZQSDKManagerHandler::SetQueryData(std::string_view str) {
    if (WebGLChannelAgent::NeedSDK()) Page::Call("JS_ZQ_SetQueryData", {std::string(str)});
}

void ZQSDKManagerHandler::copyToClipboard(std::string_view txt, Callback option) {
    WaitOnce(kClipboardId, std::move(option));
    Page::Call("JS_ZQ_CopyToClipboard", {std::string(txt), kClipboardId});
}

void ZQSDKManagerHandler::OpenWebView(std::string_view url) {
    Page::Call("JS_ZQ_OpenWebView", {std::string(url)});
}

void ZQSDKManagerHandler::SetBuglyMsg(std::string_view msg) {
    Page::Call("JS_ZQ_SetBuglyMsg", {std::string(msg)});
}

bool ZQSDKManagerHandler::IsQQ() const {
    return Page::Call("JS_ZQ_IS_QQ") == "true";
}

std::shared_ptr<const JsonObject> ZQSDKManagerHandler::GetSdkConfig() {
    if (sdkConfig) return sdkConfig;
    const std::string text = GetSdkConfigJsonStr();
    if (text.empty()) {
        Log::Error("[ZQSDKManagerHandler] 获取到的Json为空，请检查{0}:{1}:{2}", false, true, text);
    } else {
        sdkConfig = std::dynamic_pointer_cast<const JsonObject>(std::shared_ptr(JsonConvert::AnalysisJson(text)));
    }
    return sdkConfig;
}

std::string ZQSDKManagerHandler::GetSdkConfigJsonStr() const {
    return Page::Call("JS_ZQ_GetSdkConfig").value_or(kDefaultConfig);
}

void ZQSDKManagerHandler::GetZQCallbackResult(std::string_view msg) {
    if (!WebGLChannelAgent::NeedSDK() || msg.empty() || !isCallbackListMade) return;
    const ZQJSCallback answer = ReadAnswer(msg);
    const auto waiting = ZQCallbackResultList.find(answer.callbackId);
    if (waiting == ZQCallbackResultList.end()) return;

    // Dropped before the call, so that the callback can wait under the same id again.
    const Callback callback = waiting->second;
    if (answer.type != "complete") ZQCallbackResultList.erase(waiting);
    if (answer.type == "delete") return;
    if (callback.native) callback.native(answer.res);
    callback.script.Call(answer.res);
}

bool ZQSDKManagerHandler::ReceiveMessage(std::string_view message, std::string_view argument) {
    if (message != "GetZQCallbackResult") return false;
    GetZQCallbackResult(argument);
    return true;
}

void ZQSDKManagerHandler::WaitOnce(std::string_view callbackId, Callback callback) {
    isCallbackListMade = true;
    std::erase_if(ZQCallbackResultList, [](const auto& entry) { return !entry.second; });
    if (callback) ZQCallbackResultList.emplace(callbackId, std::move(callback));
}

std::string ZQSDKManagerHandler::MakeCallbackId() const {
    for (size_t count = ZQCallbackResultList.size();; ++count) {
        std::string id = Format("{0}", static_cast<float>(count) + Random::Range(0.0f, 1.0f));
        if (!ZQCallbackResultList.contains(id)) return id;
    }
}

}  // namespace skiff
