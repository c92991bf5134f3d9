/*
 * Lends byte buffers from one process-wide pool: a request takes a free buffer of exactly the
 * wanted size or creates one, and a release either destroys it at once or leaves it free for a
 * later request. The methods share the `pool` object, whose running totals must move together with
 * the buffers' states. Nothing here locks, so callers must not overlap. Delayed buffers go only if
 * `Update` keeps being called, since a call looks at one buffer. While the memory recorder is
 * open, these steps also add lines to a log kept for it.
 */
#include "loading/cache/shared_buffers.h"

#include <array>

#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/memory_profile.h"
#include "host/base/log.h"
#include "host/base/memory.h"

namespace skiff {
namespace {

using Buffers = WebGLSharedBuffers;
using Buffer = Buffers::SharedBuffer;
using SizeType = Buffers::BufferSizeType;

constexpr int kMiB = 1024 * 1024;
constexpr int kSizeTypeCount = static_cast<int>(SizeType::MaxCount);
constexpr float kDelaySeconds = 60;

struct Pool {
    std::vector<Ref<Buffer>> buffers;
    // Indexed by `BufferSizeType`: `Dynamic` and `Zero` start at 0 bytes, `AssetBundle` at 1 MiB.
    std::array<int, kSizeTypeCount> bufferSizes{0, 0, kMiB};
    int64_t usingBufferSize = 0;
    int64_t totalBufferSize = 0;
    // Bytes ever created, so unlike `totalBufferSize` it does not fall: 1 MiB created, destroyed
    // and created again leaves a total of 1 MiB and 2 MiB here.
    int64_t allocatedSize = 0;
    int bufferIncId = 0;
    std::size_t loopIndex = 0;
    std::vector<Buffers::LogItem> logList;
} pool;

auto CountOfType(SizeType sizeType) {
    // Counts free buffers as well as those in use, under the type of their latest user.
    return std::ranges::count_if(pool.buffers, [&](const Ref<Buffer>& buffer) { return buffer->sizeType == sizeType; });
}

std::string Describe(const Buffer& buffer) {
    return Format("{0}, id={1}, name={2}, size={3}m, using={4}m, total={5}m, allocated={6}m", buffer.sizeType,
                  buffer.bufferId, buffer.name, buffer.size / kMiB, pool.usingBufferSize / kMiB,
                  pool.totalBufferSize / kMiB, pool.allocatedSize / kMiB);
}

Ref<Buffer> Create(int size) {
    const Ref<Buffer> buffer = MakeRef<Buffer>();
    buffer->bufferId = ++pool.bufferIncId;
    buffer->bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
    buffer->size = size;
    pool.buffers.push_back(buffer);
    pool.totalBufferSize += size;
    pool.allocatedSize += size;
    host::Memory::AddReserved(size);
    return buffer;
}

Ref<Buffer> Take(SizeType sizeType, int size, std::string_view name) {
    // The size must match exactly, whatever type the buffer had before: a free 1 MiB buffer does
    // not serve a request for 512 KiB. Reused bytes are not cleared, so a new user must write
    // before it reads.
    const auto free = std::ranges::find_if(pool.buffers, [&](const Ref<Buffer>& buffer) {
        return buffer->state == Buffers::State::Free && buffer->size == size;
    });
    const bool isReused = free != pool.buffers.end();
    const Ref<Buffer> buffer = isReused ? *free : Create(size);
    buffer->sizeType = sizeType;
    buffer->name = name;
    buffer->state = Buffers::State::Using;
    buffer->length = size;
    pool.usingBufferSize += size;
    if (WebGLSharedBuffers::IsMemoryProfileOpen())
        Buffers::Log(
            Format("【{0}】{1}, teypCount={2}", isReused ? "复用" : "分配", Describe(*buffer), CountOfType(sizeType)));
    return buffer;
}

// By value, because `Update` passes a reference to an element of `pool.buffers`; after the erase
// that reference would no longer name this buffer, which is still to be logged.
void DestroyBuffer(const Ref<Buffer> buffer) {
    pool.totalBufferSize -= buffer->size;
    host::Memory::AddReserved(-buffer->size);
    buffer->state = Buffers::State::Destroy;
    // `size` stays for the log line, while `GetBytes` now gives an empty span to whoever still
    // holds the buffer.
    buffer->bytes.reset();
    std::erase(pool.buffers, buffer);
    if (WebGLSharedBuffers::IsMemoryProfileOpen()) Buffers::Log("【释放】内存回Managed: " + Describe(*buffer));
}

}  // namespace

void WebGLSharedBuffers::Initialize() {
    // The sizes, the buffers and the sweep's place live for the process, and a new start goes on with them.
}

void WebGLSharedBuffers::Update() {
    if (pool.buffers.empty()) return;
    // The list may have shrunk since the last call, so the index is checked here and not where it
    // is raised.
    if (pool.loopIndex >= pool.buffers.size()) pool.loopIndex = 0;
    const Ref<Buffer>& buffer = pool.buffers[pool.loopIndex++];
    // A buffer taken again is no longer `Free`, and one marked `DonotDestory` fails the second
    // test, so neither goes however old its release time is. With 5 buffers each gets its turn
    // every fifth call, so one may outlive its 60 seconds by a few frames.
    if (buffer->state == State::Free && buffer->disposeType == DestroyType::Delay &&
        SRPTime::GetFrameTime() - buffer->lastReleaseTime > kDelaySeconds)
        DestroyBuffer(buffer);
}

int WebGLSharedBuffers::GetBufferSize(BufferSizeType sizeType) {
    // `at` throws for `MaxCount`, which is one past the last size.
    return pool.bufferSizes.at(static_cast<int>(sizeType));
}

void WebGLSharedBuffers::SetBufferSize(BufferSizeType sizeType, int size) {
    int& current = pool.bufferSizes.at(static_cast<int>(sizeType));
    current = std::max(current, size);
    if (WebGLSharedBuffers::IsMemoryProfileOpen())
        Log(Format("【设置】 sizeType={0}, size={1}m", sizeType, size / kMiB));
}

Ref<Buffer> WebGLSharedBuffers::Allocate(BufferSizeType sizeType, std::string_view name) {
    return Take(sizeType, GetBufferSize(sizeType), name);
}

Ref<Buffer> WebGLSharedBuffers::Allocate(int size, std::string_view name) {
    return Take(SizeType::Dynamic, std::max(size, 0), name);
}

void WebGLSharedBuffers::Release(const Ref<SharedBuffer>& buffer, DestroyType disposeType) {
    if (!buffer) return;
    // Going on would subtract the size from `usingBufferSize` a second time. A destroyed buffer is
    // caught here too, as its state is `Destroy`.
    if (buffer->state != State::Using) {
        skiff::Log::Error("回收: BigBug!!!: 重复释放: {0}, {1}, {2}", buffer->bufferId, buffer->name, buffer->state);
        return;
    }
    // This buffer is still in the count, so 1 means that no other of its type exists. It is then
    // kept even if the caller asked for `Immediate`, and the sweep passes it by.
    if (buffer->sizeType != SizeType::AssetBundle)
        disposeType = DestroyType::Immediate;
    else if (CountOfType(SizeType::AssetBundle) == 1)
        disposeType = DestroyType::DonotDestory;

    buffer->state = State::Free;
    buffer->disposeType = disposeType;
    buffer->lastReleaseTime = SRPTime::GetFrameTime();
    pool.usingBufferSize -= buffer->size;
    if (WebGLSharedBuffers::IsMemoryProfileOpen()) Log("【回收】 " + Describe(*buffer));
    if (disposeType == DestroyType::Immediate) return DestroyBuffer(buffer);
    // What a kept buffer holds means nothing to its next user, so it need not take memory until then.
    host::Memory::GiveBackPages(buffer->GetBytes());
}

bool WebGLSharedBuffers::IsMemoryProfileOpen() {
    return WebGLProfiles::isOpen && WebGLProfiles::GetProfile<WebGLMemoryProfile>().IsOpen();
}

void WebGLSharedBuffers::TryCompleteLog() {
    if (IsMemoryProfileOpen()) WebGLProfiles::GetProfile<WebGLMemoryProfile>().AddMemoryLog(GetLogContent());
}
void WebGLSharedBuffers::Log(std::string text) {
    pool.logList.push_back({std::move(text), SRPTime::GetFrameTime()});
}

std::string WebGLSharedBuffers::GetLogContent() {
    std::string text;
    // The list is not emptied by being read, so a later call repeats these lines before the new
    // ones.
    for (const LogItem& item : pool.logList) text += Format("[{0}]{1}\n", item.time, item.log);
    text += Format("\nBuffer数量:{0}:\n", pool.buffers.size());
    for (const SizeType sizeType : {SizeType::Dynamic, SizeType::Zero, SizeType::AssetBundle})
        text += Format("{0}, {1}\n", sizeType, CountOfType(sizeType));

    text += "\n正在使用:\n";
    for (const Ref<Buffer>& buffer : pool.buffers)
        if (buffer->state == State::Using)
            text += Format("id={0}, {1}, {2}m\n", buffer->bufferId, buffer->name, buffer->size / kMiB);
    text += "\n池中但未释放:\n";
    for (const Ref<Buffer>& buffer : pool.buffers)
        if (buffer->state == State::Free)
            text += Format("id={0}, {1}, {2}m, {3}\n", buffer->bufferId, buffer->name, buffer->size / kMiB,
                           buffer->disposeType);
    return text;
}

}  // namespace skiff
