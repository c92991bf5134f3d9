#include "pack/ui/kinds.h"
#include "ui/widgets/effects/async_create_policy.h"

namespace skiff::pack {
namespace {

void WriteDelaySetDisactive(UiRecord& record) {
    record.Float("delayTime", 5);
}

void WriteAsyncCreatePolicy(UiRecord& record) {
    record.Enum("createSpeedType", RGUIAsyncCreatePolicy::CreateSpeedType::Normal);
    record.Enum("appearType", RGUIAsyncCreatePolicy::ApperaType::Normal);
    record.Float("fadeInTime", 0.5f);
}

void WriteFPSSampler(UiRecord& record) {
    record.Float("samplePeriod", 60);
    record.Float("thresholdDeltaTime", 0.1f);
}

void WriteFloatTween(UiRecord& record) {
    record.Float("distance", 10);
    record.Bool("horizontal", false);
}

constexpr UiKind kKinds[] = {
    {ComType::DelaySetDisactive, WriteDelaySetDisactive},
    {ComType::AsyncCreatePolicy, WriteAsyncCreatePolicy},
    {ComType::FPSSampler, WriteFPSSampler},
    {ComType::FloatTween, WriteFloatTween},
};

}  // namespace

std::span<const UiKind> BehaviourKinds() {
    return kKinds;
}

}  // namespace skiff::pack
