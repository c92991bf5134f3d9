#pragma once

#include "host/bundle/asset_bundle.h"
#include "host/http/download_handler.h"

namespace skiff::host {

/// Makes a bundle of a download. The request fails if the bytes are none.
class BundleDownloadHandler final : public BufferDownloadHandler {
public:
    std::string CompleteContent() override {
        bundle = AssetBundle::LoadFromBytes(TakeData());
        return bundle ? "" : "The download is not a bundle";
    }

    const Ref<AssetBundle>& GetBundle() const { return bundle; }

private:
    Ref<AssetBundle> bundle;
};

}  // namespace skiff::host
