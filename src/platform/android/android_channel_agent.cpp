/*
 * Sends channel operations to one Java agent and raises that agent's reports as events. An
 * operation with a role packs it into JSON; `Call` then passes it to Java, or to the desktop's
 * answers where no Java machine runs. Reports arrive on SDK threads, have their arguments read
 * there, and reach `ChannelAgentEvent` as tasks of `SdkScheduler`, so the outcome of a login or
 * payment is not a return value.
 */
#include "platform/android/android_channel_agent.h"

#include "platform/android/android_class.h"
#include "platform/android/sdk_scheduler.h"

namespace skiff {
namespace {

namespace java = host::java;

/// The Java agent, or null where the desktop stands in for it; none until it has our listener.
std::optional<java::Value> agentObject;

// Makes a JSON string literal, quotes included. The two tables run in parallel: a tab, at index 6
// of `kSpecial`, becomes a backslash and the `t` at index 6 of `kEscapes`, so an entry added to
// one needs its partner in the other.
std::string Quote(std::string_view text) {
    constexpr std::string_view kSpecial = "\"\\\b\f\n\r\t";
    constexpr std::string_view kEscapes = "\"\\bfnrt";
    std::string quoted = "\"";
    for (const char character : text) {
        if (const size_t special = kSpecial.find(character); special != kSpecial.npos) {
            quoted += {'\\', kEscapes[special]};
        } else if (static_cast<unsigned char>(character) < ' ') {
            quoted += Format("\\u{0:04x}", static_cast<int>(character));
        } else {
            quoted += character;
        }
    }
    return quoted + '"';
}

// The task owns copies of the values but only refers to the event, which must outlive it, as the
// static events do. A listener's `string_view` points into the task's copy and ends with the call.
template <class Raised, class... Values>
void Post(Raised& event, Values... values) {
    SdkScheduler::PostTask([&event, values...] { event(values...); });
}

/// Runs on the SDK's threads.
void ChannelListener(std::string_view method, std::span<const java::Value> arguments) {
    // Both lambdas read on demand, so only the arguments that the matching report uses have to be
    // there. Too few of them throw before anything is posted.
    const auto text = [&](size_t index) { return ArgumentAt(arguments, index).ToText().value_or(""); };
    const auto success = [&] { return ArgumentAt(arguments, 0).As<bool>(); };
    if (method == "onInitialized") Post(ChannelAgentEvent::InitializedEvent, success());
    if (method == "onLogin") Post(ChannelAgentEvent::LoginEvent, text(0));
    if (method == "onReserve") Post(ChannelAgentEvent::ReserveEvent, text(0));
    if (method == "onLogout") Post(ChannelAgentEvent::LogoutEvent);
    if (method == "onExit") Post(ChannelAgentEvent::ExitEvent);
    if (method == "onPayCallback") Post(ChannelAgentEvent::PayEvent, success(), text(1));
}

java::Value CallOn(const java::Value& agent, std::string_view method, const java::Arguments& arguments) {
    return java::IsRunning() ? agent.As<java::Object>().Call(method, arguments) : AnswerAsDesktop(method, arguments);
}

// The agent is stored only after `setEventListener` has returned: if that throws, the next call
// starts over, and no operation runs before its reports have a listener.
java::Value Call(std::string_view method, const java::Arguments& arguments = {}) {
    if (!agentObject) {
        const java::Value agent = AndroidClass("com.vantrel.channel.ChannelAgent").Call("getInstance");
        CallOn(agent, "setEventListener", {java::Listener("com.vantrel.channel.ChannelListener", ChannelListener)});
        agentObject = agent;
    }
    return CallOn(*agentObject, method, arguments);
}

}  // namespace

// Doubled braces print as single ones. Texts go through `Quote` and numbers stand bare, except
// `CreateTime`, which is a number in quotes: 5 gives `"5"`. The values must keep the order of the
// placeholders.
std::string ChannelUserInfo::GetJson() const {
    return Format(R"({{"ZoneID": {}, "ZoneName": {}, "RoleID": {}, "RoleName": {}, "RoleLevel": {}, "Currency": {}, )"
                  R"("Diamond": {}, "VIP": {}, "GuildName": {}, "UserID": {}, "CreateTime": "{}","ProductName": {}, )"
                  R"("ProductDesc": {}, "Ratio": {}, "paramStr": "", "roleCapability": {}}})",
                  ZoneID, Quote(ZoneName), RoleID, Quote(RoleName), RoleLevel, Currency, Diamond, VIP, Quote(GuildName),
                  Quote(UserID), CreateTime, Quote(ProductName), Quote(ProductDesc), Quote(Ratio),
                  Quote(RoleCapability));
}

void ChannelAgent::Initialize() {
    Call("initialize");
}

void ChannelAgent::Reserve(std::string_view reserveContent) {
    Call("reserve", {reserveContent});
}

void ChannelAgent::Pay(const ChannelUserInfo& userInfo, std::string_view orderID, std::string_view productID,
                       double amount) {
    Call("pay", {userInfo.GetJson(), orderID, productID, amount});
}

void ChannelAgent::Login(const ChannelUserInfo& userInfo) {
    Call("login", {userInfo.GetJson()});
}

void ChannelAgent::Logout(const ChannelUserInfo& userInfo) {
    Call("logout", {userInfo.GetJson()});
}

void ChannelAgent::ReportEnterZone(const ChannelUserInfo& userInfo) {
    Call("reportEnterZone", {userInfo.GetJson()});
}

void ChannelAgent::ReportCreateRole(const ChannelUserInfo& userInfo) {
    Call("reportCreateRole", {userInfo.GetJson()});
}

void ChannelAgent::ReportLoginRole(const ChannelUserInfo& userInfo) {
    Call("reportLoginRole", {userInfo.GetJson()});
}

void ChannelAgent::ReportLogoutRole(const ChannelUserInfo& userInfo) {
    Call("reportLogoutRole", {userInfo.GetJson()});
}

void ChannelAgent::ReportLevelUp(const ChannelUserInfo& userInfo) {
    Call("reportLevelUp", {userInfo.GetJson()});
}

std::string ChannelAgent::GetChannelID() {
    return Call("getChannelID").ToText().value_or("");
}

std::string ChannelAgent::GetAgentID() {
    return Call("getAgentID").ToText().value_or("");
}

std::string ChannelAgent::GetInitUrl() {
    return Call("getInitUrl").ToText().value_or("");
}

std::string ChannelAgent::GetInitData() {
    return Call("getInitData").ToText().value_or("");
}

}  // namespace skiff
