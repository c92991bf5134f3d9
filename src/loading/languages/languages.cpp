/*
 * Keeps, for the whole process, the table of languages, the number of the one in use and its
 * package. A start runs in the order `Initialize`, `ReadDataInBuffer`, `SetLangTypeOnGameStart`,
 * `LoadLanguagePackage`; with languages off, the middle two do nothing and the last reports
 * success at once. The choice is checked against the table only at the load, which falls back to
 * language 0 if the table lacks it.
 */
#include "loading/languages/languages.h"

#include "core/player_prefs_hooks.h"
#include "core/streams/mem_stream.h"
#include "host/base/log.h"
#include "loading/download/download_queue.h"
#include "loading/download/native_data_load.h"
#include "loading/download/update_url.h"
#include "loading/languages/language_package.h"

namespace skiff {
namespace {

constexpr std::string_view kStoredLanguageKey = "UseLanguage";
constexpr int kNoStoredLanguage = -1;
// An entry whose two strings are empty: 1 byte for the number, 2 + 2 for the string lengths, 4 for
// the size.
constexpr int kLeastEntrySize = 9;
constexpr int kPackageRetries = 16;
constexpr int kPackageTimeout = 30;

struct LanguagePackageItem {
    int langType = 0;
    std::string langName;
    std::string md5;
    int byteSize = 0;
    /// The package that this start loaded for the language, until the table is read again.
    Ref<WebGLLanguagePackage> package;
};

struct State {
    bool isInitialized = false;
    bool isUseLang = false;
    /// By language number; a number that the table does not mention has no entry.
    std::vector<std::optional<LanguagePackageItem>> langPackages;
    int useLangType = 0;
    // Held apart from the table's entry, because reading the table again drops the entries and
    // their references.
    Ref<WebGLLanguagePackage> useLangPackage;
} state;

// Null for a negative number, one past the table or a gap in it. The pointer goes into the vector,
// so it lasts only until the table is read again.
LanguagePackageItem* FindLanguage(int langType) {
    if (langType < 0 || langType >= std::ssize(state.langPackages) || !state.langPackages[langType]) return nullptr;
    return &*state.langPackages[langType];
}

// The fallback is stored too, so the next start does not meet the same unknown number. With a
// stored 7 and a table of 3, both the language in use and the stored choice become 0.
void CalcUseLangPackge() {
    if (!WebGLLanguages::IsVaildLangType(state.useLangType)) {
        Log::Error("[WebGLLanguage]【注意】，不存在对应语言，切换回中文：{0}", state.useLangType);
        state.useLangType = 0;
        SRPPlayerPrefs::SetInt(kStoredLanguageKey, 0);
    }
    Log::Error("[WebGLLanguage]当前游戏使用语言：{0}, {1}", state.useLangType,
               WebGLLanguages::GetLangName(state.useLangType));
}

bool InstallPackage(const std::string& path, ByteSpan bytes) {
    LanguagePackageItem* language = FindLanguage(state.useLangType);
    const auto keep = [language](Ref<WebGLLanguagePackage> package) {
        // Copied here before the move below empties `package`.
        if (language) language->package = package;
        state.useLangPackage = std::move(package);
    };
    try {
        MemStream stream(bytes);
        auto package = MakeRef<WebGLLanguagePackage>();
        // Set before the read, so the package can already be found through the class while it
        // applies itself.
        keep(package);
        package->ReadDataInBuffer(stream);
        return true;
    } catch (const ReadError& error) {
        Log::Error("[WebGLLanguage] 语言包已损坏: {0}, {1}", path, error.what());
        // Takes back both references, so that asset names are no longer converted by a half-read
        // package.
        keep(nullptr);
        WebGLLoadUtility::DelDiskCacheFile(path);
        return false;
    }
}

}  // namespace

// Comes before the other calls: they test `isUseLang`, and a finished download tests
// `isInitialized`.
void WebGLLanguages::Initialize(bool isUseLanguage) {
    state.isInitialized = true;
    state.isUseLang = isUseLanguage;
    if (isUseLanguage) return Log::Error("[注意] 当前包开启了多语言版本");
    // A stop keeps the language for the next start, which reads it again when languages are on. A start with them off
    // is in the first language, whatever an earlier game in the process chose.
    state.useLangType = 0;
    state.useLangPackage = nullptr;
}

// A download that ends while the game is stopped sees this flag and does not call back.
void WebGLLanguages::OnGameStop() {
    state.isInitialized = false;
}

void WebGLLanguages::ReadDataInBuffer(MemStream& stream, int offset, int) {
    if (!state.isUseLang) return;
    stream.position = offset;
    const int count = stream.ReadCount(kLeastEntrySize);
    // Also releases the packages that the old entries held.
    state.langPackages.assign(count, std::nullopt);
    for (int i = 0; i < count; ++i) {
        const int langType = stream.ReadByte();
        // The whole entry is read before its number is tested, so a rejected one still moves the
        // stream to the next. With 3 entries, number 5 is read and dropped; a repeated number
        // keeps the last entry.
        LanguagePackageItem item{langType, stream.ReadShortString(), stream.ReadShortString(), stream.ReadInt()};
        if (langType < count) state.langPackages[langType] = std::move(item);
    }
}

void WebGLLanguages::SetLangTypeOnGameStart(int langType) {
    if (!state.isUseLang) return;
    const int stored = SRPPlayerPrefs::GetInt(kStoredLanguageKey, kNoStoredLanguage);
    // Not checked yet. A stored 2 wins over an argument of 1; without a stored choice the result
    // is 1.
    state.useLangType = stored != kNoStoredLanguage ? stored : langType;
    Log::Error("[WebGLLanguage] SetLangNameOnGameStart，设置语言:{0}, 缓存语言：{1}, ", langType, stored);
}

void WebGLLanguages::LoadLanguagePackage(std::function<void(bool isSucc)> callback) {
    state.useLangPackage = nullptr;
    // Must precede the test for language 0, since it may switch to it.
    if (state.isUseLang) CalcUseLangPackge();
    if (!state.isUseLang || IsCnLang()) return callback(true);

    // Never null here: the language is either 0, which has returned above, or one found in the
    // table.
    const LanguagePackageItem& language = *FindLanguage(state.useLangType);
    // The md5 is part of the name, so a changed package has a different path.
    const std::string path = Format("langpackages/{0}_{1}.txt", language.langName, language.md5);
    // Holds copies of the path and the callback but not `language`, a reference into a table that
    // may be read again before the download ends.
    auto onLoaded = [path, callback = std::move(callback)](bool isSucc, WebGLNativeData data) {
        if (!state.isInitialized) return;
        isSucc = isSucc && InstallPackage(path, data.GetNativeArray());
        // Only after the install, which reads straight from these bytes. The package keeps strings
        // of its own.
        data.Dispose();
        callback(isSucc);
    };
    WebGLNativeDataLoad::RequestGetNativeData(Format("{0}/{1}", WebGLUpdateUrl::GetUpdateUrl(), path), "",
                                              language.byteSize, AllocatorType::Temp, std::move(onLoaded),
                                              kPackageRetries, kPackageTimeout, true, LoadPriority::WxSync);
}

bool WebGLLanguages::IsUseLang() {
    return state.isUseLang;
}
int WebGLLanguages::GetUseLangType() {
    return state.useLangType;
}
bool WebGLLanguages::IsCnLang() {
    return state.useLangType == 0;
}
bool WebGLLanguages::IsVaildLangType(int langType) {
    // Language 0 needs no entry in the table.
    return langType == 0 || FindLanguage(langType);
}

const WebGLLanguagePackage* WebGLLanguages::GetLangPackage(int langType) {
    const LanguagePackageItem* language = FindLanguage(langType);
    return language ? language->package.Get() : nullptr;
}

std::string WebGLLanguages::GetLangName(int langType) {
    const LanguagePackageItem* language = FindLanguage(langType);
    return language ? language->langName : "";
}

std::string_view WebGLLanguages::TryConvertToLangAssetName(std::string_view abName, std::string_view assetName) {
    // Until the package has arrived, names pass through unchanged.
    if (!state.isUseLang || IsCnLang() || !state.useLangPackage) return assetName;
    return state.useLangPackage->TryConvertToLangAssetName(abName, assetName);
}

}  // namespace skiff
