/*
 * Logs a warning for each experimental or slow GL option that is on, and changes no switch itself.
 */
#include "render/objects/gl/gl_engine.h"

#include "host/base/log.h"
#include "render/objects/gl/formats.h"

namespace skiff {

void RGLEngine::Initialize(bool isDrawWanted) {
    if (isDrawWanted) Log::Error("[RGLEngine] 注意！当前开启了RGLDraw，当前版本为实验版");
    if (RGLCore::isUseDebugRGLTexture) Log::Error("[RGLCore] 注意！！！！当前开启了RGLTexture调试，将严重影响性能");
}

}  // namespace skiff
