/*
 * Walks the records of a cached bundle and passes each payload to the reader registered for its
 * name. Errors are caught at two levels: `ReadRecord` contains those inside a payload, while
 * `UnSerializeRecords` stops at a broken frame between records.
 */
#include "app/misc_bundle_loader.h"

#include "assets/load_packages.h"
#include "assets/ui_lods.h"
#include "core/streams/mem_stream.h"
#include "host/base/log.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/base_res.h"
#include "loading/cache/bundle_cache.h"
#include "loading/string_pool.h"
#include "ui/text/emoji/emoji_texts.h"

namespace skiff {
namespace {

// Bounds the walk; whatever follows the hundredth record is not read.
constexpr int kMaxRecords = 100;

/// Each is given a stream over its payload alone.
constexpr std::pair<std::string_view, void (*)(MemStream&)> kReaders[] = {
    {"baseressetting.asset", WebGLBaseRes::ReadSetting},
    {RGUIEmojiTexts::kTableRecord, RGUIEmojiTexts::ReadSetting},
    {"loadpackagesetting.asset", LoadPackages::ReadSetting},
    {"uilodssetting.asset", UILods::ReadSetting},
};

void ReadRecord(std::string_view name, MemStream payload) {
    try {
        for (const auto& [known, read] : kReaders) {
            if (known == name) read(payload);
        }
    } catch (const ReadError& error) {
        Log::Error("[WebGLLoader] misc/bundle: {0} is damaged: {1}", name, error.what());
    }
}

}  // namespace

void MiscBundleLoader::UnSerializeMiscBundle() {
    const RGUIAssetBundle* bundle = WebGLBundleCache::PeekAssetBundle("misc/bundle");
    // A bundle of the wrong kind is reported with the same message as a missing one.
    if (!bundle || !bundle->IsNativeDataBundle()) {
        return Log::Error("[WebGLLoader] UnSerializeMiscBundle BigBug!!!!, misc/bundle不存在");
    }
    UnSerializeRecords(bundle->GetNativeDataBundle()->GetNativeArray());
}

void MiscBundleLoader::UnSerializeRecords(ByteSpan bytes) {
    MemStream stream(bytes);
    try {
        for (int i = 0; i < kMaxRecords && stream.GetRemaining() > 0; ++i) {
            const std::string_view name = StringPool::GetString(stream.ReadInt());
            // The length is read first, then the span, so `stream` already stands at the next
            // record before any reader runs.
            ReadRecord(name, MemStream(stream.ReadSpan(stream.ReadInt())));
        }
    } catch (const ReadError& error) {
        // Records handed out before the break keep their effect.
        Log::Error("[WebGLLoader] misc/bundle is cut short: {0}", error.what());
    }
}

}  // namespace skiff
