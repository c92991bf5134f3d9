/*
 * Lists small behaviour component kinds with the writers of their records, and hands the table out
 * through BehaviourKinds.
 */
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "ui/widgets/effects/async_create_policy.h"
#include "ui/widgets/effects/delay_set_disactive.h"
#include "ui/widgets/effects/float_tween.h"
#include "ui/widgets/effects/fps_sampler.h"

namespace skiff::pack {
namespace {

constexpr UiKind kKinds[] = {
    {ComType::DelaySetDisactive, WriteFields<RGUIDelaySetDisactive::Item>},
    {ComType::AsyncCreatePolicy, WriteFields<RGUIAsyncCreatePolicy::Item>},
    {ComType::FPSSampler, WriteFields<RGUIFPSSampler::Item>},
    {ComType::FloatTween, WriteFields<RGUIFloatTween::Item>},
};

}  // namespace

// The span views an array with static storage, so it stays valid for the whole run.
std::span<const UiKind> BehaviourKinds() {
    return kKinds;
}

}  // namespace skiff::pack
