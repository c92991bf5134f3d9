/*
 * Exposes the loading priorities and parts of the download queue, memory limits, string pool and
 * encryption to Lua.
 */
#include "host/lua/binding.h"
#include "loading/cache/encrypt.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/download_queue.h"
#include "loading/string_pool.h"

namespace skiff {

// The quoted names are what scripts see. Renaming a C++ function needs a change only in its
// template argument, while changing a quoted name breaks the scripts that use it.
void BindLoading(lua::State& state) {
    lua::Enum<LoadPriority>(state, "LoadPriority");

    using Queue = WebGLLoadUtility;
    // Most entries are plain functions. `downloadingCount` is used like a field instead: reading
    // it calls the getter and assigning to it calls the setter.
    lua::Library(state, "WebGLLoadUtility")
        .Function<&Queue::SetDoloadSpeedRatio>("SetDoloadSpeedRatio")
        .Function<&Queue::SetMaxDownloadCount>("SetMaxDownloadCount")
        .Function<&Queue::SetMaxDownloadKbSize>("SetMaxDownloadKbSize")
        .Function<&Queue::SetBusyQueueDownloadingCount>("SetBusyQueueDownloadingCount")
        .Function<&Queue::SetMaxSynLoadCountOnce>("SetMaxSynLoadCountOnce")
        .Function<&Queue::SetIsUseSyncLoadFromWxCache>("SetIsUseSyncLoadFromWxCache")
        .Function<&Queue::SetIsOffDownloadLoginAttachLzma>("SetIsOffDownloadLoginAttachLzma")
        .StaticProperty<&Queue::GetDownloadingCount, &Queue::SetDownloadingCount>("downloadingCount");

    lua::Library(state, "WebGLMemory")
        .Function<&WebGLMemory::SetMemoryThreshold>("SetMemoryThreshold")
        .Function<&WebGLMemory::SetMemoryTagWarmingSizeMbs>("SetMemoryTagWarmingSizeMbs");

    // Wrapped in a lambda so that a missing text is looked up as an empty one.
    lua::Library(state, "StringPool").Function("LuaStringToId", [](std::optional<std::string_view> text) {
        return StringPool::LuaStringToId(text.value_or(""));
    });

    lua::Library(state, "EncryptMgr")
        .Function<&EncryptMgr::InitEncryptKey>("InitEncryptKey")
        .Function<&EncryptMgr::IsEncryptAsset>("IsEncryptAsset")
        .Function<&EncryptMgr::ReadEncryptFile>("ReadEncryptFile")
        .Function<&EncryptMgr::DecryptAgentAssets>("DecryptAgentAssets")
        .Function<&EncryptMgr::GetAliasResPath>("GetAliasResPath")
        .Function<&EncryptMgr::GetEncryptPath>("GetEncryptPath")
        .Function<&EncryptMgr::LoadAliasResPathMap>("LoadAliasResPathMap");
}

}  // namespace skiff
