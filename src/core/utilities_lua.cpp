#include "core/scheduling/framework_scheduler.h"
#include "core/streams/md5.h"
#include "core/streams/streaming_assets.h"
#include "core/string_utility.h"
#include "core/util_app.h"
#include "host/gfx/texture.h"
#include "host/http/form.h"
#include "host/lua/binding.h"

namespace skiff {
namespace {

constexpr int kDefaultTimeout = 60;

using Text = std::string_view;
using Form = const host::HttpForm&;
using Completion = UtilApp::Completion;

lua::Value GetCachedValue(Text key) {
    const std::any cached = UtilApp::GetCacheData(key);
    const auto* value = std::any_cast<lua::Value>(&cached);
    return value ? *value : lua::Value();
}

void BindUtilApp(lua::State& state) {
    lua::Library(state, "UtilApp")
        .Function<static_cast<void (*)(Text, int)>(&UtilApp::RequestGet)>("RequestGet")
        .Defaults(kDefaultTimeout)
        .Function<static_cast<void (*)(Text, Completion, int)>(&UtilApp::RequestGet)>("RequestGet")
        .Defaults(kDefaultTimeout)
        .Function<static_cast<void (*)(Text, Text, int)>(&UtilApp::RequestPost)>("RequestPost")
        .Defaults(kDefaultTimeout)
        .Function<static_cast<void (*)(Text, Text, Completion, int)>(&UtilApp::RequestPost)>("RequestPost")
        .Defaults(kDefaultTimeout)
        .Function<static_cast<void (*)(Text, Form, int)>(&UtilApp::RequestPostWWWForm)>("RequestPostWWWForm")
        .Defaults(kDefaultTimeout)
        .Function<static_cast<void (*)(Text, Form, Completion, int)>(&UtilApp::RequestPostWWWForm)>(
            "RequestPostWWWForm")
        .Defaults(kDefaultTimeout)
        .Function<&UtilApp::Download>("Download")
        .Defaults(kDefaultTimeout)
        .Function<&UtilApp::Upload>("Upload")
        .Defaults(kDefaultTimeout)
        .Function("CacheData", [](Text key, lua::Value value) { UtilApp::CacheData(key, std::move(value)); })
        .Function<&GetCachedValue>("GetCacheData")
        .Function<&UtilApp::Base64StringToTexture>("Base64StringToTexture")
        .Function<&UtilApp::LoadHeadRawImage>("LoadHeadRawImage")
        .Function<&UtilApp::SHA256WithRSA>("SHA256WithRSA");
}

void BindScheduler(lua::State& state, Text path) {
    using Vantrel::Scheduler;
    lua::Library(state, path)
        .Qualified("Vantrel.Scheduler")
        .Function<&Scheduler::Clear>("Clear")
        .Function<static_cast<void (*)(Action)>(&Scheduler::Delay)>("Delay")
        .Function<static_cast<void (*)(Action, float)>(&Scheduler::Delay)>("Delay");
}

}  // namespace

void BindCoreUtilities(lua::State& state) {
    BindUtilApp(state);
    BindScheduler(state, "Scheduler");
    BindScheduler(state, "Vantrel.Scheduler");

    lua::Library(state, "StreamingAssets")
        .Function<&StreamingAssets::ReadAllText>("ReadAllText")
        .Function<&StreamingAssets::Existed>("Existed");
    lua::Library(state, "MD5")
        .Function<&MD5::GetMD5FromString>("GetMD5FromString")
        .Function<&MD5::GetMD5FromFile>("GetMD5FromFile");
    lua::Library(state, "MD52").Function<&MD52::GetMD5>("GetMD5");
    lua::Library(state, "StringUtil")
        .Function<&StringUtil::GetCharacterCount>("GetCharacterCount")
        .Function<&StringUtil::ToBase64Str>("ToBase64Str")
        .Function<&StringUtil::FromBase64String>("FromBase64String");
}

}  // namespace skiff
