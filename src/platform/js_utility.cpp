/*
 * Passes the engine's requests to functions of the page, found by the name given to `Page::Call`.
 * Numbers go out as formatted text, and answers come back as optional text that is parsed here. No
 * state is kept, so the calls need no order among themselves.
 */
#include "platform/js_utility.h"

#include "app/game_root.h"
#include "host/base/format.h"
#include "host/base/text.h"
#include "host/script/page.h"
#include "platform/platform_device.h"

namespace skiff {

using host::Page;

int WebGLJSUtility::WebJS_GetPlatformNameId() {
    return ParseInt(Page::Call("WebJS_GetPlatformNameId").value_or("")).value_or(0);
}

// The default replaces only a missing answer; a text from the page is returned as it is.
std::string WebGLJSUtility::GetPlatformName() {
    return Page::Call("GetPlatformName").value_or(std::string(WebGLDevice::PlatformName::pcWeb));
}

// 0 stands for "no usable answer", so a caller must test for it before dividing by the ratio.
float WebGLJSUtility::WebJS_GetDevicePixelRatio() {
    return ParseFloat(Page::Call("WebJS_GetDevicePixelRatio").value_or("")).value_or(0);
}

void WebGLJSUtility::WebJS_OpenConsole() {
    std::string url = GameRoot::GetUpdateUrl();
    for (const std::string_view folder : {"/StreamingAssets", "/Android", "/IOS", "/Windows"}) {
        // "cdn/game/StreamingAssets/Web" becomes "cdn/game/Web" here; the slash added below lets
        // the final "/Web/" match, which gives "cdn/game/vconsole.min.js".
        url = ReplaceAll(url, folder, "");
    }
    // Only as a whole folder name: "/WebGL" stays.
    WebJS_OpenConsole(ReplaceAll(url + '/', "/Web/", "/") + "vconsole.min.js");
}

void WebGLJSUtility::WebJS_OpenConsole(std::string_view vconsoleJsUrl) {
    Page::Call("WebJS_OpenConsole", {Format("{0}", vconsoleJsUrl)});
}

void WebGLJSUtility::WebJS_SetDevicePixelRatio(float scale) {
    Page::Call("WebJS_SetDevicePixelRatio", {Format("{0}", scale)});
}

void WebGLJSUtility::WebJS_StartAutoTriggerGC() {
    Page::Call("WebJS_StartAutoTriggerGC");
}

void WebGLJSUtility::WebJS_GC(int value) {
    Page::Call("WebJS_GC", {Format("{0}", value)});
}

void WebGLJSUtility::WebJS_OpenProfileGLRenderInfo() {
    Page::Call("WebJS_OpenProfileGLRenderInfo");
}

void WebGLJSUtility::WebJS_StopProfileGLRenderInfo() {
    Page::Call("WebJS_StopProfileGLRenderInfo");
}

void WebGLJSUtility::WebJS_StartProfileFrameDebug() {
    Page::Call("WebJS_StartProfileFrameDebug");
}

void WebGLJSUtility::WebJS_StopProfileFrameDebug() {
    Page::Call("WebJS_StopProfileFrameDebug");
}

void WebGLJSUtility::WebJS_AddProfileFrameTag(int tag) {
    Page::Call("WebJS_AddProfileFrameTag", {Format("{0}", tag)});
}

void WebGLJSUtility::WebJS_OpenShaderProfile() {
    Page::Call("WebJS_OpenShaderProfile");
}

}  // namespace skiff
