/*
 * Hands out fonts by name and language, and fetches the bundles that hold them. A request looks in
 * the font slots first; failing that, it queues a bundle item and puts the component on a waiting
 * list. Update starts the queued downloads once StartDownload has been called, and
 * OnFontBundleArrived sends each arrival down the path of its font type, which takes out the font
 * or texture and serves those who wait. Initialize must come first, since requests return nothing
 * before it.
 */
#include "ui/text/fonts/fonts.h"

#include <deque>
#include <map>

#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "host/base/ordered_map.h"
#include "host/bundle/resources.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/bundle_cache.h"
#include "loading/download/download_queue.h"
#include "loading/languages/languages.h"
#include "loading/string_pool.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/texture_object.h"
#include "ui/text/emoji/emoji_text.h"
#include "ui/text/emoji/emoji_texts.h"
#include "ui/text/fonts/font_names.h"
#include "ui/text/sdf/sdf_font.h"
#include "ui/text/text_mesh.h"

namespace skiff {
namespace {

/// Leaves the scene's own downloads a head start.
constexpr float kSdfDelaySeconds = 6;

enum class LoadState { None, Loading, Loaded };

/// Components that wait for a font, each with the name that it asked by.
template <class Com>
class Waiters {
public:
    /// One that asks again keeps its place; a pooled component that took a dead one's slot goes last.
    void Add(Com* com, std::string_view fontName) {
        if (!com) return;
        if (const auto* const waiting = entries.Find(com); waiting && !waiting->first) entries.erase(com);
        entries[com] = {com, std::string(fontName)};
    }

    /// Empties the list, and visits those that are still alive and still want that font.
    template <class Visit>
    void Serve(Visit visit) {
        // The list is swapped out before the first visit, so a visited component can ask again and
        // wait for the next round without disturbing this loop.
        for (const auto& [address, entry] : std::exchange(entries, {})) {
            const auto& [com, fontName] = entry;
            // The stored name has been through ConvertToLoadFontName, so the current one must be
            // too before they can match.
            if (com && !com->node->IsInValid() && RGUIFonts::ConvertToLoadFontName(com->GetFontName()) == fontName)
                visit(*com, fontName);
        }
    }

private:
    // Served in the order they asked. Components are pooled, so dead entries are replaced rather than piled up.
    OrderedMap<Com*, std::pair<Handle<Com>, std::string>> entries;
};

// One bundle and those who wait for it. waitDownloadAbQueue points at items inside assetBundleDic,
// which works because a std::map doesn't move its entries.
struct AssetBundleItem {
    std::string abName;
    // Of the first request.
    std::string fontName;
    int langType = 0;
    FontType fontType = FontType::Regular;

    LoadState loadState = LoadState::None;
    /// Held while its content is taken out; the art bundle for good.
    Ref<RGUIAssetBundle> assetBundle;
    Waiters<RGUIText> texts;
    Waiters<RGUITextMesh> textMeshes;
};

struct State {
    bool isInitialized = false;
    bool isStartDownload = false;
    float tmpStartDownloadTime = 0;

    /// By language and name.
    std::map<std::pair<int, std::string>, Ref<host::Font>> fonts;
    // Keyed as GetLangFontName spells it, such as sdf_fzbwksk_en.ttf. currentSdfFont and
    // currentSdfRareFont point into this map.
    std::map<std::string, RGUISdfFont, std::less<>> sdfFontSet;
    std::map<std::string, AssetBundleItem, std::less<>> assetBundleDic;
    std::deque<AssetBundleItem*> waitDownloadAbQueue;
    Ref<RMaterial> artFontMaterial;
    Ref<RTexture> artFontTexture;

