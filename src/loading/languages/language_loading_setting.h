#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/base/text.h"
#include "host/bundle/asset_type.h"
#include "host/scene/object.h"

namespace skiff {

/// The built-in resource from which the loading view takes its font and translations, before any package has arrived.
class LanguageLoadingSetting final : public host::NamedObject {
public:
    static const host::AssetType kAssetType;

    struct LanguageItem {
        int langType = 0;
        /// The name of a built-in resource; may be empty.
        std::string defaultFont;
        /// The translations of language 0's texts, position by position.
        std::vector<std::string> textList;
    };

    explicit LanguageLoadingSetting(std::vector<LanguageItem> languages) : languages(std::move(languages)) {}

    /// Builds the lookups.
    void Initialize();
    /// A `host::Font`, or null if the language has none of its own.
    Ref<host::Object> TryGetDefaultFont(int langType) const;
    /// `text` itself if it has no translation.
    std::string ConvertToLang(int langType, std::string_view text) const;

private:
    std::vector<LanguageItem> languages;
    /// The default font's resource name, by language.
    std::map<int, std::string> langFontDic;
    std::map<int, StringMap<std::string>> langTextsDic;
};

}  // namespace skiff
