/*
 * Creates, fills and frees the GL store behind a buffer. The constructor allocates it zeroed at
 * full size, and `SetData` then overwrites all or part of it without changing that size.
 */
#include "host/gfx/gpu_buffer.h"

#include <algorithm>

#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/gfx/gl/context.h"

namespace skiff::host {

// `stride` is declared before `count`, so it is settled first and can cap the count: a stride of
// 16 allows at most 134217727 elements, which keeps `GetByteSize` within an int.
GpuBuffer::GpuBuffer(int count, int stride, GpuBufferKind kind)
    : stride(std::max(stride, 1)), count(std::clamp(count, 0, kIntMax / this->stride)), kind(kind) {
    name = GlContext::Get().CreateBuffer();
    if (name != 0) glBufferData(GL_ARRAY_BUFFER, GetByteSize(), Bytes(GetByteSize()).data(), GL_DYNAMIC_DRAW);
}

void GpuBuffer::FreeResources() {
    GlContext::Get().DeleteBuffer(name);
}

bool GpuBuffer::SetData(ByteSpan bytes, int byteOffset) {
    if (byteOffset < 0 || std::ssize(bytes) > GetByteSize() - byteOffset) {
        Log::Error("[GpuBuffer] {0} bytes at {1} do not fit a buffer of {2}", bytes.size(), byteOffset, GetByteSize());
        return false;
    }
    if (name == 0) return !IsDestroyed();
    GlContext& context = GlContext::Get();
    context.EditBuffer(name);
    // Replacing the whole store lets the driver go on without waiting for draws that still read the old one.
    if (std::ssize(bytes) == GetByteSize()) {
        glBufferData(GL_ARRAY_BUFFER, GetByteSize(), bytes.data(), GL_DYNAMIC_DRAW);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, byteOffset, std::ssize(bytes), bytes.data());
    }
    context.counters.bufferBytes += std::ssize(bytes);
    return true;
}

}  // namespace skiff::host
