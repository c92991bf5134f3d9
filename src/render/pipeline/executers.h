#pragma once

#include <vector>

#include "render/pipeline/types.h"

namespace skiff {

class PipelineContext;

/// A participant of the forward frame. Frames that the batch pipeline or the boot view draws send no steps.
class IExecute {
public:
    virtual void Execute(ProcessStep processStep, PipelineContext& pipelineContext) = 0;

protected:
    ~IExecute() = default;
};

/// The open door to the forward frame: whoever registers here hears every step before the renderer's own participants.
/// An executer must be removed before it goes away.
class Executers final : public IExecute {
public:
    static Executers& Instance();

    /// After `Dispose`, starts again with nobody registered.
    void Initialize();
    void Dispose() { isInitialized = false; }

    /// Without the flag, an executer is not told when an edit-mode camera begins and ends.
    void AddExecuter(IExecute* executer, bool isExecuteInEditMode);
    void RemoveExectuter(IExecute* executer);

    void Execute(ProcessStep processStep, PipelineContext& pipelineContext) override;

private:
    struct ExecuterItem {
        IExecute* executer;
        bool isExecuteInEditMode;
    };

    bool isInitialized = true;
    std::vector<ExecuterItem> list;
    /// Whose turn is next; a removal during a step moves it along.
    std::ptrdiff_t nextIndex = 0;
};

}  // namespace skiff
