#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/base/event.h"

namespace skiff {

/// The role that goes with a login, a payment or a report.
struct ChannelUserInfo {
    /// The one line that the channel SDKs expect, to the blank.
    std::string GetJson() const;

    int ZoneID = 0;
    std::string ZoneName;
    int RoleID = 0;
    std::string RoleName;
    int RoleLevel = 0;
    int Currency = 0;
    int Diamond = 0;
    int VIP = 0;
    std::string GuildName;
    std::string UserID;
    int64_t CreateTime = 0;
    std::string ProductName;
    std::string ProductDesc;
    std::string Ratio;
    std::string RoleCapability;
};

/// The channel SDK's answers, raised on the main thread in the order they came. The texts are its JSON, unread. An
/// answer that finds no listener is lost.
struct ChannelAgentEvent {
    static inline Event<bool> InitializedEvent;
    static inline Event<std::string_view> LoginEvent;
    static inline Event<std::string_view> ReserveEvent;
    static inline Event<> LogoutEvent;
    static inline Event<> ExitEvent;
    static inline Event<bool, std::string_view> PayEvent;
};

/// The Android channel SDK. Every operation throws `java::Error` when the Java side fails.
class ChannelAgent {
public:
    static void Initialize();
    static void Login(const ChannelUserInfo& userInfo);
    static void Logout(const ChannelUserInfo& userInfo);
    static void Reserve(std::string_view reserveContent);
    static void Pay(const ChannelUserInfo& userInfo, std::string_view orderID, std::string_view productID,
                    double amount);

    static void ReportEnterZone(const ChannelUserInfo& userInfo);
    static void ReportCreateRole(const ChannelUserInfo& userInfo);
    static void ReportLoginRole(const ChannelUserInfo& userInfo);
    static void ReportLogoutRole(const ChannelUserInfo& userInfo);
    static void ReportLevelUp(const ChannelUserInfo& userInfo);

    static std::string GetChannelID();
    static std::string GetAgentID();
    /// Launch-query URLs, joined by ",".
    static std::string GetInitUrl();
    static std::string GetInitData();
    static std::string GetEncryptKey() { return {}; }
};

}  // namespace skiff
