/*
 * Gives materials one interface over two stores: a host material, or a property sheet when the
 * shader is a GL one. The constructor picks the store, Register adds the material to the shared
 * registry, and later reads and writes go to whichever store exists. Changes that renderers watch
 * are reported through counters on host::Material and through the texture dirty flag. RMaterials
 * starts and stops the registry with the game, and fetches the built-in materials by name from the
 * material database.
 */
#include "render/objects/material_object.h"

#include "host/base/numeric.h"
#include "host/gfx/material.h"
#include "object/com_core.h"
#include "render/objects/converter.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/property_sheet.h"
#include "render/objects/registry.h"
#include "ui/canvas/render_manager.h"
#include "ui/text/sdf/sdf_font.h"

namespace skiff {
namespace {

// The registry maps a host material to its wrapper, so that looking the same one up twice gives
// the same RMaterial.
struct State {
    HostRegistry<host::Material, RMaterial> materialDic{"[RMaterials] OnCreateRMaterial  BigBug!!! 重复创建 : {0}"};
    bool isBuilitinMaterialInitialized = false;
};

State state;

// The name is resolved on the first call, not while statics are being set up, and the id is kept
// from then on.
int GetCullModeId() {
    static const int id = RShader::PropertyToID("_CullMode");
    return id;
}

// Prefers the error shader that RShaders holds and otherwise wraps the host's own.
RShader* GetFallbackShader() {
    if (RShader* errorShader = RShaders::GetErrorShader()) return errorShader;
    return RShaders::GetOrCreateRShader(&host::Shader::GetErrorShader());
}

/// What was built while booting keeps the material it was given, so that material takes on the real default's looks.
void ReplaceDefaultUIMaterial(RMaterial* replacement) {
    // Without a replacement the boot material stays the default.
    if (!replacement) return;
    if (RMaterial* bootMaterial = RGUICore::defaultRGUIMaterial.Get()) {
        // Only the shader and the queue are carried over, not values or keywords. The cached batch
        // materials are dropped before the boot material changes.
        RGUIRenderManager::DestroyAllRbatchMaterialCache();
        bootMaterial->SetShader(replacement->GetShader());
        bootMaterial->SetRenderQueue(replacement->GetRenderQueue());
    }
    RGUICore::defaultRGUIMaterial = replacement;
}

}  // namespace

RMaterial::RMaterial() : RObject(RObjectType::Material) {}

RMaterial::RMaterial(RShader* shader) : RMaterial() {
    if (!IsAlive(shader)) {
        Log::Error("[RMaterials] 材质球使用空Shader，主动切换到ErrorShader, 请检查！！！{0}", GetName());
        shader = GetFallbackShader();
    }
    m_shader = shader;
    // A GL shader leaves the host material null, which is what tells Register to make a sheet.
    if (!shader->GetRGLShader()) material = MakeRef<host::Material>(shader->GetHostShader());
    Register();
}

// The clone of a sheet-backed material gets a new, empty sheet from Register, so its reads start
// at the shader's defaults. The remembered cull mode is not copied either; the clone works out its
// own when asked.
RMaterial::RMaterial(const RMaterial* source) : RMaterial() {
    if (!IsAlive(source)) {
        Log::Error("[RMaterial] BigBug!!, 提供克隆材质球为空!!");
        // This leaves the object unregistered and with neither store, so reads give defaults and
        // writes do nothing.
        return;
    }
    if (source->material) material = source->material->Clone();
    materialId = source->materialId;
    m_shader = source->m_shader;
    isCloned = true;
    Register();
}

// Defined here, where property_sheet.h is included, because deleting through the unique_ptr needs
// the full type.
RMaterial::~RMaterial() = default;

// Does not call Register: the registry's GetOrCreate uses this as its factory. No sheet is made,
// as the host material holds the values.
Ref<RMaterial> RMaterial::InternalCreateInHostMaterial(host::Material& hostMaterial) {
    Ref<RMaterial> wrapper = new RMaterial();
    wrapper->material = &hostMaterial;
    wrapper->m_shader = RShaders::GetOrCreateRShader(hostMaterial.GetShader());
    wrapper->Borrow(hostMaterial);
    wrapper->account.Open(RMemoryTracker::GroupType::Matreial);
    return wrapper;
}

// Keeps the rule that a material never has both stores: a sheet is made only when there is no host
// material. The constructors must therefore settle the host material before they call this.
void RMaterial::Register() {
    if (!material) propertySheet = std::make_unique<RPropertySheet>();
    state.materialDic.Add(material.Get(), *this);
    account.Open(RMemoryTracker::GroupType::Matreial);
}

void RMaterial::OnDestroy() {
    // Also tells the batch renderers, which know their materials alive while the count stands, to look again.
    host::Material::CountWatchedChange();
    // The registry entry and the hold on the host material are both found by its pointer, so they
    // go before the pointer is cleared. It is read in a way that still works if the host material
    // was destroyed first.
    state.materialDic.Remove(material.GetEvenIfDestroyed(), *this);
    LetGoOf(material.GetEvenIfDestroyed());
    material = nullptr;
    m_shader = nullptr;
    batchMaterial = nullptr;
    propertySheet.reset();
}

host::Material* RMaterial::GetHostMaterial() const {
    return material.Get();
}

host::Object* RMaterial::GetHostObject() const {
    return material.Get();
}

// The change is counted even if the shader is the same. The kind of store does not change here; it
// stays as the constructor chose it.
void RMaterial::SetShader(RShader* shader) {
    host::Material::CountWatchedChange();
    m_shader = shader;
    if (material) material->SetShader(m_shader ? m_shader->GetHostShader() : nullptr);
}

const RPropertySheet* RMaterial::GetShaderSheet() const {
    return m_shader ? m_shader->GetPropertySheet() : nullptr;
}

// The member pointer picks which map to search, so one body serves floats, ints, colors and
// vectors. This material's own value wins: with 0.5 in the shader's sheet and 0.8 in its own, the
// result points at 0.8; without an own entry it points at 0.5.
template <class Values>
auto* RMaterial::FindInSheets(Values RPropertySheet::*values, int id) const {
    const RPropertySheet* own = propertySheet.get();
    const RPropertySheet* defaults = GetShaderSheet();
    const auto* value = own ? (own->*values).Find(id) : nullptr;
    return value || !defaults ? value : (defaults->*values).Find(id);
}

template <class Values>
bool RMaterial::HasInSheets(Values RPropertySheet::*values, int id) const {
    return GetShaderSheet() && FindInSheets(values, id) != nullptr;
}

bool RMaterial::HasFloat(int id) const {
    return material ? material->HasFloat(id) : HasInSheets(&RPropertySheet::floatDic, id);
}

bool RMaterial::HasInt(int id) const {
    // Unlike the other checks, this one does not ask for a shader sheet first, so an int set on
    // this material counts by itself.
    return material ? material->HasInt(id) : FindInSheets(&RPropertySheet::intDic, id) != nullptr;
}

bool RMaterial::HasColor(int id) const {
    return material ? material->HasColor(id) : HasInSheets(&RPropertySheet::colorDic, id);
}

bool RMaterial::HasVector(int id) const {
    return material ? material->HasVector(id) : HasInSheets(&RPropertySheet::vector4Dic, id);
}

bool RMaterial::HasTexture(int id) const {
    return material ? material->HasTexture(id) : HasInSheets(&RPropertySheet::textureDic, id);
}

float RMaterial::GetFloat(int id) const {
    if (material) return material->GetFloat(id);
    const float* value = FindInSheets(&RPropertySheet::floatDic, id);
    return value ? *value : 0;
}

int RMaterial::GetInt(int id) const {
    if (material) return material->GetInt(id);
    const int* value = FindInSheets(&RPropertySheet::intDic, id);
    return value ? *value : 0;
}

Color RMaterial::GetColor(int id) const {
    if (material) return material->GetColor(id);
    const Color* value = FindInSheets(&RPropertySheet::colorDic, id);
    // A color that is found nowhere reads as opaque white, not as zero like the numbers.
    return value ? *value : Color{1, 1, 1, 1};
}

Vector4 RMaterial::GetVector(int id) const {
    if (material) return material->GetVector(id);
    const Vector4* value = FindInSheets(&RPropertySheet::vector4Dic, id);
    return value ? *value : Vector4{};
}

RTexture* RMaterial::GetTexture(int id) const {
    // The cast gives null for a texture that is not 2D, such as a cube map or an array.
    if (material) return RTextures::GetOrCreateRTexture2D(dynamic_cast<host::Texture2D*>(material->GetTexture(id)));
    // A null texture in the own sheet does not hide the shader's default; the search simply goes
    // on.
    if (RTexture* texture = propertySheet ? propertySheet->GetTexture(id) : nullptr) return texture;
    const RPropertySheet* defaults = GetShaderSheet();
    return defaults ? defaults->GetTexture(id) : nullptr;
}

RTexture* RMaterial::GetMainTexture() const {
    const int id = host::BuiltinIds::Get().mainTex;
    return propertySheet ? propertySheet->GetTexture(id) : GetTexture(id);
}

Vector2 RMaterial::GetTextureScale(int id) const {
    if (material) return material->GetTextureScale(id);
    // Scale and offset come from the own sheet alone, without a look at the shader's defaults.
    return propertySheet ? propertySheet->GetTextureScale(id) : Vector2{};
}

Vector2 RMaterial::GetTextureOffset(int id) const {
    if (material) return material->GetTextureOffset(id);
    return propertySheet ? propertySheet->GetTextureOffset(id) : Vector2{};
}

std::vector<int> RMaterial::GetTexturePropertyNameIDs() const {
    if (material) return material->GetTexturePropertyIds();
    std::vector<int> ids;
    if (propertySheet) {
        // Lists the textures in this material's own sheet; those that exist only as shader
        // defaults are left out.
        for (const auto& [id, texture] : propertySheet->textureDic) ids.push_back(id);
    }
    return ids;
}

void RMaterial::SetFloat(int id, float value) {
    if (material) material->SetFloat(id, value);
    if (propertySheet) {
        propertySheet->floatDic[id] = value;
        // In this and the next three setters, a write to the sheet is counted under its property
        // id after the value is stored, even when the value is the same as before.
        host::Material::CountChangeOf(id);
    }
}

void RMaterial::SetInt(int id, int value) {
    if (material) material->SetInt(id, value);
    if (propertySheet) {
        propertySheet->intDic[id] = value;
        host::Material::CountChangeOf(id);
    }
}

void RMaterial::SetColor(int id, const Color& value) {
    if (material) material->SetColor(id, value);
    if (propertySheet) {
        propertySheet->colorDic[id] = value;
        host::Material::CountChangeOf(id);
    }
}

void RMaterial::SetVector(int id, const Vector4& value) {
    if (material) material->SetVector(id, value);
    if (propertySheet) {
        propertySheet->vector4Dic[id] = value;
        host::Material::CountChangeOf(id);
    }
}

// The count moves even if the flag was already set. It skips 0 when it wraps: after 4294967295
// comes 1.
void RMaterial::MarkTextureChanged() {
    isTextureDirty = true;
    if (++textureChanges == 0) textureChanges = 1;
}

void RMaterial::SetTexture(int id, RTexture* texture) {
    // Marked without comparing textures, so setting the same one again also counts as a change.
    MarkTextureChanged();
    if (material) material->SetTexture(id, RObjectConverter::ConverToHost(texture));
    if (propertySheet) propertySheet->SetTexture(id, texture);
}

void RMaterial::SetMainTexture(RTexture* texture) {
    SetTexture(host::BuiltinIds::Get().mainTex, texture);
}

void RMaterial::SetTextureScale(int id, const Vector2& scale) {
    if (material) material->SetTextureScale(id, scale);
    if (propertySheet) propertySheet->SetTextureScale(id, scale);
}

void RMaterial::SetTextureOffset(int id, const Vector2& offset) {
    if (material) material->SetTextureOffset(id, offset);
    if (propertySheet) propertySheet->SetTextureOffset(id, offset);
}

void RMaterial::CopyMatchingPropertiesFromMaterial(const RMaterial* source) {
    const host::Material* from = RObjectConverter::ConverToHost(source);
    if (from && material) material->CopyMatchingPropertiesFrom(*from);
}

int RMaterial::GetRenderQueue() const {
    // A sheet-backed material has no place for a queue: after SetRenderQueue(3000) it still
    // answers kGeometry.
    return material ? material->GetRenderQueue() : host::RenderQueue::kGeometry;
}

void RMaterial::SetRenderQueue(int queue) {
    if (material) material->SetRenderQueue(queue);
}

std::vector<std::string> RMaterial::GetShaderKeywords() const {
    return material ? material->GetShaderKeywords() : std::vector<std::string>();
}

void RMaterial::SetShaderKeywords(std::span<const std::string> keywords) {
    if (material) material->SetShaderKeywords(keywords);
}

void RMaterial::EnableKeyword(std::string_view keyword) {
    if (material) material->EnableKeyword(keyword);
}

void RMaterial::DisableKeyword(std::string_view keyword) {
    if (material) material->DisableKeyword(keyword);
}

bool RMaterial::IsKeywordEnabled(std::string_view keyword) const {
    return material && material->IsKeywordEnabled(keyword);
}

int RMaterial::FindPass(std::string_view passName) const {
    return material ? material->FindPass(passName) : -1;
}

uint64_t RMaterial::GetPropertyVersion() const {
    return material ? material->GetPropertyVersion() : 0;
}

host::CullMode RMaterial::GetCullMode() const {
    if (!m_cullMode) {
        const int id = GetCullModeId();
        // The property is a float, so a stored 2.0 becomes the mode numbered 2. Once remembered, a
        // later SetFloat on "_CullMode" does not change the answer; use SetCullMode, which updates
        // both.
        m_cullMode = HasFloat(id) ? static_cast<host::CullMode>(ToInt32(GetFloat(id))) : host::CullMode::Back;
    }
    return *m_cullMode;
}

void RMaterial::SetCullMode(host::CullMode mode) {
    // An empty optional differs from every mode, so the first call counts as a change even if it
    // sets what the property already says.
    if (m_cullMode != mode) host::Material::CountWatchedChange();
    m_cullMode = mode;
    if (HasFloat(GetCullModeId())) SetFloat(GetCullModeId(), static_cast<float>(mode));
}

void RMaterial::ClearMaterialData() {
    batchMaterial = nullptr;
    isCloned = false;
    MarkTextureChanged();
    // Forgetting a remembered mode can change what GetCullMode answers next, so it is counted.
    // With nothing remembered there is nothing to report.
    if (m_cullMode) host::Material::CountWatchedChange();
    m_cullMode.reset();
}

void RMaterials::Initialize() {
    state.materialDic.Start();
}

void RMaterials::OnGameStop() {
    // The query for built-in materials answers false from here until they are initialized again.
    state.isBuilitinMaterialInitialized = false;
    state.materialDic.Stop();
}

RMaterial* RMaterials::GetOrCreateRMaterial(host::Material* hostMaterial) {
    return state.materialDic.GetOrCreate(hostMaterial, &RMaterial::InternalCreateInHostMaterial);
}

void RMaterials::InitializeBuiltinMaterials() {
    // Set before the lookups, so code that they run already sees true.
    state.isBuilitinMaterialInitialized = true;
    // The default UI material may already be in use by things built earlier, so it goes through
    // the replacement step and not a plain assignment like those below.
    ReplaceDefaultUIMaterial(MaterialDatas::GetMiscSharedMaterial("rguidefault.mat"));
    RGUICore::defaultMaskMaterial = MaterialDatas::GetMiscSharedMaterial("zquimask.mat");
    // Fetched once, as every other built-in is, and shared by whichever fonts are set.
    RMaterial* emojiMaterial = MaterialDatas::GetMiscSharedMaterial("rguiemojidistancefield.mat");
    // Either font may be unset, and then it is passed over. A font set later does not get the
    // emoji material from here.
    for (RGUISdfFont* font : {RGUISdfFont::currentSdfFont, RGUISdfFont::currentSdfRareFont}) {
        if (font) font->emojiMaterial = emojiMaterial;
    }
    bloomPostMaterial = MaterialDatas::GetMiscSharedMaterial("bloompost.mat");
    colorLutPostMaterial = MaterialDatas::GetMiscSharedMaterial("colorlutpost.mat");
    uberPostMaterial = MaterialDatas::GetMiscSharedMaterial("uberpost.mat");
    blitMaterial = MaterialDatas::GetMiscSharedMaterial("blit.mat");
    finalBlitMaterial = MaterialDatas::GetMiscSharedMaterial("finalblit.mat");
    featureBlurMaterial = MaterialDatas::GetMiscSharedMaterial("featuresblur.mat");
    copyDepthMaterial = MaterialDatas::GetMiscSharedMaterial("copydepth.mat");
}

bool RMaterials::IsBuilitinMaterialInitialized() {
    return state.isBuilitinMaterialInitialized;
}

}  // namespace skiff
