/*
 * Lists the component types of the pipeline that can be packed and pairs each with the field
 * writer for its item type. PipelineKinds hands out a view of this constant table, which lasts as
 * long as the program.
 */
#include "pack/package.h"
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "render/components/camera_snapshot.h"
#include "render/components/reflection_probe.h"
#include "render/components/reflection_probe_attach.h"
#include "render/components/volume.h"
#include "render/pipeline/types.h"

namespace skiff::pack {
namespace {

constexpr UiKind kKinds[] = {
    {ComType::Volume, WriteFields<VolumeItem>},
    {ComType::ReflectionProbe, WriteFields<ReflectionProbeItem>},
    {ComType::ReflectionProbeAttach, WriteFields<ReflectionProbeAttachItem>},
    {ComType::UICameraSnapshotK7, WriteFields<UICameraSnapshotK7Item>},
};

}  // namespace

std::span<const UiKind> PipelineKinds() {
    return kKinds;
}

}  // namespace skiff::pack
