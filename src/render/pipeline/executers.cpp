/*
 * Passes a process step to the registered executers in the order they were added. The list may
 * change in the middle of a step, because the walk keeps its position in a member that removal
 * corrects.
 */
#include "render/pipeline/executers.h"

#include <algorithm>

#include "core/singleton.h"
#include "host/base/log.h"
#include "render/pipeline/pipeline_context.h"

namespace skiff {

Executers& Executers::Instance() {
    return Singleton<Executers>::Instance();
}

void Executers::Initialize() {
    // The flag starts out true, so a first call without `Dispose` keeps what has registered
    // already.
    if (!std::exchange(isInitialized, true)) list.clear();
}

void Executers::AddExecuter(IExecute* executer, bool isExecuteInEditMode) {
    if (std::ranges::count(list, executer, &ExecuterItem::executer) != 0)
        return Log::Error("[Executers] AddExecuter，不允许重复添加Executer");
    if (executer) list.push_back({executer, isExecuteInEditMode});
}

void Executers::RemoveExectuter(IExecute* executer) {
    const auto found = std::ranges::find(list, executer, &ExecuterItem::executer);
    if (found == list.end()) return;
    if (found - list.begin() < nextIndex) --nextIndex;
    list.erase(found);
}

void Executers::Execute(ProcessStep processStep, PipelineContext& pipelineContext) {
    const bool needsEditModeFlag = pipelineContext.isEditModeCamera && (processStep == ProcessStep::CameraRenderBegin ||
                                                                        processStep == ProcessStep::CamerRenderEnd);
    for (nextIndex = 0; nextIndex < std::ssize(list);) {
        // Copied, and the index moved on, before the call, since the executer may change the list.
        // With A, B, C and B running, the index is 2; if B removes A, it drops to 1, where C now
        // stands.
        const ExecuterItem item = list[nextIndex++];
        if (item.isExecuteInEditMode || !needsEditModeFlag) item.executer->Execute(processStep, pipelineContext);
    }
}

}  // namespace skiff
