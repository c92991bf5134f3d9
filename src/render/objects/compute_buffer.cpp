/*
 * Owns a host GPU buffer and reports its size to the memory account: 4 elements of 16 bytes count
 * as 64.
 */
#include "render/objects/compute_buffer.h"

#include "host/base/numeric.h"

namespace skiff {

RComputeBuffer::RComputeBuffer(int count, int stride, host::GpuBufferKind kind)
    : count(count), stride(stride), cbuffer(MakeRef<host::GpuBuffer>(count, stride, kind)) {
    account.Open(RMemoryTracker::GroupType::ComputeBuffer);
    CountUpload(WrapMul(count, stride), true);
}

void RComputeBuffer::OnDestroy() {
    // Needs the pointer, so it comes before the reference is dropped.
    LetGoOf(cbuffer.Get());
    cbuffer = nullptr;
}

}  // namespace skiff
