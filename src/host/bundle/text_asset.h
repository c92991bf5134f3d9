#pragma once

#include "host/bundle/asset_type.h"
#include "host/scene/object.h"

namespace skiff::host {

/// A file that was packed as it is, text or not.
class TextAsset final : public NamedObject {
public:
    static const AssetType kAssetType;

    explicit TextAsset(ByteSpan content) : bytes(content.begin(), content.end()) {}

    ByteSpan GetBytes() const { return bytes; }
    /// Without a byte-order mark.
    std::string_view GetText() const;

private:
    void FreeResources() override { bytes = Bytes(); }

    Bytes bytes;
};

}  // namespace skiff::host