    Waiters<RGUIText> useMinFontTextSet;
    Waiters<RGUIText> useSdfFontTextDic;
} state;

FontNames NamesFor(int langType) {
    // The suffix is left out whenever the current language is the source one, whatever langType
    // says.
    return {WebGLLanguages::IsCnLang() ? std::string() : WebGLLanguages::GetLangName(langType)};
}

bool CanServe(int langType) {
    return state.isInitialized && WebGLLanguages::IsVaildLangType(langType);
}

Ref<host::Font>& GetFontSlot(std::string_view fontName, int langType) {
    // Looking up a missing font creates an empty slot. The reference stays valid while other slots
    // are added, so callers can fill it later.
    return state.fonts[{langType, std::string(fontName)}];
}

RGUISdfFont* FindSdfFont(std::string_view fontName, int langType, FontType fontType) {
    const auto found = state.sdfFontSet.find(NamesFor(langType).GetLangFontName(fontName, fontType));
    return found != state.sdfFontSet.end() ? &found->second : nullptr;
}

/// Queues the bundle, unless it is loaded or on its way.
AssetBundleItem& RequestBundle(std::string_view fontName, int langType, FontType fontType) {
    const std::string abName = NamesFor(langType).GetAbName(fontName, fontType);
    // All art fonts come from one bundle and so share one item; its fontName is then just the
    // first that was asked for.
    const auto [entry, isNew] = state.assetBundleDic.try_emplace(abName);
    AssetBundleItem& item = entry->second;
    if (isNew) {
        item.abName = abName;
        item.fontName = fontName;
        item.langType = langType;
        item.fontType = fontType;
    }
    if (item.loadState == LoadState::None) {
        item.loadState = LoadState::Loading;
        state.waitDownloadAbQueue.push_back(&item);
    }
    return item;
}

void ReleaseBundle(AssetBundleItem& item) {
    // Swapping the pointer out makes a second call do nothing, so one IncAssetBundleRef is matched
    // by one DecAssetBundleRef.
    if (std::exchange(item.assetBundle, nullptr)) WebGLBundleCache::DecAssetBundleRef(item.abName);
}

Ref<RTexture> LoadTexture(RGUIAssetBundle& bundle, std::string_view name) {
    return RefCast<RTexture>(bundle.LoadAsset(name, RObjectType::Texture, MemoryTag::Default));
}

host::Font* InternalLoadFont(const AssetBundleItem& item, std::string_view fontName) {
    Ref<host::Font>& font = GetFontSlot(fontName, item.langType);
    if (font || !item.assetBundle) return font.Get();
    font = item.assetBundle->LoadAsset<host::Font>(NamesFor(item.langType).GetLangFontName(fontName, item.fontType));
    if (!font) return nullptr;
    if (item.fontType == FontType::Art && state.artFontMaterial)
        font->SetMaterial(state.artFontMaterial->GetHostMaterial());
    if (fontName == FontNames::kDefaultFont) RGUICore::defaultFont = font;
    return font.Get();
}

host::Font* InternalGetOrLoadFont(RGUIText* text, RGUITextMesh* textMesh, std::string_view fontName, int langType) {
    if (!CanServe(langType)) return nullptr;
    const bool isArt = FontNames::IsArtFont(fontName);
    if (isArt) langType = 0;
    // This comes before the early return below, because a text that gets its TrueType font right
    // away must still hear when the distance-field font arrives.
    if (text && !isArt && RGUICore::isUseSdfText && !RGUISdfFont::IsSdfFontValid() &&
        text->GetFontName() == FontNames::kDefaultFont)
        state.useSdfFontTextDic.Add(text, fontName);

    Ref<host::Font>& font = GetFontSlot(fontName, langType);
    if (font) return font.Get();
    // No bundle is requested for the minimum font: the load finishes within this call.
    if (FontNames::IsMiniTTF(fontName)) {
        font = host::Resources::Load<host::Font>(FontNames::kMinFontResource);
        state.useMinFontTextSet.Add(text, fontName);
        return font.Get();
    }
    AssetBundleItem& item = RequestBundle(fontName, langType, isArt ? FontType::Art : FontType::Regular);
    if (item.loadState == LoadState::Loaded) return InternalLoadFont(item, fontName);
    item.texts.Add(text, fontName);
    item.textMeshes.Add(textMesh, fontName);
    return nullptr;
}

/// Those who wait go on waiting, and the next request tries again.
void OnDownloadFailed(AssetBundleItem& item) {
    item.loadState = LoadState::None;
    // The art bundle may already be held here, when its texture is what failed to arrive.
    ReleaseBundle(item);
}

void OnDownloadComplete(AssetBundleItem& item) {
    // Set before anyone is served, so that a request made meanwhile finds the bundle loaded and
    // doesn't queue it again.
    item.loadState = LoadState::Loaded;
    const bool isRegular = item.fontType == FontType::Regular;
    // Even if nobody waits any more: this is the only chance to read it.
    if (isRegular) InternalLoadFont(item, item.fontName);

    const auto giveFont = [&](auto& com, const std::string& fontName) {
        com.SetFont(InternalLoadFont(item, fontName));
    };
    item.texts.Serve(giveFont);
    item.textMeshes.Serve(giveFont);
    // Another font of the source language may come first; the text on the minimum font then goes on waiting.
    if (isRegular && item.langType == 0 && RGUIFonts::GetDefaultFont(0))
        state.useMinFontTextSet.Serve([](RGUIText& text, auto&) { text.SetFont(RGUIFonts::GetDefaultFont(0)); });
    // The art bundle stays, since later requests may name other fonts inside it. A regular one has
    // given its only font to the slot.
    if (isRegular) ReleaseBundle(item);
}

void OnDownloadSdfFontComplete(AssetBundleItem& item) {
    RGUISdfFont* font = FindSdfFont(item.fontName, item.langType, item.fontType);
    // The entry itself was read by ReadDataInBuffer; the bundle adds just its texture.
    if (font && !font->IsValid())
        font->fontTexture =
            LoadTexture(*item.assetBundle, NamesFor(item.langType).GetSdfFontAssetName(item.fontName, item.fontType));
    if (!font || !font->IsValid()) return OnDownloadFailed(item);

    item.loadState = LoadState::Loaded;
    // Texts that want the common font were listed by InternalGetOrLoadFont, which doesn't request
    // this bundle, while those for the rare font were added to the item by TryLoadSdfRareFont.
    Waiters<RGUIText>& texts = item.fontType == FontType::SdfTextRare ? item.texts : state.useSdfFontTextDic;
    texts.Serve([](RGUIText& text, auto&) {
        text.TryCreateSdfText();
        if (auto* emojiText = dynamic_cast<RGUIEmojiText*>(&text)) emojiText->ForceCalculateRect();
        text.SetLayoutDirty();
    });
    ReleaseBundle(item);
}

/// Calls back with a bundle or null, for as long as the item is known.
void Download(std::string_view abName, const AssetBundleItem& item, void (*done)(AssetBundleItem&, RGUIAssetBundle*)) {
    // The name is copied because OnGameStop may clear the items while the download runs; a
    // captured reference would then dangle.
    const auto complete = [itemName = item.abName, done](ILoadItem*, RGUIAssetBundle* bundle, LoadResult) {
        const auto found = state.assetBundleDic.find(itemName);
        if (found != state.assetBundleDic.end()) done(found->second, bundle);
    };
    WebGLLoadUtility::DownloadAssetBundle(abName, complete, LoadPriority::WxSync, LoadRequester::Unknown);
}

void OnArtFontTextureArrived(AssetBundleItem& item, RGUIAssetBundle* bundle) {
    if (!bundle) {
        Log::Error("[RGUIFonts] DownloadArtFontTexture：Fail, {0}", FontNames::kArtTextureBundle);
        return OnDownloadFailed(item);
    }
    // The material must be ready before OnDownloadComplete, because InternalLoadFont attaches it
    // to each art font as it is taken out.
    state.artFontTexture = LoadTexture(*bundle, FontNames::kArtTexture);
    state.artFontMaterial = MaterialDatas::GetMiscSharedMaterial("fontatlas.mat");
    if (state.artFontMaterial) state.artFontMaterial->SetMainTexture(state.artFontTexture.Get());
    OnDownloadComplete(item);
}

void OnFontBundleArrived(AssetBundleItem& item, RGUIAssetBundle* bundle) {
    if (!bundle) {
        Log::Error("[RGUIFonts] DownloadFontAssetBundle，下载字体包失败: {0}", item.abName);
        return OnDownloadFailed(item);
    }
    // Held and counted before the switch, as the paths below end in ReleaseBundle or rely on the
    // bundle staying.
    item.assetBundle = bundle;
    WebGLBundleCache::IncAssetBundleRef(item.abName);
    switch (item.fontType) {
        case FontType::Regular: return OnDownloadComplete(item);
        // An art font also needs its texture bundle. Until that arrives the item stays in Loading,
        // and its texts go on waiting.
        case FontType::Art: return Download(FontNames::kArtTextureBundle, item, OnArtFontTextureArrived);
        case FontType::SdfText:
        case FontType::SdfTextRare: return OnDownloadSdfFontComplete(item);
    }
}

}  // namespace

void RGUIFonts::Initialize() {
    state.isInitialized = true;
    RGUISdfShaderUtilities::GetShaderPropertyIDs();
}

void RGUIFonts::OnGameStop() {
    if (!state.isInitialized) return;
    for (const auto& [key, font] : state.fonts) {
        if (!FontNames::IsMiniTTF(key.second)) host::Resources::Unload(font.Get());
    }
    for (auto& [name, font] : state.sdfFontSet) {
        RObject::Destroy(font.fontTexture);
        font.Release();
    }
    // The art fonts' material carries this start's atlas; the next start makes both again.
    RObject::Destroy(state.artFontTexture);
    RObject::Destroy(state.artFontMaterial);
    // These point into sdfFontSet, so they must not outlive the reset of the state below.
    RGUISdfFont::currentSdfFont = RGUISdfFont::currentSdfRareFont = nullptr;
    RGUISdfFont::ttfFontName.clear();
    RGUICore::defaultFont = nullptr;
    state = {};
}

void RGUIFonts::ReadDataInBuffer(MemStream& stream, int offset, int /*size*/) {
    if (!state.isInitialized || !RGUICore::isUseSdfText) return;
    stream.SetPosition(offset);
    for (int left = stream.ReadCount(); left > 0; --left) {
        const std::string name(StringPool::GetString(stream.ReadInt(), true));
        RGUISdfFont font(name);
        font.ReadDataInBuffer(stream, name.starts_with(FontNames::kSdfPrefix));
        // The record sdf_fzbwksk is stored as sdf_fzbwksk.ttf, the form that FindSdfFont looks up.
        // Of two records with the same name, the first stays.
        state.sdfFontSet.try_emplace(name + std::string(FontNames::kExtension), std::move(font));
    }
    const int langType = WebGLLanguages::GetUseLangType();
    RGUISdfFont::ttfFontName = FontNames::kDefaultFont;
    RGUISdfFont::currentSdfFont = FindSdfFont(FontNames::kDefaultFont, langType, FontType::SdfText);
    RGUISdfFont::currentSdfRareFont = FindSdfFont(FontNames::kDefaultFont, langType, FontType::SdfTextRare);
}

void RGUIFonts::StartDownload() {
    state.isStartDownload = true;
}

void RGUIFonts::OnEnterGameScene() {
    // Entering again restarts the countdown.
    if (RGUICore::isUseSdfText) state.tmpStartDownloadTime = kSdfDelaySeconds;
}

void RGUIFonts::Update() {
    // A download may complete within the call that starts it, and ask for another bundle, which starts now too.
    while (state.isStartDownload && !state.waitDownloadAbQueue.empty()) {
        const AssetBundleItem* item = state.waitDownloadAbQueue.front();
        // Taken off before Download, which may add to the queue before it returns.
        state.waitDownloadAbQueue.pop_front();
        Download(item->abName, *item, OnFontBundleArrived);
    }
    // With frames of 0.5 seconds, the 6 seconds run out in the twelfth update. The value is then
    // no longer above zero, so this fires once per countdown. The call passes no text, as it only
    // fetches the common font for those already listed in useSdfFontTextDic.
    if (state.tmpStartDownloadTime > 0 && (state.tmpStartDownloadTime -= SRPTime::GetDeltaTime()) <= 0)
        TryLoadSdfRareFont(nullptr, FontNames::kDefaultFont, WebGLLanguages::GetUseLangType(), false);
}

host::Font* RGUIFonts::GetOrLoadFont(RGUIText* text, std::string_view fontName, int langType) {
    return InternalGetOrLoadFont(text, nullptr, ConvertToLoadFontName(fontName), langType);
}

host::Font* RGUIFonts::GetOrLoadFont(RGUITextMesh* textMesh, std::string_view fontName, int langType) {
    return InternalGetOrLoadFont(nullptr, textMesh, ConvertToLoadFontName(fontName), langType);
}

// Has the text build its distance-field form at once if the font already has its texture, and
// otherwise requests the bundle. Despite the name, isRareFont chooses between the rare font and
// the common one. A null text is allowed, and then the call only preloads.
void RGUIFonts::TryLoadSdfRareFont(RGUIText* text, std::string_view fontName, int langType, bool isRareFont) {
    if (!CanServe(langType)) return;
    fontName = ConvertToLoadFontName(fontName);
    const FontType fontType = isRareFont ? FontType::SdfTextRare : FontType::SdfText;
    const RGUISdfFont* font = FindSdfFont(fontName, langType, fontType);
    // A font that the table doesn't list is not requested, and the text stays as it is.
    if (!font) return;
    if (!font->IsValid()) return RequestBundle(fontName, langType, fontType).texts.Add(text, fontName);
    if (text) text->TryCreateSdfText();
}

bool RGUIFonts::IsLoading() {
    // Items that still sit in the queue count as well, even before StartDownload.
    return std::ranges::any_of(state.assetBundleDic,
                               [](const auto& entry) { return entry.second.loadState == LoadState::Loading; });
}

host::Font* RGUIFonts::GetDefaultFont(int langType) {
    // Only looks: no bundle is requested, and the result is null until some other call has loaded
    // the font.
    return CanServe(langType) ? GetFontSlot(FontNames::kDefaultFont, langType).Get() : nullptr;
}

std::string RGUIFonts::GetUseDefaultTTFAbName() {
    return NamesFor(WebGLLanguages::GetUseLangType()).GetAbName(FontNames::kDefaultFont, FontType::Regular);
}

std::string_view RGUIFonts::ConvertToLoadFontName(std::string_view fontName) {
    // Outside the source language, fzbwksk_min.ttf becomes fzbwksk.ttf, so a request for the
    // minimum font goes to the default font's bundle instead.
    return FontNames::IsMiniTTF(fontName) && !WebGLLanguages::IsCnLang() ? FontNames::kDefaultFont : fontName;
}

RTexture* RGUIFonts::GetFontTexture(const host::Font& font) {
    return RTextures::GetOrCreateRTexture2D(dynamic_cast<host::Texture2D*>(font.GetTexture()));
}

void RGUIFonts::SyncSdfEmojiMaterialProperties(const RMaterial& emojiMat) {
    for (const auto& [name, font] : state.sdfFontSet) {
        // These materials hold their own copies of the emoji properties, so a change to the shared
        // material doesn't reach them by itself. A font without such a material is passed over.
        if (font.emojiMaterial) RGUIEmojiTexts::CopyEmojiProperties(emojiMat, *font.emojiMaterial);
    }
}

}  // namespace skiff
