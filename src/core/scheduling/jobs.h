#pragma once

#include <list>

#include "core/scheduling/task_queue.h"
#include "host/base/ref.h"

namespace skiff {

/// A job over a range of indices. Shared, since a job may clear the jobs while one of its indices runs.
class IWebGLJobParallelFor : public RefCounted {
public:
    virtual void Execute(int index) = 0;
};

/// Runs jobs over a range of indices, a few indices each frame, as a frame listener of SRPScheduler.
class WebGLJobs {
public:
    /// Initialised at the first access.
    static WebGLJobs& Instance();

    void Initialize();
    /// Stops the frame step and drops the unfinished jobs.
    void Dispose();
    void Clear();

    /// Runs indices 0 to `length` - 1 in order, at most `loopCountInFrame` of them in a frame.
    void Schedule(Ref<IWebGLJobParallelFor> job, int length, int loopCountInFrame);

private:
    struct WebGLJobHandle {
        Ref<IWebGLJobParallelFor> webGLJobParallelFor;
        int curIndex;
        int length;
        int loopCountInFrame;
    };

    WebGLJobs() { Initialize(); }
    void Update();

    bool isInitialized = false;
    FrameListenerHandle handle;
    std::list<WebGLJobHandle> jobLinkedList;
};

}  // namespace skiff
