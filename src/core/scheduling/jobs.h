#pragma once

#include <list>
#include <memory>

#include "core/scheduling/task_queue.h"

namespace skiff {

class IWebGLJobParallelFor {
public:
    virtual ~IWebGLJobParallelFor() = default;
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
    void Schedule(std::shared_ptr<IWebGLJobParallelFor> job, int length, int loopCountInFrame);

private:
    struct WebGLJobHandle {
        std::shared_ptr<IWebGLJobParallelFor> webGLJobParallelFor;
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
