#pragma once

#include <string>
#include <string_view>

#include "host/base/enum_names.h"
#include "render/batch/batch_types.h"

namespace skiff {

/// The kind of host that a build is made for: a browser page, a mini-game platform or a native application.
SKIFF_ENUM(WebGLPlatType, int, Web, Weixin, Android, IOS, Windows, Editor, HwQuick, ByteGame, OPPO, VIVO, XIAOMI, MGC,
           Alipay, Honor, JD, BiliGame, Kwai, Harmony);

/// The settings of one build. As a built-in resource they are lines of "field=value".
struct WebGLPlatSetting {
    using BufferType = BatchBufferType;

    static constexpr std::string_view kResourceName = "WebGLPlatSetting";

    /// Applies "field=value", with "true" or "false" for a switch and enums by name. Throws `std::invalid_argument`.
    void Assign(std::string_view assignment);
    std::string GetInfo() const;

    /// Launch-query URLs, joined by ",". One that contains "?" is an audit URL.
    std::string queryUrl = "http://127.0.0.1:8080/init-query.php";
    /// Takes the place of the update URLs that the launch query gives.
    std::string overrideUpdateUrl;
    std::string channelId = "dev";
    bool useShowfps = false;
    WebGLPlatType platType = WebGLPlatType::Editor;
    /// The channel id, query URLs, login and logout are the channel SDK's.
    bool needSDK = false;
    bool isDebug = false;
    /// Where profiling reports are uploaded.
    std::string reportUrl;
    bool useProfile = false;
    bool autoLuaProfile = false;
    bool autoLuaMemProfile = false;
    bool isUseWebGL2 = false;
    bool isUseRBatch = false;
    BufferType batchBufferType = BufferType::CBuffer;
    bool isUseRBatchDraw = false;
    bool isUseLanguage = false;
    bool isUseSdfText = false;
    bool isUseRAnimator = false;
    bool isUseReserveHostObjects = false;
    bool isUseMeshLod = false;
    bool isUseRGLDraw = false;
    /// The 32 letters and digits with which the query server encodes audit replies.
    std::string replyKey;
    /// The key of encrypted packaged files, as decimal bytes joined by ","; empty when they are plain.
    std::string assetKey;
    /// The four digits that a guarded web build wants entered before it connects; while empty, no entry is right.
    std::string accessCode;
};

}  // namespace skiff
