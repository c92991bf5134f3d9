#pragma once

#include "host/gfx/gpu_buffer.h"
#include "host/math/vector.h"
#include "render/objects/render_object.h"

namespace skiff {

/// A constant or structured buffer that the batch renderer fills with rows of four floats.
class RComputeBuffer final : public RObject {
public:
    /// `count` elements of `stride` bytes.
    RComputeBuffer(int count, int stride, host::GpuBufferKind kind);

    /// Writes from the buffer's start; false when the rows do not fit.
    bool SetData(std::span<const Vector4> rows) { return cbuffer->SetData(BytesOf(rows)); }
    host::GpuBuffer* GetHostBuffer() const { return cbuffer.Get(); }
    uint32_t GetNativeBufferPtr() const { return cbuffer->GetNativeId(); }

    const int count;
    const int stride;

private:
    void OnDestroy() override;

    Ref<host::GpuBuffer> cbuffer;
};

}  // namespace skiff
