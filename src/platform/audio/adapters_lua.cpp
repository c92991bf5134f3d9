/*
 * Registers the web and mini-game audio adapters as Lua classes under their own names. Two
 * templates cover the adapters that share a shape, with flags for the functions that a script sees
 * on only some of them; the Web Audio and HTML audio classes are bound by hand. Playing returns a
 * handle of the adapter's item class, and the script gives that handle back to stop the clip.
 */
#include "host/base/format.h"
#include "host/lua/binding.h"
#include "platform/audio/html_audio.h"
#include "platform/audio/mini_game_audio.h"
#include "platform/audio/web_audio.h"

namespace skiff {
namespace {

using Callback = std::function<void()>;

/// A stop takes any value: only a live handle of the adapter's own class stops anything.
template <class Adapter, class Item>
int StopAudioClip(lua_State* L) {
    // A raw function, so the argument is looked up here and not converted beforehand, which is
    // what lets a script pass nil or a foreign handle. The cast relies on the lookup having asked
    // for exactly `Item`; the two types must stay the same.
    Adapter::StopAudioClip(static_cast<const Item*>(lua::detail::TryObject(L, 1, lua::typeInfoOf<Item>)));
    return 0;
}

// The flags decide what scripts see, not what the adapter can do: Weixin's `Initialize` is hidden
// here, yet `PlatformAudio` calls it. The chain is returned so that one host can add functions of
// its own.
template <MiniGameHost Host>
auto BindMiniGame(lua::State& state, std::string_view name, bool hasInitialize, bool hasStartCallback) {
    using A = MiniGameAudio<Host>;
    using Item = typename A::ClipItem;
    // The handle's class is named after its adapter, for example WebGLJDAudio.ClipItem, so handles
    // of two hosts stay distinct types in Lua.
    lua::Class<Item>(state, Format("{0}.ClipItem", name));
    auto chain = lua::Class<A>(state, name);
    if (hasInitialize) chain.template Function<&A::Initialize>("Initialize");
    chain.template Function<&A::SetVolume>("SetVolume")
        .template Function<&A::PlayBgmInId>("PlayBgmInId")
        .template Function<&A::StopBgm>("StopBgm")
        .RawFunction("StopAudioClip", StopAudioClip<A, Item>)
        .Function("PlayAudioClipInId",
                  [](int id, bool isLoop, Callback end) { return A::PlayAudioClipInId(id, isLoop, std::move(end)); });
    // With a start callback the name gets a second overload of four arguments beside the one of
    // three. The early return also leaves out everything below, so such a host has no lifecycle
    // functions and no playing by path in Lua.
    if (hasStartCallback) {
        chain.Function("PlayAudioClipInId", [](int id, bool isLoop, Callback end, Callback start) {
            return A::PlayAudioClipInId(id, isLoop, std::move(end), std::move(start));
        });
        return chain;
    }
    // Only hosts without a start callback get here: the lifecycle, the timeout ratio, and playing
    // by path as well as by id.
    chain.template Function<&A::OnGameStop>("OnGameStop")
        .template Function<&A::SetTimeoutEndTimeLengthRatio>("SetTimeoutEndTimeLengthRatio")
        .template Function<&A::Update>("Update")
        .Function("PlayBgm", [](std::string_view path) { A::PlayBgm(path); })
        .Function("PlayAudioClip", [](std::string_view path, bool isLoop, Callback end) {
            return A::PlayAudioClip(path, isLoop, std::move(end));
        });
    return chain;
}

// For adapters whose functions can be bound directly, without lambdas to fix the arguments.
// `hasLifecycle` adds `Initialize`, `OnGameStop` and `Update` together, and the adapters passed
// with false are also the ones that `PlatformAudio` does not initialise or update.
template <class A>
auto BindShell(lua::State& state, std::string_view name, bool hasLifecycle) {
    using Item = typename A::ClipItem;
    lua::Class<Item>(state, Format("{0}.ClipItem", name));
    auto chain = lua::Class<A>(state, name);
    if (hasLifecycle) {
        chain.template Function<&A::Initialize>("Initialize")
            .template Function<&A::OnGameStop>("OnGameStop")
            .template Function<&A::Update>("Update");
    }
    chain.template Function<&A::SetVolume>("SetVolume")
        .template Function<&A::PlayBgmInId>("PlayBgmInId")
        .template Function<&A::PlayBgm>("PlayBgm")
        .template Function<&A::StopBgm>("StopBgm")
        .template Function<&A::PlayAudioClipInId>("PlayAudioClipInId")
        .template Function<&A::PlayAudioClip>("PlayAudioClip")
        .RawFunction("StopAudioClip", StopAudioClip<A, Item>);
    return chain;
}

// The handle here is `AudioSourceItem`, not a nested `ClipItem`, so it is registered under its own
// name and given to `StopAudioClip` explicitly. `Update` and `OnGameStop` are not offered to
// scripts; `PlatformAudio` calls them.
void BindWebAudio(lua::State& state) {
    using W = WebGLWebAudio;
    lua::Class<AudioSourceItem>(state, "AudioSourceItem").Method<&AudioSourceItem::IsPlayError>("IsPlayError");
    lua::Class<W>(state, "WebGLWebAudio")
        .Function<&W::Initialize>("Initialize")
        .Function<&W::SetVolume>("SetVolume")
        .Function<&W::PlayBgmInId>("PlayBgmInId")
        .Function<&W::PlayBgm>("PlayBgm")
        .Function<&W::StopBgm>("StopBgm")
        .Function<&W::PlayAudioClipInId>("PlayAudioClipInId")
        .Function<&W::PlayAudioClip>("PlayAudioClip")
        .RawFunction("StopAudioClip", StopAudioClip<W, AudioSourceItem>)
        .StaticProperty<&W::GetUseCache>("UseCache");
}

// Unlike the other adapters, this one registers no handle class, and its stop is bound directly
// instead of through the tolerant `StopAudioClip` above.
void BindHtmlAudio(lua::State& state) {
    using H = WebGLHTMLAudio;
    lua::Class<H>(state, "WebGLHTMLAudio")
        .Function<&H::Initialize>("Initialize")
        .Function<&H::SetVolume>("SetVolume")
        .Function<&H::PlayBgmInId>("PlayBgmInId")
        .Function<&H::PlayBgm>("PlayBgm")
        .Function<&H::StopBgm>("StopBgm")
        .Function("PlayAudioClipInId",
                  [](int id, std::optional<bool> isLoop, std::optional<Callback> end) {
                      // Loop and end callback may be left out: a call with only the id 7 plays it
                      // once, without a callback. The nullptr becomes an empty std::function.
                      return H::PlayAudioClipInId(id, isLoop.value_or(false), std::move(end).value_or(nullptr));
                  })
        .Function("PlayAudioClip",
                  [](std::string_view path, std::optional<bool> isLoop, std::optional<Callback> end) {
                      return H::PlayAudioClip(path, isLoop.value_or(false), std::move(end).value_or(nullptr));
                  })
        .Function<&H::StopAudioClip>("StopAudioClip");
}

}  // namespace

void BindPlatformAudio(lua::State& state) {
    // A table asset of the Kwai build, which scripts load by this class and hand to `SetAudioSetting`.
    lua::Class<WebGLWXAudioSetting, host::Object>(state, "WebGLWXAudioSetting");
    // Weixin is the one host with a start callback, and so the one with the reduced set of
    // functions.
    BindMiniGame<MiniGameHost::Weixin>(state, "WebGLWXAudio", false, true);
    BindMiniGame<MiniGameHost::JD>(state, "WebGLJDAudio", true, false);
    BindMiniGame<MiniGameHost::BiliGame>(state, "WebGLBiliGameAudio", true, false);
    // The returned chain is still the Kwai class, so the setting function is added to that class
    // alone.
    BindMiniGame<MiniGameHost::Kwai>(state, "WebGLKwaiAudio", true, false)
        .Function("SetAudioSetting",
                  [](const WebGLWXAudioSetting& setting) { WebGLKwaiAudio::SetAudioSetting(setting); });
    // The two warming limits can be both read and written by scripts, since a getter and a setter
    // are given.
    BindMiniGame<MiniGameHost::Mgc>(state, "WebGLMgcAudio", false, false)
        .template StaticProperty<&WebGLMgcAudio::GetMaxWarmingTotalAudioClipCount,
                                 &WebGLMgcAudio::SetMaxWarmingTotalAudioClipCount>("maxWarmingTotalAudioClipCount")
        .template StaticProperty<&WebGLMgcAudio::GetMinWarmingTotalAudioClipCount,
                                 &WebGLMgcAudio::SetMinWarmingTotalAudioClipCount>("minWarmingTotalAudioClipCount");
    BindShell<WebGLAlipayAudio>(state, "WebGLAlipayAudio", true);
    BindShell<WebGLByteGameAudio>(state, "WebGLByteGameAudio", true);
    // From here on the shells have no lifecycle functions.
    BindShell<WebGLHWQuickAudio>(state, "WebGLHWQuickAudio", false);
    BindShell<WebGLOPPOAudio>(state, "WebGLOPPOAudio", false);
    BindShell<WebGLXIAOMIAudio>(state, "WebGLXIAOMIAudio", false);
    BindShell<WebGLQGAudio>(state, "WebGLQGAudio", false);
    BindWebAudio(state);
    BindHtmlAudio(state);
}

}  // namespace skiff
