/*
 * Reports the block pool's unusual cases, which keeps the logging headers out of the template.
 */
#include "core/containers/list.h"

#include "core/logs.h"
#include "core/type_name.h"

namespace skiff::detail {

// A capacity of 65537 gives poolIndex 17, one past the last pool, so the caller allocates or
// deletes that block directly.
void LogOversizedBlock(const std::type_info& type, int capacity, int poolIndex) {
    WebGLLogs::LogError(
        WebGLLogType::Error_One,
        Format(
            "[RListMemPool] CalcPoolIndex, RList超过长度65535，放弃内存池优化，代码设计超出预期，请检查：{0}, {1}, {2}",
            GetTypeName(type), capacity, poolIndex));
}

// Reached by a block with a data pointer but no elements, which Get never hands out.
void LogForeignEmptyBlock(const std::type_info& type) {
    WebGLLogs::LogError(
        WebGLLogType::Error_One,
        Format("[RListMemPool] Release, BigBug!!! poolIndex不应该为0，sharedEmptyBlock设计可能出问题: {0}, {1}, {2}",
               GetTypeName(type), 0, 0));
}

}  // namespace skiff::detail
