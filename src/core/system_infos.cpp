#include "core/system_infos.h"

#include "host/gfx/graphics.h"

namespace skiff {

bool SystemInfos::IsSupportComputeShader() {
    static const bool s_IsSupportComputeShader = host::Graphics::GetCaps().supportsComputeShaders && !s_isSimulator;
    return s_IsSupportComputeShader;
}

bool SystemInfos::IsUseLoadSoreActions() {
    static const bool s_useLoadStoreActions = host::Graphics::GetCaps().usesLoadStoreActions && !s_isSimulator;
    return s_useLoadStoreActions;
}

SystemInfos::ComputeGroupLimits SystemInfos::GetMaxComputeGroup() {
    const host::GraphicsCaps& caps = host::Graphics::GetCaps();
    const auto& [x, y, z] = caps.maxComputeGroupSize;
    return {x, y, z, caps.maxComputeGroupInvocations};
}

bool SystemInfos::IsSupportComputeGroupSize(int groupX, int groupY, int groupZ) {
    const ComputeGroupLimits limits = GetMaxComputeGroup();
    return groupX <= limits.x && groupY <= limits.y && groupZ <= limits.z &&
           static_cast<double>(groupX) * groupY * groupZ <= limits.total;
}

int SystemInfos::GetConstantBufferOffsetAlignment() {
    return host::Graphics::GetCaps().constantBufferOffsetAlignment;
}

}  // namespace skiff
