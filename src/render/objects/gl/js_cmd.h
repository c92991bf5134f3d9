#pragma once

#include <string>
#include <string_view>

namespace skiff {

/// The GL entry points of a web page, each standing for the GL call of its name. As they are here, with no page, they
/// do nothing. A uniform's location is its position in the reply that described its program.
class RGLJsCmd {
public:
    virtual ~RGLJsCmd() = default;

    static RGLJsCmd& Get() {
        static RGLJsCmd noPage;
        return installed ? *installed : noPage;
    }
    /// The caller keeps the page alive until it installs another, or null.
    static void Install(RGLJsCmd* page) { installed = page; }
    static bool IsInstalled() { return installed != nullptr; }

    /// The reply is "<program id>,<uniform count>" and then ",<name>,<GL type>,<array size>" for each uniform; it is
    /// empty when the program could not be made.
    virtual std::string RGL_glCreateProgram(std::string_view /*vs*/, std::string_view /*ps*/) { return {}; }

    virtual void RGL_SetIsStopDefaultGens(int /*isStop*/) {}
    virtual void RGL_SetIsStopDefaultUpload(int /*isStop*/) {}

    virtual void RGL_glViewport(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
    virtual void RGL_glScissor(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
    virtual void RGL_glUseProgram(int /*programId*/) {}
    virtual void RGL_glUniform1i(int /*location*/, int /*value*/) {}
    virtual void RGL_glUniform4fv(int /*location*/, int /*count*/, const float* /*values*/) {}
    virtual void RGL_glActiveTexture(int /*unit*/) {}
    virtual void RGL_glBindTexture(int /*target*/, int /*texture*/) {}
    virtual void RGL_glBindBuffer(int /*target*/, int /*buffer*/) {}
    virtual void RGL_glEnableVertexAttribArray(int /*index*/) {}
    virtual void RGL_glVertexAttribPointer(int /*index*/, int /*size*/, int /*type*/, int /*normalized*/,
                                           int /*stride*/, int /*offset*/) {}
    virtual void RGL_glDrawElements(int /*mode*/, int /*count*/, int /*type*/, int /*offset*/) {}

    virtual void RGL_glTexImage2D(int /*target*/, int /*level*/, int /*internalFormat*/, int /*width*/, int /*height*/,
                                  int /*border*/, int /*format*/, int /*type*/, const void* /*data*/) {}
    virtual void RGL_glCompressedTexImage2D(int /*target*/, int /*level*/, int /*internalFormat*/, int /*width*/,
                                            int /*height*/, int /*border*/, int /*imageSize*/, const void* /*data*/) {}
    virtual void RGL_glTexImage3D(int /*target*/, int /*level*/, int /*internalFormat*/, int /*width*/, int /*height*/,
                                  int /*depth*/, int /*border*/, int /*format*/, int /*type*/, const void* /*data*/) {}
    virtual void RGL_glCompressedTexImage3D(int /*target*/, int /*level*/, int /*internalFormat*/, int /*width*/,
                                            int /*height*/, int /*depth*/, int /*border*/, int /*imageSize*/,
                                            const void* /*data*/) {}
    virtual void RGL_glTexSubImage2D(int /*target*/, int /*level*/, int /*xoffset*/, int /*yoffset*/, int /*width*/,
                                     int /*height*/, int /*format*/, int /*type*/, const void* /*data*/) {}
    virtual void RGL_glTexSubImage3D(int /*target*/, int /*level*/, int /*xoffset*/, int /*yoffset*/, int /*zoffset*/,
                                     int /*width*/, int /*height*/, int /*depth*/, int /*format*/, int /*type*/,
                                     const void* /*data*/) {}
    virtual void RGL_glCompressedTexSubImage3D(int /*target*/, int /*level*/, int /*xoffset*/, int /*yoffset*/,
                                               int /*zoffset*/, int /*width*/, int /*height*/, int /*depth*/,
                                               int /*format*/, int /*imageSize*/, const void* /*data*/) {}
    virtual void RGL_glBufferSubData(int /*target*/, int /*offset*/, int /*size*/, const void* /*data*/) {}

private:
    static inline RGLJsCmd* installed = nullptr;
};

}  // namespace skiff
