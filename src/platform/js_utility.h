#pragma once

#include <string>
#include <string_view>

namespace skiff {

/// What the engine asks of the page's JavaScript. Without a page nothing happens, and the answers are neutral.
class WebGLJSUtility {
public:
    static int WebJS_GetPlatformNameId();
    /// "pcWeb" unless the page says otherwise.
    static std::string GetPlatformName();
    static void WebJS_SetDevicePixelRatio(float scale);
    static float WebJS_GetDevicePixelRatio();

    static void WebJS_OpenConsole(std::string_view vconsoleJsUrl);
    /// Loads the console's script from above the platform's folder on the CDN.
    static void WebJS_OpenConsole();

    static void WebJS_StartAutoTriggerGC();
    static void WebJS_GC(int value);

    static void WebJS_OpenProfileGLRenderInfo();
    static void WebJS_StopProfileGLRenderInfo();
    static void WebJS_StartProfileFrameDebug();
    static void WebJS_StopProfileFrameDebug();
    static void WebJS_AddProfileFrameTag(int tag);
    static void WebJS_OpenShaderProfile();
};

}  // namespace skiff
