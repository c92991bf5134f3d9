/*
 * Turns a bundle file into assets on demand. The ways to load one all wrap its bytes, read or
 * mapped, in a shared `File`; `ReadDirectory` then checks them and fills `entries`, whose spans
 * point into that file. Loading an asset goes through `Find` and then `Read`, which runs the
 * type's reader and keeps the result in the entry for later loads. So `file` must live as long as
 * the entries do, and the entries must not move while a reader runs, since it may load further
 * assets from the same bundle.
 */
#include "host/bundle/asset_bundle.h"

#include <lzma.h>

#include <algorithm>

#include "host/base/files.h"
#include "host/base/log.h"
#include "host/base/memory.h"
#include "host/base/text.h"
#include "host/scene/scene.h"

namespace skiff::host {
namespace {

// The file: this mark, the CRC-64 of the body, and the body as a blob. The body: the bundle's name, a count, and for
// each asset its name, its type's name and its bytes as a blob.
constexpr std::string_view kMagic = "SKB1";

// Without a slash `rfind` gives npos, and npos + 1 wraps to 0, which keeps the whole name.
std::string_view WithoutFolder(std::string_view name) {
    return name.substr(name.rfind('/') + 1);
}
// Cuts at the last dot, so "a.b.png" gives "a.b". Without a dot the length is npos, which keeps
// everything.
std::string_view WithoutExtension(std::string_view name) {
    return name.substr(0, name.rfind('.'));
}

bool IsShortFormOf(std::string_view name, std::string_view fullName) {
    const std::string_view fileName = WithoutFolder(fullName);
    return EqualsIgnoreCase(name, fileName) || EqualsIgnoreCase(name, WithoutExtension(fileName));
}

}  // namespace

/// The bytes of a bundle, read or mapped. They stay counted as long as an asset that shares them lives, also after the
/// bundle.
struct AssetBundle::File {
    // `bytes` must view the member, since the parameter of the same name has been moved from by
    // then. Members are set up in the order of their declaration, so `bytes` has to stay below the
    // two owners.
    explicit File(Bytes read) : read(std::move(read)), bytes(this->read) { Memory::AddReserved(std::ssize(bytes)); }
    explicit File(std::unique_ptr<MappedFile> mapped) : mapped(std::move(mapped)), bytes(this->mapped->GetBytes()) {
        Memory::AddReserved(std::ssize(bytes));
    }
    ~File() { Memory::AddReserved(-std::ssize(bytes)); }

    Bytes read;
    std::unique_ptr<MappedFile> mapped;
    ByteSpan bytes;
};

// The callback holds a bare `this`, so `FreeResources` has to remove it before the bundle is gone.
AssetBundle::AssetBundle(std::shared_ptr<const File> file) : file(std::move(file)) {
    Scene::OnUnloadUnusedAssets().Add(this, [this] { DropUnusedAssets(); });
}

// The entries go before the file because their spans point into it. Assets that took a share keep
// the bytes alive beyond the reset. Afterwards `file` is null, which `ShareFile` and `GetMapping`
// allow for.
void AssetBundle::FreeResources() {
    Scene::OnUnloadUnusedAssets().Remove(this);
    entries.clear();
    file.reset();
}

Ref<AssetBundle> AssetBundle::LoadFromBytes(Bytes file) {
    return Load(std::make_shared<const File>(std::move(file)));
}

Ref<AssetBundle> AssetBundle::Load(std::shared_ptr<const File> file) {
    const Ref<AssetBundle> bundle(new AssetBundle(std::move(file)));
    try {
        bundle->ReadDirectory();
        return bundle;
    } catch (const DamagedAsset& error) {
        Log::Error("[AssetBundle] The bundle is damaged: {0}", error.what());
        return nullptr;
    }
}

Ref<AssetBundle> AssetBundle::LoadFromMemory(ByteSpan file) {
    return LoadFromBytes(Bytes(file.begin(), file.end()));
}

Ref<AssetBundle> AssetBundle::LoadFromBytesOrCopy(Bytes file, const std::string& copyPath) {
    if (std::unique_ptr<MappedFile> copy = copyPath.empty() ? nullptr : MappedFile::Open(copyPath);
        copy && std::ranges::equal(copy->GetBytes(), file)) {
        // Swapping with an empty temporary gives the buffer back now, before the directory is
        // read, so the heap does not hold the bytes next to the mapping.
        Bytes().swap(file);
        return Load(std::make_shared<const File>(std::move(copy)));
    }
    return LoadFromBytes(std::move(file));
}

Ref<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    std::unique_ptr<MappedFile> file = MappedFile::Open(path);
    Ref<AssetBundle> bundle = file ? Load(std::make_shared<const File>(std::move(file))) : nullptr;
    // A damaged file has already been logged with its reason; this adds the path, and also covers
    // a file that could not be opened.
    if (!bundle) Log::Error("[AssetBundle] Cannot load {0}", path);
    return bundle;
}

