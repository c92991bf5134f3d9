#pragma once

#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "render/pipeline/executers.h"

namespace skiff {

/// Optional drawing that joins the forward frame at a pass event. It hears the frame's steps too.
class IFeature : public IExecute {
public:
    /// Takes it out of the registry, where a deferred removal may have left it.
    virtual ~IFeature();

    virtual void Execute(PassEvent /*passEvent*/, PipelineContext& /*pipelineContext*/) {}
    void Execute(ProcessStep /*processStep*/, PipelineContext& /*pipelineContext*/) override {}
    virtual AttributeFlag GetAttributeFlag(PipelineContext& /*pipelineContext*/) { return {}; }
};

/// Decides, camera by camera, whether a registration takes part. It must outlive the registration.
class IFeatureTrigger {
public:
    virtual bool OnCheckTrigger(PipelineContext& pipelineContext) = 0;

protected:
    ~IFeatureTrigger() = default;
};

/// Draws the sky in place of the host.
class ISkybox {
public:
    /// True if it drew.
    virtual bool Draw(PipelineContext& pipelineContext) = 0;

protected:
    ~ISkybox() = default;
};

/// The registered features, in the order they run. It owns none of them. What a running feature adds or removes takes
/// effect when the frame ends.
class Features final : public IExecute {
public:
    static Features& Instance();

    /// After `Dispose`, starts again with nothing registered.
    void Initialize();
    void Dispose();

    /// A feature may join several pass events, each once. Unless it ignores the quality check, it runs only while the
    /// asset's features profile has its type switched on.
    void AddFeature(IFeature* feature, CameraTagFlag cameraTagFlag, PassEvent passEvent,
                    bool isExecuteInEditMode = false, IFeatureTrigger* featureTrigger = nullptr,
                    bool ignoreQualityCheck = false);
    void RemoveFeature(IFeature* feature);

    void Execute(PassEvent passEvent, PipelineContext& pipelineContext);
    void Execute(ProcessStep processStep, PipelineContext& pipelineContext) override;
    AttributeFlag GetAttributeFlag(PipelineContext& pipelineContext);

    void SetOverrideSkybox(ISkybox* value) { overrideSkybox = value; }
    ISkybox* GetOVerrideSkybox() const { return overrideSkybox; }

    /// One `AddFeature`: a feature at one pass event.
    struct FeatureItem {
        bool PassesQuality(PipelineContext& pipelineContext) const;
        bool IsInPass(PipelineContext& pipelineContext) const;

        PassEvent passEvent;
        /// Null once it has gone away while features were running.
        IFeature* feature;
        const std::type_info* featureType;
        CameraTagFlag cameraTagFlag;
        bool isExecuteInEditMode;
        IFeatureTrigger* featureTrigger;
        bool ignoreQualityCheck;
        /// Empty, as every registration comes through `AddFeature`; the profile answers by the type alone.
        std::string featureName;
    };

    /// The registrations in force, in the order they run. What a running feature adds joins them when the frame ends.
    std::span<const FeatureItem> GetFeatureItems() const { return linkList; }

private:
    friend class IFeature;
    class Running;

    void Forget(IFeature* feature);
    void TryHandleWaitLinkList();

    ISkybox* overrideSkybox = nullptr;
    std::vector<FeatureItem> linkList;
    std::vector<FeatureItem> waitAddLinkList;
    std::vector<IFeature*> waitDelLinkList;
    /// The types that have had their single turn in this pass event.
    std::vector<const std::type_info*> tempFeatureItems;
    bool isFeaturesExecuing = false;
    bool isInitialized = true;
};

}  // namespace skiff
