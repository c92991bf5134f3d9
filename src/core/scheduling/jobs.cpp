#include "core/scheduling/jobs.h"

#include <utility>

#include "core/scheduling/scheduler.h"

namespace skiff {

WebGLJobs& WebGLJobs::Instance() {
    static auto* const instance = new WebGLJobs();
    return *instance;
}

void WebGLJobs::Initialize() {
    if (std::exchange(isInitialized, true)) return;
    handle = SRPScheduler::Instance().AddFrameListener([this] { Update(); });
}

void WebGLJobs::Dispose() {
    if (!std::exchange(isInitialized, false)) return;
    SRPScheduler::Instance().RemoveFrameListener(std::exchange(handle, {}));
    Clear();
}

void WebGLJobs::Clear() {
    // A running job may be the caller, so the entries stay for Update to unlink.
    for (WebGLJobHandle& job : jobLinkedList) job = {};
}

void WebGLJobs::Schedule(Ref<IWebGLJobParallelFor> job, int length, int loopCountInFrame) {
    if (job) jobLinkedList.push_back({std::move(job), 0, length, loopCountInFrame});
}

void WebGLJobs::Update() {
    // Each job's successor is taken before its indices run, so a job that the last one schedules waits for the next
    // frame.
    for (auto next = jobLinkedList.begin(); next != jobLinkedList.end();) {
        WebGLJobHandle& job = *next++;
        // Held here, since an index may clear the jobs.
        const Ref<IWebGLJobParallelFor> work = job.webGLJobParallelFor;
        // An index counts as run once it returns: one that throws is run again next frame.
        for (int i = 0; i < job.loopCountInFrame && job.curIndex < job.length; ++i) {
            work->Execute(job.curIndex);
            ++job.curIndex;
        }
    }
    jobLinkedList.remove_if([](const WebGLJobHandle& job) { return job.curIndex >= job.length; });
}

}  // namespace skiff
