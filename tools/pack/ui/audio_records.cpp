/*
 * Offers the one audio component kind that templates can name, paired with its record writer.
 */
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "platform/audio/audio_source_com.h"

namespace skiff::pack {
namespace {

constexpr UiKind kKinds[] = {
    {ComType::WebGLWXAudioSource, WriteFields<WebGLWXAudioSourceDataItem>},
};

}  // namespace

std::span<const UiKind> AudioKinds() {
    return kKinds;
}

}  // namespace skiff::pack
