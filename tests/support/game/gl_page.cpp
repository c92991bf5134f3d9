#include "support/game/gl_page.h"

#include <GLES3/gl3.h>

#include "host/gfx/graphics.h"
#include "render/objects/gl/gl_engine.h"

namespace skiff::test {

GlUploadPage::GlUploadPage() {
    Install(this);
    RGLEngine::isUseRGLEngine = true;
}

GlUploadPage::~GlUploadPage() {
    Install(nullptr);
    // The engine switch lasts for the process; the next test starts without the page's GL layer.
    RGLEngine::isUseRGLEngine = false;
}

void GlUploadPage::RGL_glBindTexture(int target, int texture) {
    glBindTexture(target, texture);
}

void GlUploadPage::RGL_glBindBuffer(int target, int buffer) {
    glBindBuffer(target, buffer);
}

// The host tracks what it has bound, so it is told that these changed it.

void GlUploadPage::RGL_glTexSubImage2D(int target, int level, int x, int y, int width, int height, int format, int type,
                                       const void* data) {
    glTexSubImage2D(target, level, x, y, width, height, format, type, data);
    host::Graphics::ResetState();
}

void GlUploadPage::RGL_glTexSubImage3D(int target, int level, int x, int y, int z, int width, int height, int depth,
                                       int format, int type, const void* data) {
    glTexSubImage3D(target, level, x, y, z, width, height, depth, format, type, data);
    host::Graphics::ResetState();
}

void GlUploadPage::RGL_glBufferSubData(int target, int offset, int size, const void* data) {
    glBufferSubData(target, offset, size, data);
    host::Graphics::ResetState();
}

}  // namespace skiff::test