// The mark takes 4 bytes, the checksum 8 and the blob's length 4, so the body starts at offset 16.
// The checksum is compared before anything in the body is parsed.
void AssetBundle::ReadDirectory() {
    AssetStream head(file->bytes);
    if (AsText(head.ReadBytes(kMagic.size())) != kMagic) throw DamagedAsset("it does not begin as one");
    const auto checksum = head.Read<uint64_t>();
    const ByteSpan bytes = head.ReadBlob();
    if (lzma_crc64(bytes.data(), bytes.size(), 0) != checksum) throw DamagedAsset("its checksum is wrong");

    AssetStream body(bytes);
    SetName(body.ReadShortString());
    // The braces matter: they evaluate their items from left to right, so name, type and bytes are
    // read in file order. Arguments in parentheses would have no fixed order.
    for (int left = body.ReadCount(); left > 0; --left)
        entries.push_back({std::string(body.ReadShortString()), std::string(body.ReadShortString()), body.ReadBlob()});
    // The check has read every page. Most assets are read once, and a font only here and there.
    if (file->mapped) file->mapped->Evict();
}

std::shared_ptr<const void> AssetBundle::ShareFile(ByteSpan part) const {
    // Most of the file: a font, say, in a bundle of its own.
    constexpr std::size_t kLeastShare = 2;
    const ByteSpan whole = file ? file->bytes : ByteSpan();
    // Rejects bytes from elsewhere, such as a reader's own buffer, which the file would not keep
    // alive. With the file already freed, `whole` is empty and nothing is inside.
    const bool isInside =
        !part.empty() && part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
    // In a file of 1000 bytes a part of 500 is shared (500 * 2 >= 1000), and one of 499 gives
    // null, so the reader has to copy it.
    return isInside && part.size() * kLeastShare >= whole.size() ? file : nullptr;
}

const MappedFile* AssetBundle::GetMapping() const {
    return file ? file->mapped.get() : nullptr;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const Entry& entry : entries) names.emplace_back(entry.name);
    return names;
}

bool AssetBundle::Contains(std::string_view name) const {
    return const_cast<AssetBundle*>(this)->Find(name, nullptr);
}

// A full match anywhere beats a short one, so a short match is only remembered while the search
// goes on. With "ui/icon.png" before "icon", a search for "icon" notes the first and returns the
// second. Among several short matches the first in the file wins.
AssetBundle::Entry* AssetBundle::Find(std::string_view name, const AssetType* type) {
    Entry* byShortForm = nullptr;
    for (Entry& entry : entries) {
        if (type && entry.type != type->name) continue;
        if (EqualsIgnoreCase(name, entry.name)) return &entry;
        if (!byShortForm && IsShortFormOf(name, entry.name)) byShortForm = &entry;
    }
    return byShortForm;
}

Ref<Object> AssetBundle::Read(Entry& entry, const AssetType* type) {
    if (entry.asset) return entry.asset;
    if (!type) type = FindAssetType(entry.type);
    // An asset that needs itself, however indirectly, finds nothing.
    if (!type || entry.isBeingRead) return nullptr;

    // Set before the reader runs, as the reader may come back here through `LoadAsset`. Exceptions
    // are caught below so that the flag is cleared after a failure too, and a later load tries
    // again.
    entry.isBeingRead = true;
    try {
        AssetStream stream(entry.bytes);
        entry.asset = type->read(stream, *this);
        // What an asset keeps it has copied or reads through its own share, and most are read once.
        if (file && file->mapped) file->mapped->Evict(entry.bytes);
    } catch (const std::exception& error) {
        Log::Error("[AssetBundle] Cannot load {0} from {1}: {2}", entry.name, GetName(), error.what());
    }
    entry.isBeingRead = false;

    if (!entry.asset) return nullptr;
    // The folder is removed first, since it may contain a dot: "v1.2/main" gives "main", where
    // cutting the extension first would give "v1".
    if (entry.asset->GetName().empty()) entry.asset->SetName(WithoutExtension(WithoutFolder(entry.name)));
    return entry.asset;
}

Ref<Object> AssetBundle::LoadAsset(std::string_view name, const AssetType* type) {
    Entry* entry = Find(name, type);
    return entry ? Read(*entry, type) : nullptr;
}

std::vector<Ref<Object>> AssetBundle::LoadAllAssets(const AssetType* type) {
    std::vector<Ref<Object>> assets;
    for (Entry& entry : entries) {
        if (type && entry.type != type->name) continue;
        if (Ref<Object> asset = Read(entry, type)) assets.push_back(std::move(asset));
    }
    return assets;
}

Ref<AssetRequest> AssetBundle::LoadAssetAsync(std::string_view name, const AssetType* type) {
    const Ref<AssetRequest> request = MakeRef<AssetRequest>();
    // This reference keeps the bundle alive while the request waits, and marks the request as not
    // done.
    request->bundle = this;
    request->name = name;
    request->type = type;
    AssetRequest::Enqueue(request);
    return request;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    // Serving the queue lets go of the requests' references, which may be the last ones, so this
    // one holds the bundle until the end.
    const Ref<AssetBundle> self(this);
    if (unloadAllLoadedObjects) {
        for (Entry& entry : entries)
            if (entry.asset) entry.asset->Destroy();
    } else {
        AssetRequest::ServeAllOf(*this);
    }
    Destroy();
}

bool AssetBundle::DropUnusedAssets() {
    // A count of 1 is the entry's own reference. The entry itself stays, so a later load makes the
    // asset anew. An asset held by a later entry's asset still counts 2 here, and can go at the
    // next call.
    for (Entry& entry : entries)
        if (!entry.asset || entry.asset->GetHolderCount() == 1) entry.asset = nullptr;
    return std::ranges::any_of(entries, [](const Entry& entry) { return static_cast<bool>(entry.asset); });
}

}  // namespace skiff::host
