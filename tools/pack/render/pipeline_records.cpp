#include "pack/package.h"
#include "pack/ui/kinds.h"
#include "pack/ui/value_pools.h"
#include "render/pipeline/types.h"

namespace skiff::pack {
namespace {

void WriteVolume(UiRecord& record) {
    record.Bool("isGlobal", true);
    record.Float("weight", 1);
    record.Float("priority");
    Package::AssetName profile;
    if (const Source reference = record.source["profile"]) {
        // Asking for its guid has the reference checked.
        record.package.Guid(reference);
        profile = SplitAssetName(reference);
    }
    record.out.Int(record.pools.StringId(profile.first)).Int(record.pools.StringId(profile.second));
}

void WriteReflectionProbe(UiRecord& record) {
    record.Int("importance", 1);
    record.Float("intensity", 1);
    record.Float("blendDistance", 1);
    record.Float3Id("size", {10, 10, 10});
    record.Float3Id("center");
}

void WriteReflectionProbeAttach(UiRecord& record) {
    const std::vector<Source> probes = record.source["probes"].Items();
    record.out.Byte(std::ssize(probes));
    for (const Source& probe : probes)
        record.out.Int(record.LinkId(probe["node"])).Int(record.package.Guid(probe["texture"]));
}

void WriteCameraSnapshot(UiRecord& record) {
    record.Float("gaussianMaxRadius", 1.5f);
    record.Int("iteration", 1);
    record.Enum("size", RtDimensionSize::Percent30);
}

constexpr UiKind kKinds[] = {
    {ComType::Volume, WriteVolume},
    {ComType::ReflectionProbe, WriteReflectionProbe},
    {ComType::ReflectionProbeAttach, WriteReflectionProbeAttach},
    {ComType::UICameraSnapshotK7, WriteCameraSnapshot},
};

}  // namespace

std::span<const UiKind> PipelineKinds() {
    return kKinds;
}

}  // namespace skiff::pack
