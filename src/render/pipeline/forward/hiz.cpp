/*
 * Provides the single culling instance that the renderer's participant list shares.
 */
#include "render/pipeline/forward/hiz.h"

#include "core/singleton.h"

namespace skiff {

Cullings& Cullings::Instance() {
    return Singleton<Cullings>::Instance();
}

}  // namespace skiff
