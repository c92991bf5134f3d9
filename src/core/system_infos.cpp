#include "core/system_infos.h"

#include "host/gfx/graphics.h"

namespace skiff {

namespace {

/// The device is asked on the first call only, and its answer stands for the rest of the process, even if the
/// emulator flag changes later.
bool WorkOutOnce(SystemInfos::CachedFlag& flag, bool host::GraphicsCaps::*capability) {
    if (!flag.isCalculated) {
        flag.isCalculated = true;
        flag.value = host::Graphics::GetCaps().*capability && !SystemInfos::s_isSimulator;
    }
    return flag.value;
}

}  // namespace

bool SystemInfos::IsSupportComputeShader() {
    return WorkOutOnce(s_IsSupportComputeShader, &host::GraphicsCaps::supportsComputeShaders);
}

bool SystemInfos::IsUseLoadSoreActions() {
    return WorkOutOnce(s_useLoadStoreActions, &host::GraphicsCaps::usesLoadStoreActions);
}

SystemInfos::ComputeGroupLimits SystemInfos::GetMaxComputeGroup() {
    if (s_maxComputeGroupSize.total == -1) {
        const host::GraphicsCaps& caps = host::Graphics::GetCaps();
        const auto& [x, y, z] = caps.maxComputeGroupSize;
        s_maxComputeGroupSize = {x, y, z, caps.maxComputeGroupInvocations};
    }
    return s_maxComputeGroupSize;
}

bool SystemInfos::IsSupportComputeGroupSize(int groupX, int groupY, int groupZ) {
    const ComputeGroupLimits limits = GetMaxComputeGroup();
    return groupX <= limits.x && groupY <= limits.y && groupZ <= limits.z &&
           static_cast<double>(groupX) * groupY * groupZ <= limits.total;
}

int SystemInfos::GetConstantBufferOffsetAlignment() {
    if (s_constantBufferOffsetAlignment == 0)
        s_constantBufferOffsetAlignment = host::Graphics::GetCaps().constantBufferOffsetAlignment;
    return s_constantBufferOffsetAlignment;
}

}  // namespace skiff
