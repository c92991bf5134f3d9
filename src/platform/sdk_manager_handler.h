#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/base/text.h"
#include "host/lua/reference.h"
#include "host/scene/component.h"
#include "host/script/page.h"

namespace skiff {

class JsonObject;

/// The engine's end of a page's channel SDK. Requests carry the id of a waiting callback, and the page answers with a
/// message "GetZQCallbackResult" to the persistent object of this class's name.
class ZQSDKManagerHandler final : public host::Behaviour, public host::MessageReceiver {
public:
    /// One of ours or a script's. A script's counts as not set once its Lua state is closed.
    struct Callback {
        explicit operator bool() const { return native || script; }

        std::function<void(std::string_view res)> native;
        lua::Function script;
    };

    static ZQSDKManagerHandler& Instance();

    // These three do nothing in a build without the SDK.
    /// Keeps the callback that it has, if it has one.
    void SetNavigaCallBack(Callback option);
    void PostFunMessage(std::string_view funName, std::string_view arg, Callback option);
    void SetQueryData(std::string_view str);

    /// While one callback waits for a copy, another is not kept.
    void copyToClipboard(std::string_view txt, Callback option);
    void OpenWebView(std::string_view url);
    void SetBuglyMsg(std::string_view msg);
    bool IsQQ() const;

    /// Parsed once; null when the page gives an empty text. Throws when that is not JSON.
    std::shared_ptr<const JsonObject> GetSdkConfig();
    std::string GetSdkConfigJsonStr() const;
    void ClearSdkConfig() { sdkConfig.reset(); }

    /// Takes {"callbackId", "type", "res"}. Type "complete" calls the callback and keeps it, "delete" only drops it,
    /// and any other does both. Throws when `msg` is not such an object.
    void GetZQCallbackResult(std::string_view msg);
    bool ReceiveMessage(std::string_view message, std::string_view argument) override;

private:
    void WaitOnce(std::string_view callbackId, Callback callback);
    std::string MakeCallbackId() const;

    std::shared_ptr<const JsonObject> sdkConfig;
    StringMap<Callback> ZQCallbackResultList;
    // Until a request first waits, no answer can be ours, so none is even read.
    bool isCallbackListMade = false;
};

}  // namespace skiff
