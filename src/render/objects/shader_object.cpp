/*
 * Wraps host shaders and GL shader sources, and keeps tables of the registered wrappers.
 * `GetOrCreateRShader` returns the wrapper of a host shader, making and registering it on first
 * use, and `Find` looks one up by name. Metadata and batch layout are fetched by shader name when
 * first asked for. The tables hold references, so registered wrappers last at least until they are
 * destroyed or the game stops.
 */
#include "render/objects/shader_object.h"

#include "core/logs.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "host/gfx/shader.h"
#include "render/batch/shaders.h"
#include "render/objects/gl/gl_shader.h"
#include "render/objects/materials/shader_metas.h"
#include "render/objects/property_sheet.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

struct State {
    int globalIncShaderId = 0;
    std::unordered_map<const host::Shader*, Ref<RShader>> shaderDic;
    StringMap<Ref<RShader>> shaderNameDic;
    Ref<RShader> errorShader;
};

State state;

}  // namespace

RShader::RShader(std::string_view shaderName, std::string_view vs, std::string_view ps)
    : rglShader(std::make_unique<RGLShader>(shaderName, vs, ps)) {
    // The name has to be set before the sheet is made, because the sheet's defaults come from
    // metadata looked up by `GetName`. There is no host object here to supply a name instead.
    SetName(shaderName);
    CreatePropertySheet();
}

// Ids count from 1, and start again at 1 after a game stop.
RShader::RShader(host::Shader& hostShader)
    : RObject(RObjectType::Shader),
      shaderId(++state.globalIncShaderId),
      shader(&hostShader),
      isHiddenInternalInternalErrorShader(hostShader.GetName() == RShaders::hiddenInternalErrorShaderName),
      isErrorShader(hostShader.GetName() == RShaders::errorShaderName) {}

RShader::~RShader() = default;

Ref<RShader> RShader::InternalCreateInHostShader(host::Shader& hostShader) {
    return new RShader(hostShader);
}

host::Shader* RShader::GetHostShader() const {
    return shader.Get();
}

host::Object* RShader::GetHostObject() const {
    return shader.Get();
}

ShaderMetaItem* RShader::GetShaderMetaItem() const {
    // Only a successful lookup is remembered; a missing item is looked up again on the next call.
    // The internal error shader never asks and always gets null.
    if (!m_shaderMetaItem && !isHiddenInternalInternalErrorShader) {
        m_shaderMetaItem = ShaderMetas::GetShaderMetaItem(GetName());
    }
    return m_shaderMetaItem.get();
}

RBatchShaderItem* RShader::GetBatchShaderItem() const {
    if (!m_batchShaderItem) m_batchShaderItem = RBatchShaders::GetShaderItem(GetName());
    return m_batchShaderItem.get();
}

bool RShader::IsCanDynamicBatch() const {
    const RBatchShaderItem* layout = GetBatchShaderItem();
    return layout && layout->isCanDynamicBatch;
}

// Counts a shader without metadata, or with metadata that has no passes, as an error shader too.
// The internal error shader therefore ends up here as well, since its metadata is null.
bool RShader::IsErrorShader() const {
    if (isErrorShader) return true;
    const ShaderMetaItem* meta = GetShaderMetaItem();
    return !meta || meta->passs.empty();
}

void RShader::CreatePropertySheet() {
    propertySheet = std::make_unique<RPropertySheet>();
    const ShaderMetaItem* meta = GetShaderMetaItem();
    if (!meta) return Log::Error("[RShader] CreatePropertySheet失败！shaderMeta不存在{0}", GetName());

    using PropertyType = ShaderMetas::PropertyItem::PropertyType;
    // The order of the properties matters: `SetTexture` also resets the scale in the texture's
    // "_ST" vector, so a default for that vector survives in full only if it is listed after the
    // texture.
    for (const ShaderMetas::PropertyItem& property : meta->propertys) {
        switch (property.type) {
            case PropertyType::Texture2D: propertySheet->SetTexture(property.id, property.textureValue.Get()); break;
            case PropertyType::Float: propertySheet->floatDic[property.id] = property.floatValue; break;
            case PropertyType::Vector: propertySheet->vector4Dic[property.id] = property.vectorValue; break;
            case PropertyType::Color: propertySheet->colorDic[property.id] = property.colorValue; break;
        }
    }
}

void RShader::OnDestroy() {
    // Must come before the pointer is cleared, since the table is searched by the host shader's
    // address.
    RShaders::OnDestroyRShader(*this);
    shader = nullptr;
}

void RShaders::OnGameStop() {
    // Takes the table out before its references are dropped, so that a wrapper ending at that
    // moment finds an empty table and not one that is being cleared.
    std::exchange(state.shaderDic, {});
    state.shaderNameDic.clear();
    state.globalIncShaderId = 0;
}

RShader* RShaders::GetOrCreateRShader(host::Shader* hostShader) {
    if (!IsAlive(hostShader)) return nullptr;
    if (const auto found = state.shaderDic.find(hostShader); found != state.shaderDic.end()) return found->second.Get();
    const Ref<RShader> wrapper = RShader::InternalCreateInHostShader(*hostShader);
    OnCreateRShader(*wrapper);
    // The raw pointer outlives the local reference because `OnCreateRShader` has put references in
    // the tables.
    return wrapper.Get();
}

void RShaders::OnCreateRShader(RShader& shader) {
    // Of two shaders with one name the later takes the entry here, whereas in `shaderDic` the
    // first wrapper of a host shader stays and the second is logged.
    state.shaderNameDic[shader.GetName()] = &shader;
    if (!state.shaderDic.try_emplace(shader.GetHostShader(), &shader).second)
        Log::Error("[RShaders] OnCreateRShader  BigBug!!! 重复创建 : {0}", shader.GetName());
}

// Searches by the stored address even when the host shader is already destroyed, as its entry must
// go all the same.
void RShaders::OnDestroyRShader(RShader& shader) {
    // A wrapper from before a restart must not take its successor out.
    const auto found = state.shaderDic.find(shader.shader.GetEvenIfDestroyed());
    if (found != state.shaderDic.end() && found->second == &shader) state.shaderDic.erase(found);
}

Ref<RShader> RShaders::Find(std::string_view shaderName) {
    const auto found = state.shaderNameDic.find(shaderName);
    if (found != state.shaderNameDic.end()) return found->second;
    WebGLLogs::LogError(
        WebGLLogType::Error_One,
        Format("[RShaders] Find，BigBug!!!!! 找不到对应的Shader，可能造成严重渲染问题: {0}", shaderName));
    return nullptr;
}

// The error shader has to be registered by name before this runs; otherwise `Find` logs the miss
// and `GetErrorShader` gives null.
void RShaders::InitializeBuiltinShaders() {
    state.errorShader = Find(errorShaderName);
}

RShader* RShaders::GetErrorShader() {
    return state.errorShader.Get();
}

}  // namespace skiff
