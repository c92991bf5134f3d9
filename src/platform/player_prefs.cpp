#include "platform/player_prefs.h"

#include "core/player_prefs_hooks.h"
#include "host/base/numeric.h"
#include "host/base/unicode.h"
#include "host/prefs/preferences.h"
#include "platform/channel_agent.h"

namespace skiff {
namespace {

using host::Preferences;

constexpr int kNumberSize = 4;

bool HasStore() {
    return !WebGLChannelAgent::IsWeb();
}

void Count(int size) {
    WebGLPlayerPrefs::totalTimes = WrapAdd(WebGLPlayerPrefs::totalTimes, 1);
    WebGLPlayerPrefs::totalSize = WrapAdd(WebGLPlayerPrefs::totalSize, size);
}

}  // namespace

void WebGLPlayerPrefs::Initialize() {
    SRPPlayerPrefs::getIntAction = GetInt;
    SRPPlayerPrefs::setIntAction = SetInt;
    SRPPlayerPrefs::getStringAction = GetString;
    SRPPlayerPrefs::setStringAction = SetString;
}

int WebGLPlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    Count(kNumberSize);
    return HasStore() ? Preferences::GetInt(key, defaultValue) : defaultValue;
}

void WebGLPlayerPrefs::SetInt(std::string_view key, int value) {
    Count(kNumberSize);
    if (HasStore()) Preferences::SetInt(key, value);
}

float WebGLPlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    Count(kNumberSize);
    return HasStore() ? Preferences::GetFloat(key, defaultValue) : defaultValue;
}

void WebGLPlayerPrefs::SetFloat(std::string_view key, float value) {
    Count(kNumberSize);
    if (HasStore()) Preferences::SetFloat(key, value);
}

std::string WebGLPlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    std::string value = HasStore() ? Preferences::GetString(key, defaultValue) : std::string(defaultValue);
    Count(Utf16Length(value));
    return value;
}

void WebGLPlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Count(Utf16Length(value));
    if (HasStore()) Preferences::SetString(key, value);
}

bool WebGLPlayerPrefs::HasKey(std::string_view key) {
    Count(0);
    return HasStore() && Preferences::HasKey(key);
}

void WebGLPlayerPrefs::DeleteKey(std::string_view key) {
    Count(0);
    if (HasStore()) Preferences::DeleteKey(key);
}

void WebGLPlayerPrefs::Save() {
    if (!WebGLChannelAgent::IsWeixin()) Preferences::Save();
}

}  // namespace skiff
