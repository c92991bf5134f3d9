/*
 * Turns a binary record into an atlas of named sprites, and lends out sprite objects from one
 * shared pool. CreateAtlas reads the counts, then ReadPage makes the texture of each page and
 * AddSprites fills in the sprites that lie on it. Every atlas enters itself in the shared state
 * when it is built and leaves it in OnDestroy, which is how OnGameStop finds those still alive. A
 * sprite of an atlas returns to the pool when the atlas is destroyed, or at once if its name is
 * already taken.
 */
#include "assets/sprites/sprite_atlas.h"

#include <unordered_set>

#include "assets/sprites/textures.h"
#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/storage.h"
#include "loading/string_pool.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

// Bytes per entry: a 4-byte name id and four 2-byte numbers make 12, and a sliced entry has four
// more numbers for its border, which makes 20. Both must match what AddSprites reads.
constexpr int kSimpleSpriteSize = 12;
constexpr int kSlicedSpriteSize = 20;

struct State {
    Storage<RGUISprite> spritePool;
    // Grows with each CreateSprite, so an object that is reused from the pool gets a new id.
    int spriteIncId = 0;
    /// Every atlas that has not been destroyed.
    std::unordered_set<RGUISpriteAtlas*> atlases;
};

// Never deleted, so it stays usable while other static objects are destroyed at exit.
State& state = *new State();

Vector4 ReadFourShorts(MemStream& stream) {
    const auto [x, y, z, w] = stream.Read<std::array<int16_t, 4>>();
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}

void AddSprites(RGUISpriteAtlas& atlas, RTexture2D& page, ByteSpan entries, bool isSliced) {
    for (MemStream stream(entries); stream.GetRemaining() > 0;) {
        const std::string_view name = StringPool::GetString(stream.ReadInt(), true);
        const Vector4 rect = ReadFourShorts(stream);
        const Vector4 border = isSliced ? ReadFourShorts(stream) : Vector4();
        RGUISprite* sprite = RGUISpriteAtlass::CreateSprite();
        sprite->Assign(page, {rect.x, rect.y, rect.z, rect.w}, border);
        atlas.AddSprite(sprite, name);
    }
}

bool ReadPage(MemStream& stream, RGUISpriteAtlas& atlas, MemoryTag memoryTag) {
    // The entries come before the texture bytes but need the finished page, so they are kept as
    // spans until it exists. With 3 simple sprites, the first span is 36 bytes long.
    const ByteSpan simple = stream.ReadSpan(stream.ReadShort() * kSimpleSpriteSize);
    const ByteSpan sliced = stream.ReadSpan(stream.ReadShort() * kSlicedSpriteSize);
    const AssetKey& key = atlas.GetAssetKey();
    const Ref<RTexture2D> page =
        RGUITextures::CreateTexture2D(stream.ReadSpan(stream.ReadInt()), key.abName, key.assetName, memoryTag);
    if (!page) return false;
    atlas.AddTexture(page.Get());
    AddSprites(atlas, *page, simple, false);
    AddSprites(atlas, *page, sliced, true);
    return true;
}

}  // namespace

RGUISpriteAtlas::RGUISpriteAtlas(AssetKey assetKey, int textureCount, int spriteCount)
    : RObject(RObjectType::SpriteAtlas), assetKey(std::move(assetKey)) {
    // A negative count would become a huge size_t and make reserve throw.
    textureList.reserve(std::max(textureCount, 0));
    // Room for twice the sprites, so that the names seldom share a bucket.
    atlasDic.reserve(2 * static_cast<std::size_t>(std::max(spriteCount, 0)));
    account.Open(RMemoryTracker::GroupType::SpriteAtlas);
    state.atlases.insert(this);
}

RTexture2D* RGUISpriteAtlas::GetTexture(int index) const {
    return index >= 0 && index < GetTextureCount() ? textureList[index].Get() : nullptr;
}

RGUISprite* RGUISpriteAtlas::GetSprite(std::string_view name) const {
    if (textureList.empty()) return nullptr;
    const auto found = atlasDic.find(name);
    return found != atlasDic.end() ? found->second : nullptr;
}

void RGUISpriteAtlas::AddTexture(RTexture2D* texture) {
    if (!texture) return;
    textureList.emplace_back(texture);
    // The account is given the running total over all pages, not the share of this one.
    account.SetGraphicMem(graphicMem += texture->GetGraphicMem());
    account.SetNativeMem(nativeMem += texture->GetNativeMem());
}

void RGUISpriteAtlas::AddSprite(RGUISprite* sprite, std::string_view name) {
    if (atlasDic.emplace(name, sprite).second) return;
    Log::Error("[RGUISpriteAtlas]AddSprite，请检查资源，同个图集下有相同名字的资源：{0}, {1}", assetKey.abName, name);
    // The atlas did not take this sprite, so nothing else would give it back to the pool.
    RGUISpriteAtlass::ReleaseSprite(sprite);
}

void RGUISpriteAtlas::OnDestroy() {
    state.atlases.erase(this);
    // Both members are emptied before their contents are released, so a second run would find
    // nothing to release again.
    for (const Ref<RTexture2D>& page : std::exchange(textureList, {})) Destroy(page);
    for (const auto& [name, sprite] : std::exchange(atlasDic, {})) RGUISpriteAtlass::ReleaseSprite(sprite);
}

// The loop ends because destroying an atlas reaches OnDestroy, which takes it out of the set. As
// the set shrinks during the call, begin() is fetched anew each time, and the temporary Ref keeps
// the atlas alive until the call returns.
void RGUISpriteAtlass::OnGameStop() {
    while (!state.atlases.empty()) Ref<RGUISpriteAtlas>(*state.atlases.begin())->Destroy();
}

Ref<RGUISpriteAtlas> RGUISpriteAtlass::CreateAtlas(ByteSpan nativeData, int offset, std::string_view abName,
                                                   std::string_view atlasName, MemoryTag memoryTag) {
    MemStream stream(nativeData);
    stream.position = offset;
    const int textureCount = stream.ReadByte();
    // If the read ends early, the atlas goes with this reference, and its pages with it.
    const auto atlas = MakeRef<RGUISpriteAtlas>(AssetKey(abName, atlasName), textureCount, stream.ReadShort());
    if (textureCount > 1 && SystemInfos::GetIsDebugMode()) {
        WebGLLogs::LogError(
            WebGLLogType::Error_One,
            Format("[RGUISpriteAtlasPools] 为了加载速度和内存释放，不建议使用1张以上2048图集，请拆分: {0}, {1}张2048",
                   abName, textureCount));
    }
    for (int page = 0; page < textureCount; ++page) {
        if (!ReadPage(stream, *atlas, memoryTag)) return nullptr;
    }
    return atlas;
}

RGUISprite* RGUISpriteAtlass::CreateSprite() {
    RGUISprite* sprite = state.spritePool.Acquire();
    sprite->spriteId = state.spriteIncId++;
    return sprite;
}

void RGUISpriteAtlass::ReleaseSprite(RGUISprite* sprite) {
    if (!sprite) return;
    sprite->Clear();
    state.spritePool.Release(sprite);
}

}  // namespace skiff
