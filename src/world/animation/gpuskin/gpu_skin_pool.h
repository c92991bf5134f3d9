#pragma once

#include "core/containers/object_pool.h"

namespace skiff {

/// The pools that every small object of the GPU-skin runtime comes from: bone nodes, clip nodes, states, layer
/// controllers, controllers, load records and simple players. Each type gives its `Clear` as what is done on release,
/// so an object comes back as new. The pools keep their objects over a game stop.
///
/// Its start and stop, in the object engine's, are the GPU-skin runtime's: `Initialize` gives the UI data files the
/// readers of the three GPU-skin sections and the animators the route of their state reports; `OnGameStop` takes
/// them back and empties the registry of shared controllers.
class GPUSkinPool {
public:
    static void Initialize();
    static void OnGameStop();

    template <class T>
    static T* Get() {
        return PoolOf<T>().Get();
    }
    /// Null is ignored.
    template <class T>
    static void Release(T* item) {
        PoolOf<T>().Release(item);
    }
    template <class T>
    static int GetNewCount() {
        return PoolOf<T>().GetNewCount();
    }

private:
    template <class T>
    static ObjectPool<T>& PoolOf() {
        // Never destroyed: pooled objects may be given back while statics go at exit.
        static auto* const pool = new ObjectPool<T>(&T::Clear);
        return *pool;
    }
};

}  // namespace skiff
