/*
 * Draws the sky as one mesh with a material that the dome makes and destroys itself. Enabling
 * registers the dome with `Features` and gathers mesh and material; disabling withdraws it and
 * destroys the material, but keeps the mesh. The public fields are copied into the material again
 * at every draw that goes ahead, so a changed field shows without any further call.
 */
#include "render/pipeline/scene/background_dome.h"

#include "host/scene/game_object.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/shader_names.h"

namespace skiff {
namespace {

using host::PropertyId;
using host::PropertyToId;

constexpr std::string_view kDefaultShader = "WeatherSystem/WeatherSky";
// The edge of the bounding box, which thus reaches 1e9 to each side of the mesh's origin.
constexpr float kNeverCulledSize = 2e9f;

struct Ids {
    PropertyId scaleOffset = PropertyToId("_MainTex_ST");
    PropertyId fogTop = PropertyToId("_SkyboxTop");
    PropertyId fogBottom = PropertyToId("_SkyboxBottom");
    PropertyId colorControl = PropertyToId("_SkyColorCtr");
    PropertyId topColor = PropertyToId("_SkyTopColor");
    PropertyId midColor = PropertyToId("_SkyMidColor");
    PropertyId botColor = PropertyToId("_SkyBotColor");
    host::KeywordId toonColor = PropertyToId("ENABLE_TOON_COLOR");
    host::KeywordId heightFog = PropertyToId(ShaderKeywordStrings::HeightFog);
};
// Looked up once, so that the updates at each draw go by id and not by string.
const Ids ids;

}  // namespace

void BackgroundDome::OnEnable() {
    Features::Instance().SetOverrideSkybox(this);
    TryInitMesh();
    TryInitMaterial();
    // Also a material made while the dome was off, which holds the values of that time.
    UpdateMaterial();
}

void BackgroundDome::OnDisable() {
    Features::Instance().SetOverrideSkybox(nullptr);
    // The member is emptied first, so the next `TryInitMaterial` makes a new material.
    if (const Ref<host::Material> previous = std::exchange(material, nullptr)) previous->Destroy();
}

// A mesh that is already set wins over the one in the filter.
void BackgroundDome::TryInitMesh() {
    const host::MeshFilter* filter = !mesh && SkyDome ? SkyDome->GetComponent<host::MeshFilter>() : nullptr;
    if (filter) ChangeMesh(filter->GetSharedMesh());
}

void BackgroundDome::ChangeMesh(host::Mesh* value) {
    mesh = value;
    // The bounds are written to the mesh itself, so they hold for its other users too.
    if (mesh) mesh->SetBounds(Bounds::FromCenterSize({}, Vector3::One() * kNeverCulledSize));
}

void BackgroundDome::ChangeTexture(host::Texture2D* value) {
    texture = value;
    UpdateMaterial();
}

void BackgroundDome::TryInitMaterial() {
    if (material) return;
    // The shader found is kept in the public field. If none is found, the next call looks again,
    // but `Draw` never does: that takes `GetMaterial` or another enabling.
    if (!Shader) Shader = host::Shader::Find(kDefaultShader);
    if (!Shader) return;
    material = MakeRef<host::Material>(Shader.Get());
    material->SetVector(ids.scaleOffset, MainTexST);
    material->SetMainTexture(texture.Get());
}

host::Material* BackgroundDome::GetMaterial() {
    TryInitMaterial();
    return material.Get();
}

// False means that there is no material, which `Draw` takes as a reason not to draw.
bool BackgroundDome::UpdateMaterial() {
    if (!material) return false;
    material->SetMainTexture(texture.Get());
    material->SetVector(ids.scaleOffset, MainTexST);
    material->SetFloat(ids.fogTop, skyboxHeightFogTop);
    material->SetFloat(ids.fogBottom, skyboxHeightFogBottom);
    material->SetVector(ids.colorControl, {skyPos, 0, 0, 0});
    material->SetColor(ids.topColor, colorTop);
    material->SetColor(ids.midColor, colorMid);
    material->SetColor(ids.botColor, colorBot);
    material->SetKeyword(ids.toonColor, enableToonSky);
    material->SetKeyword(ids.heightFog, enableHightFog);
    return true;
}

bool BackgroundDome::Draw(PipelineContext& context) {
    // The update comes last, so the material is left alone when the mesh or the picture is
    // missing.
    if (!mesh || !(texture || enableToonSky) || !UpdateMaterial()) return false;
    CommandScope(context, "DrawSkybox")->DrawMesh(mesh.Get(), Matrix4x4::Identity(), material.Get());
    return true;
}

// Needs `preTexture`; the colour and the distances are ignored.
void BackgroundDome::ChangeSceneAtmosphere(Color, float, float, bool isChangeSky) {
    if (preTexture && isChangeSky) curTexture = preTexture;
}

void BackgroundDome::RecoverSceneAtmosphere() {
    // Until a first change has set `curTexture` it stays empty. After one, it becomes the texture
    // that the dome had in `Awake`.
    if (curTexture) curTexture = showTexture;
}

}  // namespace skiff
