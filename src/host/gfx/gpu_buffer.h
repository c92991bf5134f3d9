#pragma once

#include <cstdint>

#include "host/base/bytes.h"
#include "host/scene/object.h"

namespace skiff::host {

enum class GpuBufferKind { Constant, Structured };

/// Device memory that shaders read as a uniform block or, from OpenGL ES 3.1 on, as a storage block. It starts zeroed.
class GpuBuffer final : public NamedObject {
public:
    /// `count` elements of `stride` bytes.
    GpuBuffer(int count, int stride, GpuBufferKind kind);

    int GetCount() const { return count; }
    int GetStride() const { return stride; }
    int GetByteSize() const { return count * stride; }
    GpuBufferKind GetKind() const { return kind; }
    uint32_t GetNativeId() const { return name; }

    /// Writes at once, so commands that are recorded and have not run yet will see it. Logs and returns false when the
    /// bytes do not fit.
    bool SetData(ByteSpan bytes, int byteOffset = 0);

private:
    void FreeResources() override;

    int stride;
    int count;
    GpuBufferKind kind;
    uint32_t name = 0;
};

}  // namespace skiff::host
