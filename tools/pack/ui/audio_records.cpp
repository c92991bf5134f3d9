#include "pack/ui/kinds.h"

namespace skiff::pack {
namespace {

void WriteAudioSource(UiRecord& record) {
    record.StringId("path");
    record.Bool("isLoop", false);
    record.Float("startTime", 0);
    record.Float("endTime", 0);
}

constexpr UiKind kKinds[] = {
    {ComType::WebGLWXAudioSource, WriteAudioSource},
};

}  // namespace

std::span<const UiKind> AudioKinds() {
    return kKinds;
}

}  // namespace skiff::pack
