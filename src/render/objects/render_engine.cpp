/*
 * Passes the start and stop of a game run on to the managers of each kind of render object, and
 * loads shaders from resources, either as host shaders or from GL source texts.
 */
#include "render/objects/render_engine.h"

#include "host/base/log.h"
#include "host/bundle/resources.h"
#include "host/bundle/text_asset.h"
#include "host/gfx/shader.h"
#include "render/objects/gl/boot_draw.h"
#include "render/objects/gl/gl_engine.h"
#include "render/objects/material_object.h"
#include "render/objects/mesh.h"
#include "render/objects/shader_object.h"
#include "render/objects/texture_object.h"

namespace skiff {

void REngine::Initialize() {
    RMaterials::Initialize();
    RTextures::Initialize();
    RMeshs::Initialize();
    REngineBootDraw::Initialize();
    RMemoryTracker::Initialize();
}

void REngine::OnGameStop() {
    RShaders::OnGameStop();
    RMaterials::OnGameStop();
    RTextures::OnGameStop();
    RMeshs::OnGameStop();
    REngineBootDraw::OnGameStop();
    RMemoryTracker::OnGameStop();
}

Ref<RShader> RResources::LoadShader(std::string_view path, std::string_view shaderName) {
    if (RGLEngine::isUseRGLDraw) return LoadRGLShader(path, shaderName);
    // The temporary reference from `Load` lasts until the end of the statement, so the raw pointer
    // stays good throughout the call.
    return RShaders::GetOrCreateRShader(host::Resources::Load<host::Shader>(path).Get());
}

Ref<RShader> RResources::LoadRGLShader(std::string_view path, std::string_view shaderName) {
    const Ref<host::TextAsset> vs = host::Resources::Load<host::TextAsset>(Format("{0}_glvs", path));
    const Ref<host::TextAsset> ps = host::Resources::Load<host::TextAsset>(Format("{0}_glps", path));
    if (!vs || !ps) {
        Log::Error("[RResources] LoadRGLShader: no GL sources for {0}", path);
        return nullptr;
    }
    // Nothing is cached here: two calls with one path build two shaders, each held only by the
    // returned reference.
    return MakeRef<RShader>(shaderName, vs->GetText(), ps->GetText());
}

}  // namespace skiff
