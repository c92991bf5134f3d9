/*
 * Makes the channel agent and the device tools callable from Lua. `BindAndroid` is the entry: it
 * registers the channel part through `BindChannel`, then one library for each tool class. Nothing
 * platform-specific runs here; the bound functions do their work when a script calls them.
 */
#include "host/lua/binding.h"
#include "platform/android/android_channel_agent.h"
#include "platform/android/tools.h"

namespace skiff {
namespace {

// Scripts build a `ChannelUserInfo`, fill it, and hand it to the `ChannelAgent` functions that
// take one. The names in quotes are what scripts use, so renaming a C++ member leaves scripts
// working, while changing a quoted name breaks them.
void BindChannel(lua::State& state) {
    using Info = ChannelUserInfo;
    // A new object starts with zeros and empty texts, so a script sets only the fields it has
    // values for.
    lua::Class<Info>(state, "ChannelUserInfo")
        .Constructor<>()
        .Field<&Info::ZoneID>("ZoneID")
        .Field<&Info::ZoneName>("ZoneName")
        .Field<&Info::RoleID>("RoleID")
        .Field<&Info::RoleName>("RoleName")
        .Field<&Info::RoleLevel>("RoleLevel")
        .Field<&Info::Currency>("Currency")
        .Field<&Info::Diamond>("Diamond")
        .Field<&Info::VIP>("VIP")
        .Field<&Info::GuildName>("GuildName")
        .Field<&Info::UserID>("UserID")
        .Field<&Info::CreateTime>("CreateTime")
        .Field<&Info::ProductName>("ProductName")
        .Field<&Info::ProductDesc>("ProductDesc")
        .Field<&Info::Ratio>("Ratio")
        .Field<&Info::RoleCapability>("RoleCapability");

    // The events live in `ChannelAgentEvent` but appear to scripts beside the functions, under one
    // library name. Scripts should subscribe before they call `Initialize` or `Login`, because an
    // answer without a listener is lost.
    lua::Library(state, "ChannelAgent")
        .Event<&ChannelAgentEvent::InitializedEvent>("InitializedEvent")
        .Event<&ChannelAgentEvent::LoginEvent>("LoginEvent")
        .Event<&ChannelAgentEvent::ReserveEvent>("ReserveEvent")
        .Event<&ChannelAgentEvent::LogoutEvent>("LogoutEvent")
        .Event<&ChannelAgentEvent::ExitEvent>("ExitEvent")
        .Function<&ChannelAgent::GetChannelID>("GetChannelID")
        .Function<&ChannelAgent::GetAgentID>("GetAgentID")
        .Function<&ChannelAgent::GetInitUrl>("GetInitUrl")
        .Function<&ChannelAgent::GetInitData>("GetInitData")
        .Function<&ChannelAgent::Initialize>("Initialize")
        .Function<&ChannelAgent::Login>("Login")
        .Function<&ChannelAgent::Logout>("Logout")
        .Function<&ChannelAgent::Reserve>("Reserve")
        .Function<&ChannelAgent::Pay>("Pay")
        .Function<&ChannelAgent::ReportEnterZone>("ReportEnterZone")
        .Function<&ChannelAgent::ReportCreateRole>("ReportCreateRole")
        .Function<&ChannelAgent::ReportLoginRole>("ReportLoginRole")
        .Function<&ChannelAgent::ReportLogoutRole>("ReportLogoutRole")
        .Function<&ChannelAgent::ReportLevelUp>("ReportLevelUp");
}

}  // namespace

// Registers into the given state only; another Lua state needs its own call.
void BindAndroid(lua::State& state) {
    BindChannel(state);
    // Each function is bound by its address as a template argument, so adding an overload to one
    // of these methods makes the address ambiguous and its line stops compiling.
    lua::Library(state, "DeviceTool")
        .Function<&DeviceTool::GetDeviceID>("GetDeviceID")
        .Function<&DeviceTool::GetNetworkAccessibility>("GetNetworkAccessibility")
        .Function<&DeviceTool::Quit>("Quit")
        .Function<&DeviceTool::SetScreenBrightness>("SetScreenBrightness")
        .Function<&DeviceTool::GetScreenBrightness>("GetScreenBrightness")
        .Function<&DeviceTool::GetScreenSafeAreaFix>("GetScreenSafeAreaFix")
        .Function<&DeviceTool::IsEmulator>("IsEmulator")
        .Function<&DeviceTool::UpdateApk>("UpdateApk")
        .Function<&DeviceTool::OpenWebView>("OpenWebView");
    lua::Library(state, "ClipboardTool")
        .Function<&ClipboardTool::CopyTextToClipboard>("CopyTextToClipboard")
        .Function<&ClipboardTool::GetTextClipboard>("GetTextClipboard");
    lua::Library(state, "ImagePicker")
        .Function<&ImagePicker::PickFromCamera>("PickFromCamera")
        .Function<&ImagePicker::PickFromPhoto>("PickFromPhoto");
    lua::Library(state, "NetWorkState").Function<&NetWorkState::SetNetWorkStateListener>("SetNetWorkStateListener");
    lua::Library(state, "WebView").Function<&WebView::Open>("Open");
}

}  // namespace skiff
