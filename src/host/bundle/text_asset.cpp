#include "host/bundle/text_asset.h"

namespace skiff::host {

const AssetType TextAsset::kAssetType{
    "text", [](AssetStream& stream, AssetBundle&) -> Ref<Object> { return MakeRef<TextAsset>(stream.ReadRest()); }};

std::string_view TextAsset::GetText() const {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const std::string_view text = AsText(bytes);
    return text.substr(text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0);
}

}  // namespace skiff::host
