/*
 * Loads a list of languages, each with a default font and texts, and answers font and translation
 * lookups. `ReadSetting` fills the raw list, and `Initialize` builds from it the two dictionaries
 * that the lookups use. Texts are paired by position with those of language type 0, which serve as
 * keys.
 */
#include "loading/languages/language_loading_setting.h"

#include "host/base/log.h"
#include "host/bundle/resources.h"

namespace skiff {
namespace {

Ref<host::Object> ReadSetting(host::AssetStream& stream, host::AssetBundle&) {
    std::vector<LanguageLoadingSetting::LanguageItem> languages(stream.ReadCount());
    for (LanguageLoadingSetting::LanguageItem& language : languages) {
        language.langType = stream.ReadInt();
        language.defaultFont = stream.ReadShortString();
        language.textList.resize(stream.ReadCount());
        for (std::string& text : language.textList) text = stream.ReadShortString();
    }
    return MakeRef<LanguageLoadingSetting>(std::move(languages));
}

}  // namespace

const host::AssetType LanguageLoadingSetting::kAssetType{"LanguageLoadingSetting", ReadSetting};

void LanguageLoadingSetting::Initialize() {
    langFontDic.clear();
    langTextsDic.clear();
    // `try_emplace` keeps the first font of a language listed twice.
    for (const LanguageItem& language : languages) langFontDic.try_emplace(language.langType, language.defaultFont);
    // Searches from the back, so the last entry of type 0 is the source. Without one the fonts
    // still work, but no text is translated.
    const auto source = std::ranges::find(languages.rbegin(), languages.rend(), 0, &LanguageItem::langType);
    if (source == languages.rend()) return;
    for (const LanguageItem& language : languages) {
        if (&language == &*source) continue;
        // The loop below indexes both lists together, so their lengths must agree; a language that
        // differs is left untranslated.
        if (language.textList.size() != source->textList.size()) {
            Log::Error("[LanguageLoadingSetting] 启动相关配置未正确执行翻译");
            continue;
        }
        // A language listed again takes the later list as a whole.
        StringMap<std::string> texts;
        // `emplace` keeps the first pair: with sources "A", "B", "A" and texts "x", "y", "z", "A"
        // becomes "x".
        for (std::size_t i = 0; i < language.textList.size(); ++i)
            texts.emplace(source->textList[i], language.textList[i]);
        langTextsDic[language.langType] = std::move(texts);
    }
}

Ref<host::Object> LanguageLoadingSetting::TryGetDefaultFont(int langType) const {
    const auto font = langFontDic.find(langType);
    return font == langFontDic.end() || font->second.empty() ? nullptr : host::Resources::Load(font->second);
}

std::string LanguageLoadingSetting::ConvertToLang(int langType, std::string_view text) const {
    if (const auto texts = langTextsDic.find(langType); texts != langTextsDic.end()) {
        const auto translation = texts->second.find(text);
        // An empty translation counts as missing, and the caller gets its own text back.
        if (translation != texts->second.end() && !translation->second.empty()) return translation->second;
    }
    return std::string(text);
}

}  // namespace skiff
