#pragma once

#include "render/objects/gl/js_cmd.h"

namespace skiff::test {

/// Does for the GL command layer what a web page would, on the host's own context, as far as uploads go. While it
/// lives it is installed. It switches the layer's textures and uploads on for the rest of the process.
class GlUploadPage : public RGLJsCmd {
public:
    GlUploadPage();
    ~GlUploadPage() override;

    void RGL_glBindTexture(int target, int texture) override;
    void RGL_glBindBuffer(int target, int buffer) override;
    void RGL_glTexSubImage2D(int target, int level, int x, int y, int width, int height, int format, int type,
                             const void* data) override;
    void RGL_glTexSubImage3D(int target, int level, int x, int y, int z, int width, int height, int depth, int format,
                             int type, const void* data) override;
    void RGL_glBufferSubData(int target, int offset, int size, const void* data) override;
};

}  // namespace skiff::test
