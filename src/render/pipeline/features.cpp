/*
 * Keeps the list of feature registrations and runs them for pass events and process steps,
 * filtered by camera, quality and trigger. While the list is walked, a flag sends additions and
 * removals to waiting lists, because the walks hold references into it. The waiting changes are
 * merged at `MonitorRenderEnd`, once no walk is under way. A feature destroyed during a walk is
 * blanked in place, and its entry is swept out by that merge.
 */
#include "render/pipeline/features.h"

#include <algorithm>
#include <ranges>

#include "core/singleton.h"
#include "host/base/log.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/settings/features_profile.h"

namespace skiff {

/// Defers changes to the list while it is walked, even if a feature throws.
class Features::Running {
public:
    explicit Running(Features& features) : flag(features.isFeaturesExecuing), wasRunning(std::exchange(flag, true)) {}
    // The old value is put back rather than false, so that a nested run does not lift the guard of
    // the outer one.
    ~Running() { flag = wasRunning; }

private:
    bool& flag;
    bool wasRunning;
};

IFeature::~IFeature() {
    Features::Instance().Forget(this);
}

bool Features::FeatureItem::PassesQuality(PipelineContext& pipelineContext) const {
    // A blanked entry fails here, which is why callers may dereference `feature` after a true
    // answer.
    if (!feature) return false;
    SrpFeaturesProfile* profile = pipelineContext.srpFeaturesSettings;
    return ignoreQualityCheck || (profile && profile->IsQualityEnable(featureName, *featureType));
}

bool Features::FeatureItem::IsInPass(PipelineContext& pipelineContext) const {
    // `isExecuteInEditMode` admits an edit-mode camera whatever its tag; otherwise the tag must be
    // among the flags. The trigger is asked last, and only for a registration that has passed the
    // rest.
    const bool servesCamera = (isExecuteInEditMode && pipelineContext.isEditModeCamera) ||
                              HasAny(cameraTagFlag, ToFlag(pipelineContext.cameraTag));
    return servesCamera && PassesQuality(pipelineContext) &&
           (!featureTrigger || featureTrigger->OnCheckTrigger(pipelineContext));
}

Features& Features::Instance() {
    return Singleton<Features>::Instance();
}

void Features::Initialize() {
    if (isInitialized) return;
    // The override sky is left alone: a dome of the first scene, enabled before the engine starts again, keeps its
    // place.
    linkList.clear();
    waitAddLinkList.clear();
    waitDelLinkList.clear();
    isFeaturesExecuing = false;
    isInitialized = true;
}

void Features::Dispose() {
    if (std::exchange(isInitialized, false)) overrideSkybox = nullptr;
}

void Features::AddFeature(IFeature* feature, CameraTagFlag cameraTagFlag, PassEvent passEvent, bool isExecuteInEditMode,
                          IFeatureTrigger* featureTrigger, bool ignoreQualityCheck) {
    if (!feature) return Log::Error("[Features] AddFeature，feauter is null");
    // An entry whose removal is still waiting counts as present, so adding it again at that pass
    // event is refused until the merge.
    const auto isSame = [&](const FeatureItem& item) { return item.feature == feature && item.passEvent == passEvent; };
    if (std::ranges::any_of(linkList, isSame) || std::ranges::any_of(waitAddLinkList, isSame))
        return Log::Error("[Features] AddFeature，不允许重复添加Feature到同个pass中");
    (isFeaturesExecuing ? waitAddLinkList : linkList)
        .push_back({passEvent, feature, &typeid(*feature), cameraTagFlag, isExecuteInEditMode, featureTrigger,
                    ignoreQualityCheck});
}

void Features::RemoveFeature(IFeature* feature) {
    const auto isOfFeature = [&](const FeatureItem& item) { return item.feature == feature; };
    // Waiting additions can be erased at once, as no walk reads them.
    std::erase_if(waitAddLinkList, isOfFeature);
    if (isFeaturesExecuing) {
        waitDelLinkList.push_back(feature);
    } else {
        std::erase_if(linkList, isOfFeature);
    }
}

void Features::Forget(IFeature* feature) {
    RemoveFeature(feature);
    // Another feature may be given the same address before the frame ends.
    std::ranges::replace(waitDelLinkList, feature, static_cast<IFeature*>(nullptr));
    // The entry keeps its place so that the walk's references stay valid. The null put into
    // `waitDelLinkList` later makes `RemoveFeature` erase every entry blanked like this.
    for (FeatureItem& item : linkList) {
        if (item.feature == feature) item.feature = nullptr;
    }
}

void Features::TryHandleWaitLinkList() {
    if (isFeaturesExecuing) return;
    linkList.insert(linkList.end(), waitAddLinkList.begin(), waitAddLinkList.end());
    waitAddLinkList.clear();
    // The flag is down here, so `RemoveFeature` erases from `linkList` and does not append to the
    // list being walked.
    for (IFeature* feature : std::views::reverse(waitDelLinkList)) RemoveFeature(feature);
    waitDelLinkList.clear();
}

void Features::Execute(PassEvent passEvent, PipelineContext& pipelineContext) {
    const Running running(*this);
    // The single turns are forgotten when the call ends, so a pass event run from inside a feature skips the types
    // that have had theirs, and the outer one starts afresh after it.
    struct Forgetting {
        std::vector<const std::type_info*>& turns;
        ~Forgetting() { turns.clear(); }
    } forgetting{tempFeatureItems};
    for (const FeatureItem& item : linkList) {
        if (item.passEvent != passEvent || !item.IsInPass(pipelineContext)) continue;
        // Of several passing features of one type that ask for a single turn, the first in the
        // list runs.
        if (HasAny(item.feature->GetAttributeFlag(pipelineContext), AttributeFlag::SingleInPassEvent)) {
            if (std::ranges::count(tempFeatureItems, item.featureType) != 0) continue;
            tempFeatureItems.push_back(item.featureType);
        }
        item.feature->Execute(passEvent, pipelineContext);
    }
}

void Features::Execute(ProcessStep processStep, PipelineContext& pipelineContext) {
    // Relies on the order of the enumerators. Outside this range the camera and the trigger are
    // not consulted, only the quality.
    const bool isCameraStep =
        processStep >= ProcessStep::CameraRenderBegin && processStep <= ProcessStep::CamerRenderEnd;
    {
        const Running running(*this);
        // A feature registered at two pass events hears the step twice, once for each
        // registration.
        for (const FeatureItem& item : linkList) {
            if (isCameraStep ? item.IsInPass(pipelineContext) : item.PassesQuality(pipelineContext))
                item.feature->Execute(processStep, pipelineContext);
        }
    }
    // The block above has ended its `Running`; with the flag still up, the merge would return
    // without doing anything.
    if (processStep == ProcessStep::MonitorRenderEnd) TryHandleWaitLinkList();
}

AttributeFlag Features::GetAttributeFlag(PipelineContext& pipelineContext) {
    const Running running(*this);
    AttributeFlag flags{};
    for (const FeatureItem& item : linkList) {
        if (item.IsInPass(pipelineContext)) flags |= item.feature->GetAttributeFlag(pipelineContext);
    }
    return flags;
}

}  // namespace skiff
